#pragma once
// The main window's small information windows: the about box, the point information window
// (the driven point and the tool frame), and the XML viewer that shows a report's HTML page.

#include <QDialog>
#include <QString>
#include <QWidget>
#include <filesystem>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QGroupBox;

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

// The program's version, as the about box and the splash window show it ("1.0.0").
QString texte_version();

// "A propos": the title, the version and the language of the catalogue in force.
class FenetreAPropos : public QDialog {
    Q_OBJECT
public:
    explicit FenetreAPropos(const AppState& app, QWidget* parent = nullptr);
    void traductions();

    QLabel* titre() const { return titre_; }
    QLabel* version() const { return version_; }
    QLabel* langue() const { return langue_; }

private:
    const AppState& app_;
    QLabel* titre_;
    QLabel* version_;
    QLabel* langue_;
};

// "Info Point": the driven point X, Y, Z, and the tool frame as a three-by-three grid (rows I, J,
// K: the driven element's X and Y directions and the spindle direction; columns Vx, Vy, Vz). Kept
// above the other windows; every box reads "0" until the first refresh.
class FenetreInfoPoint : public QWidget {
    Q_OBJECT
public:
    explicit FenetreInfoPoint(const AppState& app, QWidget* parent = nullptr);
    void traductions();
    // Shows the values of the last placement, rounded to 3 decimals.
    void rafraichir();

    // Box i: 0..2 X, Y, Z; 3 + 3·row + column for the grid.
    QLineEdit* case_valeur(int i) const { return cases_[i]; }

private:
    const AppState& app_;
    QGroupBox* cadre_;
    QLineEdit* cases_[12];
};

// "XML Visu": a report's HTML page in a browser view that fills the window, and a button that
// opens the same page in the user's web browser.
class VisuXml : public QWidget {
    Q_OBJECT
public:
    explicit VisuXml(QWidget* parent = nullptr);
    // Shows the page; false when it cannot be read.
    bool afficher(const std::filesystem::path& page);

    QTextBrowser* navigateur() const { return navigateur_; }
    QPushButton* bouton_navigateur() const { return ouvrir_; }
    const std::filesystem::path& page() const { return page_; }

private:
    QTextBrowser* navigateur_;
    QPushButton* ouvrir_;
    std::filesystem::path page_;
};

}  // namespace kestrel::gui
