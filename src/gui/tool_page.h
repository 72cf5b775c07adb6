#pragma once
// "Configuration outil": the tool page of the configuration editor. The tool tree of the machine's
// library on the left (holders, cutters, assemblies with their items, magazine places) with its
// pop-up menu, the detail of the selected item on the right (type, connections, dimensions typed
// as expressions, inch items converted), and the assembly search: its conditions, the candidates
// it proposes for the selected cutter, accepted by a double click. Every operation is the core's
// (config_editor/edit_tools.h, toollib/assemblies.h); the library is written by the window's Sauver.

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <map>

#include "config_editor/edit_tools.h"
#include "drafting/profile_detection.h"
#include "toollib/assemblies.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrel::gui {
class ToolPreview;
}

namespace kestrel {
struct AppState;
}

namespace kestrel::gui {

class ToolPage : public QWidget {
    Q_OBJECT
public:
    explicit ToolPage(AppState& app, QWidget* parent = nullptr);

    // The library or the machine was replaced: the connection list read again, the tree rebuilt.
    void reload();
    // Selects a node as a click does.
    void select(const QString& key);
    // The pop-up's commands on the selected node (what its entries call).
    bool add();
    bool remove();
    bool copy();
    bool paste();
    void rename(const QString& label);
    void change_unit();
    void clear_library();
    void search_assemblies();
    bool accept_candidate(int k);
    void free_assembly();

    QTreeWidget* tree() const { return tree_; }
    QListWidget* candidates() const { return candidates_; }
    ToolPreview* preview() const { return preview_; }
    const ToolEditorState& state() const { return state_; }
    const Liste_Connexions& connections() const { return connections_; }

    // The file dialogs, replaceable by tests: (title, folder or proposed name, filter) -> path.
    std::function<QString(const QString&, const QString&, const QString&)> open_file;
    std::function<QString(const QString&, const QString&, const QString&)> save_file;

signals:
    void library_edited();

private:
    void fill_tree();
    void fill_detail();
    void tree_menu(const QPoint& at);
    void edited(bool rebuild_tree);
    void warn(const QString& text);
    QString selected_key() const;
    void import_xml();
    void import_stl();
    // "Définir profil": the profile editor on the selected cutter or holder.
    void define_profile();
    void export_stl();
    void export_xml();

    AppState& app_;
    ToolEditorState state_;
    Liste_Connexions connections_;
    AssemblySearchResult search_;
    // A profile once built stays built for the session, across openings of the profile editor.
    drafting::ProfileBuildState profile_state_;
    bool filling_ = false;

    QTreeWidget* tree_ = nullptr;
    QLabel* type_ = nullptr;
    QComboBox* type_list_ = nullptr;
    QLabel* inch_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QComboBox* upper_ = nullptr;
    QComboBox* lower_ = nullptr;
    QLabel* origin_file_ = nullptr;
    std::map<ToolField, QLineEdit*> numbers_;
    QComboBox* level_ = nullptr;
    QComboBox* spindle_ = nullptr;
    QLineEdit* min_length_ = nullptr;
    QListWidget* candidates_ = nullptr;
    ToolPreview* preview_ = nullptr;
};

}  // namespace kestrel::gui
