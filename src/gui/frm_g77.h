#pragma once
// The G77 window: while a sub-program range repeats, each line executed is appended in the colour
// its execution gave. Enter releases the step wait of a step-by-step run; closing the window asks
// the run to stop.

#include <QDialog>

class QPlainTextEdit;

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

class FenetreG77 : public QDialog {
    Q_OBJECT
public:
    FenetreG77(AppState& app, QWidget* parent);

    void montrer();
    void cacher();
    void ajouter_ligne(const QString& ligne, int couleur);
    QPlainTextEdit* texte() const { return texte_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppState& app_;
    QPlainTextEdit* texte_;
    bool fermeture_programme_ = false;
};

}  // namespace kestrel::gui
