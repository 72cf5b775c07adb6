/*
 * Builds the tool library page: a tree of library items on the left, and on the right a detail
 * form beside a 3D preview, above an assembly search. Picking a node passes its key to
 * select_tool_node, and fill_detail then reads the current holder, cutter, tool and place to fill
 * the form. Each edit writes straight into app_.tool_library and ends in edited, which can rebuild
 * the tree, refreshes the preview and emits library_edited. filling_ is raised while code fills
 * the widgets, so their change signals do not write back.
 */
#include "gui/tool_page.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/catalogue.h"
#include "gui/form_def_profil.h"
#include "gui/qt_text.h"
#include "gui/tool_preview.h"
#include "session/app_state.h"
#include "toollib/ecriture_xml.h"
#include "view/tool_solids.h"

namespace kestrel::gui {

namespace {

// The item data role that holds each tree node's key, the text that parse_tool_key reads.
constexpr int kKeyRole = Qt::UserRole;

// Which connections a box offers: the use flag of Part "connection list" for a side of an item.
int usage_flag(const Bibliotheque_Outils& lib, bool upper) {
    // A current holder takes precedence; indices start at 1 and 0 means none. Its type number
    // picks a pair of flags, upper first: type 3 gives 3 above and 4 below, and an unlisted type
    // gives 0.
    if (lib.Holder_Courant >= 1 && lib.Holder_Courant < static_cast<int>(lib.Holders.size())) {
        switch (lib.Holders[static_cast<std::size_t>(lib.Holder_Courant)].Numero_Type) {
            case 1: return upper ? 1 : 2;
            case 3: return upper ? 3 : 4;
            case 2: return upper ? 5 : 6;
            default: return 0;
        }
    }
    // Without a holder, a current tool gives flag 2 on both sides. With neither, the upper box
    // gets 7 and the lower box gets 0, which fill_connections treats as offering no connection.
    if (lib.Tool_Courant >= 1) return 2;
    return upper ? 7 : 0;
}

}  // namespace

ToolPage::ToolPage(AppState& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("ToolPage");
    // File dialogs go through the open_file and save_file members; a cancelled dialog returns an
    // empty string, and every caller then does nothing.
    open_file = [this](const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, folder, filter);
    };
    save_file = [this](const QString& title, const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, proposed, filter);
    };

    auto* split = new QSplitter(Qt::Horizontal, this);
    tree_ = new QTreeWidget(split);
    tree_->setObjectName("TreeViewTOOL");
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The fill_tree guard is needed because its clear and setCurrentItem also emit this signal.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
        if (it != nullptr && !filling_) select(it->data(0, kKeyRole).toString());
    });
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, &ToolPage::tree_menu);
    // itemChanged also fires when fill_tree sets texts and fonts, hence the guard; a real edit
    // starts only from the menu's rename entry.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it) {
        if (!filling_) rename(it->text(0));
    });

    auto* right = new QWidget(split);
    auto* column = new QVBoxLayout(right);
    auto* detail = new QGroupBox(catalogue_text(app_, 5070), right);
    auto* form = new QFormLayout(detail);
    type_ = new QLabel(detail);
    type_->setObjectName("Label_Type");
    type_list_ = new QComboBox(detail);
    type_list_->setObjectName("Combo_TypeOutil");
    form->addRow(catalogue_text(app_, 5101), type_list_);
    // The 0-based index becomes the type number n. For a holder, n 2, 3 and 4 have their own
    // keyword and any other n gives BASICHOLDER. Without a holder, the current cutter is changed,
    // or else the current tool's cutter; with neither, nothing changes.
    connect(type_list_, &QComboBox::activated, this, [this](int index) {
        Bibliotheque_Outils& lib = app_.tool_library;
        const int n = index + 1;
        if (Holder* h = item_at(lib.Holders, lib.Holder_Courant)) {
            h->Numero_Type = static_cast<std::int16_t>(n);
            h->Type = n == 2 ? "INTERHOLDER" : n == 3 ? "TOOLHOLDER" : n == 4 ? "3DCOMP" : "BASICHOLDER";
        } else {
            Cutter* c = item_at(lib.Cutters, lib.Cutter_Courant);
            if (Tool* t = item_at(lib.Tools, lib.Tool_Courant); c == nullptr && t != nullptr)
                c = item_at(lib.Cutters, t->Cutter);
            if (c == nullptr) return;
            c->Numero_Type = static_cast<std::int16_t>(n);
            c->Type = std::string(cutter_keyword(n));
        }
        edited(false);
    });
    inch_ = new QLabel(catalogue_text(app_, 5071), detail);
    inch_->setObjectName("Label_Inch");
    inch_->setStyleSheet(QStringLiteral("color: red;"));
    form->addRow(QString(), inch_);
    remark_ = new QLineEdit(detail);
    remark_->setObjectName("Text_RemarqueOutil");
    form->addRow(catalogue_text(app_, 5078), remark_);
    // The same text goes to each current holder, cutter and tool that is set, not only to the one
    // the form shows.
    connect(remark_, &QLineEdit::editingFinished, this, [this] {
        if (filling_) return;
        Bibliotheque_Outils& lib = app_.tool_library;
        const std::string text = remark_->text().toStdString();
        if (Holder* h = item_at(lib.Holders, lib.Holder_Courant)) h->Remark = text;
        if (Cutter* c = item_at(lib.Cutters, lib.Cutter_Courant)) c->Remark = text;
        if (Tool* t = item_at(lib.Tools, lib.Tool_Courant)) t->Remark = text;
        edited(false);
    });
    // Each connection box is editable, and its apply step runs both on a pick from the list and
    // when typing ends. A holder gets its upper or lower coupling. A cutter has only an upper one,
    // and a tool alone gets nothing.
    const auto connection_box = [&](QComboBox*& box, const char* name, int label, bool upper) {
        box = new QComboBox(detail);
        box->setObjectName(name);
        box->setEditable(true);
        form->addRow(catalogue_text(app_, label), box);
        QComboBox* b = box;
        const auto apply = [this, b, upper] {
            if (filling_) return;
            Bibliotheque_Outils& lib = app_.tool_library;
            Couplage* c = nullptr;
            if (Holder* h = item_at(lib.Holders, lib.Holder_Courant))
                c = upper ? &h->Couplage_Haut : &h->Couplage_Bas;
            else if (Cutter* x = item_at(lib.Cutters, lib.Cutter_Courant); x && upper)
                c = &x->Couplage_Haut;
            if (c == nullptr) return;
            // The text is trimmed of surrounding spaces and matched against the connection list
            // that reload read.
            Affecter_Couplage(connections_, *c, b->currentText().trimmed().toStdString());
            edited(false);
        };
        connect(box, &QComboBox::activated, this, apply);
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, apply);
    };
    connection_box(upper_, "Combo_ConnexionHaut", 5092, true);
    connection_box(lower_, "Combo_ConnexionBas", 5091, false);

    const std::pair<ToolField, int> fields[] = {
        {ToolField::Length, 5099},     {ToolField::SettingLen, 5098}, {ToolField::Diameter, 5100},
        {ToolField::ShankDiam, 5094},  {ToolField::Radius, 5095},     {ToolField::CornerRadius, 5069},
        {ToolField::CutEdgeLen, 5093}, {ToolField::TotalLen, 5097},   {ToolField::PointDiam, 5106},
        {ToolField::PointAng, 5109},   {ToolField::EdgeNr, 5080},
    };
    for (const auto& [field, label] : fields) {
        auto* box = new QLineEdit(detail);
        box->setObjectName(QStringLiteral("Text_Dim_%1").arg(static_cast<int>(field)));
        form->addRow(catalogue_text(app_, label), box);
        numbers_[field] = box;
        const ToolField f = field;
        connect(box, &QLineEdit::editingFinished, this, [this, box, f] {
            if (filling_) return;
            filling_ = true;  // the message box takes the focus: no second edit
            // set_tool_field decides whether the value is accepted and what text to show.
            // fill_detail then redraws every box from the library, and on acceptance this box gets
            // e.shown in place of the redrawn text.
            const DetailEdit e =
                set_tool_field(app_, app_.variables, app_.tool_library, state_, f, box->text().toStdString());
            if (!e.accepted) warn(QString::fromStdString(e.message));
            filling_ = false;
            if (e.accepted) edited(false);
            fill_detail();
            if (e.accepted) box->setText(QString::fromStdString(e.shown));
        });
    }
    origin_file_ = new QLabel(detail);
    origin_file_->setObjectName("Label_FichierOrigine");
    form->addRow(catalogue_text(app_, 5102), origin_file_);
    // The detail beside the preview of what it shows.
    auto* top = new QSplitter(Qt::Horizontal, right);
    top->addWidget(detail);
    preview_ = new ToolPreview(app_, top);
    top->addWidget(preview_);
    top->setStretchFactor(1, 1);
    column->addWidget(top, 2);
    connect(preview_, &ToolPreview::candidate_picked, this, [this](int k) { accept_candidate(k); });

    auto* search = new QGroupBox(catalogue_text(app_, 5072), right);
    auto* sform = new QFormLayout(search);
    level_ = new QComboBox(search);
    level_->setObjectName("Combo_NiveauAssemblage");
    // Assembly levels run from 1 to 4. Index 2 preselects level 3, and search_assemblies adds 1
    // back to the index.
    for (int i = 1; i <= 4; ++i) level_->addItem(QString::number(i));
    level_->setCurrentIndex(2);
    sform->addRow(catalogue_text(app_, 5073), level_);
    spindle_ = new QComboBox(search);
    spindle_->setObjectName("Combo_ConnexionMachine");
    spindle_->setToolTip(catalogue_text(app_, 5076));
    sform->addRow(catalogue_text(app_, 5074), spindle_);
    min_length_ = new QLineEdit(QStringLiteral("0"), search);
    min_length_->setObjectName("Text_LongueurMini");
    sform->addRow(catalogue_text(app_, 5075), min_length_);
    auto* go = new QPushButton(catalogue_text(app_, 5029), search);
    go->setObjectName("Command_Assemblage");
    sform->addRow(QString(), go);
    connect(go, &QPushButton::clicked, this, &ToolPage::search_assemblies);
    candidates_ = new QListWidget(search);
    candidates_->setObjectName("ListeCandidats");
    candidates_->setToolTip(catalogue_text(app_, 8642));
    sform->addRow(candidates_);
    connect(candidates_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { accept_candidate(candidates_->row(it) + 1); });
    column->addWidget(search, 1);

    split->setStretchFactor(1, 1);
    split->setSizes({320, 700});
    (new QVBoxLayout(this))->addWidget(split);
    reload();
}

// Reads the connection list from the file named in user settings, then forgets the place, the last
// search and any selection before refilling everything.
void ToolPage::reload() {
    Lire_Connexions(connections_, app_.user_settings.Fichier_PlugList);
    state_ = {};
    search_ = {};
    if (preview_ != nullptr) preview_->show_selection();
    // Nothing is selected when the page opens: the detail shows what the user picks.
    app_.tool_library.Holder_Courant = app_.tool_library.Cutter_Courant = app_.tool_library.Tool_Courant = 0;
    candidates_->clear();
    spindle_->clear();
    spindle_->addItem(QString());
    // Connection 0 is skipped. The spindle list starts with an empty entry and offers each further
    // connection whose use flag 1 is set.
    for (std::size_t i = 1; i < connections_.Connexions.size(); ++i)
        if (connections_.Connexions[i].usages[1])
            spindle_->addItem(QString::fromStdString(connections_.Connexions[i].Nom));
    fill_tree();
    fill_detail();
}

void ToolPage::fill_tree() {
    filling_ = true;
    // The selection is remembered by key because clear deletes every item; a node with the same
    // key, if there is one, is selected again after the rebuild.
    const QString current = selected_key();
    tree_->clear();
    std::map<std::string, QTreeWidgetItem*> items;
    QTreeWidgetItem* again = nullptr;
    for (const ToolTreeNode& n : Remplir_Arbre_Outils(app_, app_.tool_library)) {
        // Nodes must come parent first: items.at throws std::out_of_range for a parent key that
        // has not been created yet.
        QTreeWidgetItem* it = n.parent.empty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(items.at(n.parent));
        it->setText(0, QString::fromStdString(n.label));
        it->setData(0, kKeyRole, QString::fromStdString(n.key));
        if (n.empty_place) {
            // An empty place is there to be filled, not a tool: grey and italic.
            it->setForeground(0, tree_->palette().color(QPalette::Disabled, QPalette::Text));
            QFont italique = it->font(0);
            italique.setItalic(true);
            it->setFont(0, italique);
        }
        items[n.key] = it;
        if (QString::fromStdString(n.key) == current) again = it;
    }
    tree_->expandToDepth(0);
    if (again != nullptr) tree_->setCurrentItem(again);
    filling_ = false;
}

QString ToolPage::selected_key() const {
    return tree_->currentItem() ? tree_->currentItem()->data(0, kKeyRole).toString() : QString();
}

void ToolPage::fill_detail() {
    // filling_ stays raised to the end, so clearing and refilling the boxes does not run their
    // write-back handlers.
    filling_ = true;
    Bibliotheque_Outils& lib = app_.tool_library;
    Holder* h = item_at(lib.Holders, lib.Holder_Courant);
    Tool* t = item_at(lib.Tools, lib.Tool_Courant);
    Cutter* c = item_at(lib.Cutters, lib.Cutter_Courant);
    // With no current cutter, the current tool's own cutter supplies the cutter values.
    if (c == nullptr && t != nullptr) c = item_at(lib.Cutters, t->Cutter);
    Tset* place = state_.Place_Courante > 0 ? item_at(lib.Tsets, state_.Place_Courante) : nullptr;

    type_list_->clear();
    if (h != nullptr) {
        for (int k = 1; k <= 4; ++k) type_list_->addItem(catalogue_text(app_, 1950 + k - 1));
        // clamp keeps an out-of-range type visible: holder type 0 selects the first entry and type
        // 9 the fourth.
        type_list_->setCurrentIndex(std::clamp<int>(h->Numero_Type, 1, 4) - 1);
    } else if (c != nullptr) {
        for (int k = 1; k <= kCutterTypeCount; ++k) type_list_->addItem(catalogue_text(app_, 1900 + k));
        type_list_->setCurrentIndex(std::clamp<int>(c->Numero_Type, 1, kCutterTypeCount) - 1);
    }
    type_list_->setEnabled(h != nullptr || c != nullptr);
    inch_->setVisible(detail_in_inches(lib));
    remark_->setText(QString::fromStdString(h ? h->Remark : t ? t->Remark : c ? c->Remark : std::string()));
    remark_->setEnabled(h != nullptr || t != nullptr || c != nullptr);

    const auto fill_connections = [&](QComboBox* box, bool upper, const Couplage* coupling) {
        box->clear();
        const int flag = usage_flag(lib, upper);
        for (std::size_t i = 1; i < connections_.Connexions.size(); ++i)
            if (flag > 0 && connections_.Connexions[i].usages[static_cast<std::size_t>(flag)])
                box->addItem(QString::fromStdString(connections_.Connexions[i].Nom));
        // The coupling name is shown even when it is not among the offered names, and the box is
        // disabled when there is no coupling to edit.
        box->setEditText(coupling ? QString::fromStdString(coupling->Name) : QString());
        box->setEnabled(coupling != nullptr);
    };
    // The upper box edits a holder's upper coupling, or a cutter's upper coupling only when no
    // tool is selected. The lower box is for holders only.
    fill_connections(upper_, true, h ? &h->Couplage_Haut : (c && !t) ? &c->Couplage_Haut : nullptr);
    fill_connections(lower_, false, h ? &h->Couplage_Bas : nullptr);

    const auto show = [&](ToolField f, bool on, double v) {
        QLineEdit* box = numbers_.at(f);
        box->setEnabled(on);
        box->setText(on ? QString::fromStdString(detail_text(lib, f, v)) : QString());
    };
    // A place alone shows only its setting length and a holder only its length. A cutter shows all
    // eleven fields, taking length and setting length from the tool when one is selected. With
    // nothing selected, every box is empty and disabled.
    if (place != nullptr && c == nullptr && t == nullptr) {
        for (auto& [f, box] : numbers_) show(f, f == ToolField::SettingLen, place->SettingLen);
    } else if (h != nullptr) {
        for (auto& [f, box] : numbers_) show(f, f == ToolField::Length, h->Length);
    } else if (c != nullptr) {
        show(ToolField::Length, true, t ? t->Length : c->Length);
        show(ToolField::SettingLen, true, t ? t->SettingLen : c->SettingLen);
        show(ToolField::Diameter, true, c->Diameter);
        show(ToolField::ShankDiam, true, c->ShankDiam);
        show(ToolField::Radius, true, c->Radius);
        show(ToolField::CornerRadius, true, c->CornerRadius);
        show(ToolField::CutEdgeLen, true, c->CutEdgeLen);
        show(ToolField::TotalLen, true, c->TotalLen);
        show(ToolField::PointDiam, true, c->PointDiam);
        show(ToolField::PointAng, true, c->PointAng);
        show(ToolField::EdgeNr, true, c->EdgeNr);
    } else {
        for (auto& [f, box] : numbers_) show(f, false, 0);
    }
    const std::string origin = h ? h->Origine_Fichier : c ? c->Origine_Fichier : std::string();
    origin_file_->setText(QString::fromStdString(origin));
    filling_ = false;
}

void ToolPage::select(const QString& key) {
    // Reached from the tree's current-item signal; the form and the preview then follow the new
    // selection.
    select_tool_node(app_.tool_library, state_, key.toStdString());
    fill_detail();
    preview_->show_selection();
}

// Only structural changes rebuild the tree; value edits just refresh the preview and notify
// listeners.
void ToolPage::edited(bool rebuild_tree) {
    if (rebuild_tree) fill_tree();
    preview_->refresh();
    emit library_edited();
}

void ToolPage::warn(const QString& text) {
    app_.ui().message(
        {catalogue_text(app_, 5002).toStdString(), text.toStdString(), MessageIcon::Warning, MessageButtons::Ok});
}

// --- Commands ---

bool ToolPage::add() {
    if (!add_tool_item(app_.tool_library, app_.machine, selected_key().toStdString())) return false;
    edited(true);
    return true;
}

bool ToolPage::remove() {
    const ToolNodeRef n = parse_tool_key(selected_key().toStdString());
    // The node's kind maps to an article kind: Comp 1, Outil 2, Assm 3, Tset 4. Any other node
    // removes nothing and returns false.
    const int kind = n.kind == "Comp" ? 1 : n.kind == "Outil" ? 2 : n.kind == "Assm" ? 3 : n.kind == "Tset" ? 4 : 0;
    if (kind == 0) return false;
    Supprimer_Article(app_.tool_library, kind, n.number);
    state_.Place_Courante = 0;
    // Every current index and the place are reset, so the form is empty after the removal.
    app_.tool_library.Holder_Courant = app_.tool_library.Cutter_Courant = app_.tool_library.Tool_Courant = 0;
    edited(true);
    fill_detail();
    return true;
}

bool ToolPage::copy() {
    const Bibliotheque_Outils& lib = app_.tool_library;
    // The priority is holder, then cutter, then tool, giving kinds 1, 2 and 3; this order differs
    // from remove's. With nothing selected, kind 0 and index 0 are passed.
    const int kind = lib.Holder_Courant ? 1 : lib.Cutter_Courant ? 2 : lib.Tool_Courant ? 3 : 0;
    const int index = kind == 1 ? lib.Holder_Courant : kind == 2 ? lib.Cutter_Courant : lib.Tool_Courant;
    return Copier_Article(state_, kind, index) != 0;
}

bool ToolPage::paste() {
    const ToolNodeRef n = parse_tool_key(selected_key().toStdString());
    // Only a place node (Tset) takes a paste; any other key, or a refused paste, changes nothing.
    if (n.kind != "Tset" || !paste_into_place(app_.tool_library, state_, n.number)) return false;
    edited(true);
    return true;
}

void ToolPage::rename(const QString& label) {
    rename_tool_node(app_.tool_library, state_, selected_key().toStdString(), label.toStdString());
    // Called from the edited item's own signal: the tree is rebuilt once that has returned.
    QMetaObject::invokeMethod(
        this, [this] { fill_tree(); }, Qt::QueuedConnection);
    edited(false);
}

void ToolPage::change_unit() {
    kestrel::change_unit(app_.tool_library);
    fill_detail();
    edited(false);
}

void ToolPage::clear_library() {
    kestrel::clear_library(app_.tool_library, state_);
    edited(true);
    fill_detail();
}

void ToolPage::search_assemblies() {
    candidates_->clear();
    const int cutter = app_.tool_library.Cutter_Courant;
    // Runs only with a current cutter; the list is already cleared, so with none the old
    // candidates simply disappear.
    if (cutter < 1) return;
    AssemblySearch s;
    s.Niveau_Assemblage = level_->currentIndex() + 1;
    // Non-numeric text gives 0 and negative lengths are raised to 0; a display limit of 0 or less
    // in user settings becomes 30.
    s.Longueur_Mini = std::max(0, min_length_->text().toInt());
    s.Connexion_Machine = spindle_->currentText().toStdString();
    s.Limite_Affichage = app_.user_settings.Limite_Affichage > 0 ? app_.user_settings.Limite_Affichage : 30;
    search_ = Detecter_Assemblages(app_, app_.tool_library, cutter, s);
    for (const AssemblyCandidate& c : search_.candidates) {
        auto* it = new QListWidgetItem(QString::fromStdString(c.tool.Ident), candidates_);
        // Candidates already in the library are shown in the same green that accept_candidate
        // gives.
        if (c.present) it->setForeground(QColor(0, 110, 0));
    }
    preview_->show_candidates(&search_.candidates);
    // A non-empty stop message is shown only after the list and the preview have been filled.
    if (!search_.stopped.empty()) warn(QString::fromStdString(search_.stopped));
}

bool ToolPage::accept_candidate(int k) {
    if (!kestrel::accept_candidate(app_.tool_library, search_.candidates, k)) return false;
    // k counts from 1, both from the preview and from a double click, which adds 1 to the row, so
    // row k - 1 is the one turned green.
    if (QListWidgetItem* it = candidates_->item(k - 1)) it->setForeground(QColor(0, 110, 0));
    preview_->refresh();
    edited(true);
    return true;
}

void ToolPage::free_assembly() {
    if (Liberer_Un_Assemblage(app_, app_.tool_library)) edited(true);
}

void ToolPage::import_xml() {
    const QString path =
        open_file(catalogue_text(app_, 1260), qt_path(app_.machine_dir), qt_filter(catalogue_text(app_, 1261)));
    if (path.isEmpty()) return;
    std::string message;
    // Any import message is shown, but the page is marked edited and the tree rebuilt either way.
    import_library_xml(app_, app_.tool_library, std_path(path), &message);
    if (!message.empty()) warn(QString::fromStdString(message));
    edited(true);
}

void ToolPage::import_stl() {
    const QString path =
        open_file(catalogue_text(app_, 1460), qt_path(app_.machine_dir), qt_filter(catalogue_text(app_, 1405)));
    if (path.isEmpty()) return;
    // The STL is attached to the node under the current key; a refusal shows its message only when
    // it has one.
    const EditOutcome r = import_stl3d(app_, app_.tool_library, selected_key().toStdString(), std_path(path));
    if (!r.accepted && !r.message.empty()) warn(QString::fromStdString(r.message));
    if (r.accepted) edited(true);
}

void ToolPage::define_profile() {
    const ToolNodeRef n = parse_tool_key(selected_key().toStdString());
    Bibliotheque_Outils& lib = app_.tool_library;
    // The editor opens only for a Comp node with a current holder or an Outil node with a current
    // cutter. profile_state_ is kept across openings, and only OK marks the library edited.
    Holder* holder = n.kind == "Comp" ? item_at(lib.Holders, lib.Holder_Courant) : nullptr;
    Cutter* cutter = n.kind == "Outil" ? item_at(lib.Cutters, lib.Cutter_Courant) : nullptr;
    if (holder == nullptr && cutter == nullptr) return;
    FormDefProfil editeur(app_, holder, cutter, profile_state_, this);
    if (editeur.exec() == QDialog::Accepted) edited(true);
}

void ToolPage::export_stl() {
    Bibliotheque_Outils& lib = app_.tool_library;
    Cutter* c = item_at(lib.Cutters, lib.Cutter_Courant);
    const Holder* h = item_at(lib.Holders, lib.Holder_Courant);
    const Tool* t = item_at(lib.Tools, lib.Tool_Courant);
    // The proposed file name comes from the tool's identifier, else the holder's, else the
    // cutter's.
    const std::string ident = t ? t->Ident : h ? h->Ident : c ? c->Ident : std::string();
    if (ident.empty() && !c && !h && !t) return;
    const QString path = save_file(catalogue_text(app_, 1110), QString::fromStdString(ident + ".stl"),
                                   qt_filter(catalogue_text(app_, 1405)));
    if (path.isEmpty()) return;
    // Only one item is exported, chosen in the same order: the tool, else the holder, else the
    // cutter.
    Exporter_STL_Outil(app_, path.toStdString(), lib, t ? nullptr : h ? nullptr : c, t ? nullptr : h, t);
}

void ToolPage::export_xml() {
    const Bibliotheque_Outils& lib = app_.tool_library;
    if (!lib.Cutter_Courant && !lib.Holder_Courant && !lib.Tool_Courant) return;
    const QString path = save_file(catalogue_text(app_, 1110), QString(), qt_filter(catalogue_text(app_, 1111)));
    if (path.isEmpty()) return;
    Ecrire_Bibliotheque(app_, lib, std_path(path), false, app_.user_settings.Fichier_XSL);
}

void ToolPage::tree_menu(const QPoint& at) {
    QTreeWidgetItem* it = tree_->itemAt(at);
    if (it == nullptr) return;
    // Right-click makes the item current first, since every command reads selected_key.
    tree_->setCurrentItem(it);
    const QString key = it->data(0, kKeyRole).toString();
    const QString kind = QString::fromStdString(parse_tool_key(key.toStdString()).kind);
    // Group nodes are matched by their whole key and other nodes by the kind parsed from their
    // key; any other node gets no menu.
    const bool group = key == "LIB_CMP" || key == "LIB_TOOL" || key == "LIB_ASSEMBLY_TOOL" || key == "LIB_TSET";
    if (!(kind == "LIB" || kind == "Comp" || kind == "Outil" || kind == "Assm" || kind == "CmpAssm" ||
          kind == "Tset") &&
        !group)
        return;
    // on tests both the kind and the whole key, so group keys such as LIB_CMP can enable an entry.
    const auto on = [&](std::initializer_list<const char*> kinds) {
        for (const char* k : kinds)
            if (kind == k || key == k) return true;
        return false;
    };
    QMenu menu(this);
    // Entries not offered for this node are left out of the menu, not shown disabled.
    const auto entry = [&](int text, bool offered, auto action) {
        if (!offered) return;
        menu.addAction(catalogue_text(app_, text), this, action);
    };
    entry(5026, on({"Outil", "Assm"}), [this] { copy(); });
    entry(5028, on({"Tset"}), [this] { paste(); });
    // Makes the item editable and opens its editor; the finished edit reaches rename through the
    // itemChanged connection.
    entry(5022, on({"Comp", "Outil", "Assm", "Tset"}), [this, it] {
        it->setFlags(it->flags() | Qt::ItemIsEditable);
        tree_->editItem(it, 0);
    });
    entry(5021, on({"Comp", "Outil", "Assm", "Tset"}), [this] { remove(); });
    entry(5020, on({"Comp", "Outil", "Tset", "LIB_CMP", "LIB_TOOL", "LIB_TSET"}), [this] { add(); });
    entry(5029, on({"Outil"}), [this] { search_assemblies(); });
    entry(5025, kind == "LIB" || group, [this] { clear_library(); });
    entry(5024, true, [this] { import_xml(); });
    entry(5019, on({"Comp", "Outil", "LIB_CMP", "LIB_TOOL"}), [this] { import_stl(); });
    entry(5018, on({"Comp", "Outil", "Assm", "Tset"}), [this] { export_xml(); });
    entry(5017, on({"Comp", "Outil", "Assm"}), [this] { export_stl(); });
    entry(5013, on({"Assm"}), [this] { free_assembly(); });
    entry(5015, on({"Comp", "Outil", "Assm"}), [this] { change_unit(); });
    entry(5014, on({"Comp", "Outil"}), [this] { define_profile(); });
    // exec blocks until the menu closes. The position is in viewport coordinates, hence the
    // mapping to the screen.
    menu.exec(tree_->viewport()->mapToGlobal(at));
}

}  // namespace kestrel::gui
