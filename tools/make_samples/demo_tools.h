#pragma once
// The tool libraries of the demo machines: holders with their couplings, cutters of every common
// kind with cutting data, tool assemblies and the magazine places, and the connection types
// (Config/Connexion.xml) the couplings name.

#include <string>
#include <string_view>

#include "mesh/maillage.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel::samples {

// The spindle side of a machine: the taper its holders carry.
struct SpindleTaper {
    std::string name;         // connection name: "SK40", "HSK-A63", "BT40"
    float diameter = 0;       // nominal diameter of the taper, mm
    float flange_radius = 0;  // radius of the holder flange, mm
};

// The work material every demo program cuts; each cutter carries data for it.
inline constexpr std::string_view kMatiereDemo = "Aluminium 2017A";

// The library of a machine with `nb_places` magazine places (12 or more). Places 1..12 hold the
// same tools on every machine, so the demo programs run on any of them:
//   1 face mill D50, 2 end mill D16 (Weldon), 3 bull-nose D12 R1, 4 ball D8, 5 spot drill D10,
//   6 drill D8.5, 7 tap M10, 8 chamfer mill D12, 9 step drill D6.6/11, 10 touch probe (mesh),
//   11 T-slot cutter (3D mesh), 12 end mill D6 in a collet holder on a Weldon cone.
// With 24 places, 13..16 add a long-reach end mill (extension), a sister ball mill (twin of 4), a
// reamer and a cone mill; the rest stay empty. Cutting data are derived as the library reader
// derives them, so that the file is read back to the same values.
Bibliotheque_Outils demo_library(const SpindleTaper& cone, int nb_places);

// The meshes of the touch probe and of the T-slot cutter, tip at the origin, up along +Z to the
// spindle nose (their set length).
Maillage probe_mesh(const SpindleTaper& cone);
Maillage t_slot_cutter_mesh(const SpindleTaper& cone);

// The text of Config/Connexion.xml (UTF-8, "\n" line ends).
std::string connections_text();

}  // namespace kestrel::samples
