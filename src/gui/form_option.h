#pragma once
// The "Options" dialog: the user settings and a few display values of the workpiece and the scene.
//
// Colours, the wireframe switch and the transparency apply at once (display_changed() tells the
// window to redraw the 3D view); the unit applies at once too (unit_changed()). Closing the
// dialog takes the colours, the two file names, the assembly limit and the tolerance back from its
// boxes and writes the settings. Modeless and reused: open_dialog() shows it again with the values
// in force.
//
// The collision check's two values belong to the session (CollisionState), not to the settings
// file: a project keeps them. The continuous mode applies when its box is ticked; the clearance
// (mm, 0 for no check) when its box is left or Enter pressed, and again on closing. A clearance
// that is not a number from 0 to kMaxClearanceSetting is refused: the value in force stays, the
// dialog says why under the box, and it does not close until the box holds one it takes. While a
// run is under way both are locked, so that a run's figures come from one setting; when it (or a
// project being opened) ends, they show the values in force again.

#include <QColor>
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

// A packed colour 0x00BBGGRR from a QColor (the reverse of qt_colour).
std::int32_t packed_colour(const QColor& colour);

class FormOption : public QDialog {
    Q_OBJECT
public:
    enum Swatch { SwatchBackground = 0, SwatchWorkpiece, SwatchTool, SwatchShank, SwatchHolder, SwatchCount };

    explicit FormOption(AppState& app, QWidget* parent = nullptr);

    // Fills the dialog from the settings and the scene, and shows it.
    void open_dialog();
    // Shows the values in force (what opening does).
    void fill();

    // What a colour button does once the picker gave a colour: the sample shows it; the background
    // and the workpiece colour apply to the scene, the three tool colours become settings.
    void set_colour(Swatch echantillon, const QColor& colour);
    QColor colour(Swatch echantillon) const { return colours_[echantillon]; }

    // The unit list's choice: the second entry is inches, any other millimetres; the unit state is
    // derived again at once.
    void set_unit(int entree);
    // The language box's choice (by its text).
    void set_language(const QString& text);

    // Takes the values back from the boxes and writes the settings (what closing does).
    void save();

    // Takes the clearance typed in its box; false, with the refusal shown, when it is not one.
    bool apply_clearance();
    // A run (or another task of the window, such as opening a project) begins (true) or ends: the
    // collision check's boxes are locked while it runs, and show the values in force at both ends
    // (a text typed but not taken is dropped).
    void set_running(bool running);

    QCheckBox* wireframe_checkbox() const { return wireframe_; }
    QSlider* transparency_slider() const { return transparence_; }
    QComboBox* unit_combo() const { return unit_; }
    QComboBox* language_combo() const { return language_; }
    QLineEdit* xsl_field() const { return xsl_; }
    QLineEdit* connection_field() const { return connection_; }
    QLineEdit* limit_field() const { return limit_; }
    QLineEdit* tolerance_field() const { return tolerance_; }
    QLineEdit* clearance_field() const { return clearance_; }
    QCheckBox* continuous_checkbox() const { return continuous_; }
    QLabel* clearance_message() const { return clearance_message_; }

signals:
    // A value the 3D view draws changed: background, workpiece colour, wireframe, transparency,
    // tool, shank or holder colour.
    void display_changed();
    // UniteTravail changed: lengths on display are to be shown again in the new unit.
    void unit_changed();

public slots:
    void done(int result) override;

private:
    void show_swatch(Swatch e);
    void pick_colour(Swatch e);
    void pick_file(QLineEdit* champ, const QString& masque);
    void emit_display_changed();
    void show_clearance();
    void show_collision_check();

    AppState& app_;
    std::array<QColor, SwatchCount> colours_;
    std::array<QLabel*, SwatchCount> swatches_{};
    QCheckBox* wireframe_;
    QSlider* transparence_;
    QComboBox* language_;
    QComboBox* unit_;
    QLineEdit* xsl_;
    QLineEdit* connection_;
    QLineEdit* limit_;
    QLineEdit* tolerance_;
    QWidget* collision_group_;
    QLineEdit* clearance_;
    QCheckBox* continuous_;
    QLabel* clearance_message_;
    bool filling_ = false;  // the boxes are being filled: their signals change nothing
    bool running_ = false;  // a task of the window is under way: the collision check is locked
};

}  // namespace kestrel::gui
