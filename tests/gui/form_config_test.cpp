// The configuration editor window on a copy of the 5-axis demo machine: the tree and the panels,
// an edit of each panel kind reaching the live model, refusals that leave it as it was, elements
// and macros added and deleted, the problems list following the edits, and Sauver giving a file
// that reads back to the same model.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "base/file_names.h"
#include "gui/form_config.h"
#include "gui/qt_text.h"
#include "gui/tool_page.h"
#include "gui/tool_preview.h"
#include "machine/machine_file.h"
#include "session/app_state.h"
#include "simulation/charger_machine.h"
#include "toollib/lecture_xml.h"
#include "view/camera.h"

using namespace kestrel;
using namespace kestrel::gui;
namespace fs = std::filesystem;

namespace {

class FakeUi : public UiPort {
public:
    MessageResult message(const MessageBoxRequest& box) override {
        boxes.push_back(box);
        return MessageResult::Ok;
    }
    std::vector<MessageBoxRequest> boxes;
};

// Types into a box and leaves it, as a user does.
void type_into(QLineEdit* box, const QString& text) {
    QVERIFY(box);
    box->setText(text);
    emit box->editingFinished();
}

void choose(QComboBox* box, int index) {
    QVERIFY(box);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

QTreeWidgetItem* find_item(QTreeWidget* tree, const QString& key) {
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key) return *it;
    return nullptr;
}

}  // namespace

class FormConfigTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opens_on_the_machine_with_every_node();
    void machine_and_element_panels_edit_the_live_model();
    void refused_values_leave_the_model_and_say_why();
    void iso_colour_collision_and_text_panels();
    void elements_and_macros_are_added_and_deleted();
    void problems_follow_the_edits();
    void sauver_writes_what_reads_back();
    void tool_page_adds_assembles_places_and_saves();
    void preview_draws_marks_and_picks_a_candidate();

private:
    FormConfig& editor() { return *editor_; }
    template <typename W>
    W* child(const char* name) {
        return editor_->findChild<W*>(name);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    FakeUi ui_;
    std::unique_ptr<AppState> app_;
    std::unique_ptr<FormConfig> editor_;
    fs::path file_;
};

void FormConfigTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    const fs::path folder = std_path(dir_->path()) / "Portique_5X";
    fs::copy(fs::path(KESTREL_SAMPLES_DIR) / "Machine_def" / "Portique_5X", folder, fs::copy_options::recursive);
    file_ = folder / "Portique_5X.dat";
    ui_.boxes.clear();
    app_ = std::make_unique<AppState>(ui_);
    app_->catalogue = Charger_Catalogue(1036);
    Charger_Machine(*app_, 1, folder, file_);
    QVERIFY(app_->machine_loaded);
    app_->user_settings.Fichier_PlugList = (fs::path(KESTREL_SAMPLES_DIR) / "Config" / "Connexion.xml").string();
    editor_ = std::make_unique<FormConfig>(*app_);
    editor_->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor_.get()));
}

void FormConfigTest::cleanup() {
    editor_.reset();
    app_.reset();
    dir_.reset();
}

void FormConfigTest::opens_on_the_machine_with_every_node() {
    QCOMPARE(editor().windowTitle(), QString("Configuration Machine"));
    QTreeWidget* tree = editor().machine_tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString::fromStdString(app_->machine.Nom));
    for (int i = 0; i <= app_->machine.Element; ++i)
        QVERIFY2(find_item(tree, QString("Element_%1").arg(i)), qPrintable(QString::number(i)));
    for (const char* key : {"MAGASIN", "CODEISO", "COULEUR", "COLLISION", "M00", "M02", "M06", "M30", "MACRO"})
        QVERIFY2(find_item(tree, key), key);
    QCOMPARE(child<QLineEdit>("Text_NomMachine")->text(), QString::fromStdString(app_->machine.Nom));
    // The tool page holds the machine's library.
    QCOMPARE(editor().tabs()->count(), 2);
    QVERIFY(editor().tabs()->isTabEnabled(1));
    QTreeWidget* tools = editor().tool_page()->tree();
    QVERIFY(find_item(tools, "LIB_TSET"));
    QVERIFY(find_item(tools, "Outil_1"));
}

void FormConfigTest::machine_and_element_panels_edit_the_live_model() {
    QSignalSpy edits(&editor(), &FormConfig::machine_edited);
    type_into(child<QLineEdit>("Text_NomMachine"), "Portique essai");
    QCOMPARE(app_->machine.Nom, std::string("Portique essai"));
    QCOMPARE(editor().machine_tree()->topLevelItem(0)->text(0), QString("Portique essai"));
    QVERIFY(edits.count() >= 1);

    // An element: its origin moves the element in the live model at once.
    editor().machine_tree()->setCurrentItem(find_item(editor().machine_tree(), "Element_1"));
    QCOMPARE(editor().edited_element(), 1);
    const Matrice4x4 before = app_->machine.Elements[1].Placement;
    type_into(child<QLineEdit>("Text_OrigineX"), QString::number(app_->machine.Elements[1].Origine.X + 25.0));
    QVERIFY(!(app_->machine.Elements[1].Placement == before));
    type_into(child<QLineEdit>("Text_NomElement"), "Pont");
    QCOMPARE(app_->machine.Elements[1].Nom, std::string("Pont"));
    QVERIFY(find_item(editor().machine_tree(), "Element_1")->text(0).endsWith("Pont"));

    // The magazine: the associated box becomes "Position magasin".
    editor().show_node("MAGASIN");
    QCOMPARE(editor().edited_element(), -1);
    type_into(child<QLineEdit>("Text_OrigineY"), "12.5");
    QCOMPARE(app_->machine.Magasin.Origine.Y, 12.5);

    // The workpiece colour reaches the loaded workpiece's colour at once.
    editor().show_node("MACHINE");
    editor().apply_workpiece_colour(QColor(10, 20, 30));
    QCOMPARE(app_->machine.Couleur_Piece, 10 | (20 << 8) | (30 << 16));
}

void FormConfigTest::refused_values_leave_the_model_and_say_why() {
    ui_.boxes.clear();
    const int last = app_->machine.Element;
    const std::int16_t principaux = app_->machine.Element_Principaux;
    // The lists offer 0..Element; a value beyond is what a hostile edit would give.
    QComboBox* box = child<QComboBox>("Combo_Principaux");
    box->addItem("99");
    choose(box, last + 1);
    QCOMPARE(app_->machine.Element_Principaux, principaux);
    QCOMPARE(ui_.boxes.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(ui_.boxes[0].text), catalogue_text(*app_, 2008));
    QCOMPARE(box->currentIndex(), int(principaux));

    // A zero vector on an axis, limits the wrong way round, a mesh that does not read.
    editor().show_node("Element_1");
    const Vecteur3D vector = app_->machine.Elements[1].Vecteur;
    for (QLineEdit* b :
         {child<QLineEdit>("Text_VecteurX"), child<QLineEdit>("Text_VecteurY"), child<QLineEdit>("Text_VecteurZ")})
        type_into(b, "0");
    QCOMPARE(app_->machine.Elements[1].Vecteur, vector);
    QCOMPARE(ui_.boxes.size(), std::size_t{2});
    QCOMPARE(child<QLineEdit>("Text_VecteurX")->text().toDouble(), vector.X);
    const float maxi = app_->machine.Elements[1].Maxi_axe;
    type_into(child<QLineEdit>("Text_MiniAxe"), QString::number(maxi + 100));
    QVERIFY(app_->machine.Elements[1].Mini_axe < maxi);
    const std::string mesh = app_->machine.Elements[1].Fichier;
    ui_.boxes.clear();
    editor().apply_mesh_file("/nowhere/Absent.stl");
    QCOMPARE(app_->machine.Elements[1].Fichier, mesh);
    QVERIFY(!ui_.boxes.empty());
    QVERIFY(app_->machine.Elements[1].Maillage.NbFacettes > 0);
}

void FormConfigTest::iso_colour_collision_and_text_panels() {
    editor().show_node("CODEISO");
    choose(child<QComboBox>("Combo_G02G03"), 3);
    QCOMPARE(app_->machine_settings.CodeIso.Type_G02G03, std::int16_t{4});
    type_into(child<QLineEdit>("Text_CodeFmax"), "FMAX");
    QCOMPARE(app_->machine_settings.CodeIso.Code_FMAX, std::string("FMAX"));

    editor().show_node("COULEUR");
    child<QSlider>("Slider_TransparenceGlobale")->setValue(40);
    QCOMPARE(app_->view.Alpha_Global, 0.6f);
    // Red is refused, another colour taken.
    int calls = 0;
    editor().choose_colour = [&](const QColor&) { return ++calls == 1 ? QColor(255, 0, 0) : QColor(0, 0, 200); };
    QTreeWidget* colours = child<QTreeWidget>("TreeViewColor");
    QCOMPARE(colours->topLevelItemCount(), int(kLineColourClassCount));
    emit colours->itemDoubleClicked(colours->topLevelItem(COULEUR_G01), 0);
    QCOMPARE(calls, 2);
    QCOMPARE(app_->machine_settings.line_colours[COULEUR_G01], 200 << 16);

    editor().show_node("COLLISION");
    QTableWidget* grid = child<QTableWidget>("GrilleCollision");
    QCOMPARE(grid->rowCount(), app_->machine.Element + 1);
    QCOMPARE(grid->columnCount(), app_->machine.Element + 2);
    for (Element_Machine& e : app_->machine.Elements) e.TesteCollision = 0;
    grid->item(1, 2)->setText("3");
    QCOMPARE(app_->machine.Table_Collision.cell(1, 2), std::int16_t{3});
    QCOMPARE(app_->machine.Elements[1].TesteCollision, std::int16_t{1});
    QCOMPARE(app_->machine.Elements[2].TesteCollision, std::int16_t{1});

    // M06: the text is saved when the box is left (here: another node is shown).
    editor().show_node("M06");
    QPlainTextEdit* text = child<QPlainTextEdit>("Text_Macro");
    text->setPlainText("G0 Z200\nM5");
    editor().show_node("MACHINE");
    const fs::path m06 = find_file_ignoring_case(app_->machine_dir, "M06.txt");
    QCOMPARE(QString::fromStdString(read_file(m06)), QString("G0 Z200\r\nM5"));
}

void FormConfigTest::elements_and_macros_are_added_and_deleted() {
    const int last = app_->machine.Element;
    choose(child<QComboBox>("Combo_NbElements"), last + 1);
    QCOMPARE(int(app_->machine.Element), last + 1);
    QVERIFY(find_item(editor().machine_tree(), QString("Element_%1").arg(last + 1)));
    QCOMPARE(child<QComboBox>("Combo_Pilote")->count(), last + 2);
    choose(child<QComboBox>("Combo_NbElements"), last);
    QVERIFY(!find_item(editor().machine_tree(), QString("Element_%1").arg(last + 1)));

    const int macros = macro_count(app_->machine);
    QVERIFY(editor().add_node("MACRO"));
    const QString key = QString("MACRO_USER_%1").arg(macros + 1);
    QTreeWidgetItem* item = find_item(editor().machine_tree(), key);
    QVERIFY(item);
    // Renaming in the tree: a plain name is taken, a path is refused and the label comes back.
    item->setText(0, "Palpage");
    QCOMPARE(app_->machine.Macros.back(), std::string("Palpage"));
    find_item(editor().machine_tree(), key)->setText(0, "../Palpage");
    QCOMPARE(app_->machine.Macros.back(), std::string("Palpage"));
    QCOMPARE(find_item(editor().machine_tree(), key)->text(0), QString("Palpage"));
    QVERIFY(editor().delete_node(key));
    QCOMPARE(macro_count(app_->machine), macros);
    QVERIFY(!editor().add_node("Element_1"));
}

void FormConfigTest::problems_follow_the_edits() {
    const auto problems_text = [&] {
        QStringList all;
        for (int i = 0; i < editor().problems()->count(); ++i) all << editor().problems()->item(i)->text();
        return all.join('\n');
    };
    const QString before = problems_text();
    editor().show_node("Element_1");
    const QString name = child<QLineEdit>("Text_NomElement")->text();
    type_into(child<QLineEdit>("Text_NomElement"), "Q");  // no NC word drives an axis named Q
    const QString with = problems_text();
    QVERIFY2(with.contains("Q") && with.contains("Element kinds"), qPrintable(with));
    type_into(child<QLineEdit>("Text_NomElement"), name);
    QCOMPARE(problems_text(), before);
}

void FormConfigTest::sauver_writes_what_reads_back() {
    type_into(child<QLineEdit>("Text_Remarque"), "édité dans Kestrel");
    editor().show_node("Element_2");
    type_into(child<QLineEdit>("Text_OrigineZ"), "123.25");
    QVERIFY(editor().save());
    AppState reread(ui_);
    Definition_Machine m;
    MachineFileSettings settings;
    Lire_Definition_Machine(reread, file_, m, settings, false);
    QCOMPARE(m.Remarque, std::string("édité dans Kestrel"));
    QCOMPARE(m.Elements[2].Origine.Z, 123.25);
    const Vue_Machine none;
    QCOMPARE(machine_definition_text(m, settings, none, none),
             machine_definition_text(app_->machine, app_->machine_settings, none, none));
}

void FormConfigTest::tool_page_adds_assembles_places_and_saves() {
    editor().tabs()->setCurrentIndex(1);
    ToolPage& page = *editor().tool_page();
    Bibliotheque_Outils& lib = app_->tool_library;
    QVERIFY(item_count(page.connections().Connexions) > 0);

    // A new cutter, its dimensions typed (one as a formula).
    page.tree()->setCurrentItem(find_item(page.tree(), "LIB_TOOL"));
    QVERIFY(page.add());
    const int outil = static_cast<int>(lib.Liste_LIB_TOOL.size());
    const int cutter = lib.Liste_LIB_TOOL.back();
    page.tree()->setCurrentItem(find_item(page.tree(), QString("Outil_%1").arg(outil)));
    QCOMPARE(int(lib.Cutter_Courant), cutter);
    type_into(page.findChild<QLineEdit*>(QString("Text_Dim_%1").arg(int(ToolField::Diameter))), "2*4");
    QCOMPARE(lib.Cutters[static_cast<std::size_t>(cutter)].Diameter, 8.0f);
    type_into(page.findChild<QLineEdit*>(QString("Text_Dim_%1").arg(int(ToolField::ShankDiam))), "8");
    QCOMPARE(lib.Cutters[static_cast<std::size_t>(cutter)].ShankDiam, 8.0f);

    // The search proposes assemblies; the first is accepted once.
    page.search_assemblies();
    QVERIFY(page.candidates()->count() > 0);
    const int tools = item_count(lib.Tools);
    QVERIFY(page.accept_candidate(1));
    QVERIFY(!page.accept_candidate(1));
    QCOMPARE(item_count(lib.Tools), tools + 1);
    const std::string ident = lib.Tools.back().Ident;

    // Copied into the first empty place.
    int place = 0;
    for (int i = 1; i <= lib.NB_Tset && place == 0; ++i)
        if (lib.Tsets[static_cast<std::size_t>(i)].NumTyp == 0) place = i;
    if (place == 0) {
        page.tree()->setCurrentItem(find_item(page.tree(), "LIB_TSET"));
        QVERIFY(page.add());
        place = lib.NB_Tset;
    }
    page.tree()->setCurrentItem(find_item(page.tree(), QString("Assm_%1").arg(tools + 1)));
    QVERIFY(page.copy());
    page.tree()->setCurrentItem(find_item(page.tree(), QString("Tset_%1").arg(place)));
    QVERIFY(page.paste());
    QCOMPARE(find_item(page.tree(), QString("Tset_%1").arg(place))->text(0),
             QString("(%1) %2").arg(place).arg(QString::fromStdString(ident)));

    // Saved, read back: the cutter, the assembly and the place.
    QVERIFY(editor().save());
    AppState reread(ui_);
    Bibliotheque_Outils back;
    QVERIFY(Lire_Bibliotheque(reread, back, find_file_ignoring_case(app_->machine_dir, "Tool.xml"), true, "") > 0);
    QCOMPARE(item_count(back.Tools), tools + 1);
    QCOMPARE(back.Tools.back().Ident, ident);
    QCOMPARE(back.Tsets[static_cast<std::size_t>(place)].Ident, ident);
    QCOMPARE(int(back.Tsets[static_cast<std::size_t>(place)].TypeAssembly), 1);
    bool found = false;
    for (std::size_t i = 1; i < back.Cutters.size(); ++i)
        found = found || (back.Cutters[i].Diameter == 8.0f && back.Cutters[i].Type == "SPHERECUTTER" &&
                          back.Cutters[i].Dans_Assemblage == 0);
    QVERIFY(found);
}

void FormConfigTest::preview_draws_marks_and_picks_a_candidate() {
    editor().tabs()->setCurrentIndex(1);
    ToolPage& page = *editor().tool_page();
    ToolPreview& preview = *page.preview();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    Bibliotheque_Outils& lib = app_->tool_library;

    // The ball cutter: drawn, with black dimension marks, on white.
    QTreeWidgetItem* outils = find_item(page.tree(), "LIB_TOOL");
    QVERIFY(outils);
    page.select("Outil_4");
    QCOMPARE(lib.Cutters[static_cast<std::size_t>(lib.Cutter_Courant)].Ident, std::string("Fraise boule D8"));
    const QImage image = preview.grabFramebuffer();
    int black = 0, drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40) ++black;
            if (c != QColor(Qt::white)) ++drawn;
        }
    QVERIFY2(black > 50, qPrintable(QString::number(black)));
    QVERIFY2(drawn > 500, qPrintable(QString::number(drawn)));
    QCOMPARE(preview.plan().labels.size(), std::size_t{1});

    // The candidates: a click on the first one's middle picks and accepts it.
    page.search_assemblies();
    (void)preview.grabFramebuffer();  // a frame sets the plan and the zoom
    QVERIFY(preview.plan().items.size() >= 2);
    const PreviewItem& first = preview.plan().items.front();
    Vecteur3D at;
    const int w = preview.width(), h = preview.height();
    QVERIFY(project_point({0, 0, 0}, multiply(preview_view(preview.zoom()), first.model), preview_projection(w, h),
                          {0, 0, w, h}, at));
    const QPoint pixel(static_cast<int>(at.X), h - static_cast<int>(at.Y));
    QCOMPARE(decode_candidate_pick(preview.pick_at(pixel.x(), pixel.y())), (std::pair{1, 1}));
    QCOMPARE(preview.pick_at(1, 1), 0);  // the background
    const int tools = item_count(lib.Tools);
    QSignalSpy picked(&preview, &ToolPreview::candidate_picked);
    QTest::mouseClick(&preview, Qt::LeftButton, {}, pixel);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(item_count(lib.Tools), tools + 1);

    // A double click fits: never a larger zoom.
    const double zoom = preview.zoom();
    preview.fit();
    QVERIFY(preview.zoom() <= zoom);
}

QTEST_MAIN(FormConfigTest)
#include "form_config_test.moc"
