#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "collision/piece.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/stl_fixtures.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using testing::cube;
using testing::stl_ascii;

struct Etendue {
    double minimum[3] = {1e300, 1e300, 1e300};
    double maximum[3] = {-1e300, -1e300, -1e300};
};

// The extent of the facets' vertices (the origin entry left out).
Etendue etendue(const Maillage& m) {
    Etendue e;
    for (int i = 0; i < m.NbVertex; ++i) {
        const Vecteur3D& p = m.Vertex[static_cast<std::size_t>(i)];
        const double c[3] = {p.X, p.Y, p.Z};
        for (int k = 0; k < 3; ++k) {
            e.minimum[k] = std::min(e.minimum[k], c[k]);
            e.maximum[k] = std::max(e.maximum[k], c[k]);
        }
    }
    return e;
}

void expect_point(const Vecteur3D& expected, const Vecteur3D& obtenu, double tol = 1e-9) {
    EXPECT_NEAR(expected.X, obtenu.X, tol);
    EXPECT_NEAR(expected.Y, obtenu.Y, tol);
    EXPECT_NEAR(expected.Z, obtenu.Z, tol);
}

class WorkpieceTest : public ::testing::Test {
protected:
    WorkpieceTest() : app(ui) {
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
        app.machine.Niveau_Decomposition = 1;
        app.machine.Couleur_Piece = 33023;  // red 255, green 128, blue 0
    }

    // A box workpiece file from lo to hi, solid name "bloc".
    std::filesystem::path write_block(Vecteur3D lo, Vecteur3D hi, const std::string& name = "bloc.stl") {
        const auto path = folder / name;
        write_file_atomic(path, stl_ascii(cube(lo, hi), "bloc"));
        return path;
    }

    bool load(const std::filesystem::path& path, Vecteur3D origin = {}, double angle = 0.0) {
        Repere_Programme r;
        set_program_frame(r, origin, angle);
        return Load_Piece(app.workpiece_environment(), workpiece, path, r);
    }

    bool log_contains(const std::string& text, LogKind type) const {
        const auto& l = app.message_log.lines();
        return std::any_of(l.begin(), l.end(), [&](const LogLine& x) { return x.text == text && x.type == type; });
    }

    testing::RecordingUi ui;
    AppState app;
    testing::TempDir folder;
    Piece workpiece;
};

TEST_F(WorkpieceTest, LoadsAtTheProgramOriginWithTheMachineColourAndBoxes) {
    const auto path = write_block({0, 0, 0}, {20, 10, 5});
    const auto revision = workpiece.revision;
    ASSERT_TRUE(load(path, {100, 0, 0}, 0.0));

    EXPECT_TRUE(workpiece.Piece_Chargee);
    EXPECT_EQ(workpiece.Type_axe, kAxisWorkpiece);
    EXPECT_EQ(workpiece.Numero, 100);
    EXPECT_NE(workpiece.Visible, 0);
    EXPECT_EQ(workpiece.Nom, "bloc");
    EXPECT_EQ(workpiece.Fichier, "bloc.stl");
    EXPECT_EQ(workpiece.file_path, path);
    EXPECT_EQ(workpiece.Maillage.NbFacettes, 12);
    EXPECT_FLOAT_EQ(workpiece.Couleur.R, 1.0f);
    EXPECT_FLOAT_EQ(workpiece.Couleur.G, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(workpiece.Couleur.B, 0.0f);
    // Element 0 has a zero vector here: the workpiece turns about the vertical.
    expect_point({0, 0, 1}, workpiece.Vecteur);

    // Placed at X = 100: a corner of the box at (20, 10, 5) is at (120, 10, 5) on the machine.
    expect_point({100, 0, 0}, workpiece.Origine_Piece);
    expect_point({120, 10, 5}, apply(workpiece.Placement, {20, 10, 5}));

    // The root box holds the mesh (origin entry included): centre (10, 5, 2.5), half extents
    // (10, 5, 2.5), and the first level split it.
    ASSERT_GE(workpiece.Boites.size(), 2u);
    expect_point({10, 5, 2.5}, workpiece.Boites[0].Centre);
    EXPECT_DOUBLE_EQ(workpiece.Boites[0].DemiTailles[2], 2.5);
    EXPECT_GT(workpiece.Boites[0].NbFils, 0);
    EXPECT_GT(workpiece.revision, revision);
    EXPECT_GT(ui.redraws, 0);
}

TEST_F(WorkpieceTest, TakesTheProgramAngleAndElementZeroAxis) {
    app.machine.Elements[0].Vecteur = {0, 0, 3};
    ASSERT_TRUE(load(write_block({0, 0, 0}, {10, 10, 10}), {0, 0, 0}, 90.0));
    EXPECT_FLOAT_EQ(workpiece.Valeur, 90.0f);
    expect_point({0, 0, 3}, workpiece.Vecteur);
    // 90 degrees about +Z takes +X to +Y.
    expect_point({0, 10, 0}, apply(workpiece.Placement, {10, 0, 0}));
}

TEST_F(WorkpieceTest, AMissingFileLoadsNothingAndKeepsTheWorkpiece) {
    ASSERT_TRUE(load(write_block({0, 0, 0}, {10, 10, 10}), {5, 0, 0}));
    const Piece before = workpiece;
    EXPECT_FALSE(load(folder / "absente.stl", {50, 50, 50}));
    EXPECT_TRUE(workpiece.Piece_Chargee);
    EXPECT_EQ(workpiece.file_path, before.file_path);
    EXPECT_EQ(workpiece.Maillage.NbFacettes, 12);
    expect_point({5, 0, 0}, workpiece.Origine_Piece);
    EXPECT_TRUE(log_contains("ATTENTION FICHIER STL INEXISTANT !!!", LogKind::Error));
}

TEST_F(WorkpieceTest, UnloadingEmptiesEverything) {
    ASSERT_TRUE(load(write_block({0, 0, 0}, {10, 10, 10}), {5, 6, 7}, 30.0));
    Decharger_Piece(app.workpiece_environment(), workpiece);

    EXPECT_FALSE(workpiece.Piece_Chargee);
    EXPECT_EQ(workpiece.Type_axe, 0);
    EXPECT_TRUE(workpiece.Nom.empty());
    EXPECT_TRUE(workpiece.Fichier.empty());
    EXPECT_TRUE(workpiece.file_path.empty());
    EXPECT_EQ(workpiece.Valeur, 0.0f);
    expect_point({0, 0, 0}, workpiece.Origine_Piece);
    EXPECT_EQ(workpiece.Maillage.NbFacettes, 0);
    EXPECT_EQ(workpiece.Maillage.NbVertex, 0);
    // A single root box, no children, no facets, zero size (and the spare slot).
    ASSERT_EQ(workpiece.Boites.size(), 2u);
    EXPECT_EQ(workpiece.Boites[0].Parent, -1);
    EXPECT_EQ(workpiece.Boites[0].NbFils, 0);
    EXPECT_EQ(workpiece.Boites[0].NbFacettes, 0);
    EXPECT_EQ(workpiece.Boites[0].DemiTailles[2], 0.0);
    EXPECT_EQ(workpiece.Placement, Matrice4x4::identity());
    // The message log is cleared.
    EXPECT_TRUE(app.message_log.lines().empty());
}

TEST_F(WorkpieceTest, TurningOverKeepsTheWorkpieceOnItsLevel) {
    // hz is the half height of the root box, which holds the mesh and the origin (0, 0, 0):
    // z becomes 2 hz - z.
    struct CaseRow {
        const char* name;
        double bottom, top;                    // Z span of the workpiece
        double expected_bottom, expected_top;  // after turning over
    } cas[] = {
        {"above the origin, Z 10..50 (root box 0..50, hz 25)", 10, 50, 0, 40},
        {"lying on Z = 0 stays on it", 0, 30, 0, 30},
        {"below the origin, Z -20..-5 (root box -20..0, hz 10)", -20, -5, 25, 40},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(write_block({0, 0, c.bottom}, {20, 10, c.top})));
        const Maillage before = workpiece.Maillage;
        Retourne_Piece(app.workpiece_environment(), workpiece);

        const Etendue e = etendue(workpiece.Maillage);
        EXPECT_NEAR(e.minimum[2], c.expected_bottom, 1e-12);
        EXPECT_NEAR(e.maximum[2], c.expected_top, 1e-12);
        // 180 degrees about X: Y changes sign, X stays.
        EXPECT_NEAR(e.minimum[0], 0, 1e-12);
        EXPECT_NEAR(e.maximum[0], 20, 1e-12);
        EXPECT_NEAR(e.minimum[1], -10, 1e-12);
        EXPECT_NEAR(e.maximum[1], 0, 1e-12);
        // Normals turn the same way: the top face's (0, 0, 1) points down, the +Y face's to -Y.
        for (std::size_t i = 0; i < before.Normales.size(); ++i)
            expect_point({before.Normales[i].X, -before.Normales[i].Y, -before.Normales[i].Z},
                         workpiece.Maillage.Normales[i]);
        // The origin entry moves with the vertices, to (0, 0, 2 hz) the first time.
        const double hz = (std::max(c.top, 0.0) - std::min(c.bottom, 0.0)) / 2;
        expect_point({0, 0, 2 * hz}, workpiece.Maillage.Vertex[static_cast<std::size_t>(workpiece.Maillage.NbVertex)]);
        // The boxes follow the turned mesh.
        EXPECT_NEAR(workpiece.Boites[0].Centre.Y, -5, 1e-12);

        // Twice over gives the first vertices back.
        Retourne_Piece(app.workpiece_environment(), workpiece);
        ASSERT_EQ(workpiece.Maillage.Vertex.size(), before.Vertex.size());
        for (std::size_t i = 0; i < before.Vertex.size(); ++i)
            expect_point(before.Vertex[i], workpiece.Maillage.Vertex[i], 1e-12);
    }
}

TEST_F(WorkpieceTest, TurningOverWithoutAWorkpieceOnlyWarns) {
    const auto revision = workpiece.revision;
    Retourne_Piece(app.workpiece_environment(), workpiece);
    EXPECT_TRUE(log_contains("Vous devez d'abord charger une pièce", LogKind::Warning));
    EXPECT_EQ(workpiece.revision, revision);
    EXPECT_EQ(workpiece.Maillage.NbVertex, 0);
}

TEST_F(WorkpieceTest, UnitChangeScalesTheMeshNotTheOrigin) {
    ASSERT_TRUE(load(write_block({-3, 2, 1}, {25.4, 50.8, 12.7}), {100, 0, 0}));
    const Maillage before = workpiece.Maillage;

    Changer_Unite_Piece(app.workpiece_environment(), workpiece, 1.0 / 25.4);
    const Etendue e = etendue(workpiece.Maillage);
    EXPECT_NEAR(e.maximum[0], 1.0, 1e-12);
    EXPECT_NEAR(e.maximum[1], 2.0, 1e-12);
    EXPECT_NEAR(e.maximum[2], 0.5, 1e-12);
    EXPECT_NEAR(workpiece.Boites[0].DemiTailles[1], 1.0, 1e-12);  // root box 0..2 in Y
    expect_point({100, 0, 0}, workpiece.Origine_Piece);

    Changer_Unite_Piece(app.workpiece_environment(), workpiece, 25.4);
    for (std::size_t i = 0; i < before.Vertex.size(); ++i)
        expect_point(before.Vertex[i], workpiece.Maillage.Vertex[i], 1e-12);
    expect_point({100, 0, 0}, workpiece.Origine_Piece);
}

TEST_F(WorkpieceTest, UnitChangeWithoutAWorkpieceDoesNothing) {
    const auto revision = workpiece.revision;
    Changer_Unite_Piece(app.workpiece_environment(), workpiece, 25.4);
    EXPECT_EQ(workpiece.revision, revision);
    EXPECT_TRUE(app.message_log.lines().empty());
}

TEST_F(WorkpieceTest, PlacementTranslatesThenTurnsAboutTheAxis) {
    // Expected points worked by hand: the point is turned about the axis through the origin of
    // the workpiece, then moved by the origin.
    struct CaseRow {
        const char* name;
        Vecteur3D origin;
        double angle;
        Vecteur3D axis, point, expected;
    } cas[] = {
        {"no turn", {10, 20, 30}, 0, {0, 0, 1}, {1, 2, 3}, {11, 22, 33}},
        {"90 about Z: +X to +Y", {10, 20, 30}, 90, {0, 0, 1}, {1, 0, 0}, {10, 21, 30}},
        {"-90 about Z: +X to -Y", {0, 0, 0}, -90, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
        {"90 about X: +Y to +Z", {5, 0, 0}, 90, {1, 0, 0}, {0, 1, 0}, {5, 0, 1}},
        {"90 about Y: +Z to +X", {0, 0, 0}, 90, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"180 about a long Z axis", {0, 0, 0}, 180, {0, 0, 7}, {2, 3, 4}, {-2, -3, 4}},
        {"120 about (1,1,1) cycles the axes", {0, 0, 0}, 120, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
        {"a zero axis turns nothing", {1, 1, 1}, 45, {0, 0, 0}, {1, 0, 0}, {2, 1, 1}},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        workpiece.Vecteur = c.axis;
        Placer_Piece(app.workpiece_environment(), workpiece, c.origin, c.angle);
        expect_point(c.expected, apply(workpiece.Placement, c.point), 1e-12);
        expect_point(c.origin, workpiece.Origine_Piece);
        EXPECT_FLOAT_EQ(workpiece.Valeur, static_cast<float>(c.angle));
    }
}

TEST_F(WorkpieceTest, OriginTextInDisplayUnits) {
    workpiece.Origine_Piece = {25.4, -2.5, 0};
    workpiece.Valeur = 90.0f;
    EXPECT_EQ(workpiece_origin_text(app.workpiece_environment(), workpiece),
              "Origine Pièce : X25.400 Y-2.500 Z0.000 ED90.000");
    app.user_settings.Facteur_Unite = 25.4;
    app.user_settings.Format_Nombre = "0.0000";
    EXPECT_EQ(workpiece_origin_text(app.workpiece_environment(), workpiece),
              "Origine Pièce : X1.0000 Y-0.0984 Z0.0000 ED90.0000");
}

TEST_F(WorkpieceTest, ProgramOriginFollowsTheWorkpiece) {
    Repere_Programme r;
    Placer_Piece(app.workpiece_environment(), workpiece, {10, 20, 30}, 90.0);
    program_origin_from_workpiece(workpiece, r);
    expect_point({10, 20, 30}, r.origin);
    EXPECT_DOUBLE_EQ(r.angle_deg, 90.0);
    // The frame is recomputed: program X runs along machine Y.
    expect_point({10, 21, 30}, program_to_machine(r, {1, 0, 0}), 1e-12);
}

TEST_F(WorkpieceTest, FaceDragMovesTheOriginAlongTheFaceAxis) {
    struct CaseRow {
        const char* name;
        int face;
        Vecteur3D d;
        bool bouge;
        Vecteur3D expected;  // origin after the move, from (10, 20, 30)
    } cas[] = {
        {"+X takes -D.x", kFacePlusX, {5, 7, 9}, true, {5, 20, 30}},
        {"-X takes -D.x too", kFaceMinusX, {-3, 0, 0}, true, {13, 20, 30}},
        {"+Y", kFacePlusY, {0, 4, 1}, true, {10, 16, 30}},
        {"-Y", kFaceMinusY, {0, -4, 0}, true, {10, 24, 30}},
        {"+Z", kFacePlusZ, {0, 0, 2.5}, true, {10, 20, 27.5}},
        {"-Z", kFaceMinusZ, {1, 1, -2.5}, true, {10, 20, 32.5}},
        {"just under 100 is taken", kFacePlusX, {99.5, 0, 0}, true, {-89.5, 20, 30}},
        {"a jump of 100 is ignored", kFacePlusX, {60, 80, 0}, false, {10, 20, 30}},
        {"a larger jump is ignored", kFacePlusZ, {0, 0, 250}, false, {10, 20, 30}},
        {"no face selected", kFaceNone, {1, 1, 1}, false, {10, 20, 30}},
        {"a face number out of range", 7, {1, 1, 1}, false, {10, 20, 30}},
        {"a non-finite move", kFacePlusX, {std::numeric_limits<double>::quiet_NaN(), 0, 0}, false, {10, 20, 30}},
    };
    for (const CaseRow& c : cas) {
        SCOPED_TRACE(c.name);
        Placer_Piece(app.workpiece_environment(), workpiece, {10, 20, 30}, 0.0);
        EXPECT_EQ(Deplacer_Face(app.workpiece_environment(), workpiece, c.face, c.d), c.bouge);
        expect_point(c.expected, workpiece.Origine_Piece);
        // The placement follows the origin.
        expect_point(c.expected, apply(workpiece.Placement, {0, 0, 0}));
    }
}

TEST_F(WorkpieceTest, MeasuringAndAligningMovesTheWorkpieceOntoThePoint) {
    Placer_Piece(app.workpiece_environment(), workpiece, {10, 20, 0}, 0.0);
    toggle_alignment_mode(app.workpiece_environment(), workpiece);
    EXPECT_TRUE(workpiece.measure.Mode_Alignement);
    expect_point({10, 20, 0}, workpiece.measure.Point_Mesure_2);
    EXPECT_EQ(workpiece.measure.picked_object_2, kWorkpieceObject);
    EXPECT_TRUE(log_contains("Sélectionner 2 points (! dont un sur la pièce), Puis aligner la pièce", LogKind::Normal));

    // A point on element 3: the difference runs from the workpiece point (the origin) to it.
    measure_point(workpiece, {50, 25, 5}, 3);
    expect_point({10, 20, 0}, workpiece.measure.Point_Mesure_1);
    expect_point({40, 5, 5}, workpiece.measure.Ecart_Mesure);
    EXPECT_TRUE(workpiece.measure.Mesure_Visible);

    // Each button moves one component and clears it; the last ends the measure.
    ASSERT_TRUE(Aligner_Axe(app.workpiece_environment(), workpiece, 1));
    expect_point({50, 20, 0}, workpiece.Origine_Piece);
    expect_point({0, 5, 5}, workpiece.measure.Ecart_Mesure);
    EXPECT_DOUBLE_EQ(workpiece.measure.Point_Mesure_1.X, 50);
    EXPECT_TRUE(workpiece.measure.Mesure_Visible);
    ASSERT_TRUE(Aligner_Axe(app.workpiece_environment(), workpiece, 3));
    expect_point({50, 20, 5}, workpiece.Origine_Piece);
    ASSERT_TRUE(Aligner_Axe(app.workpiece_environment(), workpiece, 2));
    expect_point({50, 25, 5}, workpiece.Origine_Piece);
    expect_point({50, 25, 5}, apply(workpiece.Placement, {0, 0, 0}));
    EXPECT_FALSE(workpiece.measure.Mesure_Visible);
    EXPECT_FALSE(workpiece.measure.Mode_Alignement);

    // Nothing more to align.
    EXPECT_FALSE(Aligner_Axe(app.workpiece_environment(), workpiece, 1));
    expect_point({50, 25, 5}, workpiece.Origine_Piece);
}

TEST_F(WorkpieceTest, MeasureRunsFromTheWorkpiecePoint) {
    toggle_alignment_mode(app.workpiece_environment(), workpiece);  // P2 = origin (0, 0, 0) on the workpiece
    // A point off the workpiece after the origin: from the origin to it.
    measure_point(workpiece, {7, 8, 9}, 3);
    expect_point({7, 8, 9}, workpiece.measure.Ecart_Mesure);
    // Two points off the workpiece: no difference is taken, the last one stays.
    measure_point(workpiece, {1, 1, 1}, 4);
    EXPECT_EQ(workpiece.measure.picked_object_1, 3);
    expect_point({7, 8, 9}, workpiece.measure.Ecart_Mesure);
    // Now a point on the workpiece after one off it: from the new point to the older one.
    measure_point(workpiece, {1, 2, 3}, kWorkpieceObject);
    expect_point({0, -1, -2}, workpiece.measure.Ecart_Mesure);
    EXPECT_TRUE(workpiece.measure.Mesure_Visible);
    // Switching off hides the measure; aligning is then refused.
    toggle_alignment_mode(app.workpiece_environment(), workpiece);
    EXPECT_FALSE(workpiece.measure.Mesure_Visible);
    EXPECT_FALSE(Aligner_Axe(app.workpiece_environment(), workpiece, 1));
    EXPECT_FALSE(Aligner_Axe(app.workpiece_environment(), workpiece, 0));
}

TEST_F(WorkpieceTest, AZeroMeasureIsNotShown) {
    toggle_alignment_mode(app.workpiece_environment(), workpiece);
    measure_point(workpiece, {0, 0, 0}, 3);  // the same point as the origin
    EXPECT_FALSE(workpiece.measure.Mesure_Visible);
}

}  // namespace
}  // namespace kestrel
