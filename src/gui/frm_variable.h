#pragma once
// "Tableaux des variables": the # variables and the L variables of the NC program, each in a grid
// of name and value, one row per variable whose value is not 0, in increasing number. The grids
// are refilled from the program's variables every time the window is activated; what is typed in
// them is not written back to the variables.

#include <QDialog>
#include <QString>

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

class Grille;

// A variable's value as the window shows it: rounded to 6 decimals, general form ("0.333333",
// "-2", "1.5E+20").
QString variable_value_text(double value);

class frmVariable : public QDialog {
    Q_OBJECT
public:
    explicit frmVariable(AppState& app, QWidget* parent = nullptr);

    // Shows the window over the main window, filled.
    void open_window();
    // Refills both grids from the variables.
    void refresh();

    Grille* hash_grid() const { return hash_grid_; }
    Grille* l_grid() const { return l_grid_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    AppState& app_;
    Grille* hash_grid_;
    Grille* l_grid_;
};

}  // namespace kestrel::gui
