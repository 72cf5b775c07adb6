#pragma once
// The profile editor's window: a supplier's drawing of a cutter's or holder's half-section, opened
// from a DXF or ".geo" file or drawn with the mouse, cleaned, the profile detected in it, and
// handed over to the item on closing. The geometry behind its commands lives in drafting/; the
// window routes the user's actions to it and keeps the undo copies.

#include <QDialog>
#include <QPointF>
#include <optional>
#include <vector>

#include "drafting/construction.h"
#include "drafting/dessin.h"
#include "drafting/drawing_history.h"
#include "drafting/profile_detection.h"
#include "gui/profile_canvas.h"

class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QTreeWidget;

namespace kestrel {
struct AppState;
struct Holder;
struct Cutter;
}  // namespace kestrel

namespace kestrel::gui {

class FormDefProfil : public QDialog {
    Q_OBJECT
public:
    // Edits the profile of `holder` or `cutter` (one of them); `state` outlives the window, as a
    // profile once built stays built for the session.
    FormDefProfil(AppState& app, Holder* holder, Cutter* cutter, drafting::ProfileBuildState& state,
                  QWidget* parent = nullptr);

    const drafting::Dessin& drawing() const { return drawings_.front(); }
    const std::vector<drafting::Calque>& layers() const { return layers_; }
    ProfileCanvas* canvas() const { return canvas_; }
    // The steps behind the buttons, for the window and its tests.
    bool load(const QString& path);
    bool detect();
    void start_command(drafting::DrawCommand command);
    void start_box_select();
    void delete_selection();
    bool trim();
    void link_lines();
    void select_all();
    void select_none();
    bool undo();
    bool redo();
    // "Décompose Polyligne", "Miroir", "Rotation Dessin" (clockwise by the angle box), "Décalage Y-
    // Dessin" (along Y by the offset box), the offset search over the texts; each returns whether
    // the drawing changed. A box that does not hold an acceptable number changes nothing and says
    // so on the status line.
    bool explode();
    bool mirror();
    bool rotate();
    bool move_along_y();
    void find_offset();
    // The selection buttons: the shown layer, every layer but the two kept, the kinds a profile
    // does not use, left of the axis, horizontal lines, small elements. Each returns whether the
    // selection grew.
    bool select_shown_layer();
    bool select_other_layers();
    bool select_foreign();
    bool select_left();
    bool select_horizontals();
    bool select_small_elements();
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* build_side_panel();
    void build_command_bar(QToolBar* bar);
    void build_transform_bar(QToolBar* bar);
    void build_selection_bar(QToolBar* bar);
    // The number in a box, within [minimum, maximum]; none (and the reason on the status line)
    // otherwise.
    std::optional<double> box_value(QLineEdit* box, double minimum, double maximum);
    // Fills the offset list with the values the drawing's texts propose and puts the proposal in the
    // offset box.
    void show_offsets(const drafting::OffsetSearch& found);
    // Shows the tool button of that name as the one in use.
    void check_tool(const char* name);
    void open_drawing(bool geo);
    void save_drawing();
    void clear_drawing();
    void simplify();
    drafting::ProfileSettings settings() const;
    // A profile found becomes the one built; the status line says what was found.
    bool take(std::vector<Point_Profil> profile);
    // Runs a command that may change drawing 0: an undo copy is kept when it did. Returns whether
    // it did.
    template <class F>
    bool edit(F&& change);
    // Runs a selection command: an undo copy is kept when the selection changed.
    template <class F>
    bool select_with(F&& select);
    // After a change: snap points, selection count, layer list, view.
    void refresh();
    void fill_layer_tree();
    void read_grid_boxes();
    void show_selection_count();

    AppState& app_;
    Holder* holder_;
    Cutter* cutter_;
    drafting::ProfileBuildState& state_;
    std::vector<drafting::Dessin> drawings_;
    std::vector<drafting::Calque> layers_;
    drafting::DrawingHistory history_;
    ProfileCanvas* canvas_;
    QActionGroup* tools_ = nullptr;
    QLineEdit* tolerance_;
    QCheckBox* layer_filter_;
    QLineEdit* kept_[2];
    QLineEdit* grid_step_[2];
    QLineEdit* rotation_ = nullptr;   // "Angle Rotation", degrees
    QLineEdit* offset_ = nullptr;     // "Valeur Décalage", along Y
    QComboBox* offsets_ = nullptr;    // the offset values the drawing's texts propose
    QLineEdit* text_size_ = nullptr;  // "Taille du texte" of dimensions
    QCheckBox* chain_ = nullptr;
    QTreeWidget* layer_tree_ = nullptr;
    QLabel* status_;
    QLabel* selection_count_;
};

}  // namespace kestrel::gui
