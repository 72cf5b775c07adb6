#pragma once
// The demo machines, workpieces and NC programs that make up a first Kestrel home.
//
// Every machine is described once, here: its definition (elements, magazine, collision table,
// dialect, lights, views, stored frames, macros), its tool library, its element meshes and its
// macro texts. The generator writes the text files with the core's writers and the meshes as
// ASCII STL; the tests read them back.

#include <string>
#include <vector>

#include "machine/definition_machine.h"
#include "mesh/maillage.h"
#include "toollib/bibliotheque_outils.h"

namespace kestrel::samples {

// A text file, UTF-8 with "\n" line ends (written as Windows-1252 with CR LF).
struct TextFile {
    std::string path;  // relative, '/' separators
    std::string text;
};

struct NamedMesh {
    std::string path;  // relative, '/' separators
    Maillage mesh;
};

struct MachineDemo {
    std::string name;      // the name in the machine list
    std::string folder;    // its folder under Machine_def/
    std::string dat_file;  // its definition file in that folder
    Definition_Machine machine;
    MachineFileSettings settings;
    Vue_Machine auxiliary_view;  // the detail view ("Vue Détail")
    Bibliotheque_Outils tools;
    std::vector<NamedMesh> maillages;  // element and magazine meshes, relative to the folder
    std::vector<TextFile> texts;       // M-code texts and user macros, relative to the folder
};

// The folder of the NC programs, relative to the Kestrel home; every machine's Chemin_Iso.
inline constexpr const char* kDossierProgrammes = "Programmes";
// The folder of the demo workpieces, relative to the Kestrel home.
inline constexpr const char* kDossierPieces = "Pieces";

// The three machines, in the order of the machine list (the first is the current one):
// a 3-axis vertical machining centre with a moving table and a straight tool rack, a 5-axis
// gantry with a fork head (C, A) and a 24-place carousel, and a travelling-column mill with a
// 3-jaw chuck and a manual tool change.
std::vector<MachineDemo> demo_machines();

// The demo workpieces (meshes relative to the home), each with its origin at the centre of its
// top face, the datum of the demo programs.
std::vector<NamedMesh> pieces_demo();

// The demo NC programs (relative to the home). Each is checked against the machine it is
// written for: every programmed point must lie within that machine's travel with the tool in
// use; a point outside throws std::runtime_error naming the program and the line.
std::vector<TextFile> programmes_demo(const std::vector<MachineDemo>& machines);

}  // namespace kestrel::samples
