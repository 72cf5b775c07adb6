// Real STL files from public projects, read in place from the shared corpus.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "session/app_state.h"
#include "base/file_io.h"
#include "base/text.h"
#include "support/hierarchy_checks.h"
#include "mesh/decomposition.h"
#include "mesh/import_stl.h"
#include "support/recording_ui.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

fs::path dossier_corpus() { return fs::path(KESTREL_SHARED_DIR) / "corpus" / "stl"; }

std::size_t occurrences(std::string_view texte, std::string_view mot) {
    std::size_t n = 0;
    for (std::size_t p = texte.find(mot); p != std::string_view::npos; p = texte.find(mot, p + mot.size())) ++n;
    return n;
}

struct Etendue {
    Vecteur3D mini{1e300, 1e300, 1e300};
    Vecteur3D maxi{-1e300, -1e300, -1e300};
};

// The box of the facets' vertices, without the origin entry.
Etendue etendue(const Maillage& m) {
    Etendue e;
    for (std::int32_t i = 0; i < m.NbVertex; ++i) {
        const Vecteur3D& v = m.Vertex[static_cast<std::size_t>(i)];
        e.mini = {std::min(e.mini.X, v.X), std::min(e.mini.Y, v.Y), std::min(e.mini.Z, v.Z)};
        e.maxi = {std::max(e.maxi.X, v.X), std::max(e.maxi.Y, v.Y), std::max(e.maxi.Z, v.Z)};
    }
    return e;
}

TEST(StlCorpus, EveryMeshLoadsWithSensibleCountsAndExtent) {
    if (!fs::is_directory(dossier_corpus())) GTEST_SKIP() << "no shared corpus at " << dossier_corpus();
    int fichiers = 0;
    for (const auto& entree : fs::directory_iterator(dossier_corpus())) {
        if (!entree.is_regular_file() || to_lower_ascii(entree.path().extension().string()) != ".stl") continue;
        const std::string nom = entree.path().filename().string();
        SCOPED_TRACE(nom);
        ++fichiers;
        testing::RecordingUi ui;
        AppState app(ui);
        Maillage m;
        const std::string chemin = entree.path().string();
        const bool binaire = is_binary_stl_file(chemin);
        // The corpus names its files after their form.
        if (nom.find("binary") != std::string::npos) {
            EXPECT_TRUE(binaire);
        }
        if (nom.find("ascii") != std::string::npos) {
            EXPECT_FALSE(binaire);
        }

        const std::string resultat = LireFichierSTL(app, chemin, m);
        EXPECT_FALSE(resultat.empty());
        EXPECT_TRUE(ui.boxes.empty());
        ASSERT_GT(m.NbFacettes, 0);
        EXPECT_EQ(m.NbVertex, 3 * m.NbFacettes);

        // The facet count, found another way.
        const std::string octets = read_file(chemin);
        if (binaire) {
            EXPECT_EQ(resultat, chemin);
            EXPECT_EQ(static_cast<std::size_t>(m.NbFacettes), (octets.size() - 84) / 50);
            for (std::int32_t i = 0; i < m.NbFacettes; ++i) {
                const double l = length(m.Normales[static_cast<std::size_t>(i)]);
                EXPECT_TRUE(l == 0 || std::fabs(l - 1) < 1e-9) << "normal " << i;
            }
        } else {
            EXPECT_EQ(static_cast<std::size_t>(m.NbFacettes), occurrences(octets, "facet normal"));
            EXPECT_EQ(static_cast<std::size_t>(m.NbVertex), 3 * occurrences(octets, "outer loop"));
        }

        // Finite coordinates spanning a solid (not a point, not a line).
        const Etendue e = etendue(m);
        const double taille[3] = {e.maxi.X - e.mini.X, e.maxi.Y - e.mini.Y, e.maxi.Z - e.mini.Z};
        int epais = 0;
        for (const double t : taille) {
            EXPECT_TRUE(std::isfinite(t));
            EXPECT_LT(t, 1e6);
            epais += t > 0;
        }
        EXPECT_GE(epais, 2);

        Boites boites;
        Decomposer_Maillage(app, app.mesh_statistics, m, boites, nom, 2);
        testing::verifier_hierarchie(m, boites, 2);
    }
    EXPECT_GT(fichiers, 0);
}

TEST(StlCorpus, SameModelInBothFormsGivesTheSameMesh) {
    const fs::path ascii = dossier_corpus() / "assimp_Spider_ascii.stl";
    const fs::path binaire = dossier_corpus() / "assimp_Spider_binary.stl";
    if (!fs::exists(ascii) || !fs::exists(binaire)) GTEST_SKIP() << "spider meshes not in the corpus";
    AppState app;
    Maillage a, b;
    ASSERT_FALSE(LireFichierSTL(app, ascii.string(), a).empty());
    ASSERT_FALSE(LireFichierSTL(app, binaire.string(), b).empty());
    ASSERT_EQ(a.NbFacettes, b.NbFacettes);
    const Etendue ea = etendue(a), eb = etendue(b);
    EXPECT_NEAR(ea.mini.X, eb.mini.X, 1e-4);
    EXPECT_NEAR(ea.maxi.Y, eb.maxi.Y, 1e-4);
    EXPECT_NEAR(ea.maxi.Z, eb.maxi.Z, 1e-4);
    for (std::size_t i = 0; i < a.Vertex.size(); ++i) EXPECT_NEAR(a.Vertex[i].X, b.Vertex[i].X, 1e-4) << i;
}

}  // namespace
}  // namespace kestrel
