/*
 * Tests for SauverSTL and stl_text, covering the exact bytes of the ASCII output, an empty mesh,
 * the conversion of the solid name to Windows-1252 and reading a saved mesh back with
 * LireFichierSTL. They also check that a mesh whose count exceeds its arrays is refused, and that
 * a failed write leaves any existing file untouched. Each test builds a fresh fixture whose
 * RecordingUi collects the message boxes the code under test shows, so tests can assert on their
 * title, icon and text.
 */
#include "mesh/export_stl.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>

#include "base/catalogue.h"
#include "base/file_io.h"
#include "mesh/import_stl.h"
#include "session/app_state.h"
#include "support/recording_ui.h"
#include "support/stl_fixtures.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

class ExportStl : public ::testing::Test {
protected:
    // French is selected and its catalogue loaded, so box texts such as the "Erreur  (" prefix
    // checked below come from that catalogue.
    ExportStl() : app(ui) {
        app.user_settings.MYLangId = kLanguageFrench;
        app.catalogue = Charger_Catalogue(kLanguageFrench);
    }
    testing::TempDir dir;
    testing::RecordingUi ui;
    AppState app;
};

Maillage one_facet() {
    // Values chosen to exercise the number format: -0.0 prints as " 0", 1e-5 and 1.5e16 switch to
    // exponent form, and 1.0 / 3 is cut to 15 significant digits.
    return testing::mesh_of({{{0, 0, 1}, {{0.5, -0.0, -1}, {1e-5, 123456.789, -0.25}, {1.5e16, 1.0 / 3, 2}}}});
}

TEST_F(ExportStl, OneFacetByteForByte) {
    // Each number: a blank or its minus sign, the general 15-digit form without a leading zero,
    // a blank. Lines end with CR LF, the last one too.
    const std::string p = (dir / "one.stl").string();
    ASSERT_TRUE(SauverSTL(app, p, one_facet()));
    EXPECT_EQ(read_file(p), "solid " + p +
                                "\r\n"
                                " facet normal   0  0  1 \r\n"
                                "    outer loop\r\n"
                                "        vertex  .5  0 -1 \r\n"
                                "        vertex  1E-05  123456.789 -.25 \r\n"
                                "        vertex  1.5E+16  .333333333333333  2 \r\n"
                                "    endloop\r\n"
                                "  endfacet\r\n"
                                "endsolid " +
                                p + "\r\n");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ExportStl, EmptyMeshGivesTwoLines) {
    Maillage empty;
    // With no facets, only the solid and endsolid lines are written, each still ending in CR LF.
    EXPECT_EQ(stl_text(empty, "M1.stl"), "solid M1.stl\r\nendsolid M1.stl\r\n");
}

TEST_F(ExportStl, NameIsWrittenInWindows1252) {
    Maillage empty;
    EXPECT_EQ(stl_text(empty,
                       "pi\xC3\xA8"
                       "ce.stl"),
              "solid pi\xE8"
              "ce.stl\r\nendsolid pi\xE8"
              "ce.stl\r\n");
}

TEST_F(ExportStl, SavedMeshReadsBack) {
    // Awkward values survive the 15 significant digits to within a relative 1e-14.
    auto facets = testing::cube({-1.0 / 3, 1e-7, -12345.678901234}, {2.0 / 3, 0.1, 98765.4321});
    // A non-unit normal with few digits; the exact comparison of Normales after reading shows
    // normals are written and read back unchanged.
    facets[0].normal_vector = {0.1, -0.2, 0.97};
    const Maillage m = testing::mesh_of(facets);
    const std::string p = (dir / "rt.stl").string();
    ASSERT_TRUE(SauverSTL(app, p, m));

    Maillage lu;
    ASSERT_EQ(LireFichierSTL(app, p, lu), p);  // the solid is named after the path
    ASSERT_EQ(lu.NbFacettes, m.NbFacettes);
    ASSERT_EQ(lu.NbVertex, m.NbVertex);
    // The tolerance is relative for magnitudes above 1 and absolute below: for b = 98765.4321 a
    // difference of about 1e-9 is allowed.
    const auto proche = [](double a, double b) { return std::fabs(a - b) <= 1e-14 * std::max(1.0, std::fabs(b)); };
    for (std::size_t i = 0; i < m.Vertex.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(proche(lu.Vertex[i].X, m.Vertex[i].X) && proche(lu.Vertex[i].Y, m.Vertex[i].Y) &&
                    proche(lu.Vertex[i].Z, m.Vertex[i].Z));
    }
    EXPECT_EQ(lu.Normales, m.Normales);
}

TEST_F(ExportStl, MeshShorterThanItsCountIsNotWritten) {
    Maillage m = testing::mesh_of(testing::cube());
    // The cube holds 12 facets, so a count of 13 points past the arrays; the save must refuse and
    // create no file.
    m.NbFacettes = 13;
    const auto p = dir / "short.stl";
    EXPECT_FALSE(SauverSTL(app, p.string(), m));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "ERROR Subroutine SauverSTL in Module Export_STL");
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Error);
    EXPECT_FALSE(std::filesystem::exists(p));
}

// Lowers the largest file this process may write, as a full disk would stop it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // SIGXFSZ is ignored so that going past the limit makes the write fail with an error
        // instead of ending the process; the destructor restores the limit first, then the
        // handler.
        ancien_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &ancienne_);
        rlimit r = ancienne_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &ancienne_);
        std::signal(SIGXFSZ, ancien_signal_);
    }

private:
    rlimit ancienne_{};
    void (*ancien_signal_)(int) = SIG_DFL;
};

TEST_F(ExportStl, FailedWriteKeepsTheOldFile) {
    const auto p = dir / "keep.stl";
    const std::string ancien = "solid old\r\nendsolid old\r\n";
    testing::write_file(p, ancien);
    const Maillage m = testing::mesh_of(testing::cube());
    {
        // The inner scope lifts the limit before the file is read back and the directory is
        // counted.
        FileSizeLimit limit(1000);  // the cube's text is about 3 KB
        EXPECT_FALSE(SauverSTL(app, p.string(), m));
    }
    EXPECT_EQ(read_file(p), ancien);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "ERROR Subroutine SauverSTL in Module Export_STL");
    EXPECT_EQ(ui.boxes[0].text.rfind("Erreur  (", 0), 0u) << ui.boxes[0].text;
    // Nothing is left beside it.
    std::size_t files = 0;
    // Counting entries proves the failed save left no temporary file next to the old one.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);

    // A folder in the way: the write fails and the folder stays.
    std::filesystem::create_directory(dir / "folder.stl");
    // Replacing a directory must fail rather than remove it.
    EXPECT_FALSE(SauverSTL(app, (dir / "folder.stl").string(), m));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.stl"));
}

}  // namespace
}  // namespace kestrel
