#pragma once
// The manual-control panel: one row per machine axis (name, value field, slider) from the axis
// panel description of the loaded machine, and the destination fields X Y Z A C B with the "Aller"
// button. Entering a value or releasing a slider moves that axis (set_axis_value); "Aller" makes a
// linear move to the destination (go_to).

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QSlider;
class QCheckBox;
class QPushButton;
class QGridLayout;
class QGroupBox;

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

class AxisPanel : public QWidget {
    Q_OBJECT
public:
    explicit AxisPanel(AppState& app, QWidget* parent = nullptr);

    // Rebuilds the rows from app.axis_panel (after a machine load).
    void build();
    // Shows the current axis values and position (a field being edited keeps its text).
    void refresh();
    void set_running(bool en_cours);
    // What runs a manual move: the window wraps it like a run (commands disabled meanwhile).
    using Runner = std::function<void(const std::function<void()>&)>;
    void set_runner(Runner executeur) { runner_ = std::move(executeur); }

    int axis_count() const { return static_cast<int>(rows_.size()); }
    QLineEdit* axis_field(int index) const { return rows_.at(static_cast<std::size_t>(index)).champ; }
    QSlider* axis_slider(int index) const { return rows_.at(static_cast<std::size_t>(index)).slider; }
    // The destination field of a letter among X Y Z A C B.
    QLineEdit* destination_field(char letter) const;
    QPushButton* go_button() const { return go_; }

    QLineEdit* program_origin_field(int k) const { return program_origin_[k]; }
    QLineEdit* workpiece_origin_field(int k) const { return workpiece_origin_[k]; }
    QSlider* step_slider() const { return step_; }

    // The captions in the interface language (at start and when the language changes).
    void apply_translations();

signals:
    // A manual move was asked (made or refused): the window refreshes what depends on the position.
    void move_requested();
    // A workpiece face was selected from its origin field: the view shows the box and its arrows.
    void face_selected();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    struct AxisRow {
        int element = 0;
        QLabel* name = nullptr;
        QLineEdit* champ = nullptr;
        QSlider* slider = nullptr;
    };
    void apply_axis(std::size_t index, double value);
    void go();
    void apply_origin(bool workpiece);

    AppState& app_;
    Runner runner_ = [](const std::function<void()>& f) { f(); };
    bool dragging_move_ = false;
    QWidget* axes_;
    QGridLayout* axes_grid_;
    std::vector<AxisRow> rows_;
    QLineEdit* destination_[6];
    QPushButton* go_;
    QLineEdit* program_origin_[4];
    QLineEdit* workpiece_origin_[4];
    QCheckBox* g59_;
    QGroupBox* destination_box_;
    QLabel* origin_labels_[2];
    QLabel* step_label_;
    QPushButton* align_[3];
    QSlider* step_;
    QSlider* chuck_;
    QPushButton* chuck_outer_;
    QPushButton* chuck_inner_;
};

}  // namespace kestrel::gui
