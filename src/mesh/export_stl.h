#pragma once
// Writing ASCII STL (module Export_STL).

#include <string>
#include <string_view>

#include "mesh/maillage.h"

namespace kestrel {

struct Context;

// The ASCII STL text of a mesh, named after `name`, with CR LF line ends: "solid nom", for each
// facet " facet normal  " and its normal, "    outer loop", three "        vertex " lines,
// "    endloop", "  endfacet", then "endsolid nom". Every number is written as a blank (or its
// minus sign), the general form with up to 15 digits and no leading zero (" .5", " 1E-05"), and a
// blank. `name` is UTF-8 and written in Windows-1252. Throws kestrel::Error when the mesh's arrays
// are shorter than its counts.
std::string stl_text(const Maillage& m, std::string_view name);

// Writes the mesh to `path` as ASCII STL named after the path, atomically: true when written;
// on failure the error box of SauverSTL, false, and a file already there is left as it was.
bool SauverSTL(Context& ctx, std::string_view path, const Maillage& m);

}  // namespace kestrel
