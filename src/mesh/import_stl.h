#pragma once
// Reading STL meshes, ASCII and binary (module Import_STL).
//
// The form is chosen by size alone: a file is binary when its length is exactly 84 + 50 N, N being
// the little-endian 32-bit count at offset 80 -- whatever its header says, "solid" included.
// Everything else is read as ASCII. Failures show the procedure's error box through the UI port
// (or log the missing file) and return an empty text; a failed read leaves the mesh as it was.
//
// Both forms are read in blocks, never whole. Limits: kMaxStlFacets facets (and three times as
// many vertices) a mesh; of an ASCII line longer than 4 MB only the first 64 KB count, and of the
// solid name the first 1 KB. The count of a binary file is checked against the file's real size
// before anything is allocated. Facets with a coordinate that is not finite or lies beyond
// kMaxMeshCoordinate are left out and logged (see StlReadReport).

#include <cstdint>
#include <string>
#include <string_view>

#include "mesh/maillage.h"

namespace kestrel {

struct Context;

// What a read left out, for the callers that report it.
struct StlReadReport {
    // Facets with a coordinate that is not finite or lies beyond kMaxMeshCoordinate: left
    // out of the mesh, and logged (kind 2) with the file's name.
    std::int32_t dropped_facets = 0;
};

// 50 million facets: a 2.5 GB binary file, 4.8 GB of mesh in memory.
inline constexpr std::uint32_t kMaxStlFacets = 50'000'000;

// The form test on a length and the count at offset 80.
bool is_binary_stl(std::uint64_t size, std::uint32_t nb_facettes);
// The same test on a file; a file that cannot be opened or is shorter than 84 bytes is not binary.
bool is_binary_stl_file(std::string_view path);

// Reads an STL file of either form into `m` (verbose): the solid name of an ASCII file, the path of
// a binary one, empty on failure.
std::string LireFichierSTL(Context& ctx, std::string_view path, Maillage& m, StlReadReport* bilan = nullptr);

// Reads an ASCII STL file, appending its facets to `m` (callers clear the mesh first). Returns the
// solid name; empty when the file is missing, is not ASCII STL (message 1525, mesh unchanged) or
// ends inside a facet (error box). Normals are kept as written.
std::string ChargeFichierSTL(Context& ctx, std::string_view path, Maillage& m, bool verbeux,
                             StlReadReport* bilan = nullptr);

// Reads a binary STL file into `m`, replacing what it held; normals become unit vectors. Logs a
// progress line every 1000 facets (when verbose), lets the window run and stops early on a stop
// requested during the read, keeping the full count with zero entries after the stop. Returns
// the path, empty when the file is missing or its size does not match its count (message 2020).
std::string ChargeFichierBin(Context& ctx, std::string_view path, Maillage& m, bool verbeux,
                             StlReadReport* bilan = nullptr);

// LireFichierSTL over bytes already in memory (fuzzing, tests): `path` names the data in the
// log and the boxes and is the result for binary data.
std::string read_stl_memory(Context& ctx, std::string_view bytes, std::string_view path, Maillage& m,
                            StlReadReport* bilan = nullptr);

}  // namespace kestrel
