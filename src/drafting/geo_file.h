#pragma once
// The drawing file ".geo": the view box, then each drawing as records of comma-separated fields,
// one record a line (texts in double quotes, a quote inside a text doubled; numbers with a point).
//
//   "Zoom"                                   then a line: min X, min Y, max X, max Y of the view
//   "GEO","name",index                        starts (and names) drawing `index`
//   "Point",X,Y,colour,line type,width
//   "Line",X1,Y1,X2,Y2,colour,line type,width
//   "Arc",X,Y,radius,start,end,colour,line type,width
//   "Ellipse",F1X,F1Y,F2X,F2Y,CX,CY,start,end,segments,colour,line type,width
//   "Spline",h,colour,line type,width        then h + 1 lines X,Y
//   "PolyLine",h,colour,line type,width      then h + 1 lines X,Y
//   "Face",colour,line type,width            then 3 lines X,Y
//   "Text",X,Y,rotation,factor,height,"font","text",colour
//   "Insert","block",X,Y,X scale,Y scale,rotation
//
// Layers, Z and the spline's counts and knots are not kept. The file is Windows-1252 with CR LF
// and is written atomically.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "drafting/dessin.h"

namespace kestrel {
struct Context;
}

namespace kestrel::drafting {

// A "GEO" header may name drawings up to this index (and never past the file's line count).
inline constexpr std::size_t kMaxGeoDrawings = 65'536;

// The file's text for a view and drawings: all points of a drawing, then its lines, arcs,
// ellipses, splines, polylines, faces, texts and inserts.
std::string geo_text(const Line& view, const std::vector<Dessin>& drawings);

// Writes the drawing file atomically; throws FileError when it cannot be written (the file is
// then as it was).
void Sauver_Geo(const Line& view, const std::vector<Dessin>& drawings, const std::filesystem::path& path);

// Reads a drawing file into fresh drawings, records in any order: each "GEO" header grows the array
// up to its index and makes that drawing the one the next records extend (records before any
// header extend drawing 0); unknown keywords are skipped. Throws ReadError for a file that cannot
// be read, or at a record cut short (message 8710) -- what was read before it stays in `drawings`.
void Lire_Geo(Context& ctx, Line& view, std::vector<Dessin>& drawings, const std::filesystem::path& path);
void read_geo_text(Context& ctx, std::string_view text, std::string_view name, Line& view,
                   std::vector<Dessin>& drawings);

}  // namespace kestrel::drafting
