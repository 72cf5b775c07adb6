#include "base/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "support/temp_dir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes a Windows program writes for a text: CR LF line ends, "é" as the one byte 0xE9.
std::string windows_bytes(std::string_view utf8) {
    std::string r;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8.substr(i, 2) == "é") {
            r += '\xE9';
            ++i;
        } else if (utf8[i] == '\n') {
            r += "\r\n";
        } else {
            r += utf8[i];
        }
    }
    return r;
}

// A machine-like file with every line rule in it. Written to disk as Windows-1252 with CR LF.
const char* const kExemple =
    "top=before any section\n"
    "; comment=not a key\n"
    "[Machine]\n"
    "Nom = Fraiseuse 3 axes   \n"
    "  Type=2\n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Mismatch=\"abc'\n"
    "OnlyQuote=\"\n"
    "Empty=\n"
    "Equals=a=b\n"
    "NoEquals line\n"
    ";Commented=1\n"
    "  ; Indented=1\n"
    "Dup=first\n"
    "DUP=second\n"
    "[ Spaced Section ]   trailing text\n"
    "Key\t=\ttab value\t\n"
    "[broken\n"
    "AfterBroken=still in Spaced Section\n"
    "[machine]\n"
    "Late=in the second Machine section\n"
    "[Element0]\n"
    "Nom=élément\n"
    "[]\n"
    "Anonymous=yes\n";

struct ReadCase {
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

const ReadCase kReadCases[] = {
    {"Machine", "Nom", "Fraiseuse 3 axes"},
    {"MACHINE", "nom", "Fraiseuse 3 axes"},
    {" Machine ", "\tNom ", "Fraiseuse 3 axes"},
    {"Machine", "Type", "2"},
    {"Machine", "Quoted", "  spaced  "},
    {"Machine", "Single", "x"},
    {"Machine", "Mismatch", "\"abc'"},
    {"Machine", "OnlyQuote", "\""},
    {"Machine", "Empty", ""},
    {"Machine", "Equals", "a=b"},
    {"Machine", "NoEquals line", std::nullopt},
    {"Machine", "Commented", std::nullopt},
    {"Machine", "; Indented", std::nullopt},
    {"Machine", "Dup", "first"},
    {"Machine", "Late", std::nullopt},  // only the first [Machine] counts
    {"Machine", "top", std::nullopt},
    {"", "top", std::nullopt},  // keys before any section are in none
    {"Spaced Section", "KEY", "tab value"},
    {"Spaced Section", "AfterBroken", "still in Spaced Section"},
    {"broken", "AfterBroken", std::nullopt},
    {"Element0", "Nom", "élément"},
    {"", "Anonymous", "yes"},
    {"Missing", "Nom", std::nullopt},
    {"Machine", "Missing", std::nullopt},
};

TEST(IniFile, ReadRulesAgreeForDocumentAndFile) {
    testing::TempDir dir;
    const fs::path file = dir / "machine.ini";
    write_bytes(file, windows_bytes(kExemple));
    const IniDocument doc = IniDocument::parse(kExemple);
    for (const auto& c : kReadCases) {
        SCOPED_TRACE(std::string("[") + c.section + "] " + c.key);
        EXPECT_EQ(doc.get(c.section, c.key), c.value);
        EXPECT_EQ(Lire_Ini(c.section, c.key, file), c.value.value_or(""));
    }
}

TEST(IniFile, SectionsAndKeysListEachNameOnce) {
    const IniDocument doc = IniDocument::parse(kExemple);
    EXPECT_EQ(doc.sections(), (std::vector<std::string>{"Machine", "Spaced Section", "Element0", ""}));
    EXPECT_EQ(doc.keys("machine"), (std::vector<std::string>{"Nom", "Type", "Quoted", "Single", "Mismatch", "OnlyQuote",
                                                             "Empty", "Equals", "Dup"}));
    EXPECT_TRUE(doc.keys("Missing").empty());
}

TEST(IniFile, ValuesAreCutTo254Characters) {
    const std::string a300(300, 'a');
    std::string e300;
    for (int i = 0; i < 300; ++i) e300 += "é";
    std::string e254;
    for (int i = 0; i < 254; ++i) e254 += "é";
    const std::string text =
        "[S]\n"
        "Ascii=" +
        a300 +
        "\n"
        "Accents=" +
        e300 +
        "\n"
        "Quoted=\"" +
        a300 +
        "\"\n"
        "Boundary=" +
        std::string(253, 'a') +
        "€x\n"
        "Exact=" +
        std::string(254, 'b') + "\n";
    const IniDocument doc = IniDocument::parse(text);
    EXPECT_EQ(doc.get("S", "Ascii"), std::string(254, 'a'));
    EXPECT_EQ(doc.get("S", "Accents"), e254);                          // 254 characters, 508 bytes
    EXPECT_EQ(doc.get("S", "Quoted"), std::string(254, 'a'));          // quotes stripped before the cut
    EXPECT_EQ(doc.get("S", "Boundary"), std::string(253, 'a') + "€");  // the 3-byte character is kept whole
    EXPECT_EQ(doc.get("S", "Exact"), std::string(254, 'b'));

    // The same from a Windows-1252 file: 300 bytes 0xE9 read as 254 "é".
    testing::TempDir dir;
    write_bytes(dir / "long.ini", "[S]\r\nAccents=" + std::string(300, '\xE9') + "\r\n");
    EXPECT_EQ(Lire_Ini("S", "Accents", dir / "long.ini"), e254);
}

// A file as an editor on Windows leaves it: odd spacing, comments, blank lines, accents.
const char* const kFichier =
    "; Machine file\n"
    "[Machine]\n"
    "Nom = Fraiseuse\n"
    "  Type=2\n"
    "Remarque=Réglée\n"
    "; end of machine\n"
    "\n"
    "[Element1]\n"
    "Nom=X\n"
    "\n"
    "\n";

TEST(IniFile, WritingAKeyChangesOnlyItsLine) {
    testing::TempDir dir;
    const fs::path file = dir / "machine.ini";
    const std::string before = windows_bytes(kFichier);
    write_bytes(file, before);

    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
        const char* expected;  // the file after the write, as text
        const char* read;      // the value read back
    };
    const Case cases[] = {
        {"existing key keeps its spelling", "MACHINE", "type", " 5",
         "; Machine file\n[Machine]\nNom = Fraiseuse\nType= 5\nRemarque=Réglée\n; end of machine\n\n"
         "[Element1]\nNom=X\n\n\n",
         "5"},
        {"value written unchanged, accents included", "Machine", "Remarque", "\"Révisée\"",
         "; Machine file\n[Machine]\nNom = Fraiseuse\n  Type=2\nRemarque=\"Révisée\"\n; end of machine\n\n"
         "[Element1]\nNom=X\n\n\n",
         "Révisée"},
        {"new key after the last key line", "Machine", "NB_axe", "3",
         "; Machine file\n[Machine]\nNom = Fraiseuse\n  Type=2\nRemarque=Réglée\nNB_axe=3\n; end of machine\n\n"
         "[Element1]\nNom=X\n\n\n",
         "3"},
        {"new key before trailing blank lines", "Element1", "Type", "1",
         "; Machine file\n[Machine]\nNom = Fraiseuse\n  Type=2\nRemarque=Réglée\n; end of machine\n\n"
         "[Element1]\nNom=X\nType=1\n\n\n",
         "1"},
        {"new section at the end, no blank line added after one", "Collision", "Ligne0", "0,1",
         "; Machine file\n[Machine]\nNom = Fraiseuse\n  Type=2\nRemarque=Réglée\n; end of machine\n\n"
         "[Element1]\nNom=X\n\n\n[Collision]\nLigne0=0,1\n",
         "0,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(file, before);
        ASSERT_TRUE(Ecrire_Ini(c.section, c.key, c.value, file));
        EXPECT_EQ(read_bytes(file), windows_bytes(c.expected));
        EXPECT_EQ(Lire_Ini(c.section, c.key, file), c.read);
    }
}

TEST(IniFile, NewSectionsAndNewFiles) {
    testing::TempDir dir;

    // A missing file is created.
    const fs::path neuf = dir / "neuf.ini";
    ASSERT_TRUE(Ecrire_Ini("Machine", "Nom", "Tour", neuf));
    EXPECT_EQ(read_bytes(neuf), "[Machine]\r\nNom=Tour\r\n");
    ASSERT_TRUE(Ecrire_Ini("Element0", "Nom", "Bâti", neuf));
    EXPECT_EQ(read_bytes(neuf), "[Machine]\r\nNom=Tour\r\n\r\n[Element0]\r\nNom=B\xE2ti\r\n");

    // A last line without its line end gets one before the empty line and the new section.
    const fs::path sans_fin = dir / "sans_fin.ini";
    write_bytes(sans_fin, "[A]\r\nx=1");
    ASSERT_TRUE(Ecrire_Ini("B", "y", "2", sans_fin));
    EXPECT_EQ(read_bytes(sans_fin), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    // A key added to a section whose last line has no line end.
    write_bytes(sans_fin, "[A]\r\nx=1");
    ASSERT_TRUE(Ecrire_Ini("a", "z", "3", sans_fin));
    EXPECT_EQ(read_bytes(sans_fin), "[A]\r\nx=1\r\nz=3");

    // LF-only files are read, and written back with CR LF.
    const fs::path lf = dir / "lf.ini";
    write_bytes(lf, "[A]\nx=1\n");
    EXPECT_EQ(Lire_Ini("A", "x", lf), "1");
    ASSERT_TRUE(Ecrire_Ini("A", "x", "2", lf));
    EXPECT_EQ(read_bytes(lf), "[A]\r\nx=2\r\n");

    // Stray CRs before a line end belong to it.
    write_bytes(lf, "[A]\r\nx=1\r\r\ny=2\r");
    EXPECT_EQ(Lire_Ini("A", "x", lf), "1");
    EXPECT_EQ(Lire_Ini("A", "y", lf), "2");
    EXPECT_EQ(IniDocument::load(lf).get("A", "x"), "1");

    // A section with no key gets its first key right after the header.
    IniDocument doc = IniDocument::parse("[Vide]\n; nothing yet\n");
    doc.set("vide", "k", "v");
    EXPECT_EQ(doc.text(), "[Vide]\nk=v\n; nothing yet\n");
}

TEST(IniFile, Windows1252AndUtf8Files) {
    testing::TempDir dir;
    const fs::path file = dir / "accents.ini";
    ASSERT_TRUE(Ecrire_Ini("Éléments", "Libellé", "Fraise Ø6 – 2€", file));
    // On disk: one byte per character, Windows-1252 (É C9, é E9, Ø D8, – 96, € 80).
    EXPECT_EQ(read_bytes(file),
              "[\xC9l\xE9ments]\r\nLibell\xE9=Fraise \xD8"
              "6 \x96 2\x80\r\n");
    EXPECT_EQ(Lire_Ini("Éléments", "Libellé", file), "Fraise Ø6 – 2€");

    // A UTF-8 file (with its byte-order mark) is read as UTF-8, and written back as Windows-1252.
    write_bytes(file, "\xEF\xBB\xBF[S]\r\nNom=Réglée\r\n");
    EXPECT_EQ(Lire_Ini("S", "Nom", file), "Réglée");
    ASSERT_TRUE(Ecrire_Ini("S", "Autre", "1", file));
    EXPECT_EQ(read_bytes(file),
              "[S]\r\nNom=R\xE9gl\xE9"
              "e\r\nAutre=1\r\n");

    // Case is ignored for ASCII letters only, as the profile functions do.
    EXPECT_EQ(Lire_Ini("s", "nom", file), "Réglée");
}

TEST(IniFile, FailuresReadEmptyAndWriteNothing) {
    testing::TempDir dir;

    // Missing file or folder.
    EXPECT_EQ(Lire_Ini("S", "k", dir / "absent.ini"), "");
    EXPECT_FALSE(Ecrire_Ini("S", "k", "v", dir / "no_such_folder" / "f.ini"));
    EXPECT_FALSE(fs::exists(dir / "no_such_folder"));

    // A folder where the file should be.
    fs::create_directory(dir / "folder.ini");
    EXPECT_EQ(Lire_Ini("S", "k", dir / "folder.ini"), "");
    EXPECT_FALSE(Ecrire_Ini("S", "k", "v", dir / "folder.ini"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));
    std::string erreur;
    EXPECT_TRUE(IniDocument::load(dir / "folder.ini", &erreur).text().empty());
    EXPECT_FALSE(erreur.empty()) << "a folder is not a missing file";
    erreur.clear();
    EXPECT_TRUE(IniDocument::load(dir / "absent.ini", &erreur).text().empty());
    EXPECT_TRUE(erreur.empty()) << erreur;

    // An oversized file reads as empty and is not replaced by a one-key file.
    const fs::path gros = dir / "gros.ini";
    write_bytes(gros, "[S]\r\nk=v\r\n");
    fs::resize_file(gros, kMaxIniFileBytes + 1);  // sparse: costs no disk
    EXPECT_EQ(Lire_Ini("S", "k", gros), "");
    EXPECT_TRUE(IniDocument::load(gros, &erreur).sections().empty());
    EXPECT_NE(erreur.find("too large"), std::string::npos) << erreur;
    EXPECT_FALSE(Ecrire_Ini("S", "k", "w", gros));
    EXPECT_EQ(fs::file_size(gros), kMaxIniFileBytes + 1);
}

TEST(IniFile, DocumentStaysConsistentAfterManyWrites) {
    IniDocument doc = IniDocument::parse("[A]\r\na1=1\r\n[B]\r\nb1=1\r\nb2=2\r\n[C]\r\nc1=1\r\n");
    // Lines grow, shrink and are inserted before later sections: their keys must still be found.
    doc.set("A", "a1", std::string(100, 'x'));
    doc.set("A", "a2", "new");
    doc.set("B", "b1", "");
    doc.set("C", "c2", "2");
    doc.set("D", "d1", "1");
    doc.set("A", "a1", "short");
    doc.set("B", "b3", "3");
    EXPECT_EQ(doc.get("A", "a1"), "short");
    EXPECT_EQ(doc.get("A", "a2"), "new");
    EXPECT_EQ(doc.get("B", "b1"), "");
    EXPECT_EQ(doc.get("B", "b2"), "2");
    EXPECT_EQ(doc.get("B", "b3"), "3");
    EXPECT_EQ(doc.get("C", "c1"), "1");
    EXPECT_EQ(doc.get("C", "c2"), "2");
    EXPECT_EQ(doc.get("D", "d1"), "1");
    EXPECT_EQ(doc.text(), "[A]\na1=short\na2=new\n[B]\nb1=\nb2=2\nb3=3\n[C]\nc1=1\nc2=2\n\n[D]\nd1=1\n");
    // The text parses back to the same document.
    EXPECT_EQ(IniDocument::parse(doc.text()).text(), doc.text());

    // A line end in a name or value would split the line: it becomes a blank.
    doc.set("A", "multi", "one\r\ntwo");
    EXPECT_EQ(doc.get("A", "multi"), "one  two");
    EXPECT_EQ(doc.get("A", "two"), std::nullopt);
    // A key name that reads back otherwise is written as given and read as its line reads.
    doc.set("C", "x=y", "1");
    doc.set("C", "[E]", "2");
    EXPECT_EQ(doc.get("C", "x"), "y=1");
    EXPECT_EQ(doc.get("C", "x=y"), std::nullopt);
    EXPECT_EQ(doc.get("E]", "=2"), std::nullopt);
    EXPECT_EQ(doc.sections(), (std::vector<std::string>{"A", "B", "C", "E", "D"}));
    EXPECT_EQ(doc.sections(), IniDocument::parse(doc.text()).sections());
    // An empty key name would write a line that is not a key: nothing is written.
    const std::string text = doc.text();
    doc.set("A", " ", "v");
    EXPECT_EQ(doc.text(), text);
}

TEST(IniFile, HostileInput) {
    // Binary garbage with NUL bytes: parsed, queried and written without trouble.
    std::mt19937 rng(1234);
    std::string garbage;
    for (int i = 0; i < 200000; ++i) garbage += static_cast<char>(rng() % 256);
    garbage += std::string("\n[S\0x]\nk\0ey=va\0lue\n", 19);
    IniDocument doc = IniDocument::parse(garbage);
    EXPECT_EQ(doc.get(std::string_view("S\0x", 3), std::string_view("k\0ey", 4)), std::string("va\0lue", 6));
    doc.set("S", "k", "v");
    EXPECT_EQ(doc.get("S", "k"), "v");

    // A one-megabyte line as a key, a value and a section name.
    const std::string big(1 << 20, 'z');
    doc = IniDocument::parse("[" + big + "]\n" + big + "=" + big + "\n[S]\nk=" + big + "\n");
    EXPECT_EQ(doc.get(big, big), std::string(254, 'z'));
    EXPECT_EQ(doc.get("S", "k"), std::string(254, 'z'));

    // Ten thousand sections: each lookup and write is one pass.
    std::string many;
    for (int i = 0; i < 10000; ++i) many += "[Section" + std::to_string(i) + "]\nKey=" + std::to_string(i) + "\n";
    testing::TempDir dir;
    const fs::path file = dir / "many.ini";
    write_bytes(file, many);
    doc = IniDocument::parse(many);
    EXPECT_EQ(doc.sections().size(), 10000u);
    EXPECT_EQ(doc.get("section9999", "key"), "9999");
    EXPECT_EQ(Lire_Ini("Section9999", "Key", file), "9999");
    for (int i = 0; i < 100; ++i) doc.set("Section0", "New" + std::to_string(i), "x");
    EXPECT_EQ(doc.get("Section0", "New99"), "x");
    EXPECT_EQ(doc.get("Section5000", "Key"), "5000");
    ASSERT_TRUE(Ecrire_Ini("Section9999", "Key", "last", file));
    EXPECT_EQ(Lire_Ini("Section9999", "Key", file), "last");
    EXPECT_EQ(Lire_Ini("Section0", "Key", file), "0");
}

}  // namespace
}  // namespace kestrel
