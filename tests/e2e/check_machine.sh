#!/usr/bin/env bash
# kestrel-cli check-machine on a small gantry written here: a whole machine passes and its file is
# left untouched; a missing mesh, a mesh name leaving the folder, a driven element beyond the last
# one and a looping side chain each fail with exit 1.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
# The messages checked below are the French ones: the catalogue follows the locale.
export LC_ALL=C LANG=C LC_MESSAGES=C
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

m="$tmp/Portique"
mkdir -p "$m/meshes"

# One facet per mesh is enough to be read.
facet() {  # file
  printf 'solid m\r\n  facet normal 0 0 1\r\n    outer loop\r\n      vertex 0 0 0\r\n      vertex 10 0 0\r\n      vertex 0 10 0\r\n    endloop\r\n  endfacet\r\nendsolid m\r\n' > "$1"
}
facet "$m/table.stl"
facet "$m/meshes/pont.stl"
facet "$m/chariot.stl"
facet "$m/coulant.stl"
facet "$m/broche.stl"
printf '<?xml-stylesheet type="text/xsl"?>\r\n' > "$m/Tool.xml"

# The gantry of the machine guide: the table is the body, the tool carries X, Y and Z.
# $1 replaces the driven element, $2 the X slide's mesh, $3 extra lines for the Broche section.
definition() {
  cat > "$m/portique.dat" <<EOF
[Machine]
Nom=Portique essai
Element=4
NB_Axe=3
Element_Fixe =0
Element_Piloté =$1
Niveau_Decomposition=1
Position_Origine=G52 X0 Y0 Z0

[Element0]
Nom=Table
Fichier=table.stl
Type_axe=0
Vecteur_Z=1
TesteCollision=1

[Element1]
Nom=X
Fichier=$2
Type_axe=2
Vecteur_X=1
Mini_axe=-500
Maxi_axe=500

[Element2]
Nom=Y
Fichier=chariot.stl
Type_axe=2
Vecteur_Y=1
Mini_axe=-300
Maxi_axe=300

[Element3]
Nom=Z
Fichier=coulant.stl
Type_axe=2
Origine_Z=600
Vecteur_Z=1
Mini_axe=-500
Maxi_axe=0

[Element4]
Nom=Broche
Fichier=broche.stl
Type_axe=0
Origine_Z=-100
Vecteur_Z=1
$3
EOF
}

# A whole machine: exit 0, every mesh read, the file left as it was (no Version key written).
definition 4 'meshes\pont.stl' ''
before=$(cksum < "$m/portique.dat")
out=$("$cli" check-machine "$m/portique.dat")
contains "whole machine passes" "verdict: ok" "$out"
contains "backslash path read" "1 facets" "$(echo "$out" | grep 'pont.stl')"
contains "tool library summary" "tool library: Tool.xml: 0 cutters, 0 holders, 0 tools, 0 places" "$out"
contains "axis type shown" "Translation" "$(echo "$out" | grep ' X ')"
exit_code "whole machine exit 0" 0 "$cli" check-machine "$m/portique.dat"
exit_code "folder of the machine" 0 "$cli" check-machine "$m"
if [ "$(cksum < "$m/portique.dat")" = "$before" ]; then echo "ok   file untouched"; else echo "FAIL file was written"; fail=1; fi
contains "json verdict" '"ok":true' "$("$cli" check-machine "$m/portique.dat" --json)"

# A missing mesh: reported, the rest still checked, exit 1.
rm "$m/chariot.stl"
out=$("$cli" check-machine "$m/portique.dat" || true)
contains "missing mesh shown" "MISSING" "$(echo "$out" | grep chariot.stl)"
contains "missing mesh is a problem" "Element2 : maillage « chariot.stl » introuvable" "$out"
contains "other meshes still read" "1 facets" "$(echo "$out" | grep coulant.stl)"
exit_code "missing mesh exit 1" 1 "$cli" check-machine "$m/portique.dat"
facet "$m/chariot.stl"

# A mesh name that leaves the machine folder is refused, even though the file exists.
facet "$tmp/dehors.stl"
definition 4 '../dehors.stl' ''
out=$("$cli" check-machine "$m/portique.dat" || true)
contains "outside name refused" "REFUSED" "$(echo "$out" | grep dehors)"
exit_code "outside name exit 1" 1 "$cli" check-machine "$m/portique.dat"
definition 4 "$tmp/dehors.stl" ''
exit_code "absolute name exit 1" 1 "$cli" check-machine "$m/portique.dat"

# The driven element beyond the last one: the reader brings it back, the check says so.
definition 9 'meshes/pont.stl' ''
out=$("$cli" check-machine "$m/portique.dat" || true)
contains "driven element beyond the last" "Element_Piloté = 9 hors limites" "$out"
exit_code "driven element exit 1" 1 "$cli" check-machine "$m/portique.dat"

# A side chain that comes back on itself.
definition 4 'meshes/pont.stl' 'ElementAssocie=4'
out=$("$cli" check-machine "$m/portique.dat" || true)
contains "looping side chain" "chaîne latérale en boucle" "$out"
exit_code "looping side chain exit 1" 1 "$cli" check-machine "$m/portique.dat"

# No definition at all, and a folder without one.
exit_code "missing definition" 1 "$cli" check-machine "$m/absente.dat"
if [ -e "$m/absente.dat" ]; then echo "FAIL missing definition was created"; fail=1; else echo "ok   missing definition not created"; fi
mkdir -p "$tmp/vide"
exit_code "folder without definition" 1 "$cli" check-machine "$tmp/vide"
exit $fail
