#!/usr/bin/env bash
# kestrel-cli simulate on the demo home: each event demo program gives the events its header
# announces (types, texts, line numbers, G77 repetitions), the tools it calls and a sane tool path;
# the exit code says 0 for a clean run, 1 for error events or a stop, 2 for an input that cannot be
# read; --stop-on-error stops at the first travel limit; the XML report is well-formed and counts
# the events; --html makes its page. `kestrel-cli analyse` reads a program's N lines and tools.
#
# Arguments: the CLI, the source folder, and the demo home built from samples/ (by default
# <build>/samples, the CLI being <build>/src/cli/kestrel-cli).
set -euo pipefail
source "$2/tests/e2e/lib.sh"
cli=$1
src=$2
samples=${3:-$(cd "$(dirname "$cli")/../.." && pwd)/samples}
if [ ! -d "$samples/Machine_def" ]; then
  echo "FAIL no demo home at $samples"
  exit 1
fi
# The log texts come from the neutral (French) message table whatever the user's language.
export LC_ALL=C LANG=C LC_MESSAGES=C
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The runs work on a copy, so that nothing they write lands in the build's home.
cp -r "$samples" "$tmp/home"
H=$tmp/home
P=$H/Programmes
M=$H/Machine_def


# Runs a simulation; the JSON summary goes to $tmp/<name>.json, the exit code to $code.
# Usage: simulate name machine program [options...]
simulate() {
  local name=$1 machine=$2 program=$3
  shift 3
  code=0
  "$cli" simulate --home "$H" --machine "$M/$machine" --program "$P/$program" --json "$tmp/$name.json" "$@" \
    >"$tmp/$name.out" 2>"$tmp/$name.err" || code=$?
}

# A Python expression over the summary `j` (with `ev`, its events from the program's own lines, and
# line_of(text), the number of the program line holding text), printed: lists one item per line,
# None as "null".
val() {  # name, program, expression
  python3 - "$tmp/$1.json" "$P/$2" "$3" <<'EOF'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    j = json.load(f)
with open(sys.argv[2], encoding="cp1252", newline="") as f:
    lines = [None] + f.read().replace("\r\n", "\n").split("\n")
def s(x):
    return "null" if x is None else str(x)
# The events of the program's own lines: without those of the tool-change macro's lines ($#1=TNX
# and the like), which every tool change through the rack's macro records.
ev = [e for e in j.get("events", []) if not e["line"].startswith("$")]
def line_of(text):
    """The number (from 1) of the program line that holds `text` as a whole line."""
    found = [i for i, l in enumerate(lines) if l is not None and l.strip() == text]
    return found[0] if len(found) == 1 else ("ambiguous" if found else "absent")
r = eval(sys.argv[3])
if isinstance(r, list):
    print("\n".join("null" if x is None else str(x) for x in r))
else:
    print("null" if r is None else r)
EOF
}

# The program's own events of a run as "type|code|text|line_number" rows.
events() {  # name, program
  val "$1" "$2" '["%s|%s|%s|%s" % (e["type"], e["code"], e["text"], s(e["line_number"])) for e in ev]'
}

# --- Tool changes through the rack's macro ----------------------------------------------------
prog=Evenements_Changements_Outils.nc
simulate outils Centre_3X $prog
check "tool changes: exit 0" 0 "$code"
check "tool changes: completed" "True|null" "$(val outils $prog '"%s|%s" % (j["completed"], s(j["stopped_by"]))')"
check "tool changes: tools called" $'1\n2\n3\n3' "$(val outils $prog '[t["tool"] for t in j["tools"]]')"
check "tool changes: tool lines" \
  "$(val outils $prog '[line_of(t["line"].strip()) for t in j["tools"]]')" \
  "$(val outils $prog '[t["line_number"] for t in j["tools"]]')"
check "tool changes: tool names" "True" "$(val outils $prog 'all(t["text"].startswith("T%d - (" % t["tool"]) and len(t["text"]) > 8 for t in j["tools"])')"
# The rack macro sets #1 #2 #3 to put the old tool back (not for the first) and to take the new one.
check "tool changes: macro assignments" "15" "$(val outils $prog 'sum(1 for e in j["events"] if e["type"] == 4 and e["text"].startswith("Affectation Variable #"))')"
check "tool changes: only assignments" "$(val outils $prog 'len(j["events"])')" "15"
check "tool changes: macro lines" "True" "$(val outils $prog 'all(e["line"].startswith("$#") and e["line_number"] is None for e in j["events"])')"
check "tool changes: identical tool logged" "1" "$(grep -c 'Outil Identique' "$tmp/outils.out")"
check "tool changes: loads logged" "3" "$(grep -c '^Chargement outil N°' "$tmp/outils.out")"

# --- G77: an N range repeated, then a sub-program file ----------------------------------------
prog=Evenements_Sous_Programmes_G77.nc
simulate g77 Centre_3X $prog
check "g77: exit 0" 0 "$code"
check "g77: completed" "True" "$(val g77 $prog 'j["completed"]')"
check "g77: events" "$(printf '%s\n' \
  "4|3|Affectation Variable L1=0|$(val g77 $prog 'line_of("N50 $L1=0")')" \
  "6|0|Saut à la ligne 100|$(val g77 $prog 'line_of("N60 G79 N100")')" \
  "4|3|Affectation Variable L1=1|null" \
  "4|3|Affectation Variable L1=2|null" \
  "4|3|Affectation Variable L1=3|null" \
  "4|3|Affectation Variable #5=7|null" \
  "4|3|Affectation Variable #6=1|null")" "$(events g77 $prog)"
check "g77: repetitions marked" $'False 0\nFalse 0\nTrue 1\nTrue 2\nTrue 3\nFalse 0\nFalse 0' \
  "$(val g77 $prog '["%s %s" % (e["in_g77"], e["repetition"]) for e in ev]')"
check "g77: the G77 line" "N100 G77 N70 N90 S3" "$(val g77 $prog 'ev[3]["g77_line"].strip()')"
check "g77: sub-program file line" "N10 \$#5=7" "$(val g77 $prog 'ev[5]["line"].strip()')"
# Three times 10 along X from X0 before the sub-program file runs.
check "g77: X after the repetitions" "30.0 0.0" "$(val g77 $prog '"%s %s" % (ev[5]["position"]["X"], ev[5]["position"]["Y"])')"
# The sub-program file's own moves are made.
check "g77: sub-program file moves" "30.0 20.0" "$(val g77 $prog '"%s %s" % (ev[6]["position"]["X"], ev[6]["position"]["Y"])')"

# --- G79 loop on an L variable ----------------------------------------------------------------
prog=Evenements_Boucle_G79.nc
simulate g79 Centre_3X $prog
check "g79: exit 0" 0 "$code"
incr=$(val g79 $prog 'line_of("N60 $L1=L1+1")')
saut=$(val g79 $prog 'line_of("N90 G79 N60 [L1<4]")')
check "g79: events" "$(printf '%s\n' \
  "4|3|Affectation Variable L1=0|$(val g79 $prog 'line_of("N50 $L1=0")')" \
  "4|3|Affectation Variable L1=1|$incr" "6|0|Saut à la ligne 60|$saut" \
  "4|3|Affectation Variable L1=2|$incr" "6|0|Saut à la ligne 60|$saut" \
  "4|3|Affectation Variable L1=3|$incr" "6|0|Saut à la ligne 60|$saut" \
  "4|3|Affectation Variable L1=4|$incr")" "$(events g79 $prog)"
# L1=4 is assigned before the fourth step of 20 from X-40.
check "g79: X at the last assignment" "20.0" "$(val g79 $prog 'ev[-1]["position"]["X"]')"
check "g79: jump event line" "N90G79N60[L1<4]" "$(val g79 $prog 'ev[2]["line"].replace(" ", "")')"

# --- G24 probing ------------------------------------------------------------------------------
prog=Evenements_Palpage_G24.nc
simulate palpage Portique_5X $prog --workpiece "$H/Pieces/Bloc_Poche_120x100x40.stl"
check "probing with workpiece: exit 0" 0 "$code"
check "probing with workpiece: one contact" \
  "3|4|Cycle G24|$(val palpage $prog 'line_of("N60 G24 Z-30 F300")')" "$(events palpage $prog)"
# The probe stops on the top of the block, program Z 0 (the stylus tip's radius aside).
check "probing with workpiece: stops on the top" "True" "$(val palpage $prog 'abs(ev[0]["position"]["Z"]) < 5')"
check "probing with workpiece: contact point logged" "1" "$(grep -c '^Point contact Pt Digit : X' "$tmp/palpage.out")"
simulate palpage_stop Portique_5X $prog --workpiece "$H/Pieces/Bloc_Poche_120x100x40.stl" --stop-on-contact
check "probing, stop on contact: exit 1" 1 "$code"
check "probing, stop on contact: stopped" "False|contact" "$(val palpage_stop $prog '"%s|%s" % (j["completed"], s(j["stopped_by"]))')"
sans=$(val palpage $prog 'line_of("N100 G24 Z-10 F300")')
simulate palpage_air Portique_5X $prog
check "probing without workpiece: exit 1" 1 "$code"
check "probing without workpiece: no contact twice" "$(printf '%s\n' \
  "0|7|Cycle G24 Sans contact|$(val palpage $prog 'line_of("N60 G24 Z-30 F300")')" \
  "0|7|Cycle G24 Sans contact|$sans")" "$(events palpage_air $prog)"
# Without contact the probe goes back to where it started.
check "probing without workpiece: back at the start" "20.0" "$(val palpage_air $prog 'round(ev[0]["position"]["Z"], 6)')"

# --- G74 -------------------------------------------------------------------------------------
prog=Evenements_Butee_G74.nc
simulate butee Centre_3X $prog
check "g74: exit 1" 1 "$code"
check "g74: events" "$(printf '%s\n' "2|0|Mise en butée axe sur G74|$(val butee $prog 'line_of("N50 G74 Z1000")')" \
  "0|8|Pas de mise mise en butée axe sur G74|$(val butee $prog 'line_of("N80 G74 X10")')")" "$(events butee $prog)"

# --- Travel limits ------------------------------------------------------------------------------
prog=Evenements_Depassement_Course.nc
simulate limite Centre_3X $prog
l50=$(val limite $prog 'line_of("N50 G0 X600")')
check "limit: exit 1" 1 "$code"
check "limit: completed all the same" "True|null" "$(val limite $prog '"%s|%s" % (j["completed"], s(j["stopped_by"]))')"
check "limit: events" "$(printf '%s\n' "2|6|Dépassement Limite sur G0|$l50" \
  "2|6|Dépassement Limite  sur G1|$(val limite $prog 'line_of("N70 G1 Y-400")')")" "$(events limite $prog)"
# The refused move leaves the machine where it was.
check "limit: position unchanged" "0.0 0.0" "$(val limite $prog '"%s %s" % (ev[0]["position"]["X"], ev[0]["position"]["Y"])')"
check "limit: error logged" "1" "$(grep -c '^Erreur sur  : N50 G0 X600' "$tmp/limite.out")"
simulate limite_stop Centre_3X $prog --stop-on-error
check "limit, stop on error: exit 1" 1 "$code"
check "limit, stop on error: stopped" "False|travel_limit" "$(val limite_stop $prog '"%s|%s" % (j["completed"], s(j["stopped_by"]))')"
check "limit, stop on error: one event" "2|6|Dépassement Limite sur G0|$l50" "$(events limite_stop $prog)"
check "limit, stop on error: last line run" "$l50" "$(val limite_stop $prog 'j["lines_executed"]')"

# --- Collision with the workpiece ---------------------------------------------------------------
prog=Evenements_Collision_Piece.nc
simulate collision Centre_3X $prog --workpiece "$H/Pieces/Bloc_100x80x40.stl" --collision
check "collision: exit 1" 1 "$code"
check "collision: event" "1|1|Collision sur G0|$(val collision $prog 'line_of("N60 G0 Z-10")')" "$(events collision $prog)"
# The probe stops as it enters the block, whose top is at program Z 0.
check "collision: stopped at the top" "True" "$(val collision $prog '-5 < ev[0]["position"]["Z"] <= 0')"
# The event names the two solids that met: the probe T10 (its name in the tool list) and the block;
# no other event has a pair, and the log's collision line names them too.
check "collision: pair" "tool|10|Palpeur 3D bille D6 workpiece|null|Bloc_100x80x40.stl" \
  "$(val collision $prog '" ".join("%s|%s|%s" % (q["kind"], s(q["number"]), q["name"]) for q in ev[0]["pair"])')"
check "collision: only collisions have a pair" "True" \
  "$(val collision $prog 'all(("pair" in e) == (e["code"] == 1) for e in j["events"])')"
# The step found it 2.5 mm inside; the contact began at the block's top, to within a hundredth, and
# the axis values there are given too.
check "collision: first contact" "True|3" \
  "$(val collision $prog '"%s|%s" % (-0.02 < ev[0]["contact"]["position"]["Z"] <= 0 < ev[0]["contact"]["position"]["Z"] - ev[0]["position"]["Z"], len(ev[0]["contact"]["axes"]))')"
check "collision: log line" "True" \
  "$(val collision $prog '" Collision : Outil 10 (Palpeur 3D bille D6) / Pièce (Bloc_100x80x40.stl)" in [l["text"] for l in j["log"]]')"
simulate collision_off Centre_3X $prog --workpiece "$H/Pieces/Bloc_100x80x40.stl"
check "no collision test: exit 0" 0 "$code"
check "no collision test: no event" 0 "$(val collision_off $prog 'len(ev)')"
simulate collision_stop Centre_3X $prog --workpiece "$H/Pieces/Bloc_100x80x40.stl" --collision --stop-on-error
check "collision, stop on error" "False|collision" "$(val collision_stop $prog '"%s|%s" % (j["completed"], s(j["stopped_by"]))')"

# --- RTCP on a 5-axis move ------------------------------------------------------------------------
prog=Evenements_RTCP_5X.nc
simulate rtcp Portique_5X $prog
check "rtcp: exit 0" 0 "$code"
check "rtcp: clean run" "True 0" "$(val rtcp $prog '"%s %s" % (j["completed"], len(j["events"]))')"
check "rtcp: path recorded" "True" "$(val rtcp $prog 'j["path"]["points"] > 10 and all(a <= b for a, b in zip(j["path"]["min"], j["path"]["max"]))')"

# --- Manual tool change with a programmed stop ---------------------------------------------------
prog=Evenements_Changement_Manuel.nc
simulate manuel Montant_Mandrin $prog
check "manual change: exit 0" 0 "$code"
check "manual change: one stop per change" $'5|5|Arrêt programmé|null\n5|5|Arrêt programmé|null' "$(events manuel $prog)"
check "manual change: tools" $'5\n6' "$(val manuel $prog '[t["tool"] for t in j["tools"]]')"

# --- The showcase program: tools and the zone the path covers --------------------------------------
prog=Surfacage_Contour_Poche.nc
simulate fraisage Centre_3X $prog
check "milling demo: exit 0" 0 "$code"
check "milling demo: clean run" "True 0" "$(val fraisage $prog '"%s %s" % (j["completed"], len(ev))')"
check "milling demo: tools" $'1\n2\n3\n8' "$(val fraisage $prog '[t["tool"] for t in j["tools"]]')"
# The face mill sweeps X -85..85: the path spans at least that, and stays within the travel.
check "milling demo: path width" "True" "$(val fraisage $prog '170 - 1e-6 <= j["path"]["max"][0] - j["path"]["min"][0] <= 900')"
check "milling demo: movement time" "True" "$(val fraisage $prog 'j["movement_time_s"] > 0')"

# --- Inputs that cannot be read ----------------------------------------------------------------------
code=0; "$cli" simulate --home "$H" --machine "$M/Centre_3X" --program "$P/Absent.nc" >/dev/null 2>&1 || code=$?
check "missing program: exit 2" 2 "$code"
code=0; "$cli" simulate --home "$H" --machine "$M/Absente" --program "$P/Evenements_Boucle_G79.nc" >/dev/null 2>&1 || code=$?
check "missing machine: exit 2" 2 "$code"
code=0; "$cli" simulate --home "$H" --machine "$M/Centre_3X" --program "$P/Evenements_Boucle_G79.nc" \
  --workpiece "$H/Pieces/Absente.stl" >/dev/null 2>&1 || code=$?
check "missing workpiece: exit 2" 2 "$code"
check "machine by its number in the list" 0 "$(code=0; "$cli" simulate --home "$H" --machine 1 --program "$P/Evenements_Boucle_G79.nc" >/dev/null 2>&1 || code=$?; echo $code)"

# --- XML report and its page ------------------------------------------------------------------------
prog=Evenements_Depassement_Course.nc
simulate rapport Centre_3X $prog --report "$tmp/rapport.xml" --html
check "report: exit 1 (limit events)" 1 "$code"
n=$(val rapport $prog 'len(j["events"])')
check "report: well-formed, events counted" "$n $n 2 Evenements_Depassement_Course.nc" "$(python3 - "$tmp/rapport.xml" <<'EOF'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
g = root.find("General")
print(g.findtext("NB_Evenement").strip(), len(root.findall("Evenement")),
      len([e for e in root.findall("Evenement") if "Dépassement Limite" in e.findtext("Texte")]),
      g.findtext("Fichier").strip())
EOF
)"
if [ -s "$tmp/rapport.html" ] && grep -qi '<html' "$tmp/rapport.html"; then
  echo "ok   report: HTML page made"
else
  echo "FAIL report: no HTML page at $tmp/rapport.html"
  fail=1
fi
# A home and a report given relative to the working folder: the page is made with the home's style
# sheet all the same.
code=0
cli_path=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
(cd "$tmp" && "$cli_path" simulate --home home --machine home/Machine_def/Centre_3X \
  --program home/Programmes/Evenements_Boucle_G79.nc --report relatif/R.xml --html) >/dev/null 2>&1 || code=$?
check "report: relative home, exit 0" 0 "$code"
if [ -s "$tmp/relatif/R.html" ] && grep -qi '<html' "$tmp/relatif/R.html"; then
  ok "report: relative home, HTML page made"
else
  ko "report: relative home, no HTML page at $tmp/relatif/R.html"
fi

# The report carries a picture of the view, drawn without any display: a JPEG in the report's
# picture folder, named after the program, that the report and its page name.
# What a JPEG's first bytes, last bytes and frame header say: "magic end width x height".
jpeg_facts() {  # file
  python3 - "$1" <<'PY'
import sys
b = open(sys.argv[1], "rb").read()
size = "none"
i = 2
while i + 9 < len(b) and b[i] == 0xFF:
    marker, length = b[i + 1], int.from_bytes(b[i + 2:i + 4], "big")
    if marker in (0xC0, 0xC1, 0xC2):
        size = "%dx%d" % (int.from_bytes(b[i + 7:i + 9], "big"), int.from_bytes(b[i + 5:i + 7], "big"))
        break
    i += 2 + length
print(b[:2].hex(), b[-2:].hex(), size)
PY
}
picture="$tmp/rapport_Image/Evenements_Depassement_Course.jpg"
check "report: names its picture" "$picture" \
  "$(python3 -c 'import sys, xml.etree.ElementTree as ET; print(ET.parse(sys.argv[1]).getroot().find("General").findtext("Image").strip())' "$tmp/rapport.xml")"
check "report: the picture is a JPEG of 1024 x 768" "ffd8 ffd9 1024x768" "$(jpeg_facts "$picture")"
has "report: the page shows the picture" "$(cat "$tmp/rapport.html")" "<img src=\"$picture\""
# The picture shows the machine at the first collision, whether the run stopped there or went on
# (the probe back up at the end); a run without the collision test shows the end.
prog=Evenements_Collision_Piece.nc
for run in stop go end; do
  extra=(--collision); [ $run = stop ] && extra+=(--stop-on-error); [ $run = end ] && extra=()
  simulate "picture_$run" Centre_3X $prog --workpiece "$H/Pieces/Bloc_100x80x40.stl" "${extra[@]}" \
    --report "$tmp/picture_$run.xml"
  check "collision picture ($run): a JPEG" "ffd8 ffd9 1024x768" \
    "$(jpeg_facts "$tmp/picture_${run}_Image/Evenements_Collision_Piece.jpg")"
done
if cmp -s "$tmp/picture_stop_Image/Evenements_Collision_Piece.jpg" "$tmp/picture_go_Image/Evenements_Collision_Piece.jpg"; then
  ok "collision picture: the machine at the collision when the run goes on"
else
  ko "collision picture: a run that goes on shows another moment than the one that stops at the collision"
fi
if cmp -s "$tmp/picture_go_Image/Evenements_Collision_Piece.jpg" "$tmp/picture_end_Image/Evenements_Collision_Piece.jpg"; then
  ko "collision picture: the same at the collision and at the end"
else
  ok "collision picture: the end differs from the collision"
fi

# --- analyse ----------------------------------------------------------------------------------------
out=$("$cli" analyse "$P/Evenements_Sous_Programmes_G77.nc" --home "$H" --machine "$M/Centre_3X" --json)
# "T2 M6" is a change, not a call the analysis lists; the zone takes G59's Z40 too.
check "analyse: N lines, tool calls, zone" "14 [] [0.0, 0.0, 40.0] [10.0, 0.0, 80.0]" "$(python3 -c '
import json, sys
j = json.loads(sys.stdin.read())
print(j["n_lines"], [t["tool"] for t in j["tools"]], j["min"], j["max"])' <<<"$out")"

# --- A program that loops for ever ends at the line limit ------------------------------------------
printf 'N10 G0 X1\r\nN20 G79 N10\r\n' >"$P/Boucle_Sans_Fin.nc"
simulate boucle Centre_3X Boucle_Sans_Fin.nc --max-lines 5000
check "endless loop: exit 1" 1 "$code"
check "endless loop: stopped" "False|stop|5001" \
  "$(val boucle Boucle_Sans_Fin.nc '"%s|%s|%s" % (j["completed"], s(j["stopped_by"]), j["lines_executed"])')"
check "endless loop: logged" "1" "$(grep -c 'plus de 5000 lignes exécutées' "$tmp/boucle.out")"
rm -f "$P/Boucle_Sans_Fin.nc"

# --- Clearance check --------------------------------------------------------------------------------
# The facing program keeps the spindle well above the block (the cutters are not solids of the
# test): no near miss at 20 mm, and the least distance of each pair that comes within the search
# limit (200 mm). A clearance that is not a length of 0 to 10,000 mm is refused.
prog=Surfacage_Contour_Poche.nc
simulate clear20 Centre_3X $prog --workpiece "$H/Pieces/Bloc_100x80x40.stl" --collision --clearance 20
check "clearance 20: exit 0" 0 "$code"
check "clearance 20: setting and limit" "20.0 200.0" "$(val clear20 $prog '"%s %s" % (j["clearance"]["setting"], j["clearance"]["search_limit"])')"
check "clearance 20: no near miss" "0" "$(val clear20 $prog 'len(j["near_misses"])')"
check "clearance 20: pairs measured, none closer than 20" "True" \
  "$(val clear20 $prog 'len(j["clearance"]["pairs"]) > 0 and all(p["least_distance"] >= 20 for p in j["clearance"]["pairs"])')"
for bad in -1 nan abc 1e9; do
  simulate "clearbad$bad" Centre_3X $prog --collision --clearance "$bad"
  check "clearance $bad: refused" "True" "$([ "$code" -ne 0 ] && echo True || echo False)"
done

# --- Continuous mode --------------------------------------------------------------------------------
# The same run tested over the whole motion of every step: the same verdicts (no collision), and
# the JSON says how many placements it tested between the steps.
simulate continu Centre_3X $prog --workpiece "$H/Pieces/Bloc_100x80x40.stl" --collision --continuous
check "continuous: exit 0" 0 "$code"
check "continuous: no event, count given" "0 True" \
  "$(val continu $prog '"%d %s" % (len([e for e in j["events"] if "pair" in e]), j["continuous"]["placements_tested"] >= 0)')"

# The demo home the runs worked on was a copy; the build's home is as it was.
if diff -rq "$samples" "$H" >/dev/null; then echo "ok   home copy unchanged"; else echo "note the runs wrote into the home copy:"; diff -rq "$samples" "$H" || true; fi
exit $fail
