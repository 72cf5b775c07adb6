#!/usr/bin/env bash
# kestrel-cli mesh-info on tiny STL files written here: both forms, the JSON report, the box
# decomposition figures, and the refusals.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# An ASCII facet and a square, CR LF line ends, a tab in the solid line.
printf 'solid\ttiny part\r\n' > "$tmp/ascii.stl"
for v in "0 0 0|10 0 0|0 10 5" "0 0 0|10 0 0|10 10 0" "0 0 0|10 10 0|0 10 0"; do
  IFS='|' read -r a b c <<<"$v"
  printf '  facet normal 0 0 1\r\n    outer loop\r\n      vertex %s\r\n      vertex %s\r\n      vertex %s\r\n    endloop\r\n  endfacet\r\n' \
    "$a" "$b" "$c" >> "$tmp/ascii.stl"
done
printf 'endsolid tiny part\r\n' >> "$tmp/ascii.stl"
check "ascii json" '{"format":"ascii","facets":3,"vertices":9,"dropped_facets":0,"min":[0.0,0.0,0.0],"max":[10.0,10.0,5.0],"name":"tiny part"}' \
  "$("$cli" mesh-info "$tmp/ascii.stl" --json)"

# One binary facet (little-endian floats); its header begins with "solid", its size makes it binary.
{
  printf 'solid binary one%64s' ''
  printf '\x01\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f'    # normal 0 0 1
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'    # 0 0 0
  printf '\x00\x00\x20\x41\x00\x00\x00\x00\x00\x00\x00\x00'    # 10 0 0
  printf '\x00\x00\x00\x00\x00\x00\x20\xc0\x00\x00\x40\x40'    # 0 -2.5 3
  printf '\x00\x00'
} > "$tmp/binary.stl"
check "binary size" 134 "$(wc -c < "$tmp/binary.stl" | tr -d ' ')"
check "binary json" '{"format":"binary","facets":1,"vertices":3,"dropped_facets":0,"min":[0.0,-2.5,0.0],"max":[10.0,0.0,3.0],"name":""}' \
  "$("$cli" mesh-info "$tmp/binary.stl" --json)"

# The decomposition figures: one root, then the boxes of each level.
out=$("$cli" mesh-info "$tmp/ascii.stl" --json --levels 1)
contains "levels in json" '"levels":1,"boxes":' "$out"
contains "root first" '"boxes_per_level":[1,' "$out"
contains "triangles maxi" '"triangles_maxi":' "$out"
text=$("$cli" mesh-info "$tmp/ascii.stl" --levels 0)
contains "text report" $'format: ascii\nfacets: 3\nvertices: 9\nmin: 0 0 0\nmax: 10 10 5\nname: tiny part\nlevels: 0' "$text"

# Refusals: exit 1, the reason on stderr, nothing on stdout.
head -c 300 /dev/zero | tr '\0' 'x' > "$tmp/garbage.stl"
for f in "$tmp/garbage.stl" "$tmp/missing.stl"; do
  set +e
  stdout=$("$cli" mesh-info "$f" --json 2>"$tmp/err")
  rc=$?
  set -e
  check "exit 1 for $(basename "$f")" 1 "$rc"
  check "no output for $(basename "$f")" "" "$stdout"
  contains "reason for $(basename "$f")" "is not a readable STL file" "$(cat "$tmp/err")"
done
exit $fail
