#pragma once
// The tool library the driver and machine-load tests share: two end mills (D10 and D6, 75 long)
// and magazine places holding them, written as a machine's Tool.xml.

#include <filesystem>
#include <initializer_list>

#include "base/file_io.h"
#include "toollib/bibliotheque_outils.h"
#include "toollib/ecriture_xml.h"

namespace kestrel::testing {

// One magazine place: the cutter it holds (1 the D10, 2 the D6, 0 none) and its setting length.
struct ToolPlace {
    int cutter = 0;
    float setting_length = 0.0f;
};

// The two end mills (the D6 numbered `d6_number`), with one place per entry of `places`.
inline Bibliotheque_Outils end_mill_library(std::initializer_list<ToolPlace> places, int d6_number = 2) {
    Bibliotheque_Outils lib;
    Cutter c;
    c.Numero_Type = 2;
    c.Type = "ENDCUTTER";
    c.Unit = "MM";
    c.Length = 75;
    c.Ident = "Fraise 10";
    c.Number = 1;
    c.Diameter = 10;
    lib.Cutters.push_back(c);
    c.Ident = "Fraise 6";
    c.Number = static_cast<std::int16_t>(d6_number);
    c.Diameter = 6;
    lib.Cutters.push_back(c);
    lib.Liste_LIB_TOOL = {1, 2};
    lib.NB_Tset = static_cast<std::int16_t>(places.size());
    lib.Tsets.resize(places.size() + 1);
    int n = 0;
    for (const ToolPlace& p : places) {
        Tset& t = lib.Tsets[static_cast<std::size_t>(++n)];
        t.Number = static_cast<std::int16_t>(n);
        if (p.cutter == 0) continue;
        t.Ident = lib.Cutters[static_cast<std::size_t>(p.cutter)].Ident;
        t.NumTyp = 2;
        t.TypeAssembly = 0;
        t.Adresse = p.cutter;
        t.SettingLen = p.setting_length;
    }
    return lib;
}

// Writes the library as `folder`/Tool.xml.
inline void write_tool_library(const std::filesystem::path& folder, const Bibliotheque_Outils& lib) {
    write_file_atomic(folder / "Tool.xml", library_text(lib, true, ""));
}

}  // namespace kestrel::testing
