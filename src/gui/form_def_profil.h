#pragma once
// The profile editor's window: a supplier's drawing of a cutter's or holder's half-section, opened
// from a DXF or ".geo" file, shown to scale, the profile detected in it, and handed over to the
// item on closing. Drawing commands and snapping are not here yet: the drawing is imported.

#include <QDialog>
#include <QPointF>
#include <vector>

#include "drafting/dessin.h"
#include "drafting/profile_detection.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kestrel {
struct AppState;
struct Holder;
struct Cutter;
}  // namespace kestrel

namespace kestrel::gui {

// Drawing 0 to scale: the wheel zooms about the cursor, a left drag pans; the position under the
// cursor, in drawing units, goes to `on_cursor`.
class ProfileCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ProfileCanvas(QWidget* parent = nullptr);
    void set_drawing(const drafting::Dessin* d) { drawing_ = d; }
    // The whole drawing in view, with a margin.
    void fit();
    // Where a point of the drawing shows in the widget.
    QPointF to_screen(double x, double y) const;

signals:
    void cursor_moved(double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointF to_drawing(QPointF p) const;
    const drafting::Dessin* drawing_ = nullptr;
    double scale_ = 1.0;    // pixels per drawing unit
    QPointF origin_{0, 0};  // where the drawing's (0, 0) shows
    QPointF grab_;          // the drawing point a drag holds under the cursor
    bool fitted_ = false;
};

class FormDefProfil : public QDialog {
    Q_OBJECT
public:
    // Edits the profile of `holder` or `cutter` (one of them); `state` outlives the window, as a
    // profile once built stays built for the session.
    FormDefProfil(AppState& app, Holder* holder, Cutter* cutter, drafting::ProfileBuildState& state,
                  QWidget* parent = nullptr);

    const drafting::Dessin& drawing() const { return drawings_.front(); }
    ProfileCanvas* canvas() const { return canvas_; }
    // The steps behind the buttons, for the window and its tests.
    bool load(const QString& path);
    bool detect();
    void accept() override;

private:
    void open_drawing(bool geo);
    void save_drawing();
    void simplify();
    drafting::ProfileSettings settings() const;
    // A profile found becomes the one built; the status line says what was found.
    bool take(std::vector<Point_Profil> profile);

    AppState& app_;
    Holder* holder_;
    Cutter* cutter_;
    drafting::ProfileBuildState& state_;
    std::vector<drafting::Dessin> drawings_;
    std::vector<drafting::Calque> layers_;
    double offset_ = 0.0;  // the Y shift the drawing's texts propose
    ProfileCanvas* canvas_;
    QLineEdit* tolerance_;
    QCheckBox* layer_filter_;
    QLineEdit* kept_[2];
    QLabel* status_;
};

}  // namespace kestrel::gui
