#!/usr/bin/env bash
# kestrel-cli tools --assemblies and --export-stl on the 5-axis demo library: the candidates the
# search proposes for a ball cutter (one per line, with holders and length, those the library
# holds marked), nothing and exit 0 when none is long enough, the item meshes written as STL files
# that read back, and the errors for numbers that name no item.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
cli=$1
samples=$3
lib="$samples/Machine_def/Portique_5X/Tool.xml"
conn="$samples/Config/Connexion.xml"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Cutter 4, the ball cutter D8: three clamping cones, then the collet holder under the Weldon cone
# with no, one and two extensions.
out=$("$cli" tools "$lib" --assemblies 4 --level 4 --connections "$conn")
check "ball cutter: six candidates" 6 "$(printf '%s\n' "$out" | wc -l)"
check "ball cutter: lengths" $'115\n110\n125\n198\n278\n358' "$(printf '%s\n' "$out" | sed -n 's/.*L=\([0-9]*\)\..*/\1/p')"
check "ball cutter: the one the library holds is marked" "2" "$(printf '%s\n' "$out" | grep -n 'in the library' | cut -d: -f1)"
has "ball cutter: holders listed cutter side first" "$out" "holders: 7 Porte-pince ER16 queue D20 L90, 8 Rallonge Weldon 20 L80, 5 HSK-A63 Weldon 20 L63"
out=$("$cli" tools "$lib" --assemblies 4 --level 1)
check "level 1: the cones alone" 3 "$(printf '%s\n' "$out" | wc -l)"
out=$("$cli" tools "$lib" --assemblies 4 --level 4 --min-length 10000)
check "no candidate long enough: nothing printed" "" "$out"
exit_code "no candidate: exit 0" 0 "$cli" tools "$lib" --assemblies 4 --min-length 10000
exit_code "no such cutter" 2 "$cli" tools "$lib" --assemblies 999

# Exports: a cutter, a holder and an assembly, each a mesh that reads back.
for item in cutter:4 holder:7 assembly:10; do
  f="$tmp/${item/:/_}.stl"
  exit_code "export $item" 0 "$cli" tools "$lib" --export-stl "$item" "$f"
  facets=$("$cli" mesh-info "$f" | sed -n 's/^facets: //p')
  [ "${facets:-0}" -gt 0 ] && ok "export $item: $facets facets read back" || ko "export $item: no facet"
done
for bad in cutter:0 holder:999 tool:1 cutter:x cutter; do
  exit_code "export $bad names no item" 2 "$cli" tools "$lib" --export-stl "$bad" "$tmp/bad.stl"
done
[ ! -e "$tmp/bad.stl" ] && ok "nothing written for a bad item" || ko "a file was written for a bad item"
exit_code "export into a folder that is a file" 1 "$cli" tools "$lib" --export-stl cutter:4 "$lib/x.stl"
exit $fail
