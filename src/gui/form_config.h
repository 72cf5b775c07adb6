#pragma once
// "Configuration Machine": the configuration editor's window. The machine page shows the machine
// tree on the left and the panel of the selected node on the right (machine, element or magazine,
// ISO code, colours and lights, collision grid, M-code and macro texts), and under them the
// problems the machine has now, each with the section of the machine guide that explains it.
// Every accepted edit goes to the live model through the EditMachine operations of the core and
// is seen at once in the main window; "Sauver" writes the machine file and its Tool.xml. The tool
// page (tool_page.h) edits the machine's tool library.

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrel {
struct AppState;
struct EditOutcome;
}  // namespace kestrel

namespace kestrel::gui {

class ToolPage;

class FormConfig : public QMainWindow {
    Q_OBJECT
public:
    explicit FormConfig(AppState& app, QWidget* parent = nullptr);

    // The machine was replaced (another load): the trees, lists and the shown panel again.
    void reload();
    // Shows the panel of a machine-tree node, as a click does.
    void show_node(const QString& key);
    // The machine tree's pop-up "Ajouter" and "Supprimer" on a node.
    bool add_node(const QString& key);
    bool delete_node(const QString& key);
    // "Sauver".
    bool save();
    // A pending text edit is saved (leaving the text box does the same).
    void commit_text();

    // What the "..." buttons do once the user has chosen (the dialogs call these).
    void apply_mesh_file(const QString& path);
    void apply_element_colour(const QColor& colour);
    void apply_workpiece_colour(const QColor& colour);
    void apply_line_colour(int line_class, const QColor& colour);

    QTreeWidget* machine_tree() const { return machine_tree_; }
    QListWidget* problems() const { return problems_; }
    QTabWidget* tabs() const { return tabs_; }
    ToolPage* tool_page() const { return tool_page_; }
    int edited_element() const { return element_edite_; }

    // The dialogs, replaceable by tests: a file to open (title, folder, filter) and a colour.
    std::function<QString(const QString&, const QString&, const QString&)> choose_file;
    std::function<QColor(const QColor&)> choose_colour;

signals:
    // The model changed: the main window redraws and refreshes its axis panel.
    void machine_edited();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_machine_page();
    QWidget* build_machine_panel();
    QWidget* build_element_panel();
    QWidget* build_iso_panel();
    QWidget* build_colour_panel();
    QWidget* build_collision_panel();
    QWidget* build_text_panel();
    void fill_machine_tree();
    void fill_colour_tree();
    void fill_element_lists();
    void fill_machine_panel();
    void fill_element_panel();
    void fill_iso_panel();
    void fill_colour_panel();
    void fill_collision_grid();
    void refresh_problems();
    // After an accepted edit: problems, main window. A refused one shows its message, the box
    // shows the model's value again and keeps the focus.
    bool take(const EditOutcome& outcome, QWidget* box);
    void edited();
    void warn(const QString& text);
    void tree_menu(const QPoint& at);
    void choose_mesh();
    void choose_element_colour();
    void choose_workpiece_colour();
    void choose_line_colour(QTreeWidgetItem* item);
    void choose_iso_folder();
    void choose_image();

    AppState& app_;
    QTabWidget* tabs_ = nullptr;
    ToolPage* tool_page_ = nullptr;
    QTreeWidget* machine_tree_ = nullptr;
    QStackedWidget* panels_ = nullptr;
    QListWidget* problems_ = nullptr;
    bool filling_ = false;  // boxes being filled from the model: their signals are not edits

    // Machine panel.
    QLineEdit* nom_machine_ = nullptr;
    QComboBox* type_machine_ = nullptr;
    QLineEdit* remarque_ = nullptr;
    QComboBox* nb_elements_ = nullptr;
    QComboBox* principaux_ = nullptr;
    QComboBox* pilote_ = nullptr;
    QComboBox* pivot_ = nullptr;
    QCheckBox* mode_pivot_ = nullptr;
    QComboBox* fixe_ = nullptr;
    QComboBox* nb_axes_ = nullptr;
    QComboBox* niveau_ = nullptr;
    QLineEdit* multi_broche_ = nullptr;
    QLineEdit* position_origine_ = nullptr;
    QLineEdit* chemin_iso_ = nullptr;
    QLineEdit* extension_ = nullptr;
    QLineEdit* image_ = nullptr;
    QLabel* couleur_piece_ = nullptr;
    QCheckBox* analyse_ = nullptr;
    QLineEdit* zoom_ = nullptr;
    QLineEdit* increment_mini_ = nullptr;
    QLineEdit* increment_maxi_ = nullptr;

    // Element and magazine panel.
    int element_edite_ = 0;  // -1: the magazine
    QLineEdit* nom_element_ = nullptr;
    QCheckBox* visible_ = nullptr;
    QCheckBox* filaire_ = nullptr;
    QCheckBox* collision_ = nullptr;
    QSlider* transparence_ = nullptr;
    QLabel* couleur_element_ = nullptr;
    QLineEdit* fichier_stl_ = nullptr;
    QComboBox* type_axe_ = nullptr;
    std::array<QLineEdit*, 3> origine_{};
    std::array<QLineEdit*, 3> vecteur_{};
    QLineEdit* mini_ = nullptr;
    QLineEdit* maxi_ = nullptr;
    QLineEdit* offset_ = nullptr;
    QLabel* associe_label_ = nullptr;
    QComboBox* associe_ = nullptr;

    // ISO-code panel.
    QComboBox* g02g03_ = nullptr;
    QCheckBox* g00_fmax_ = nullptr;
    QLineEdit* code_fmax_ = nullptr;
    QLineEdit* commentaire_debut_ = nullptr;
    QLineEdit* commentaire_fin_ = nullptr;
    QLineEdit* num_prog_ = nullptr;

    // Colours and lights.
    QTreeWidget* colour_tree_ = nullptr;
    std::array<QLineEdit*, 24> lumieres_{};
    QCheckBox* lampe_2_ = nullptr;
    QSlider* transparence_globale_ = nullptr;

    // Collision grid.
    QTableWidget* grille_ = nullptr;

    // M-code and macro texts.
    QLabel* text_caption_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QString text_name_;
    bool texte_modifie_ = false;
};

}  // namespace kestrel::gui
