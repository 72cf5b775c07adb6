#pragma once
// The XML report of a run ("Documentation XML"): the report record, the tool calls and the events
// written one element per line, with a picture of the 3D view beside it, then shown as an HTML page
// through an XSL style sheet.
//
// The file starts with two xml-stylesheet instructions and a comment and has no XML declaration,
// so readers take it as UTF-8. It is written as pure ASCII, which every reader decodes alike:
// every character past ASCII is written as a character reference of its Unicode code point
// ("é" → "&#xE9;"), and "&", "<", ">", '"' and "'" as entity references, so that a program line
// holding "<b>&" still gives a well-formed file and the page shows it as text. Lines end in CR LF.
//
// A collision event holds, after its Ligne, the two solids that met: <Solide_1> and <Solide_2>,
// each with <Genre> ("element", "tool" or "workpiece"), <Numero> (the element index or the tool
// number; none for the workpiece) and <Nom>. Other events, and so reports of runs without a
// collision, have neither.
//
// The clearance check adds, only when the run was checked (with a clearance setting above 0) or
// recorded near misses, and so leaves every other report as it was: in <General>, after the
// others, <Distance_Approche> (the setting the run was checked with, mm, not the one in force when
// the report is written) and <Limite_Recherche_Approche> (how far it looked) when checked, <NB_Approche>, and
// <Approches_Non_Conservees> when the run left near misses out; after the events, one <Approche> per near miss
// (<Numero> from 1, <Distance> the block's least distance in mm, <Ligne>, <Numero_Ligne> the block's line from 1 when
// known, <Solide_1> and <Solide_2> as a collision names them, <Point_1> and <Point_2> the closest points of each,
// machine frame, each with <X>, <Y>, <Z>); then, when checked, one <Distance_Paire> per pair it measured (within its
// search limit), in the collision table's order: <Distance>, the pair's least distance over the run, and the two
// solids.

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel {

struct SimulationState;

// Results of Ecrire_Rapport_XML.
inline constexpr int kReportWritten = 0;
inline constexpr int kReportEmpty = 1;      // no program and nothing recorded: nothing written
inline constexpr int kReportFileError = 4;  // the file could not be written (no finer cause known)
inline constexpr int kReportUnknownError = -1;

// JPEG quality of the view picture.
inline constexpr int kReportImageQuality = 75;

// Writes the report to `xml` (atomically). Before it, the picture folder "<xml without
// extension>_Image" is created when missing (a failure shows an error box with the folder path and
// message 6004 followed by the system's reason, and the report is written without a picture), and the view is asked to
// save its picture there as a JPEG named after the program file (see report_image_name); the report's Image becomes the
// path of that file, or stays empty when the view wrote none. Returns kReportWritten, kReportEmpty when no program is
// loaded and no tool call or event was recorded (nothing is written), kReportFileError when the file could not be
// written (the previous file, if any, is left as it was), kReportUnknownError on any other failure; on a failure
// `reason` (when given) receives the system's reason, path included.
int Ecrire_Rapport_XML(SimulationState& app, const std::filesystem::path& xml, std::string* reason = nullptr);

// The outcome message of a result: 0 → 2015, 1 → 2017, 4 → 2016, anything else → 2018.
std::string xml_report_message(const SimulationState& app, int result);

// The picture folder of a report: the report path without its extension, followed by "_Image".
std::filesystem::path report_image_dir(const std::filesystem::path& xml);

// The picture's file name for a program file name: the name without its extension, each character
// past ASCII (and each byte that is not UTF-8) replaced by "_", then ".jpg". "Pièce.nc" gives
// "Pi_ce.jpg". Empty for an empty name.
std::string report_image_name(std::string_view program_file);

// A text as the report writes element values: ASCII, with "&", "<", ">", '"' and "'" as entity
// references and every other character that is not printable ASCII (tab, line breaks, characters
// past ASCII) as "&#x" its upper-case hexadecimal code point ";". Control characters XML cannot
// hold, and bytes that are not UTF-8, become "&#xFFFD;" (the replacement character).
std::string report_xml_text(std::string_view text);

}  // namespace kestrel
