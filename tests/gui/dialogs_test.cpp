// The small windows around the main window, each on its own session state with a temporary home
// and settings file: search and replace over the program editor, the options dialog, the variables
// window with its editable grid, and the add-machine dialog.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "base/catalogue.h"
#include "base/ini_file.h"
#include "base/number_text.h"
#include "base/user_settings.h"
#include "gui/add_machine_dialog.h"
#include "gui/cherche.h"
#include "gui/form_option.h"
#include "gui/frm_variable.h"
#include "gui/grille.h"
#include "gui/program_editor.h"
#include "gui/qt_text.h"
#include "machine/machine_list.h"
#include "session/app_state.h"

using namespace kestrel;
using namespace kestrel::gui;
namespace fs = std::filesystem;

namespace {

// Records the boxes; yield runs a hook the test sets (to press Esc in the middle of a loop).
class FakeUi : public UiPort {
public:
    MessageResult message(const MessageBoxRequest& box) override {
        boxes.push_back(box);
        return MessageResult::Ok;
    }
    void yield() override {
        ++yields;
        if (on_yield) on_yield(yields);
    }
    void redraw() override { ++redraws; }

    std::vector<MessageBoxRequest> boxes;
    std::function<void(int)> on_yield;
    int yields = 0;
    int redraws = 0;
};

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void find_next();
    void replace_the_selection();
    void replace_all_after_the_caret();
    void replace_all_text_absent();
    void replace_all_undoes_as_one_step();
    void replace_all_with_replacement_containing_the_text();
    void replace_all_stopped_by_escape_or_closing();
    void replace_all_from_the_menu();
    void nothing_is_replaced_during_a_run();
    void lists_kept_on_reopening();
    void search_from_the_tree();

    void options_saved_on_closing();
    void options_unreadable_numbers();
    void unit_applied_at_once();
    void workpiece_display_applied_at_once();
    void options_collision_check();

    void variables_in_the_grids();
    void grid_editing_by_keyboard();

    void add_machine_checks_then_entry();
    void add_machine_cancelled();

private:
    void load_program(const char* text) {
        app_->program_text.replace_text(text);
        editeur_->reload();
    }
    void set_cursor(int position) {
        QTextCursor c(editeur_->document());
        c.setPosition(position);
        editeur_->setTextCursor(c);
    }
    QString editor_text() const { return editeur_->toPlainText(); }
    // The editor shows the program text line for line.
    void check_mirror() {
        const ProgramText& t = app_->program_text;
        QCOMPARE(static_cast<std::size_t>(editeur_->document()->blockCount()),
                 std::max<std::size_t>(t.line_count(), 1));
        for (std::size_t i = 0; i < t.line_count(); ++i)
            QCOMPARE(editeur_->document()->findBlockByNumber(static_cast<int>(i)).text().toStdString(), t.line(i).text);
    }
    std::vector<std::string> log() const {
        std::vector<std::string> r;
        for (const LogLine& l : app_->message_log.lines()) r.push_back(l.text);
        return r;
    }
    fs::path folder() const { return fs::path(folder_->path().toStdString()); }

    std::unique_ptr<QTemporaryDir> folder_;
    FakeUi ui_;
    std::unique_ptr<AppState> app_;
    std::unique_ptr<ProgramEditor> editeur_;
    std::unique_ptr<Cherche> search_window_;
};

void DialogsTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    ui_ = FakeUi();
    app_ = std::make_unique<AppState>(ui_);
    app_->home = folder() / "home";
    fs::create_directories(app_->home);
    app_->settings_file = folder() / "config" / "settings.ini";
    Charger_Reglages(*app_, app_->user_settings, app_->settings_file, app_->home);
    app_->user_settings.MYLangId = kLanguageFrench;
    app_->catalogue = Charger_Catalogue(kLanguageFrench);
    editeur_ = std::make_unique<ProgramEditor>();
    editeur_->attach(&app_->program_text);
    editeur_->show();
    search_window_ = std::make_unique<Cherche>(*app_, editeur_.get());
}

void DialogsTest::cleanup() {
    search_window_.reset();
    editeur_.reset();
    app_.reset();
    folder_.reset();
}

// ----------------------------------------------------------------------------------------------
// Search window

void DialogsTest::find_next() {
    load_program("G1 X0\nG10 X5\ng1 Y2");
    QCOMPARE(search_window_->windowTitle(), QString("Chercher"));
    set_cursor(0);

    // A match on the very first character is found; the position goes after it.
    QVERIFY(search_window_->Cherche_Texte("G1"));
    QCOMPARE(editeur_->textCursor().selectionStart(), 0);
    QCOMPARE(editeur_->textCursor().selectedText(), QString("G1"));
    QCOMPARE(search_window_->position(), 2);

    // Whole word: G10 is passed over, and the lower-case g1 of the third line found.
    search_window_->whole_word_checkbox()->setChecked(true);
    QVERIFY(search_window_->Cherche_Texte("G1"));
    QCOMPARE(editeur_->textCursor().blockNumber(), 2);
    QCOMPARE(editeur_->textCursor().selectedText(), QString("g1"));
    QCOMPARE(app_->program_text.caret(), std::size_t{2});

    // Not found: position 0 and the caret at the start, without selection.
    QVERIFY(!search_window_->Cherche_Texte("G1"));
    QCOMPARE(search_window_->position(), 0);
    QCOMPARE(editeur_->textCursor().position(), 0);
    QVERIFY(!editeur_->textCursor().hasSelection());

    // Without whole word the search starts again from the caret and stops inside G10.
    search_window_->whole_word_checkbox()->setChecked(false);
    QVERIFY(search_window_->Cherche_Texte("G1"));
    QVERIFY(search_window_->Cherche_Texte("G1"));
    QCOMPARE(editeur_->textCursor().blockNumber(), 1);
    QCOMPARE(editeur_->textCursor().selectionStart(), 6);

    // An empty search text finds nothing.
    QVERIFY(!search_window_->Cherche_Texte(""));
    QCOMPARE(search_window_->position(), 0);

    // The button works with the box's text.
    search_window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(search_window_.get()));
    search_window_->search_combo()->setEditText("x5");
    QTest::mouseClick(search_window_->findChild<QPushButton*>("Rechercher"), Qt::LeftButton);
    QCOMPARE(editeur_->textCursor().selectedText(), QString("X5"));
}

void DialogsTest::replace_the_selection() {
    load_program("N10 G0 X0\nN20 G1 X10 Y5\nN30 G1 X20");
    // Nothing selected: nothing is replaced.
    set_cursor(3);
    QVERIFY(!search_window_->Remplace_TEXTE("G01"));
    QCOMPARE(app_->program_text.line(0).text, std::string("N10 G0 X0"));

    set_cursor(10);
    QVERIFY(search_window_->Cherche_Texte("g1"));
    QVERIFY(search_window_->Remplace_TEXTE("G01"));
    // The program text took the change; the replacement is selected and its line red.
    QCOMPARE(app_->program_text.line(1).text, std::string("N20 G01 X10 Y5"));
    QCOMPARE(editeur_->textCursor().selectedText(), QString("G01"));
    QCOMPARE(editeur_->textCursor().selectionStart(), 14);
    QCOMPARE(app_->program_text.line(1).colour, static_cast<std::int32_t>(255));
    QCOMPARE(app_->program_text.line(2).colour, kColourBlack);
    QCoreApplication::processEvents();
    QCOMPARE(editeur_->shown_colour(1), QColor(255, 0, 0));
    QCOMPARE(editeur_->shown_colour(2), QColor(Qt::black));
    check_mirror();
}

void DialogsTest::replace_all_after_the_caret() {
    load_program("G1 X1\nG1 X2\nG1 X3 (g1)\nG10 X4");
    // From the second line on: the first line keeps its G1.
    set_cursor(editeur_->document()->findBlockByNumber(1).position());
    search_window_->search_combo()->setEditText("g1");
    search_window_->replace_combo()->setEditText("G01");
    search_window_->whole_word_checkbox()->setChecked(true);
    app_->Demande_Arret = true;  // an earlier stop does not prevent a new replace-all
    search_window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(search_window_.get()));
    QTest::mouseClick(search_window_->findChild<QPushButton*>("RemplacerTout"), Qt::LeftButton);

    QCOMPARE(QString::fromStdString(app_->program_text.text(LineEnding::Lf)),
             QString("G1 X1\nG01 X2\nG01 X3 (G01)\nG10 X4"));
    check_mirror();
    QCOMPARE(log().back(), std::string("3 Remplacement"));
    // The loop ended on a failed search: caret at the start, position 0.
    QCOMPARE(editeur_->textCursor().position(), 0);
    QCOMPARE(search_window_->position(), 0);
    QVERIFY(ui_.yields >= 3);
    QCOMPARE(app_->program_text.line(0).colour, kColourBlack);
    QCOMPARE(app_->program_text.line(2).colour, static_cast<std::int32_t>(255));
}

void DialogsTest::replace_all_undoes_as_one_step() {
    // Four matches, one of them just found with F3 and still selected: all four are replaced,
    // and one undo gives the text back; redo replaces them again.
    load_program("G1 X1\nG1 X2 (G1)\nG0 Z5\nG1 X3");
    set_cursor(0);
    search_window_->search_combo()->setEditText("G1");
    search_window_->replace_combo()->setEditText("G01");
    search_window_->whole_word_checkbox()->setChecked(true);
    QVERIFY(search_window_->Cherche_Texte("G1"));
    QCOMPARE(editeur_->textCursor().selectedText(), QString("G1"));
    QCOMPARE(search_window_->replace_all(), 4);
    const QString replaced("G01 X1\nG01 X2 (G01)\nG0 Z5\nG01 X3");
    QCOMPARE(editor_text(), replaced);
    editeur_->undo_edit();
    QCOMPARE(editor_text(), QString("G1 X1\nG1 X2 (G1)\nG0 Z5\nG1 X3"));
    check_mirror();
    editeur_->redo_edit();
    QCOMPARE(editor_text(), replaced);
    check_mirror();
}

void DialogsTest::replace_all_text_absent() {
    load_program("G1 X1\nG0 Z5");
    // Present before the caret only.
    set_cursor(3);
    search_window_->search_combo()->setEditText("G1");
    search_window_->replace_combo()->setEditText("G2");
    QCOMPARE(search_window_->replace_all(), 0);
    QCOMPARE(log().back(), std::string("0 Remplacement"));
    QCOMPARE(editeur_->textCursor().position(), 0);
    QCOMPARE(app_->program_text.line(0).text, std::string("G1 X1"));
}

void DialogsTest::replace_all_with_replacement_containing_the_text() {
    // Each match of the text as it stood is replaced once, whatever the replacement holds; an
    // empty replacement deletes.
    struct CaseRow {
        const char* text;
        const char* pattern;
        const char* remplace;
        const char* expected;
        int count;
    };
    const CaseRow cas[] = {
        {"X1 X2\nX3", "X", "XX", "XX1 XX2\nXX3", 3},
        {"X1 X2\nX3", "x", "x", "x1 x2\nx3", 3},
        {"GG11 G1", "G1", "", "G1 ", 2},
        {"éÉ é", "É", "e", "ee e", 3},
    };
    for (const CaseRow& c : cas) {
        load_program(c.text);
        set_cursor(0);
        search_window_->search_combo()->setEditText(QString::fromUtf8(c.pattern));
        search_window_->replace_combo()->setEditText(QString::fromUtf8(c.remplace));
        QCOMPARE(search_window_->replace_all(), c.count);
        QCOMPARE(editor_text(), QString::fromUtf8(c.expected));
        check_mirror();
    }
}

void DialogsTest::replace_all_stopped_by_escape_or_closing() {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "G1 X" + std::to_string(i) + "\n";
    load_program(text.c_str());
    search_window_->open_dialog();
    QVERIFY(QTest::qWaitForWindowExposed(search_window_.get()));
    search_window_->search_combo()->setEditText("G1");
    search_window_->replace_combo()->setEditText("G01");

    // Esc in the window during the third pass: the loop ends at once, without log line, and the
    // window stays open.
    set_cursor(0);
    ui_.on_yield = [this](int n) {
        if (n == 3) QTest::keyClick(search_window_.get(), Qt::Key_Escape);
    };
    const std::size_t log_line_count = log().size();
    QCOMPARE(search_window_->replace_all(), 3);
    QVERIFY(app_->Demande_Arret);
    QCOMPARE(log().size(), log_line_count);
    QVERIFY(search_window_->isVisible());
    QCOMPARE(app_->program_text.line(2).text, std::string("G01 X2"));
    QCOMPARE(app_->program_text.line(3).text, std::string("G1 X3"));
    check_mirror();

    // Closing the window during the loop stops it too; the window is only hidden.
    ui_.yields = 0;
    ui_.on_yield = [this](int n) {
        if (n == 2) search_window_->close();
    };
    QCOMPARE(search_window_->replace_all(), 2);
    QVERIFY(!search_window_->isVisible());
    QCOMPARE(search_window_->position(), 0);
    QCOMPARE(app_->program_text.line(3).text, std::string("G01 X3"));
    QCOMPARE(app_->program_text.line(4).text, std::string("G01 X4"));
    QCOMPARE(app_->program_text.line(5).text, std::string("G1 X5"));
}

void DialogsTest::replace_all_from_the_menu() {
    load_program("G1 X1\nG1 X2\nG1 X3");
    set_cursor(0);
    search_window_->search_combo()->setEditText("G1");
    search_window_->replace_combo()->setEditText("G2");
    // No stop check and no screen update: a stop request already set changes nothing.
    app_->Demande_Arret = true;
    QCOMPARE(search_window_->replace_all_from_menu(), 3);
    QCOMPARE(ui_.yields, 0);
    QCOMPARE(ui_.boxes.size(), std::size_t{1});
    QCOMPARE(ui_.boxes[0].text, std::string("Chaine trouvé 3"));
    QCOMPARE(app_->program_text.line(2).text, std::string("G2 X3"));
}

void DialogsTest::nothing_is_replaced_during_a_run() {
    load_program("G1 X1\nG1 X2");
    set_cursor(0);
    search_window_->search_combo()->setEditText("G1");
    search_window_->replace_combo()->setEditText("G2");
    editeur_->set_running(true);
    QCOMPARE(search_window_->replace_all(), 0);
    QCOMPARE(search_window_->replace_all_from_menu(), 0);
    QVERIFY(!app_->Demande_Arret);  // a run's stop state is left alone
    editeur_->set_running(false);
    QCOMPARE(app_->program_text.line(0).text, std::string("G1 X1"));
    check_mirror();
}

void DialogsTest::lists_kept_on_reopening() {
    load_program("G1 X1\nG0 Z5");
    QVERIFY(search_window_->on_top_checkbox()->isChecked());
    QVERIFY(search_window_->windowFlags() & Qt::WindowStaysOnTopHint);
    search_window_->on_top_checkbox()->setChecked(false);
    QVERIFY(!(search_window_->windowFlags() & Qt::WindowStaysOnTopHint));

    // A selection within one line becomes the search text on opening.
    QTextCursor c(editeur_->document());
    c.setPosition(6);
    c.setPosition(8, QTextCursor::KeepAnchor);
    editeur_->setTextCursor(c);
    search_window_->open_dialog();
    QVERIFY(QTest::qWaitForWindowExposed(search_window_.get()));
    QCOMPARE(search_window_->search_text(), QString("G0"));

    // Searching and replacing remember the texts typed, once each, case kept.
    search_window_->find_next();
    search_window_->search_combo()->setEditText("g0");
    search_window_->find_next();
    search_window_->search_combo()->setEditText("G0");
    search_window_->find_next();
    search_window_->replace_combo()->setEditText("G00");
    QCOMPARE(search_window_->search_combo()->count(), 2);

    // A selection over two lines is not taken.
    c.setPosition(0);
    c.setPosition(8, QTextCursor::KeepAnchor);
    editeur_->setTextCursor(c);

    QSignalSpy menus(search_window_.get(), &Cherche::search_menus_enabled);
    app_->Demande_Arret = false;
    search_window_->close();
    QVERIFY(!search_window_->isVisible());
    QVERIFY(app_->Demande_Arret);
    QCOMPARE(search_window_->position(), 0);
    QVERIFY(menus.count() >= 1);
    QCOMPARE(menus.last().at(0).toBool(), true);

    search_window_->open_dialog();
    QCOMPARE(search_window_->search_text(), QString("G0"));
    QCOMPARE(search_window_->search_combo()->count(), 2);
    QCOMPARE(search_window_->search_combo()->itemText(0), QString("G0"));
    QCOMPARE(search_window_->search_combo()->itemText(1), QString("g0"));
    QCOMPARE(search_window_->replace_combo()->count(), 1);
    QCOMPARE(search_window_->replace_combo()->itemText(0), QString("G00"));

    // With an empty search text the menu entries go off when the window closes.
    search_window_->search_combo()->setEditText("");
    QVERIFY(!search_window_->menus_enabled());
    search_window_->close();
    QCOMPARE(menus.last().at(0).toBool(), false);
}

void DialogsTest::search_from_the_tree() {
    load_program("N10 G1 X10\nN20 G1 X1\nN30 G0 Z5");
    set_cursor(editor_text().size());
    // Whole word from the start: "G1 X1" is not taken inside "G1 X10".
    QVERIFY(Cherche_Le_Texte(*app_, *editeur_, "g1 x1"));
    QCOMPARE(editeur_->textCursor().blockNumber(), 1);
    QCOMPARE(editeur_->textCursor().selectedText(), QString("G1 X1"));
    QCOMPARE(editeur_->shown_colour(1), QColor(255, 0, 0));
    QCOMPARE(editeur_->shown_colour(0), QColor(Qt::black));
    QVERIFY(!Cherche_Le_Texte(*app_, *editeur_, "G2"));
    QCOMPARE(editeur_->textCursor().blockNumber(), 1);
}

// ----------------------------------------------------------------------------------------------
// Options dialog

void DialogsTest::options_saved_on_closing() {
    FormOption options(*app_);
    options.open_dialog();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    QCOMPARE(options.windowTitle(), QString("Options"));
    // What opening shows.
    QCOMPARE(options.colour(FormOption::SwatchTool), qt_colour(kDefaultToolColour));
    QCOMPARE(options.limit_field()->text(), QString("30"));
    QCOMPARE(options.tolerance_field()->text(), QString("0.05"));
    QCOMPARE(options.language_combo()->currentText(), QString("Français"));
    QCOMPARE(options.xsl_field()->text(), qt_path(app_->home / "Config" / "fiche_ref.xsl"));

    // Tool colours become settings at once; the workpiece colour goes to the scene.
    options.set_colour(FormOption::SwatchShank, QColor(10, 20, 30));
    QCOMPARE(app_->user_settings.Couleur_Queue, 10 + (20 << 8) + (30 << 16));
    options.set_colour(FormOption::SwatchWorkpiece, QColor(0, 128, 255));
    QCOMPARE(app_->workpiece.Couleur.B, 1.0f);
    options.xsl_field()->setText("/tmp/feuille.xsl");
    options.connection_field()->setText("/tmp/connexion.xml");
    options.limit_field()->setText(" 12.5 assemblages");  // the leading number, to an even integer
    options.tolerance_field()->setText("0.02mm");
    options.close();
    QVERIFY(!options.isVisible());

    // A fresh session reads back what closing wrote.
    FakeUi autre_ui;
    AppState relu(autre_ui);
    relu.home = app_->home;
    relu.settings_file = app_->settings_file;
    Charger_Reglages(relu, relu.user_settings, relu.settings_file, relu.home);
    QCOMPARE(relu.user_settings.Couleur_Piece, 0 + (128 << 8) + (255 << 16));
    QCOMPARE(relu.user_settings.Couleur_Queue, 10 + (20 << 8) + (30 << 16));
    QCOMPARE(relu.user_settings.Couleur_Outil, kDefaultToolColour);
    QCOMPARE(relu.user_settings.Fichier_XSL, std::string("/tmp/feuille.xsl"));
    QCOMPARE(relu.user_settings.Fichier_PlugList, std::string("/tmp/connexion.xml"));
    QCOMPARE(relu.user_settings.Limite_Affichage, std::int16_t{12});
    QCOMPARE(relu.user_settings.ToleranceCalcul, 0.02f);
    QCOMPARE(relu.user_settings.MYLangId, kLanguageFrench);

    // Reopening shows the values in force again.
    options.open_dialog();
    QCOMPARE(options.colour(FormOption::SwatchShank), QColor(10, 20, 30));
    QCOMPARE(options.limit_field()->text(), QString("12"));
}

void DialogsTest::options_unreadable_numbers() {
    // Text that is no number, or a limit beyond a 16-bit integer, is written as 0, which the next
    // start turns into the defaults.
    FormOption options(*app_);
    for (const char* limit : {"beaucoup", "99999"}) {
        options.open_dialog();
        options.limit_field()->setText(limit);
        options.tolerance_field()->setText("fine");
        options.close();
        QCOMPARE(app_->user_settings.Limite_Affichage, std::int16_t{0});
        QCOMPARE(app_->user_settings.ToleranceCalcul, 0.0f);
        QCOMPARE(parse_number(Lire_Ini("Kestrel", "Limite_Affichage", app_->settings_file)), 0.0);
        FakeUi autre_ui;
        AppState relu(autre_ui);
        relu.settings_file = app_->settings_file;
        Charger_Reglages(relu, relu.user_settings, relu.settings_file, relu.home);
        QCOMPARE(relu.user_settings.Limite_Affichage, std::int16_t{30});
        QCOMPARE(relu.user_settings.ToleranceCalcul, 0.05f);
    }
}

void DialogsTest::unit_applied_at_once() {
    FormOption options(*app_);
    options.open_dialog();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    QComboBox* unite = options.unit_combo();
    QCOMPARE(unite->count(), 2);
    QCOMPARE(unite->itemText(0), QString("Métrique"));
    QCOMPARE(unite->itemText(1), QString("Inch"));
    QCOMPARE(unite->currentIndex(), 0);
    QSignalSpy change(&options, &FormOption::unit_changed);

    // Choosing the second entry from the keyboard: inches at once.
    unite->setFocus();
    QTest::keyClick(unite, Qt::Key_Down);
    QCOMPARE(app_->user_settings.UniteTravail, std::string("IN"));
    QCOMPARE(app_->user_settings.Facteur_Unite, 25.4);
    QCOMPARE(app_->user_settings.Format_Nombre, std::string("0.0000"));
    QCOMPARE(change.count(), 1);
    // Any other choice is millimetres.
    for (int entree : {0, 5, -1}) {
        options.set_unit(1);
        options.set_unit(entree);
        QCOMPARE(app_->user_settings.UniteTravail, std::string("MM"));
        QCOMPARE(app_->user_settings.Facteur_Unite, 1.0);
        QCOMPARE(app_->user_settings.Format_Nombre, std::string("0.000"));
    }
    // Filling the dialog again does not count as a choice.
    const int before = change.count();
    options.fill();
    QCOMPARE(change.count(), before);
    options.set_unit(1);
    options.close();
    QCOMPARE(QString::fromStdString(Lire_Ini("Kestrel", "UniteTravail", app_->settings_file)), QString("IN"));
}

void DialogsTest::workpiece_display_applied_at_once() {
    app_->workpiece.Transparence = 40;
    FormOption options(*app_);
    options.open_dialog();
    QCOMPARE(options.transparency_slider()->value(), 40);
    QVERIFY(!options.wireframe_checkbox()->isChecked());
    QSignalSpy affichage(&options, &FormOption::display_changed);

    options.wireframe_checkbox()->setChecked(true);
    QCOMPARE(app_->workpiece.Filaire, std::int16_t{1});
    options.transparency_slider()->setValue(75);
    QCOMPARE(app_->workpiece.Transparence, std::int16_t{75});
    options.set_colour(FormOption::SwatchBackground, QColor(255, 0, 51));
    QCOMPARE(app_->machine_settings.lights.FondEcran[0], 1.0f);
    QCOMPARE(app_->machine_settings.lights.FondEcran[1], 0.0f);
    QCOMPARE(app_->machine_settings.lights.FondEcran[2], 0.2f);
    QCOMPARE(affichage.count(), 3);
    QCOMPARE(ui_.redraws, 3);
    // An invalid colour (a cancelled picker) changes nothing.
    options.set_colour(FormOption::SwatchBackground, QColor());
    QCOMPARE(affichage.count(), 3);

    // The language box: a choice sets the language and tells that a restart is needed.
    options.set_language("English US");
    QCOMPARE(app_->user_settings.MYLangId, kLanguageEnglish);
    QCOMPARE(ui_.boxes.size(), std::size_t{1});
    options.close();
}

void DialogsTest::options_collision_check() {
    app_->collision.clearance_setting = 1.5;
    FormOption options(*app_);
    options.open_dialog();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    QLineEdit* distance = options.clearance_field();
    QCheckBox* continu = options.continuous_checkbox();
    QCOMPARE(distance->text(), QString("1.5"));
    QVERIFY(!continu->isChecked());
    QCOMPARE(continu->text(), QString("Contrôle continu des collisions"));
    QVERIFY(!continu->toolTip().isEmpty());
    QVERIFY(!distance->toolTip().isEmpty());
    QVERIFY(options.clearance_message()->isHidden());

    // Enter in a box presses no button (the first one is the background colour's picker).
    for (const QPushButton* b : options.findChildren<QPushButton*>())
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));

    // The continuous mode applies once ticked; a clearance once typed, with a comma as French
    // users type it.
    QTest::mouseClick(continu, Qt::LeftButton, {}, QPoint(8, continu->height() / 2));
    QVERIFY(app_->collision.continuous);
    distance->setFocus();
    distance->selectAll();
    QTest::keyClicks(distance, " 2,5 ");
    QTest::keyClick(distance, Qt::Key_Return);
    QCOMPARE(app_->collision.clearance_setting, 2.5);
    QVERIFY(options.clearance_message()->isHidden());

    // What is no distance of 0 to 10,000 mm is refused, by Enter as by closing (button, Esc): the
    // setting in force stays, the dialog says why and stays open on the box.
    const struct {
        const char* text;
        const char* shown;  // in the message
    } refus[] = {{"-1", "-1"},       {"deux", "deux"},     {"nan", "nan"}, {"10000.5", "10000.5"},
                 {"1e999", "1e999"}, {"2.5 mm", "2.5 mm"}, {"  ", ""}};
    int k = 0;
    for (const auto& r : refus) {
        const QString trace = QString("« %1 »").arg(r.text);
        distance->setText(r.text);
        switch (k++ % 3) {
            case 0: QTest::keyClick(distance, Qt::Key_Return); break;
            case 1: options.close(); break;
            default: QTest::keyClick(&options, Qt::Key_Escape); break;
        }
        QVERIFY2(options.isVisible(), qPrintable(trace));
        QVERIFY2(!options.clearance_message()->isHidden(), qPrintable(trace));
        QCOMPARE(options.clearance_message()->text(),
                 QString("Distance d'approche « %1 » refusée : un nombre de 0 à 10000 mm est attendu").arg(r.shown));
        QCOMPARE(app_->collision.clearance_setting, 2.5);
    }
    options.close();
    QVERIFY(options.isVisible());

    // A value it takes closes it; the bounds are distances it takes.
    distance->setText("10000");
    options.close();
    QVERIFY(!options.isVisible());
    QCOMPARE(app_->collision.clearance_setting, 10000.0);
    QVERIFY(app_->collision.continuous);
    options.open_dialog();
    QCOMPARE(distance->text(), QString("10000"));
    QVERIFY(continu->isChecked());
    distance->setText("0");
    continu->setChecked(false);
    options.close();
    QCOMPARE(app_->collision.clearance_setting, 0.0);
    QVERIFY(!app_->collision.continuous);

    // A run locks both boxes; a refused text goes back to the setting in force, and closing during
    // the run changes nothing of the check.
    app_->collision.clearance_setting = 3.0;
    options.open_dialog();
    distance->setText("-3");
    QVERIFY(!options.apply_clearance());
    options.set_running(true);
    QVERIFY(!distance->isEnabled());
    QVERIFY(!continu->isEnabled());
    QCOMPARE(distance->text(), QString("3"));
    QVERIFY(options.clearance_message()->isHidden());
    options.close();
    QVERIFY(!options.isVisible());
    QCOMPARE(app_->collision.clearance_setting, 3.0);

    // What the task changed (a project opened) shows when it ends.
    options.open_dialog();
    app_->collision.clearance_setting = 4.0;
    app_->collision.continuous = true;
    options.set_running(false);
    QVERIFY(distance->isEnabled());
    QCOMPARE(distance->text(), QString("4"));
    QVERIFY(continu->isChecked());
    options.close();
    QCOMPARE(app_->collision.clearance_setting, 4.0);
}

// ----------------------------------------------------------------------------------------------
// Variables window and grid

void DialogsTest::variables_in_the_grids() {
    app_->variables.hash[0] = -2.0;
    app_->variables.hash[3] = 1.5;
    app_->variables.hash[100] = 2.0000004;
    app_->variables.L[10] = 1.0 / 3.0;
    app_->variables.L[1124] = 1e-7;  // not 0, shown rounded
    app_->variables.L[5] = 0.0;

    frmVariable window(*app_);
    window.open_window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QString("Tableaux des variables"));
    Grille* d = window.hash_grid();
    Grille* l = window.l_grid();
    QCOMPARE(d->TextMatrix(0, 1), QString("Val CN"));
    QCOMPARE(l->TextMatrix(0, 1), QString("Val L"));
    QCOMPARE(d->Rows(), 4);
    QCOMPARE(d->TextMatrix(1, 0), QString("#0"));
    QCOMPARE(d->TextMatrix(1, 1), QString("-2"));
    QCOMPARE(d->TextMatrix(2, 0), QString("#3"));
    QCOMPARE(d->TextMatrix(2, 1), QString("1.5"));
    QCOMPARE(d->TextMatrix(3, 0), QString("#100"));
    QCOMPARE(d->TextMatrix(3, 1), QString("2"));
    QCOMPARE(l->Rows(), 3);
    QCOMPARE(l->TextMatrix(1, 0), QString("L10"));
    QCOMPARE(l->TextMatrix(1, 1), QString("0.333333"));
    QCOMPARE(l->TextMatrix(2, 0), QString("L1124"));
    QCOMPARE(l->TextMatrix(2, 1), QString("0"));

    // Refilled when the window is activated again.
    app_->variables.hash[3] = 0.0;
    app_->variables.L[7] = 1e20;
    window.hide();
    window.open_window();
    // Its own activation comes later than the call: wait for it, so that it cannot refill the grids
    // after the change below.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(d->Rows(), 3);
    QCOMPARE(d->TextMatrix(2, 0), QString("#100"));
    QCOMPARE(l->TextMatrix(1, 0), QString("L7"));
    QCOMPARE(l->TextMatrix(1, 1), QString("1E+20"));
    QCOMPARE(l->Rows(), 4);

    // Activation alone refills.
    app_->variables.hash[50] = 7.0;
    QWidget another;
    another.show();
    another.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&another));
    QCOMPARE(d->TextMatrix(2, 0), QString("#100"));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(d->TextMatrix(2, 0), QString("#50"));
}

void DialogsTest::grid_editing_by_keyboard() {
    Grille g;
    g.setCols(3);
    g.setRows(2);
    g.setColWidth(1, 0);
    QCOMPARE(g.ColWidth(1), 0);
    g.setColWidth(2, 55);
    QCOMPARE(g.ColWidth(2), 55);
    g.setColAlignment(2, Qt::AlignRight);
    g.setTextMatrix(1, 2, "droite");
    QCOMPARE(g.ColAlignment(2), Qt::Alignment(Qt::AlignRight));
    QCOMPARE(Qt::Alignment::fromInt(g.item(1, 2)->textAlignment()), Qt::Alignment(Qt::AlignRight));
    // Outside the grid: nothing read, nothing written.
    g.setTextMatrix(5, 0, "x");
    QCOMPARE(g.TextMatrix(5, 0), QString());
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setFocus();
    g.setRow(1);
    g.setCol(0);
    QCOMPARE(g.Row(), 1);
    QCOMPARE(g.Col(), 0);

    // A typed key opens the edit box holding it; Tab and Esc do nothing there.
    QTest::keyClick(&g, Qt::Key_4);
    QVERIFY(g.is_editing());
    QLineEdit* box = g.edit_box();
    QTest::keyClicks(box, "2");
    QTest::keyClick(box, Qt::Key_Tab);
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(g.is_editing());
    QCOMPARE(box->text(), QString("42"));
    // Enter keeps it and skips the hidden column.
    QSignalSpy modifiee(&g, &Grille::cell_changed);
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!g.is_editing());
    QCOMPARE(g.TextMatrix(1, 0), QString("42"));
    QCOMPARE(modifiee.count(), 1);
    QCOMPARE(g.Row(), 1);
    QCOMPARE(g.Col(), 2);
    // Enter on the last cell of the last row adds a row and wraps to its first column.
    QTest::keyClick(&g, Qt::Key_Return);
    QCOMPARE(g.Rows(), 3);
    QCOMPARE(g.Row(), 2);
    QCOMPARE(g.Col(), 0);
    // Tab and Esc on a cell do nothing either.
    QTest::keyClick(&g, Qt::Key_Tab);
    QTest::keyClick(&g, Qt::Key_Escape);
    QCOMPARE(g.Row(), 2);
    QCOMPARE(g.Col(), 0);

    // Backspace edits the cell's text less its last character.
    g.setRow(1);
    QCOMPARE(g.Col(), 0);
    QTest::keyClick(&g, Qt::Key_Backspace);
    QVERIFY(g.is_editing());
    QCOMPARE(g.edit_box()->text(), QString("4"));
    QTest::keyClick(g.edit_box(), Qt::Key_Return);
    QCOMPARE(g.TextMatrix(1, 0), QString("4"));

    // Ctrl+C copies the cell, Ctrl+V pastes into another one (a line break ends the text).
    g.setRow(1);
    g.setCol(0);
    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("4"));
    QApplication::clipboard()->setText("12.5\nreste");
    g.setRow(2);
    g.setCol(2);
    QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(g.TextMatrix(2, 2), QString("12.5"));
    QVERIFY(!g.is_editing());

    // The header row is not edited from the keyboard.
    g.setTextMatrix(0, 0, "Nom");
    g.setRow(0);
    QTest::keyClick(&g, Qt::Key_X);
    QVERIFY(!g.is_editing());
    QCOMPARE(g.TextMatrix(0, 0), QString("Nom"));

    // Moving to another cell while the box is open keeps what was typed.
    g.setRow(2);
    g.setCol(0);
    QTest::keyClick(&g, Qt::Key_7);
    g.setCol(2);
    QVERIFY(!g.is_editing());
    QCOMPARE(g.TextMatrix(2, 0), QString("7"));
}

// ----------------------------------------------------------------------------------------------
// Add-machine dialog

namespace {

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

void DialogsTest::add_machine_checks_then_entry() {
    const fs::path liste = machine_list_file(app_->home);
    write(liste,
          "[KESTREL]\r\nNB_Machine=1\r\nMachine_Act=1\r\n[Machine1]\r\nNom=Demo\r\nRepertoire=Demo\r\nFichier=demo."
          "dat\r\n");
    const fs::path neuve = machines_dir(app_->home) / "Neuve";
    write(neuve / "base.stl", "solid base\nendsolid base\n");
    write(neuve / "m00.txt", "( deja la )\n");
    fs::create_directories(machines_dir(app_->home) / "Vide");

    AddMachineDialog d(*app_);
    QSignalSpy ajoutee(&d, &AddMachineDialog::machine_added);
    QSignalSpy menu(&d, &AddMachineDialog::machine_list_changed);
    d.open_dialog();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.windowTitle(), QString("Ajout Machine"));

    // The checks, in order, each leaving the dialog open.
    struct Etape {
        const char* name;
        const char* repertoire;
        const char* file_path;
        int message;
    };
    const Etape etapes[] = {
        {"", "Neuve", "neuve.dat", 6070},        {"Nouvelle", "Neuve", "", 6071},
        {"Nouvelle", "", "neuve.dat", 6072},     {"Nouvelle", "Absente", "neuve.dat", 6073},
        {"Nouvelle", "Vide", "neuve.dat", 6073},
    };
    for (const Etape& e : etapes) {
        d.name_field()->setText(e.name);
        d.dir_field()->setText(e.repertoire);
        d.file_field()->setText(e.file_path);
        ui_.boxes.clear();
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
        QVERIFY(d.isVisible());
        QCOMPARE(ui_.boxes.size(), std::size_t{1});
        QCOMPARE(ui_.boxes[0].text, MyLoadResString(*app_, e.message));
    }
    QCOMPARE(ajoutee.count(), 0);
    QCOMPARE(menu.count(), 0);

    // The folder picker's answer: the first folder below Machine_def/; a root is refused.
    ui_.boxes.clear();
    d.set_dir("/");
    QCOMPARE(ui_.boxes.size(), std::size_t{1});
    QCOMPARE(ui_.boxes[0].text, MyLoadResString(*app_, 2007));
    d.set_dir(qt_path(neuve / "sous-dossier"));
    QCOMPARE(d.dir_field()->text(), QString("Neuve"));
    // The file field keeps the name up to its first point, with ".dat"; leaving it shows that.
    d.set_file(qt_path(neuve / "ma.machine.cfg"));
    QCOMPARE(d.file_field()->text(), QString("ma.machine.cfg"));
    QCOMPARE(d.kept_file(), QString("ma.dat"));
    QFocusEvent depart(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(d.file_field(), &depart);
    QCOMPARE(d.file_field()->text(), QString("ma.dat"));

    ui_.boxes.clear();
    QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    QVERIFY(ui_.boxes.empty());
    QVERIFY(!d.isVisible());
    QCOMPARE(ajoutee.count(), 1);
    QCOMPARE(ajoutee.at(0).at(0).toInt(), 2);
    QCOMPARE(menu.count(), 1);

    const MachineList l = read_machine_list(*app_, liste);
    QCOMPARE(l.NB_machine, 2);
    QCOMPARE(l.machines[1].Nom, std::string("Demo"));
    QCOMPARE(l.machines[2], (MachineEntry{"Nouvelle", "Neuve", "ma.dat"}));
    // The M-code texts the folder lacked were created; the existing one (in another case) kept.
    QVERIFY(fs::exists(neuve / "M06.TXT"));
    QVERIFY(fs::exists(neuve / "M02.TXT"));
    QVERIFY(fs::exists(neuve / "M30.TXT"));
    QVERIFY(!fs::exists(neuve / "M00.TXT"));
    std::ifstream m06(neuve / "M06.TXT");
    std::string line;
    std::getline(m06, line);
    QCOMPARE(QString::fromStdString(line).trimmed(), QString("( M06 )"));

    // Opened again: empty fields.
    d.open_dialog();
    QVERIFY(d.name_field()->text().isEmpty());
    QVERIFY(d.dir_field()->text().isEmpty());
    d.reject();
}

void DialogsTest::add_machine_cancelled() {
    const fs::path liste = machine_list_file(app_->home);
    write(liste, "[KESTREL]\r\nNB_Machine=0\r\n");
    const fs::path dossier_machine = machines_dir(app_->home) / "Autre";
    write(dossier_machine / "autre.dat", "[MACHINE]\r\n");
    AddMachineDialog d(*app_);
    QSignalSpy menu(&d, &AddMachineDialog::machine_list_changed);
    d.open_dialog();
    d.name_field()->setText("Autre");
    d.dir_field()->setText("Autre");
    d.file_field()->setText("autre.dat");
    QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QCOMPARE(menu.count(), 1);
    // Nothing registered, but the folder got its M-code texts all the same.
    QCOMPARE(read_machine_list(*app_, liste).NB_machine, 0);
    QVERIFY(fs::exists(dossier_machine / "M00.TXT"));
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
