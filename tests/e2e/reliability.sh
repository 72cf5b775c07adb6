#!/usr/bin/env bash
# kestrel-cli on hostile and broken inputs, on copies of the demo home: nothing is reported clean
# that is not. A far-away vertex neither switches the collision test off nor hangs a run; a run
# that loops for ever keeps a bounded record; a missing sub-program, an empty machine file and a
# failed HTML page are failures; check-machine and tools say what is wrong with a file; outputs are
# replaced whole, through links, without leftovers.
#
# Arguments: the CLI, the source folder, and the demo home built from samples/.
set -euo pipefail
cli=$1
src=$2
samples=${3:-$(cd "$(dirname "$cli")/../.." && pwd)/samples}
source "$src/tests/e2e/lib.sh"
if [ ! -d "$samples/Machine_def" ]; then
  echo "FAIL no demo home at $samples"
  exit 1
fi
export LC_ALL=C LANG=C LC_MESSAGES=C
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config
cp -r "$samples" "$tmp/home"
H=$tmp/home
P=$H/Programmes
M=$H/Machine_def

run() {  # out-name, command... : stdout+stderr to $tmp/out-name, the exit code to $code
  local name=$1
  shift
  code=0
  "$@" >"$tmp/$name" 2>&1 || code=$?
}

# An STL text with one more facet, whose first vertex is $2.
far_facet() {  # source.stl, vertex text, destination
  python3 - "$1" "$2" "$3" <<'PY'
import sys
src, vertex, dst = sys.argv[1:]
text = open(src, newline="").read()
extra = (" facet normal 0 0 1\r\n    outer loop\r\n        vertex %s\r\n        vertex 0 1 0\r\n"
         "        vertex 0 0 0\r\n    endloop\r\n  endfacet\r\n" % vertex)
i = text.rfind("endsolid")
open(dst, "w", newline="").write(text[:i] + extra + text[i:])
PY
}

# --- A far-away vertex in the workpiece: the collision is still found -------------------------
run clean "$cli" simulate --home "$H" --machine "$M/Centre_3X" --program "$P/Evenements_Collision_Piece.nc" \
  --workpiece "$H/Pieces/Bloc_100x80x40.stl" --collision --json "$tmp/clean.json"
check "clean block: exit 1" 1 "$code"
has "clean block: collision" "$(json "$tmp/clean.json" '[e["text"] for e in j["events"]]')" "Collision sur G0"
for v in "1e308 0 0" "1.7e308 0 0" "-1e308 0 0" "0 1e400 0"; do
  far_facet "$H/Pieces/Bloc_100x80x40.stl" "$v" "$tmp/far.stl"
  run far "$cli" simulate --home "$H" --machine "$M/Centre_3X" --program "$P/Evenements_Collision_Piece.nc" \
    --workpiece "$tmp/far.stl" --collision --json "$tmp/far.json"
  check "vertex $v: exit 1" 1 "$code"
  has "vertex $v: collision found" "$(json "$tmp/far.json" '[e["text"] for e in j["events"]]')" "Collision sur G0"
  has "vertex $v: facet left out, file named" "$(cat "$tmp/far")" "1 facette(s) écartée(s)"
  run info "$cli" mesh-info "$tmp/far.stl" --levels 3
  check "vertex $v: mesh-info exit 0" 0 "$code"
  has "vertex $v: mesh-info counts it" "$(cat "$tmp/info")" "dropped facets: 1"
  lacks "vertex $v: leaves hold facets" "$(cat "$tmp/info")" "leaf facets: 0"
done

# --- The same vertex in a machine mesh: reported, and the run ends ----------------------------
cp -r "$H" "$tmp/home2"
far_facet "$H/Machine_def/Centre_3X/Tete_Z.stl" "1e308 0 0" "$tmp/home2/Machine_def/Centre_3X/Tete_Z.stl"
run check2 "$cli" check-machine "$tmp/home2/Machine_def/Centre_3X"
check "far vertex in a machine mesh: check-machine exit 1" 1 "$code"
has "far vertex in a machine mesh: named" "$(cat "$tmp/check2")" "Tete_Z.stl » : 1 facette(s) écartée(s)"
run run2 timeout 300 "$cli" simulate --home "$tmp/home2" --machine "$tmp/home2/Machine_def/Centre_3X" \
  --program "$P/Evenements_Collision_Piece.nc" --workpiece "$H/Pieces/Bloc_100x80x40.stl" --collision
check "far vertex in a machine mesh: the run ends with its collision" 1 "$code"

# --- Decomposition depths beyond the machine file's -------------------------------------------
run levels9 "$cli" mesh-info "$H/Pieces/Bloc_100x80x40.stl" --levels 9
[ "$code" != 0 ] && ok "mesh-info --levels 9 refused" || ko "mesh-info --levels 9 accepted"
run levels5 "$cli" mesh-info "$H/Pieces/Bloc_100x80x40.stl" --levels 5
check "mesh-info --levels 5 accepted" 0 "$code"

# --- A program that loops for ever keeps a bounded record ------------------------------------
printf 'N10 G0 X0 Y0 Z0\r\nN30 G79 N30\r\n' > "$tmp/boucle.nc"
run loop "$cli" simulate --home "$H" --machine "$M/Centre_3X" --program "$tmp/boucle.nc" --max-lines 60000 \
  --json "$tmp/loop.json"
check "endless loop: exit 1" 1 "$code"
check "endless loop: events kept" 10000 "$(json "$tmp/loop.json" 'len(j["events"])')"
# Every line of the 60000 records an event (the first a travel limit, the others a jump).
check "endless loop: events counted" 60000 "$(json "$tmp/loop.json" 'j["events_dropped"] + len(j["events"])')"
check "endless loop: stopped" "stop" "$(json "$tmp/loop.json" 'j["stopped_by"]')"
has "endless loop: log says so" "$(cat "$tmp/loop")" "50000 événement(s) non conservé(s)"

# --- Failures that used to exit 0 -------------------------------------------------------------
printf 'G52 G0 X0 Y0 Z0\r\nG77 H4242\r\nG0 X10\r\n' > "$tmp/g77.nc"
run g77 "$cli" simulate --home "$H" --machine "$M/Centre_3X" --program "$tmp/g77.nc" --json "$tmp/g77.json"
check "missing sub-program: exit 1" 1 "$code"
check "missing sub-program: error event" "10" "$(json "$tmp/g77.json" 'j["events"][-1]["code"]')"
has "missing sub-program: reason" "$(json "$tmp/g77.json" '" | ".join(j["reasons"])')" "Fichier Inexistant"
check "missing sub-program: exit code in the JSON" 1 "$(json "$tmp/g77.json" 'j["exit_code"]')"

mkdir -p "$tmp/vide"
: > "$tmp/vide/vide.dat"
run empty "$cli" simulate --home "$H" --machine "$tmp/vide/vide.dat" --program "$P/Evenements_Collision_Piece.nc"
check "empty machine file: exit 2" 2 "$code"
has "empty machine file: reason" "$(cat "$tmp/empty")" "pas de section [Machine]"

cp -r "$H" "$tmp/home3"
printf '<xsl:stylesheet' > "$tmp/home3/Config/fiche_ref.xsl"
mkdir -p "$tmp/rapport"
printf 'ancienne page' > "$tmp/rapport/R.html"
run html "$cli" simulate --home "$tmp/home3" --machine "$M/Centre_3X" --program "$P/Evenements_Changements_Outils.nc" \
  --report "$tmp/rapport/R.xml" --html --json "$tmp/html.json"
check "failed HTML page: exit 2" 2 "$code"
has "failed HTML page: reason" "$(json "$tmp/html.json" '" | ".join(j["reasons"])')" "html:"
check "failed HTML page: the older page stays whole" "ancienne page" "$(cat "$tmp/rapport/R.html")"

# --- check-machine says what is missing -------------------------------------------------------
mkdir -p "$tmp/defs"
: > "$tmp/defs/vide.dat"
head -c 4096 /dev/urandom > "$tmp/defs/bruit.dat"
printf '[Fenetre]\r\nGauche=3\r\n' > "$tmp/defs/autre.dat"
for f in vide bruit autre; do
  run cm "$cli" check-machine "$tmp/defs/$f.dat"
  check "check-machine $f: exit 1" 1 "$code"
  has "check-machine $f: what is missing" "$(cat "$tmp/cm")" "pas de section [Machine]"
  lacks "check-machine $f: not ok" "$(cat "$tmp/cm")" "verdict: ok"
done
sed 's/^Element=.*/Element=100000/' "$M/Centre_3X/Centre_3X.dat" > "$tmp/defs/grand.dat"
run cm "$cli" check-machine "$tmp/defs/grand.dat"
has "check-machine Element=100000: what was read and the limit" "$(cat "$tmp/cm")" \
  "Element = 100000 hors limites (0 à 125)"

# --- A tool library that does not read whole --------------------------------------------------
python3 - "$M/Centre_3X/Tool.xml" "$tmp/casse.xml" <<'PY'
import sys
text = open(sys.argv[1], encoding="latin-1", newline="").read()
i = text.index("</Holder>")
open(sys.argv[2], "w", encoding="latin-1", newline="").write(text[:i] + "</Cutter>" + text[i + 9:])
PY
run tools "$cli" tools "$tmp/casse.xml"
check "damaged library: exit 1" 1 "$code"
has "damaged library: the line" "$(cat "$tmp/tools")" "</Cutter> ferme <Holder> ouvert ligne"
run tools "$cli" tools "$tmp/casse.xml" --write "$tmp/ecrit.xml"
check "damaged library: --write refused" 1 "$code"
[ ! -e "$tmp/ecrit.xml" ] && ok "damaged library: nothing written" || ko "damaged library: written"
run tools "$cli" tools "$tmp/casse.xml" --write "$tmp/ecrit.xml" --force
[ -s "$tmp/ecrit.xml" ] && ok "damaged library: --force writes" || ko "damaged library: --force wrote nothing"
cp -r "$H" "$tmp/home4"
cp "$tmp/casse.xml" "$tmp/home4/Machine_def/Centre_3X/Tool.xml"
run cm "$cli" check-machine "$tmp/home4/Machine_def/Centre_3X"
check "damaged library: check-machine exit 1" 1 "$code"
has "damaged library: check-machine says so" "$(cat "$tmp/cm")" "ne se lit pas en entier"

# --- Outputs -------------------------------------------------------------------------------------
mkdir -p "$tmp/sortie"
printf 'ancien' > "$tmp/sortie/vrai.json"
ln -s vrai.json "$tmp/sortie/lien.json"
printf 'reste' > "$tmp/sortie/.vrai.json.tmp123456"
run out "$cli" simulate --home "$H" --machine "$M/Centre_3X" --program "$P/Evenements_Changements_Outils.nc" \
  --json "$tmp/sortie/lien.json"
check "json through a link: exit 0" 0 "$code"
[ -L "$tmp/sortie/lien.json" ] && ok "json through a link: the link stays" || ko "json through a link: link replaced"
check "json through a link: the target written" "True" "$(json "$tmp/sortie/vrai.json" 'j["completed"]')"
[ ! -e "$tmp/sortie/.vrai.json.tmp123456" ] && ok "stale temporary removed" || ko "stale temporary left"

printf 'x' > "$tmp/un_fichier"
run ro "$cli" simulate --home "$H" --machine "$M/Centre_3X" --program "$P/Evenements_Changements_Outils.nc" \
  --report "$tmp/un_fichier/R.xml"
check "report in a folder that is a file: exit 2" 2 "$code"
has "report in a folder that is a file: the real reason" "$(cat "$tmp/ro")" "Not a directory"

mkfifo "$tmp/tube.stl"
run fifo timeout 60 "$cli" mesh-info "$tmp/tube.stl"
check "mesh-info on a FIFO: refused at once" 1 "$code"

# A 10 MB solid name: the name kept is cut to its first kilobyte.
python3 - "$tmp/nom.stl" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("solid " + "n" * (10 << 20) + "\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
            "vertex 0 1 0\nendloop\nendfacet\nendsolid\n")
PY
run nom "$cli" mesh-info "$tmp/nom.stl" --json
check "long solid name: exit 0" 0 "$code"
check "long solid name: cut" 1018 "$(json "$tmp/nom" 'len(j["name"])')"
exit $fail
