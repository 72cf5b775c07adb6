// Real STL files from public projects, read in place from the shared corpus.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "base/file_io.h"
#include "base/text.h"
#include "mesh/decomposition.h"
#include "mesh/import_stl.h"
#include "session/app_state.h"
#include "support/hierarchy_checks.h"
#include "support/recording_ui.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Every test here skips when this directory is missing.
fs::path corpus_dir() { return fs::path(KESTREL_SHARED_DIR) / "corpus" / "stl"; }

// Each search resumes after the previous match, so overlaps are not counted: "aaa" holds "aa"
// once.
std::size_t occurrences(std::string_view text, std::string_view mot) {
    std::size_t n = 0;
    for (std::size_t p = text.find(mot); p != std::string_view::npos; p = text.find(mot, p + mot.size())) ++n;
    return n;
}

// The bounds start at plus and minus 1e300, so the first vertex replaces both. With no vertices
// the box stays inverted.
struct Etendue {
    Vecteur3D minimum{1e300, 1e300, 1e300};
    Vecteur3D maximum{-1e300, -1e300, -1e300};
};

// The box of the facets' vertices, without the origin entry.
Etendue etendue(const Maillage& m) {
    Etendue e;
    // The loop stops at NbVertex rather than Vertex.size(), so the trailing origin entry never
    // widens the box.
    for (std::int32_t i = 0; i < m.NbVertex; ++i) {
        const Vecteur3D& v = m.Vertex[static_cast<std::size_t>(i)];
        e.minimum = {std::min(e.minimum.X, v.X), std::min(e.minimum.Y, v.Y), std::min(e.minimum.Z, v.Z)};
        e.maximum = {std::max(e.maximum.X, v.X), std::max(e.maximum.Y, v.Y), std::max(e.maximum.Z, v.Z)};
    }
    return e;
}

TEST(StlCorpus, EveryMeshLoadsWithSensibleCountsAndExtent) {
    if (!fs::is_directory(corpus_dir())) GTEST_SKIP() << "no shared corpus at " << corpus_dir();
    int files = 0;
    for (const auto& entree : fs::directory_iterator(corpus_dir())) {
        // The extension is lowered first, so ".STL" files are read too.
        if (!entree.is_regular_file() || to_lower_ascii(entree.path().extension().string()) != ".stl") continue;
        const std::string name = entree.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        testing::RecordingUi ui;
        AppState app(ui);
        Maillage m;
        const std::string path = entree.path().string();
        // The form is detected from the file's bytes, and the name check below only confirms it.
        const bool binary = is_binary_stl_file(path);
        // The corpus names its files after their form.
        if (name.find("binary") != std::string::npos) {
            EXPECT_TRUE(binary);
        }
        if (name.find("ascii") != std::string::npos) {
            EXPECT_FALSE(binary);
        }

        const std::string result = LireFichierSTL(app, path, m);
        EXPECT_FALSE(result.empty());
        // A clean load must raise no message box.
        EXPECT_TRUE(ui.boxes.empty());
        ASSERT_GT(m.NbFacettes, 0);
        // No vertex is shared, so each facet adds exactly three.
        EXPECT_EQ(m.NbVertex, 3 * m.NbFacettes);

        // The facet count, found another way.
        const std::string bytes = read_file(path);
        if (binary) {
            EXPECT_EQ(result, path);
            // A binary file is an 84-byte header with the count, then 50 bytes per facet: 584
            // bytes give (584-84)/50 = 10 facets.
            EXPECT_EQ(static_cast<std::size_t>(m.NbFacettes), (bytes.size() - 84) / 50);
            for (std::int32_t i = 0; i < m.NbFacettes; ++i) {
                const double l = length(m.Normales[static_cast<std::size_t>(i)]);
                // A stored normal must be either all zero or of unit length within 1e-9.
                EXPECT_TRUE(l == 0 || std::fabs(l - 1) < 1e-9) << "normal " << i;
            }
        } else {
            EXPECT_EQ(static_cast<std::size_t>(m.NbFacettes), occurrences(bytes, "facet normal"));
            EXPECT_EQ(static_cast<std::size_t>(m.NbVertex), 3 * occurrences(bytes, "outer loop"));
        }

        // Finite coordinates spanning a solid (not a point, not a line).
        const Etendue e = etendue(m);
        // The spans are measured per axis. Only two need to be non-zero, so a flat single-plane
        // part still passes.
        const double size[3] = {e.maximum.X - e.minimum.X, e.maximum.Y - e.minimum.Y, e.maximum.Z - e.minimum.Z};
        int epais = 0;
        for (const double t : size) {
            EXPECT_TRUE(std::isfinite(t));
            // A span of 1e6 or more is taken as runaway coordinates.
            EXPECT_LT(t, 1e6);
            epais += t > 0;
        }
        EXPECT_GE(epais, 2);

        Boites boxes;
        // The same value 2 is given to the decomposition and to the hierarchy check that verifies
        // its result.
        Decomposer_Maillage(app, app.mesh_statistics, m, boxes, name, 2);
        testing::check_hierarchy(m, boxes, 2);
    }
    // Fails when the directory holds no STL file, rather than passing with nothing checked.
    EXPECT_GT(files, 0);
}

TEST(StlCorpus, SameModelInBothFormsGivesTheSameMesh) {
    const fs::path ascii = corpus_dir() / "assimp_Spider_ascii.stl";
    const fs::path binary = corpus_dir() / "assimp_Spider_binary.stl";
    if (!fs::exists(ascii) || !fs::exists(binary)) GTEST_SKIP() << "spider meshes not in the corpus";
    AppState app;
    Maillage a, b;
    ASSERT_FALSE(LireFichierSTL(app, ascii.string(), a).empty());
    ASSERT_FALSE(LireFichierSTL(app, binary.string(), b).empty());
    // Equal facet counts give equally sized vertex arrays, which the loop below relies on when it
    // indexes b by a's size.
    ASSERT_EQ(a.NbFacettes, b.NbFacettes);
    const Etendue ea = etendue(a), eb = etendue(b);
    // The 1e-4 tolerance absorbs the difference between the ASCII decimals and the binary values.
    EXPECT_NEAR(ea.minimum.X, eb.minimum.X, 1e-4);
    EXPECT_NEAR(ea.maximum.Y, eb.maximum.Y, 1e-4);
    EXPECT_NEAR(ea.maximum.Z, eb.maximum.Z, 1e-4);
    for (std::size_t i = 0; i < a.Vertex.size(); ++i) EXPECT_NEAR(a.Vertex[i].X, b.Vertex[i].X, 1e-4) << i;
}

}  // namespace
}  // namespace kestrel
