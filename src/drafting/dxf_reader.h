#pragma once
// Reading DXF drawings (text form) into the drawing model.
//
// The file is found by its section markers, read line by line ("$ACADVER", "TABLES", "BLOCKS",
// "ENTITIES"); a marker that is missing sends the next search back to the start of the file, so
// files without a header or without tables still read. Inside a section the reader walks group
// code / value pairs. Section texts are taken upper-case (layer and block names, texts), as the
// editor has always shown them.
//
// Drawing 0 is the model space, drawings 1..n the blocks in file order. Entities read: POINT, LINE,
// CIRCLE and ARC, ELLIPSE, POLYLINE with its VERTEX entities, LWPOLYLINE (its straight runs as
// polylines, its bulged segments as arcs), SPLINE, TEXT and MTEXT, INSERT, and DIMENSION (as an
// insert of its drawing block). Entities with a negative extrusion (drawn from below, as mirrored
// CAD output does) are mirrored into the plane seen from above. Every entity takes the attributes
// of its layer (code 8).
//
// Limits: files of more than kMaxDxfBytes, and more than kMaxDxfItems entities, vertices and
// points in all, are refused with ReadError before more is kept; a spline keeps at most
// kMaxSplinePoints points; values are taken within ±kMaxDxfValue. Binary DXF is refused with its
// own message. A section that never ends (a cut file) is read to the end of the file, and logged.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "drafting/dessin.h"

namespace kestrel {
struct Context;
}

namespace kestrel::drafting {

inline constexpr std::size_t kMaxDxfBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxDxfItems = 5'000'000;
inline constexpr std::size_t kMaxSplinePoints = 10'000;
// Values past this magnitude (a million kilometres in millimetres) are read as this magnitude, so
// that the geometry computed from them stays finite.
inline constexpr double kMaxDxfValue = 1e12;

// Told the caption of each step ("Importing Block NAME", "Importing PV"), also now and then within
// a long section; answering false stops the read (UserCancelled).
using DxfProgress = std::function<bool(const std::string& caption)>;

// What a read found beside the drawings.
struct DxfFileInfo {
    std::string version;  // the text after $ACADVER, empty when the file has none
};

// Reads a DXF file into new drawings and a new layer table, replacing what they held only when the
// read succeeds. Nothing happens for an empty path. Without `progress` the context's window shows
// the captions, and a stop request (Demande_Arret) stops the read.
// Throws ReadError (missing or unreadable file, binary DXF, past the limits) or UserCancelled.
DxfFileInfo Lire_DXF(Context& ctx, const std::filesystem::path& path, std::vector<Dessin>& drawings,
                     std::vector<Calque>& layers, const DxfProgress& progress = {});

// The same over bytes in memory; `name` names them in messages.
DxfFileInfo read_dxf_memory(Context& ctx, std::string_view bytes, std::string_view name, std::vector<Dessin>& drawings,
                            std::vector<Calque>& layers, const DxfProgress& progress = {});

// Whether the bytes start with the binary DXF sentinel.
bool is_binary_dxf(std::string_view bytes);

// DXF special codes: "%%C" and "\U+2205" become "Ø", "%%P" "±", "%%D" "°" (either case).
std::string Texte_DXF(std::string_view text);

// The line-type number of a DXF line-type name (any case): CONTINUOUS 0, DASHED 1, DOT 2,
// DASHDOT and CENTER 3, DASHDOTDOT 4, HIDDEN 5, SOLID 6, any other name 0.
int Type_Ligne(std::string_view name);

// The drawing colour (0x00BBGGRR) of a DXF colour number, through the classic 16-colour palette:
// 1 red, 2 yellow, 3 green, 4 cyan, 5 blue, 6 magenta, 8 dark grey, 9 light grey, 34 dark red,
// 38 dark yellow, 42 dark green, 45 dark cyan, 50 dark blue, 55 dark magenta, any other black.
std::uint32_t Couleur_DXF(int number);

// Writes what an insert expansion refused to the message log, one warning per reason (8705-8708).
void log_expansion(Context& ctx, const ExpansionReport& report);

// An MTEXT's text without its leading formatting codes ("\A1;", "\fArial|b0;", ...).
std::string strip_mtext_prefix(std::string_view text);

}  // namespace kestrel::drafting
