/*
 * Edits the machine definition held in the application state through a main window with two tabs:
 * a machine page and a tool page. On the machine page, a tree of nodes sits on the left, a stack
 * of panels on the right and a list of problems below. Picking a tree node calls show_node, which
 * asks Afficher_Detail which panel belongs to the node and fills it from the model with filling_
 * set, so the signals that filling fires are ignored. An edit either writes into app_ directly or
 * goes through a setter that returns an EditOutcome, which take() turns into edited() or into a
 * warning and a refill. A macro text stays in its box until commit_text, which runs on a node
 * change, when the box loses focus, on save and on close; save_machine is called only from save.
 */
#include "gui/form_config.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "base/catalogue.h"
#include "base/number_text.h"
#include "config_editor/edit_machine.h"
#include "config_editor/machine_panels.h"
#include "config_editor/machine_problems.h"
#include "config_editor/machine_texts.h"
#include "gui/qt_text.h"
#include "gui/tool_page.h"
#include "machine/machine_file.h"
#include "session/app_state.h"

namespace kestrel::gui {

namespace {

// Item-data role holding a node key string in the machine tree and a line-colour class index in
// the colour tree.
constexpr int kKeyRole = Qt::UserRole;

// The catalogue text of each program-line class in the colour tree.
int colour_class_message(std::string_view key) {
    // Built once on first call. A key missing from the map gives 0, and fill_colour_tree then
    // shows the raw key instead of a catalogue text. COULEUR_CHANGE_OUTIL and COULEUR_OUTIL share
    // text 5217.
    static const std::map<std::string_view, int> messages = {
        {"COULEUR_G01", 5201},
        {"COULEUR_G02", 5202},
        {"COULEUR_G03", 5203},
        {"COULEUR_G77", 5204},
        {"COULEUR_G59", 5205},
        {"COULEUR_RTCP_ON", 5206},
        {"COULEUR_RTCP_OFF", 5207},
        {"COULEUR_G00", 5208},
        {"COULEUR_G09", 5209},
        {"COULEUR_AUTRES", 5210},
        {"COULEUR_INCONNUE", 5211},
        {"COULEUR_G91", 5212},
        {"COULEUR_G90", 5213},
        {"COULEUR_NUM_PROG", 5214},
        {"COULEUR_HIGHLIGHT", 5215},
        {"COULEUR_G23", 5216},
        {"COULEUR_CHANGE_OUTIL", 5217},
        {"COULEUR_OUTIL", 5217},
        {"COULEUR_PLAN", 5218},
        {"COULEUR_CYCLE_MESURE", 5219},
        {"COULEUR_COMMENTAIRE", 5220},
        {"COULEUR_M00", 5221},
        {"COULEUR_M02", 5222},
        {"COULEUR_M06", 5223},
        {"COULEUR_M30", 5224},
        {"COULEUR_VARIABLE_POINT", 5225},
        {"COULEUR_AFFECTATION_VARIABLE", 5226},
        {"COULEUR_AFFECTATION_VARIABLE_L", 5227},
        {"COULEUR_G79", 5228},
        {"COULEUR_G74", 5229},
        {"COULEUR_M20", 5230},
        {"COULEUR_M21", 5231},
        {"COULEUR_G52", 5232},
        {"COULEUR_G54", 5233},
    };
    const auto it = messages.find(key);
    return it == messages.end() ? 0 : it->second;
}

// Double fields, such as the element origin and vector, are shown with 15 significant digits.
QString number_box_text(double v) { return QString::fromStdString(format_general(v, 15)); }
// Single-precision fields (limits, offsets, increments, zoom, lights) show the digits they hold.
QString float_box_text(double v) { return QString::fromStdString(format_general(v, 7)); }
// The number is parsed from the box's text as it stands. The zoom handler checks the result with
// isfinite before storing it; the other handlers pass it on to their setters unchecked.
double box_number(const QLineEdit* box) { return parse_number(box->text().toStdString()); }

// Paints the label with the colour and also stores it in the "colour" property.
// choose_element_colour reads that property back as the picker's starting colour.
void show_swatch(QLabel* swatch, const QColor& c) {
    swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(c.name()));
    swatch->setProperty("colour", c);
}

// An element's RGB colour is packed first, then turned into a QColor by qt_colour.
QColor element_qcolour(const CouleurRVB& c) { return qt_colour(static_cast<std::int32_t>(pack_colour(c))); }

// Packs red into the low byte, green into bits 8 to 15 and blue into bits 16 to 23, and drops
// alpha. For example, QColor(255, 128, 0) gives 255 + 128 × 256 = 33023.
std::int32_t packed(const QColor& c) {
    return static_cast<std::int32_t>(c.red()) | (static_cast<std::int32_t>(c.green()) << 8) |
           (static_cast<std::int32_t>(c.blue()) << 16);
}

}  // namespace

// Messages go through the UI port, as the core's do: a box in the program, a record in tests.
void FormConfig::warn(const QString& text) {
    // The window title becomes the message title, and the warning offers only an Ok button.
    app_.ui().message({windowTitle().toStdString(), text.toStdString(), MessageIcon::Warning, MessageButtons::Ok});
}

FormConfig::FormConfig(AppState& app, QWidget* parent) : QMainWindow(parent), app_(app) {
    setObjectName("FormConfig");
    setWindowTitle(catalogue_text(app_, 5001));
    // The window is not deleted when it closes, so its widgets and pending state are still there
    // when it is shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1100, 760);

    // The file and colour pickers are replaceable members. Every file and colour choice goes
    // through them except the ISO folder, which calls QFileDialog directly.
    choose_file = [this](const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, folder, filter);
    };
    choose_colour = [this](const QColor& start) { return QColorDialog::getColor(start, this); };

    QMenu* fichier = menuBar()->addMenu(catalogue_text(app_, 5010));
    fichier->setObjectName("mnuFichier");
    QAction* sauver = fichier->addAction(catalogue_text(app_, 5011), this, [this] { save(); });
    sauver->setObjectName("mnuSauver");
    sauver->setShortcut(QKeySequence::Save);
    QAction* quitter = fichier->addAction(catalogue_text(app_, 5012), this, [this] { close(); });
    quitter->setObjectName("mnuQuitter");
    quitter->setShortcut(QKeySequence::Close);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("TabStrip");
    // The machine page is built before the tool page, and reload runs only once every widget that
    // the fill functions touch exists.
    tabs_->addTab(build_machine_page(), catalogue_text(app_, 5001));
    tool_page_ = new ToolPage(app_, tabs_);
    tabs_->addTab(tool_page_, catalogue_text(app_, 5002));
    // Edits to the tool library are passed on as machine edits.
    connect(tool_page_, &ToolPage::library_edited, this, [this] { emit machine_edited(); });
    setCentralWidget(tabs_);
    reload();
}

// --- Building the page ---

QWidget* FormConfig::build_machine_page() {
    auto* page = new QWidget(this);
    auto* split = new QSplitter(Qt::Horizontal, page);
    machine_tree_ = new QTreeWidget(split);
    machine_tree_->setObjectName("TreeViewElement");
    machine_tree_->setHeaderHidden(true);
    machine_tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    machine_tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // fill_machine_tree clears and then reselects items while filling_ is set, so those selection
    // changes do not refill the panels.
    connect(machine_tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr && !filling_) show_node(item->data(0, kKeyRole).toString());
    });
    connect(machine_tree_, &QTreeWidget::customContextMenuRequested, this, &FormConfig::tree_menu);
    // Only MACRO_USER_ items are made editable, so this change is a rename that the model may
    // refuse. Each accepted rename refreshes the problem list.
    connect(machine_tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (filling_) return;
        const std::string key = item->data(0, kKeyRole).toString().toStdString();
        if (!Renommer_Noeud(app_, key, item->text(0).toStdString())) {
            // Refused: the node shows the model's name again.
            const QSignalBlocker block(machine_tree_);
            for (const MachineTreeNode& n : Remplir_Arbre_Machine(app_, app_.machine))
                if (n.key == key) item->setText(0, QString::fromStdString(n.label));
            return;
        }
        refresh_problems();
    });

    panels_ = new QStackedWidget(split);
    // Panel 0 is empty. Panels 1 to 6 are added in the order below, and show_node's page numbers
    // and take()'s checks of pages 1 and 2 depend on that order.
    panels_->addWidget(new QWidget(panels_));  // nothing selected
    for (QWidget* panel : {build_machine_panel(), build_element_panel(), build_iso_panel(), build_colour_panel(),
                           build_collision_panel(), build_text_panel()}) {
        // Each panel sits in its own resizable scroll area, so tall forms can scroll.
        auto* scroll = new QScrollArea(panels_);
        scroll->setWidget(panel);
        scroll->setWidgetResizable(true);
        panels_->addWidget(scroll);
    }
    split->setStretchFactor(1, 1);
    split->setSizes({300, 800});

    problems_ = new QListWidget(page);
    problems_->setObjectName("ListeProblemes");
    problems_->setMaximumHeight(130);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(split, 1);
    layout->addWidget(new QLabel(catalogue_text(app_, 8616), page));
    layout->addWidget(problems_);
    return page;
}

QWidget* FormConfig::build_machine_panel() {
    auto* panel = new QGroupBox(catalogue_text(app_, 5110));
    auto* form = new QFormLayout(panel);
    // Each text box applies its value only on editingFinished and only outside a fill, so the
    // setText calls made while filling never count as edits.
    const auto line = [&](QLineEdit*& box, const char* name, int label, int tip, auto apply) {
        box = new QLineEdit(panel);
        box->setObjectName(name);
        box->setToolTip(catalogue_text(app_, tip));
        form->addRow(catalogue_text(app_, label), box);
        connect(box, &QLineEdit::editingFinished, this, [this, apply] {
            if (!filling_) apply();
        });
    };
    // Combo boxes are connected one by one to activated, which fires only when the user makes a
    // choice. setCurrentIndex during a fill does not fire it.
    const auto combo = [&](QComboBox*& box, const char* name, int label, int tip) {
        box = new QComboBox(panel);
        box->setObjectName(name);
        box->setToolTip(catalogue_text(app_, tip));
        form->addRow(catalogue_text(app_, label), box);
    };
    // The name is written straight into the model, and the tree is then rebuilt from that model.
    line(nom_machine_, "Text_NomMachine", 5141, 5126, [this] {
        app_.machine.Nom = nom_machine_->text().toStdString();
        fill_machine_tree();
        edited();
    });
    combo(type_machine_, "Combo_TypeMachine", 5142, 5127);
    // Twelve catalogue entries are listed, and the chosen index is stored as the machine Type.
    for (int i = 1960; i <= 1971; ++i) type_machine_->addItem(catalogue_text(app_, i));
    connect(type_machine_, &QComboBox::activated, this, [this](int i) {
        app_.machine.Type = static_cast<std::int16_t>(i);
        edited();
    });
    line(remarque_, "Text_Remarque", 5144, 5143, [this] {
        app_.machine.Remarque = remarque_->text().toStdString();
        edited();
    });
    // Offers element counts from 0 to 20.
    combo(nb_elements_, "Combo_NbElements", 5135, 5121);
    for (int i = 0; i <= 20; ++i) nb_elements_->addItem(QString::number(i));
    // An accepted count changes which element indexes exist. The five index lists, the tree and
    // the machine panel are therefore rebuilt from the model.
    connect(nb_elements_, &QComboBox::activated, this, [this](int i) {
        if (!take(set_element_count(app_, i), nb_elements_)) return;
        fill_element_lists();
        fill_machine_tree();
        fill_machine_panel();
    });
    combo(principaux_, "Combo_Principaux", 5136, 5122);
    // A refused choice warns, refills the panel from the model so the combo shows the stored index
    // again, and gives the combo the focus.
    connect(principaux_, &QComboBox::activated, this, [this](int i) { take(set_main_elements(app_, i), principaux_); });
    combo(pilote_, "Combo_Pilote", 5145, 5146);
    connect(pilote_, &QComboBox::activated, this, [this](int i) { take(set_piloted_element(app_, i), pilote_); });
    combo(pivot_, "Combo_Pivot", 5147, 5148);
    connect(pivot_, &QComboBox::activated, this, [this](int i) { take(set_pivot_element(app_, i), pivot_); });
    mode_pivot_ = new QCheckBox(catalogue_text(app_, 5149), panel);
    mode_pivot_->setObjectName("Check_ModePivot");
    form->addRow(QString(), mode_pivot_);
    // Stored as 1 or 0 in Mode_Pivot.
    connect(mode_pivot_, &QCheckBox::clicked, this, [this](bool on) {
        app_.machine.Mode_Pivot = on ? 1 : 0;
        edited();
    });
    combo(fixe_, "Combo_Fixe", 5139, 5124);
    connect(fixe_, &QComboBox::activated, this, [this](int i) { take(set_fixed_element(app_, i), fixe_); });
    combo(nb_axes_, "Combo_NbAxes", 5134, 5120);
    for (int i = 0; i <= 20; ++i) nb_axes_->addItem(QString::number(i));
    connect(nb_axes_, &QComboBox::activated, this, [this](int i) { take(set_axis_count(app_, i), nb_axes_); });
    combo(niveau_, "Combo_Niveau", 5130, 5114);
    for (int i = 0; i <= 5; ++i) niveau_->addItem(QString::number(i));
    connect(niveau_, &QComboBox::activated, this, [this](int i) { take(set_decomposition_level(app_, i), niveau_); });
    line(multi_broche_, "Text_MultiBroche", 5178, 5179, [this] {
        // Clamped to the 16-bit range before the cast. For example, 40000 is stored as 32767 and
        // -50000 as -32768.
        app_.machine.MultiBroche = static_cast<std::int16_t>(std::clamp(box_number(multi_broche_), -32768.0, 32767.0));
        edited();
    });
    line(position_origine_, "Text_PositionOrigine", 5140, 5125, [this] {
        app_.machine.Position_Origine = position_origine_->text().toStdString();
        edited();
    });
    {
        // This box is read-only and changes only through choose_iso_folder.
        chemin_iso_ = new QLineEdit(panel);
        chemin_iso_->setObjectName("Text_CheminIso");
        chemin_iso_->setReadOnly(true);
        chemin_iso_->setToolTip(catalogue_text(app_, 5123));
        auto* b = new QPushButton(QStringLiteral("..."), panel);
        b->setObjectName("Command_CheminIso");
        connect(b, &QPushButton::clicked, this, &FormConfig::choose_iso_folder);
        auto* row = new QHBoxLayout;
        row->addWidget(chemin_iso_, 1);
        row->addWidget(b);
        form->addRow(catalogue_text(app_, 5138), row);
    }
    line(extension_, "Text_Extension", 5133, 5119, [this] {
        app_.machine.Extension_ISO = extension_->text().toStdString();
        edited();
    });
    {
        // This box is read-only and changes only through choose_image.
        image_ = new QLineEdit(panel);
        image_->setObjectName("Text_Image");
        image_->setReadOnly(true);
        image_->setToolTip(catalogue_text(app_, 5115));
        auto* b = new QPushButton(QStringLiteral("..."), panel);
        b->setObjectName("Command_Image");
        connect(b, &QPushButton::clicked, this, &FormConfig::choose_image);
        auto* row = new QHBoxLayout;
        row->addWidget(image_, 1);
        row->addWidget(b);
        form->addRow(catalogue_text(app_, 5131), row);
    }
    {
        // The workpiece swatch is painted from Couleur_Piece and changed only through
        // choose_workpiece_colour.
        couleur_piece_ = new QLabel(panel);
        couleur_piece_->setObjectName("Swatch_CouleurPiece");
        couleur_piece_->setMinimumSize(40, 20);
        auto* b = new QPushButton(QStringLiteral("..."), panel);
        b->setObjectName("Command_CouleurPiece");
        b->setToolTip(catalogue_text(app_, 5118));
        connect(b, &QPushButton::clicked, this, &FormConfig::choose_workpiece_colour);
        auto* row = new QHBoxLayout;
        row->addWidget(couleur_piece_, 1);
        row->addWidget(b);
        form->addRow(catalogue_text(app_, 5132), row);
    }
    analyse_ = new QCheckBox(catalogue_text(app_, 5116), panel);
    analyse_->setObjectName("Check_Analyse");
    analyse_->setToolTip(catalogue_text(app_, 5117));
    form->addRow(QString(), analyse_);
    connect(analyse_, &QCheckBox::clicked, this, [this](bool on) {
        app_.machine.AnalyseFichier = on ? 1 : 0;
        edited();
    });
    // Unlike the other boxes, the zoom box has no editingFinished handler.
    zoom_ = new QLineEdit(panel);
    zoom_->setObjectName("Text_Zoom");
    zoom_->setToolTip(catalogue_text(app_, 5113));
    form->addRow(catalogue_text(app_, 5129), zoom_);
    // The zoom factor is taken on every change.
    connect(zoom_, &QLineEdit::textEdited, this, [this] {
        const double v = box_number(zoom_);
        // A text that does not parse to a finite number stores 0.
        app_.machine_settings.Facteur_zoom = std::isfinite(v) ? static_cast<float>(v) : 0.0f;
    });
    {
        increment_mini_ = new QLineEdit(panel);
        increment_mini_->setObjectName("Text_IncrementMini");
        increment_mini_->setToolTip(catalogue_text(app_, 5112));
        increment_maxi_ = new QLineEdit(panel);
        increment_maxi_->setObjectName("Text_IncrementMaxi");
        increment_maxi_->setToolTip(catalogue_text(app_, 5111));
        connect(increment_mini_, &QLineEdit::editingFinished, this, [this] {
            if (filling_) return;
            // The setter returns the value to display, and the box is rewritten with it, so the
            // box always shows what the model now holds.
            const double shown = set_increment_min(app_, box_number(increment_mini_));
            increment_mini_->setText(float_box_text(shown));
            edited();
        });
        connect(increment_maxi_, &QLineEdit::editingFinished, this, [this] {
            if (filling_) return;
            // The maximum increment follows the same rule: the box shows the value that
            // set_increment_max gives back.
            increment_maxi_->setText(float_box_text(set_increment_max(app_, box_number(increment_maxi_))));
            edited();
        });
        auto* row = new QHBoxLayout;
        row->addWidget(increment_mini_);
        row->addWidget(increment_maxi_);
        form->addRow(catalogue_text(app_, 5128), row);
    }
    return panel;
}

QWidget* FormConfig::build_element_panel() {
    auto* panel = new QGroupBox(catalogue_text(app_, 5150));
    auto* form = new QFormLayout(panel);
    nom_element_ = new QLineEdit(panel);
    nom_element_->setObjectName("Text_NomElement");
    nom_element_->setToolTip(catalogue_text(app_, 5164));
    form->addRow(catalogue_text(app_, 5170), nom_element_);
    // An accepted name change rebuilds the tree from the model. A refused one restores the box
    // through take.
    connect(nom_element_, &QLineEdit::editingFinished, this, [this] {
        if (filling_) return;
        if (take(set_element_name(app_, element_edite_, nom_element_->text().toStdString()), nom_element_))
            fill_machine_tree();
    });

    auto* flags = new QHBoxLayout;
    // Each flag box is connected in the same way as the others.
    const auto check = [&](QCheckBox*& box, const char* name, int label, int tip) {
        box = new QCheckBox(catalogue_text(app_, label), panel);
        box->setObjectName(name);
        box->setToolTip(catalogue_text(app_, tip));
        flags->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this] {
            // A click on any of the three boxes sends all three current states together in one
            // setter call.
            take(set_element_flags(app_, element_edite_, visible_->isChecked(), filaire_->isChecked(),
                                   collision_->isChecked()),
                 nullptr);
        });
    };
    check(visible_, "Check_Visible", 5174, 5163);
    check(filaire_, "Check_Filaire", 5151, 5152);
    check(collision_, "Check_TesteCollision", 5153, 5154);
    form->addRow(QString(), flags);

    transparence_ = new QSlider(Qt::Horizontal, panel);
    transparence_->setObjectName("Slider_Transparence");
    transparence_->setRange(0, 100);
    auto* slider_row = new QHBoxLayout;
    slider_row->addWidget(new QLabel(catalogue_text(app_, 5167), panel));
    slider_row->addWidget(transparence_, 1);
    slider_row->addWidget(new QLabel(catalogue_text(app_, 5168), panel));
    form->addRow(catalogue_text(app_, 5169), slider_row);
    // valueChanged also fires for setValue during a fill, so the filling_ check keeps the fill
    // from being taken as an edit.
    connect(transparence_, &QSlider::valueChanged, this, [this](int v) {
        if (!filling_) take(set_element_transparency(app_, element_edite_, v), nullptr);
    });

    {
        couleur_element_ = new QLabel(panel);
        couleur_element_->setObjectName("Swatch_CouleurElement");
        couleur_element_->setMinimumSize(40, 20);
        auto* b = new QPushButton(QStringLiteral("..."), panel);
        b->setObjectName("Command_CouleurElement");
        connect(b, &QPushButton::clicked, this, &FormConfig::choose_element_colour);
        auto* row = new QHBoxLayout;
        row->addWidget(couleur_element_, 1);
        row->addWidget(b);
        form->addRow(catalogue_text(app_, 5173), row);
    }
    {
        fichier_stl_ = new QLineEdit(panel);
        fichier_stl_->setObjectName("Text_FichierSTL");
        fichier_stl_->setReadOnly(true);
        auto* b = new QPushButton(QStringLiteral("..."), panel);
        b->setObjectName("Command_FichierSTL");
        connect(b, &QPushButton::clicked, this, &FormConfig::choose_mesh);
        auto* row = new QHBoxLayout;
        row->addWidget(fichier_stl_, 1);
        row->addWidget(b);
        form->addRow(catalogue_text(app_, 5172), row);
    }
    type_axe_ = new QComboBox(panel);
    type_axe_->setObjectName("Combo_TypeAxe");
    // Ten axis types, with catalogue texts 1980 to 1989 and combo indexes 0 to 9.
    for (int t = 0; t <= 9; ++t) type_axe_->addItem(catalogue_text(app_, 1980 + t));
    form->addRow(catalogue_text(app_, 5171), type_axe_);
    connect(type_axe_, &QComboBox::activated, this, [this](int t) {
        // After an accepted type change, the tree is rebuilt and the whole element panel is
        // refilled.
        if (take(set_element_type(app_, element_edite_, t), type_axe_)) {
            fill_machine_tree();
            fill_element_panel();  // limits and offset change unit with the type
        }
    });

    // Builds three boxes named with the prefix plus X, Y or Z, for example Text_OrigineX, each
    // with its own letter label.
    const auto triple = [&](std::array<QLineEdit*, 3>& boxes, const char* prefix, int label) {
        auto* row = new QHBoxLayout;
        for (int c = 0; c < 3; ++c) {
            boxes[static_cast<std::size_t>(c)] = new QLineEdit(panel);
            boxes[static_cast<std::size_t>(c)]->setObjectName(QString(prefix) + QChar("XYZ"[c]));
            row->addWidget(new QLabel(QString(QChar("XYZ"[c])), panel));
            row->addWidget(boxes[static_cast<std::size_t>(c)]);
        }
        form->addRow(catalogue_text(app_, label), row);
    };
    triple(origine_, "Text_Origine", 5165);
    triple(vecteur_, "Text_Vecteur", 5166);
    for (int c = 0; c < 3; ++c) {
        QLineEdit* o = origine_[static_cast<std::size_t>(c)];
        // Each origin component is sent on its own with its index c. If it is refused, that box
        // gets the focus.
        connect(o, &QLineEdit::editingFinished, this, [this, o, c] {
            if (!filling_) take(set_element_origin(app_, element_edite_, c, box_number(o)), o);
        });
        QLineEdit* v = vecteur_[static_cast<std::size_t>(c)];
        connect(v, &QLineEdit::editingFinished, this, [this, v] {
            if (filling_) return;
            // The vector setter takes the whole vector, so all three boxes are read whenever any
            // one of them finishes editing.
            const Vecteur3D vector{box_number(vecteur_[0]), box_number(vecteur_[1]), box_number(vecteur_[2])};
            take(set_element_vector(app_, element_edite_, vector), v);
        });
    }
    const auto number = [&](QLineEdit*& box, const char* name, int label, int tip, auto apply) {
        box = new QLineEdit(panel);
        box->setObjectName(name);
        box->setToolTip(catalogue_text(app_, tip));
        form->addRow(catalogue_text(app_, label), box);
        QLineEdit* b = box;
        connect(box, &QLineEdit::editingFinished, this, [this, b, apply] {
            // The parsed number goes through the field's own setter, and take() keeps the model
            // and the box in line whatever the outcome.
            if (!filling_) take(apply(box_number(b)), b);
        });
    };
    number(mini_, "Text_MiniAxe", 5161, 5159, [this](double v) { return set_element_min(app_, element_edite_, v); });
    number(maxi_, "Text_MaxiAxe", 5162, 5160, [this](double v) { return set_element_max(app_, element_edite_, v); });
    number(offset_, "Text_OffsetAxe", 5176, 5177,
           [this](double v) { return set_element_offset(app_, element_edite_, v); });
    associe_ = new QComboBox(panel);
    associe_->setObjectName("Combo_ElementAssocie");
    associe_->setToolTip(catalogue_text(app_, 5156));
    // The same label and combo serve two purposes. fill_element_panel switches the label's text
    // for a magazine and shows PositionMagasin in place of ElementAssocie.
    associe_label_ = new QLabel(catalogue_text(app_, 5155), panel);
    form->addRow(associe_label_, associe_);
    connect(associe_, &QComboBox::activated, this,
            [this](int i) { take(set_element_association(app_, element_edite_, i), associe_); });
    return panel;
}

QWidget* FormConfig::build_iso_panel() {
    auto* panel = new QGroupBox(catalogue_text(app_, 5240));
    auto* form = new QFormLayout(panel);
    g02g03_ = new QComboBox(panel);
    g02g03_->setObjectName("Combo_G02G03");
    g02g03_->setToolTip(catalogue_text(app_, 5244));
    // Four arc conventions. fill_iso_panel maps a stored Type_G02G03 of 1 to 4 onto indexes 0 to
    // 3, and shows any other stored value as index 3.
    for (int i = 1991; i <= 1994; ++i) g02g03_->addItem(catalogue_text(app_, i));
    form->addRow(catalogue_text(app_, 5243), g02g03_);
    connect(g02g03_, &QComboBox::activated, this, [this](int i) {
        // The combo index is passed to set_arc_convention, and no outcome is checked.
        set_arc_convention(app_, i);
        edited();
    });
    g00_fmax_ = new QCheckBox(catalogue_text(app_, 5245), panel);
    g00_fmax_->setObjectName("Check_G00Fmax");
    g00_fmax_->setToolTip(catalogue_text(app_, 5246));
    form->addRow(QString(), g00_fmax_);
    connect(g00_fmax_, &QCheckBox::clicked, this, [this](bool on) {
        app_.machine_settings.CodeIso.G00_As_FMAX = on ? 1 : 0;
        edited();
    });
    // Each box writes one string field of Reglages_CodeIso, chosen by a pointer to member.
    const auto text = [&](QLineEdit*& box, const char* name, int label, int tip, std::string Reglages_CodeIso::*field) {
        box = new QLineEdit(panel);
        box->setObjectName(name);
        box->setToolTip(catalogue_text(app_, tip));
        form->addRow(catalogue_text(app_, label), box);
        QLineEdit* b = box;
        connect(box, &QLineEdit::editingFinished, this, [this, b, field] {
            if (filling_) return;
            app_.machine_settings.CodeIso.*field = b->text().toStdString();
            edited();
        });
    };
    text(code_fmax_, "Text_CodeFmax", 5247, 5248, &Reglages_CodeIso::Code_FMAX);
    text(commentaire_debut_, "Text_CommentaireDebut", 5249, 5250, &Reglages_CodeIso::Code_Commentaire_Debut);
    // The comment-end box shares label 5249 with the comment-start box; only their tooltips
    // differ.
    text(commentaire_fin_, "Text_CommentaireFin", 5249, 5251, &Reglages_CodeIso::Code_Commentaire_Fin);
    text(num_prog_, "Text_NumProg", 5241, 5242, &Reglages_CodeIso::Code_NumProg);
    return panel;
}

QWidget* FormConfig::build_colour_panel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    auto* lights = new QGroupBox(catalogue_text(app_, 5033), panel);
    auto* grid = new QGridLayout(lights);
    // The order of the part texts sets the index p that the light boxes below use.
    const int parts[4] = {5037, 5038, 5039, 5036};  // position, ambient, diffuse, specular
    for (int l = 0; l < 2; ++l) {
        grid->addWidget(new QLabel(catalogue_text(app_, l == 0 ? 5040 : 5035), lights), l * 5, 0, 1, 4);
        for (int p = 0; p < 4; ++p) {
            grid->addWidget(new QLabel(catalogue_text(app_, parts[p]), lights), l * 5 + p + 1, 0);
            for (int c = 0; c < 3; ++c) {
                // Box index k = l × 12 + p × 3 + c, for light l (0 or 1), part p (0 to 3) and
                // component c (0 to 2). For example, light 1, diffuse (p = 2), third component
                // gives 12 + 6 + 2 = 20. Each light takes 5 grid rows: a header row, then one row
                // for each part.
                const std::size_t k = static_cast<std::size_t>(l * 12 + p * 3 + c);
                lumieres_[k] = new QLineEdit(lights);
                lumieres_[k]->setObjectName(QStringLiteral("Text_Lumiere_%1").arg(k));
                grid->addWidget(lumieres_[k], l * 5 + p + 1, c + 1);
            }
        }
    }
    lampe_2_ = new QCheckBox(catalogue_text(app_, 5034), lights);
    lampe_2_->setObjectName("Check_Lampe2");
    auto* lampe = new QPushButton(catalogue_text(app_, 5041), lights);
    lampe->setObjectName("Command_Lampe");
    grid->addWidget(lampe_2_, 10, 0, 1, 2);
    grid->addWidget(lampe, 10, 2, 1, 2);
    // The light boxes have no handlers of their own. All 24 texts and the second-lamp box are
    // applied together only when this button is pressed.
    connect(lampe, &QPushButton::clicked, this, [this] {
        std::array<std::string, 24> boxes;
        for (std::size_t k = 0; k < boxes.size(); ++k) boxes[k] = lumieres_[k]->text().toStdString();
        set_lights(app_, boxes, lampe_2_->isChecked());
        edited();
    });
    layout->addWidget(lights);

    auto* global = new QHBoxLayout;
    transparence_globale_ = new QSlider(Qt::Horizontal, panel);
    transparence_globale_->setObjectName("Slider_TransparenceGlobale");
    transparence_globale_->setRange(0, 100);
    global->addWidget(new QLabel(catalogue_text(app_, 5044), panel));
    global->addWidget(transparence_globale_, 1);
    layout->addLayout(global);
    // The global transparency is written into the view settings and announced directly, without a
    // problem refresh. fill_colour_panel sets the slider to round(100 − 100 × Alpha_Global), so an
    // Alpha_Global of 0.25 shows as 75.
    connect(transparence_globale_, &QSlider::valueChanged, this, [this](int v) {
        if (filling_) return;
        set_global_transparency(app_.view, v);
        emit machine_edited();
    });

    colour_tree_ = new QTreeWidget(panel);
    colour_tree_->setObjectName("TreeViewColor");
    colour_tree_->setHeaderHidden(true);
    // Double-clicking a line class opens the colour picker for it.
    connect(colour_tree_, &QTreeWidget::itemDoubleClicked, this, &FormConfig::choose_line_colour);
    layout->addWidget(colour_tree_, 1);
    return panel;
}

QWidget* FormConfig::build_collision_panel() {
    auto* panel = new QGroupBox(catalogue_text(app_, 5050));
    auto* layout = new QVBoxLayout(panel);
    grille_ = new QTableWidget(panel);
    grille_->setObjectName("GrilleCollision");
    layout->addWidget(grille_);
    // setItem during fill_collision_grid fires cellChanged, hence the filling_ check. A user edit
    // reads the whole table as text, with empty strings for cells that have no item, applies it,
    // and then redraws the grid from the model.
    connect(grille_, &QTableWidget::cellChanged, this, [this] {
        if (filling_) return;
        std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(grille_->rowCount()));
        for (int r = 0; r < grille_->rowCount(); ++r)
            for (int c = 0; c < grille_->columnCount(); ++c) {
                const QTableWidgetItem* item = grille_->item(r, c);
                cells[static_cast<std::size_t>(r)].push_back(item ? item->text().toStdString() : std::string());
            }
        apply_collision_grid(app_, cells);
        fill_collision_grid();
        edited();
    });
    return panel;
}

QWidget* FormConfig::build_text_panel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    text_caption_ = new QLabel(panel);
    text_caption_->setObjectName("Label_Texte");
    text_ = new QPlainTextEdit(panel);
    text_->setObjectName("Text_Macro");
    // The event filter saves the text when the box loses focus.
    text_->installEventFilter(this);
    layout->addWidget(text_caption_);
    layout->addWidget(text_, 1);
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText also fires textChanged, so only edits outside a fill mark the text as
        // pending.
        if (!filling_) texte_modifie_ = true;
    });
    return panel;
}

// --- Filling from the model ---

void FormConfig::reload() {
    if (tool_page_ != nullptr) tool_page_->reload();
    // A pending text from before the reload is dropped rather than saved over the reloaded
    // machine.
    texte_modifie_ = false;
    text_name_.clear();
    // The index lists are filled before show_node sets their current indexes.
    fill_element_lists();
    fill_machine_tree();
    fill_colour_tree();
    show_node(QStringLiteral("MACHINE"));
}

void FormConfig::fill_machine_tree() {
    filling_ = true;
    // The current node's key is remembered so that the same node can be selected again after the
    // rebuild.
    const QString current =
        machine_tree_->currentItem() ? machine_tree_->currentItem()->data(0, kKeyRole).toString() : QString();
    machine_tree_->clear();
    std::map<std::string, QTreeWidgetItem*> items;
    QTreeWidgetItem* select = nullptr;
    for (const MachineTreeNode& n : Remplir_Arbre_Machine(app_, app_.machine)) {
        // A node's parent must come earlier in the list: items.at throws std::out_of_range for a
        // parent that has not been added yet.
        QTreeWidgetItem* item =
            n.parent.empty() ? new QTreeWidgetItem(machine_tree_) : new QTreeWidgetItem(items.at(n.parent));
        item->setText(0, QString::fromStdString(n.label));
        item->setData(0, kKeyRole, QString::fromStdString(n.key));
        // This is a prefix test: only keys that start with MACRO_USER_ can be renamed in place.
        if (n.key.rfind("MACRO_USER_", 0) == 0) item->setFlags(item->flags() | Qt::ItemIsEditable);
        items[n.key] = item;
        if (QString::fromStdString(n.key) == current) select = item;
    }
    machine_tree_->expandAll();
    // The reselection happens while filling_ is still set, so it does not refill the panels.
    if (select != nullptr) machine_tree_->setCurrentItem(select);
    filling_ = false;
}

void FormConfig::fill_colour_tree() {
    colour_tree_->clear();
    for (int c = 0; c < kLineColourClassCount; ++c) {
        const std::string_view key = kLineColourKeys[static_cast<std::size_t>(c)];
        const int message = colour_class_message(key);
        auto* item = new QTreeWidgetItem(colour_tree_);
        item->setText(0, message ? catalogue_text(app_, message) : QString::fromUtf8(key.data(), key.size()));
        item->setData(0, kKeyRole, c);
        // Each class is drawn in its own line colour.
        item->setForeground(0, qt_colour(app_.machine_settings.line_colours[static_cast<std::size_t>(c)]));
    }
}

void FormConfig::fill_element_lists() {
    filling_ = true;
    for (QComboBox* box : {principaux_, pilote_, pivot_, fixe_, associe_}) {
        box->clear();
        // Each index list holds 0 up to the element count inclusive. For example, 3 elements give
        // the four entries 0, 1, 2 and 3.
        for (int i = 0; i <= app_.machine.Element; ++i) box->addItem(QString::number(i));
    }
    filling_ = false;
}

void FormConfig::fill_machine_panel() {
    filling_ = true;
    const Definition_Machine& m = app_.machine;
    const double f = app_.user_settings.Facteur_Unite;
    nom_machine_->setText(QString::fromStdString(m.Nom));
    type_machine_->setCurrentIndex(m.Type);
    remarque_->setText(QString::fromStdString(m.Remarque));
    // The three count combos hold fixed ranges, so the stored values are clamped to those ranges
    // before becoming indexes.
    nb_elements_->setCurrentIndex(std::clamp<int>(m.Element, 0, 20));
    principaux_->setCurrentIndex(m.Element_Principaux);
    pilote_->setCurrentIndex(m.Element_Pilote);
    pivot_->setCurrentIndex(m.Element_Pivot);
    mode_pivot_->setChecked(m.Mode_Pivot != 0);
    fixe_->setCurrentIndex(m.Element_Fixe);
    nb_axes_->setCurrentIndex(std::clamp<int>(m.NB_axe, 0, 20));
    niveau_->setCurrentIndex(std::clamp<int>(m.Niveau_Decomposition, 0, 5));
    multi_broche_->setText(QString::number(m.MultiBroche));
    position_origine_->setText(QString::fromStdString(m.Position_Origine));
    chemin_iso_->setText(QString::fromStdString(m.Chemin_Iso));
    extension_->setText(QString::fromStdString(m.Extension_ISO));
    image_->setText(QString::fromStdString(m.Fichier_Image));
    show_swatch(couleur_piece_, qt_colour(m.Couleur_Piece));
    analyse_->setChecked(m.AnalyseFichier != 0);
    zoom_->setText(float_box_text(app_.machine_settings.Facteur_zoom));
    // The increments are stored in model units and shown divided by Facteur_Unite.
    increment_mini_->setText(float_box_text(m.Increment_Simulation_Mini / f));
    increment_maxi_->setText(float_box_text(m.Increment_Simulation_Maxi / f));
    filling_ = false;
}

void FormConfig::fill_element_panel() {
    Element_Machine* e = kestrel::edited_element(app_, element_edite_);
    // If there is no element at that index, nothing is filled and filling_ is left as it was.
    if (e == nullptr) return;
    filling_ = true;
    // A negative index stands for the magazine.
    const bool magasin = element_edite_ < 0;
    nom_element_->setText(QString::fromStdString(e->Nom));
    visible_->setChecked(e->Visible != 0);
    filaire_->setChecked(e->Filaire != 0);
    collision_->setChecked(e->TesteCollision != 0);
    transparence_->setValue(e->Transparence);
    show_swatch(couleur_element_, element_qcolour(e->Couleur));
    fichier_stl_->setText(QString::fromStdString(e->Fichier));
    // kAxisFixedAsRead is shown as index 0, and any other type is clamped to 0 to 9.
    type_axe_->setCurrentIndex(e->Type_axe == kAxisFixedAsRead ? 0 : std::clamp<int>(e->Type_axe, 0, 9));
    const double origine[3] = {e->Origine.X, e->Origine.Y, e->Origine.Z};
    const double vecteur[3] = {e->Vecteur.X, e->Vecteur.Y, e->Vecteur.Z};
    for (std::size_t c = 0; c < 3; ++c) {
        // Lengths are converted for display by shown_length. The flag is false for the origin and
        // true for the limits and the offset. The vector components are shown as stored.
        origine_[c]->setText(number_box_text(shown_length(app_, element_edite_, origine[c], false)));
        vecteur_[c]->setText(number_box_text(vecteur[c]));
    }
    mini_->setText(float_box_text(shown_length(app_, element_edite_, e->Mini_axe, true)));
    maxi_->setText(float_box_text(shown_length(app_, element_edite_, e->Maxi_axe, true)));
    offset_->setText(float_box_text(shown_length(app_, element_edite_, e->OffsetAxe, true)));
    associe_label_->setText(catalogue_text(app_, magasin ? 5175 : 5155));
    associe_->setCurrentIndex(magasin ? app_.machine.PositionMagasin : e->ElementAssocie);
    filling_ = false;
}

void FormConfig::fill_iso_panel() {
    filling_ = true;
    const Reglages_CodeIso& iso = app_.machine_settings.CodeIso;
    g02g03_->setCurrentIndex(iso.Type_G02G03 >= 1 && iso.Type_G02G03 <= 4 ? iso.Type_G02G03 - 1 : 3);
    g00_fmax_->setChecked(iso.G00_As_FMAX != 0);
    code_fmax_->setText(QString::fromStdString(iso.Code_FMAX));
    commentaire_debut_->setText(QString::fromStdString(iso.Code_Commentaire_Debut));
    commentaire_fin_->setText(QString::fromStdString(iso.Code_Commentaire_Fin));
    num_prog_->setText(QString::fromStdString(iso.Code_NumProg));
    filling_ = false;
}

void FormConfig::fill_colour_panel() {
    filling_ = true;
    const std::array<double, 24> v = light_values(app_.machine_settings.lights);
    for (std::size_t k = 0; k < v.size(); ++k) lumieres_[k]->setText(float_box_text(v[k]));
    lampe_2_->setChecked(app_.machine_settings.lights.DefinitionLumieres == 2);
    // Rounded to the nearest whole step of the 0 to 100 slider.
    transparence_globale_->setValue(static_cast<int>(std::lround(100.0 - 100.0 * app_.view.Alpha_Global)));
    filling_ = false;
    // The colour tree has no filling_-guarded handler, so it is refilled after the flag is
    // cleared.
    fill_colour_tree();
}

void FormConfig::fill_collision_grid() {
    filling_ = true;
    const Definition_Machine& m = app_.machine;
    const std::vector<std::vector<std::string>> grid = collision_grid(app_);
    const int rows = static_cast<int>(grid.size());
    // There is one column per element plus one last column headed by text 5191. For example, 3
    // elements give a 3 × 4 grid.
    const int columns = rows + 1;
    grille_->setRowCount(rows);
    grille_->setColumnCount(columns);
    QStringList names;
    // Row names stop at whichever is shorter, the grid or the element list.
    for (int i = 0; i < rows && i < static_cast<int>(m.Elements.size()); ++i)
        names << QString::fromStdString(m.Elements[static_cast<std::size_t>(i)].Nom);
    grille_->setVerticalHeaderLabels(names);
    grille_->setHorizontalHeaderLabels(names + QStringList{catalogue_text(app_, 5191)});
    // A row shorter than the column count leaves its last cells without items.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns && c < static_cast<int>(grid[static_cast<std::size_t>(r)].size()); ++c)
            grille_->setItem(r, c,
                             new QTableWidgetItem(QString::fromStdString(
                                 grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])));
    filling_ = false;
}

void FormConfig::refresh_problems() {
    problems_->clear();
    for (const MachineProblem& p : machine_problems(app_)) {
        // Each problem shows its text followed by the guide section to read, and the section is
        // also set as the tooltip.
        auto* item = new QListWidgetItem(QString::fromStdString(p.text) + QStringLiteral("  —  docs/machines.md § ") +
                                             QString::fromStdString(p.guide_section),
                                         problems_);
        // Severity::Problem is drawn dark red; every other severity is drawn brown-orange.
        item->setForeground(p.severity == Severity::Problem ? QColor(170, 0, 0) : QColor(150, 100, 0));
        item->setToolTip(QString::fromStdString(p.guide_section));
    }
    // With no problems, one green line is shown, carrying "none" in its item data.
    if (problems_->count() == 0) {
        auto* item = new QListWidgetItem(catalogue_text(app_, 8617), problems_);
        item->setForeground(QColor(0, 120, 0));
        item->setData(Qt::UserRole, QStringLiteral("none"));
    }
}

// --- Showing a node ---

void FormConfig::show_node(const QString& key) {
    // A pending macro text is saved before the panel changes, while text_name_ still names it.
    commit_text();
    const MachineDetail d = Afficher_Detail(app_, app_.machine, key.toStdString());
    switch (d.panel) {
        case MachinePanel::Machine: fill_machine_panel(); break;
        case MachinePanel::Element:
        case MachinePanel::Magazine:
            // The element index is kept for every element setter that runs while this panel is
            // shown.
            element_edite_ = d.element;
            fill_element_panel();
            break;
        case MachinePanel::IsoCode: fill_iso_panel(); break;
        case MachinePanel::Colours: fill_colour_panel(); break;
        case MachinePanel::Collision: fill_collision_grid(); break;
        case MachinePanel::Text: {
            const MachineText t = load_machine_text(app_, d.text_name);
            // filling_ keeps setPlainText from marking the new text as modified.
            filling_ = true;
            text_name_ = QString::fromStdString(d.text_name);
            text_caption_->setText(text_name_);
            text_->setPlainText(QString::fromStdString(t.text));
            // If loading the text returned a message, the box is made read-only and the message is
            // shown as a warning.
            text_->setReadOnly(!t.message.empty());
            filling_ = false;
            texte_modifie_ = false;
            if (!t.message.empty()) warn(QString::fromStdString(t.message));
            break;
        }
        case MachinePanel::None: break;
    }
    // These page numbers follow the order in which build_machine_page added the panels;
    // MachinePanel::None shows the empty page 0.
    const int page = d.panel == MachinePanel::Machine                                          ? 1
                     : (d.panel == MachinePanel::Element || d.panel == MachinePanel::Magazine) ? 2
                     : d.panel == MachinePanel::IsoCode                                        ? 3
                     : d.panel == MachinePanel::Colours                                        ? 4
                     : d.panel == MachinePanel::Collision                                      ? 5
                     : d.panel == MachinePanel::Text                                           ? 6
                                                                                               : 0;
    panels_->setCurrentIndex(page);
    refresh_problems();
}

// --- Edits ---

bool FormConfig::take(const EditOutcome& outcome, QWidget* box) {
    // An accepted outcome counts as an edit. A refused one warns and puts the model back on
    // screen.
    if (outcome.accepted) {
        edited();
        return true;
    }
    // While the box is up, the box that lost the focus to it reports leaving too: not an edit.
    filling_ = true;
    warn(QString::fromStdString(outcome.message));
    filling_ = false;
    // The box shows the model again and keeps the focus.
    if (panels_->currentIndex() == 1) fill_machine_panel();
    if (panels_->currentIndex() == 2) fill_element_panel();
    // A null box means no widget gets the focus back.
    if (box != nullptr) box->setFocus();
    return false;
}

void FormConfig::edited() {
    // Every edit refreshes the problem list before it is announced.
    refresh_problems();
    emit machine_edited();
}

// Only a text that was modified and has a name is saved.
void FormConfig::commit_text() {
    if (!texte_modifie_ || text_name_.isEmpty()) return;
    // The flag is cleared before saving, so a nested call that comes while the save or its warning
    // runs returns at once.
    texte_modifie_ = false;
    const EditOutcome r = save_machine_text(app_, text_name_.toStdString(), text_->toPlainText().toStdString());
    if (!r.accepted) {
        texte_modifie_ = true;  // still to save: nothing is lost
        warn(QString::fromStdString(r.message));
    }
}

bool FormConfig::save() {
    // A pending macro text is written before the machine file.
    commit_text();
    const bool ok = save_machine(app_);
    // The tree is rebuilt whether or not the save succeeded.
    fill_machine_tree();
    // On success, the machine file's path is shown for 5 seconds; on failure, the status bar is
    // cleared.
    statusBar()->showMessage(ok ? qt_path(app_.machine_file) : QString(), 5000);
    return ok;
}

void FormConfig::tree_menu(const QPoint& at) {
    QTreeWidgetItem* item = machine_tree_->itemAt(at);
    if (item == nullptr) return;
    const QString key = item->data(0, kKeyRole).toString();
    // Only the MACRO group and MACRO_USER_ nodes get a menu. Add and Delete appear for both,
    // Rename only for a macro.
    const bool groupe = key == "MACRO";
    const bool macro = key.startsWith("MACRO_USER_");
    if (!groupe && !macro) return;
    QMenu menu(this);
    menu.addAction(catalogue_text(app_, 5020), this, [this, key] { add_node(key); });
    menu.addAction(catalogue_text(app_, 5021), this, [this, key] { delete_node(key); });
    if (macro) menu.addAction(catalogue_text(app_, 5022), this, [this, item] { machine_tree_->editItem(item, 0); });
    // "Copier librairie": the macro list (and the macros' texts) of another machine.
    menu.addAction(catalogue_text(app_, 5023), this, [this] {
        // The file chooser opens in the folder above the machine's own folder. Cancelling it does
        // nothing.
        const QString other = choose_file(catalogue_text(app_, 1109), qt_path(app_.machine_dir.parent_path()),
                                          qt_filter(catalogue_text(app_, 1115)));
        if (other.isEmpty()) return;
        import_macros(app_, app_.machine, app_.machine_dir, std_path(other));
        fill_machine_tree();
        edited();
    });
    menu.exec(machine_tree_->viewport()->mapToGlobal(at));
}

bool FormConfig::add_node(const QString& key) {
    // When Ajouter_Noeud refuses, the tree is not rebuilt and nothing is announced.
    if (!Ajouter_Noeud(app_, key.toStdString())) return false;
    fill_machine_tree();
    edited();
    return true;
}

bool FormConfig::delete_node(const QString& key) {
    if (!Supprimer_Noeud(app_, key.toStdString())) return false;
    fill_machine_tree();
    // The deleted node is gone, so the panel moves to the MACRO group.
    show_node(QStringLiteral("MACRO"));
    edited();
    return true;
}

// --- The dialogs ---

void FormConfig::choose_mesh() {
    // The mesh file is chosen in the machine's folder. apply_mesh_file does the work, so a path
    // can be applied without the dialog.
    const QString path =
        choose_file(catalogue_text(app_, 1109), qt_path(app_.machine_dir), qt_filter(catalogue_text(app_, 1112)));
    if (!path.isEmpty()) apply_mesh_file(path);
}

void FormConfig::apply_mesh_file(const QString& path) {
    // If the mesh is accepted, the element panel is refilled from the model.
    if (take(set_element_mesh(app_, element_edite_, path.toStdString()), nullptr)) fill_element_panel();
}

void FormConfig::choose_element_colour() {
    // The picker starts from the colour the swatch last showed.
    const QColor c = choose_colour(couleur_element_->property("colour").value<QColor>());
    if (c.isValid()) apply_element_colour(c);
}

void FormConfig::apply_element_colour(const QColor& colour) {
    if (take(set_element_colour(app_, element_edite_, packed(colour)), nullptr)) fill_element_panel();
}

void FormConfig::choose_workpiece_colour() {
    const QColor c = choose_colour(qt_colour(app_.machine.Couleur_Piece));
    if (c.isValid()) apply_workpiece_colour(c);
}

void FormConfig::apply_workpiece_colour(const QColor& colour) {
    // The workpiece colour has no outcome to check. The swatch shows the chosen colour directly,
    // without a refill.
    set_workpiece_colour(app_, packed(colour));
    show_swatch(couleur_piece_, colour);
    edited();
}

void FormConfig::choose_line_colour(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    const int line_class = item->data(0, kKeyRole).toInt();
    // The picker starts from the class's stored colour.
    QColor c = qt_colour(app_.machine_settings.line_colours[static_cast<std::size_t>(line_class)]);
    // Pure red is refused and the picker comes back until another colour (or Cancel) is chosen.
    for (;;) {
        // After a refusal, the picker opens again on the refused colour.
        c = choose_colour(c);
        if (!c.isValid()) return;
        const EditOutcome r = set_line_colour(app_, line_class, packed(c));
        if (r.accepted) break;
        warn(QString::fromStdString(r.message));
    }
    fill_colour_tree();
    edited();
}

void FormConfig::apply_line_colour(int line_class, const QColor& colour) {
    // Single attempt: unlike choose_line_colour, a refusal goes through take and is not retried.
    if (take(set_line_colour(app_, line_class, packed(colour)), nullptr)) fill_colour_tree();
}

void FormConfig::choose_iso_folder() {
    const QString folder = QFileDialog::getExistingDirectory(this, catalogue_text(app_, 5138),
                                                             QString::fromStdString(app_.machine.Chemin_Iso));
    // No choice or a root folder is refused (message 2007).
    if (folder.size() <= 3) {
        warn(catalogue_text(app_, 2007));
        return;
    }
    // The folder is stored with a "/" appended: for example, "D:/iso" becomes "D:/iso/".
    app_.machine.Chemin_Iso = folder.toStdString() + "/";
    chemin_iso_->setText(QString::fromStdString(app_.machine.Chemin_Iso));
    edited();
}

void FormConfig::choose_image() {
    const QString path =
        choose_file(catalogue_text(app_, 1460), qt_path(app_.machine_dir), qt_filter(catalogue_text(app_, 1406)));
    // Cancelling leaves the image unchanged; any chosen path is stored as given.
    if (path.isEmpty()) return;
    app_.machine.Fichier_Image = path.toStdString();
    image_->setText(path);
    edited();
}

// --- Window ---

bool FormConfig::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on to the base class.
    if (watched == text_ && event->type() == QEvent::FocusOut) commit_text();
    return QMainWindow::eventFilter(watched, event);
}

void FormConfig::closeEvent(QCloseEvent* event) {
    // A pending macro text is saved, and the in-memory edits are announced once more, before the
    // window closes.
    commit_text();
    // Closing keeps every change in memory; only Sauver writes the machine file.
    emit machine_edited();
    QMainWindow::closeEvent(event);
}

}  // namespace kestrel::gui
