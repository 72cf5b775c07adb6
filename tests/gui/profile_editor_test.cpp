// The profile editor's window on a small supplier drawing: the drawing shown to scale, the profile
// detected with the layer filter as the user sets it, and handed over to the item on OK only.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <fstream>
#include <string>

#include "base/catalogue.h"
#include "gui/form_def_profil.h"
#include "gui/qt_text.h"
#include "session/app_state.h"
#include "toollib/bibliotheque_outils.h"

using namespace kestrel;
using namespace kestrel::gui;

namespace {

// Group codes and values separated by '|', one a line. A cylinder of radius 10, 40 long, with a
// 2 × 2 chamfer, lying along X on layer 0, and its axis line on layer AXE.
std::string cylinder_dxf() {
    std::string s =
        "0|SECTION|2|ENTITIES|0|LINE|8|0|10|0|20|0|11|0|21|10|0|LINE|8|0|10|0|20|10|11|-38|21|10|0|LINE|8|0|10|-38|"
        "20|10|11|-40|21|8|0|LINE|8|0|10|-40|20|8|11|-40|21|0|0|LINE|8|AXE|10|5|20|0|11|-45|21|0|0|ENDSEC|0|EOF";
    std::replace(s.begin(), s.end(), '|', '\n');
    return s + "\n";
}

}  // namespace

class ProfileEditorTest : public QObject {
    Q_OBJECT

private slots:
    void imports_detects_and_hands_over_on_ok();
};

void ProfileEditorTest::imports_detects_and_hands_over_on_ok() {
    QTemporaryDir dir;
    const QString file = dir.path() + "/cylindre.dxf";
    std::ofstream(file.toStdString(), std::ios::binary) << cylinder_dxf();
    AppState app;
    app.catalogue = Charger_Catalogue(kLanguageFrench);
    Cutter cutter;
    drafting::ProfileBuildState state;

    {
        FormDefProfil editeur(app, nullptr, &cutter, state);
        editeur.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editeur));
        QCOMPARE(editeur.windowTitle(), QString("Dessin Profil"));
        QVERIFY(editeur.load(file));
        QCOMPARE(editeur.drawing().lines.size(), std::size_t{5});
        // Shown to scale: the drawing's ends land inside the canvas after the fit.
        for (const QPointF p : {editeur.canvas()->to_screen(-45, 0), editeur.canvas()->to_screen(5, 10)})
            QVERIFY(editeur.canvas()->rect().contains(p.toPoint()));
        // The layers kept by default ("1", "SK1") leave nothing of a drawing on layer 0.
        QVERIFY(!editeur.detect());
        QCOMPARE(editeur.findChild<QLabel*>("Etat")->text(), catalogue_text(app, 8712));
        // Cancel hands nothing over.
        editeur.reject();
    }
    QCOMPARE(cutter.Profil.size(), std::size_t{1});

    FormDefProfil editeur(app, nullptr, &cutter, state);
    editeur.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editeur));
    QVERIFY(editeur.load(file));
    editeur.findChild<QCheckBox*>("MultiCalques")->setChecked(false);
    QVERIFY(editeur.detect());
    QVERIFY(editeur.findChild<QLabel*>("Etat")->text().contains("5 points"));
    // The wheel zooms the drawing about the cursor: the point under it stays.
    ProfileCanvas* c = editeur.canvas();
    const QPointF before = c->to_screen(-20, 5);
    QWheelEvent wheel(before, c->mapToGlobal(before), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(c, &wheel);
    QVERIFY((c->to_screen(-20, 5) - before).manhattanLength() < 0.01);
    QVERIFY((c->to_screen(0, 0) - before).manhattanLength() > 1.0);

    editeur.accept();
    QCOMPARE(cutter.Profil.size(), std::size_t{6});
    QCOMPARE(cutter.Profil[3].Y, 38.0);
    QCOMPARE(cutter.Profil[4].X, 8.0);
}

QTEST_MAIN(ProfileEditorTest)
#include "profile_editor_test.moc"
