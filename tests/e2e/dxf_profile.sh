#!/usr/bin/env bash
# kestrel-cli dxf-info and profile on tiny drawings written here: the counts and extent of a DXF
# file, the profile detected from a tool's half-section (as DXF, lying along X, and as a ".geo"
# drawing file, upright), and the refusals.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Group codes and values separated by '|', CR LF line ends as CAD programs write them.
dxf() { printf '%s' "$1" | tr '|' '\n' | sed 's/$/\r/' > "$2"; }

# A cylinder of radius 10, 40 long, with a 2 x 2 chamfer and a bore of radius 3, drawn lying along
# X on layer 1 (upright point (x, y) drawn at (-y, x)), its axis on layer AXE, a diameter text.
dxf '0|SECTION|2|HEADER|9|$ACADVER|1|AC1009|0|ENDSEC|0|SECTION|2|TABLES|0|TABLE|2|LAYER|70|2|0|LAYER|2|1|70|0|62|3|6|CONTINUOUS|0|LAYER|2|AXE|70|0|62|1|6|CENTER|0|ENDTAB|0|ENDSEC|0|SECTION|2|ENTITIES|0|LINE|8|1|10|0|20|0|11|0|21|10|0|LINE|8|1|10|0|20|10|11|-38|21|10|0|LINE|8|1|10|-38|20|10|11|-40|21|8|0|LINE|8|1|10|-40|20|8|11|-40|21|0|0|LINE|8|1|10|0|20|3|11|-40|21|3|0|LINE|8|AXE|10|5|20|0|11|-45|21|0|0|TEXT|8|1|10|-20|20|12|40|2.5|1|%%c20|0|ENDSEC|0|EOF' "$tmp/cylinder.dxf"

check "dxf-info json" '{"version":"AC1009","layers":2,"drawings":[{"name":"0","points":0,"lines":6,"arcs":0,"ellipses":0,"splines":0,"polylines":0,"texts":1,"inserts":0,"faces":0}],"extents":{"min":[-45.0,0.0],"max":[5.0,12.0]}}' \
  "$("$cli" dxf-info "$tmp/cylinder.dxf" --json)"
check "dxf-info text" $'version: AC1009\nlayers: 2\ndrawing 0 "0": 6 lines 1 texts\nextents: -45 0 to 5 12' \
  "$("$cli" dxf-info "$tmp/cylinder.dxf")"

expected_profile=$'0.000 0.000 C\n10.000 0.000 C\n10.000 38.000 C\n8.000 40.000 C\n0.000 40.000 C'
check "profile from the DXF" "$expected_profile" "$("$cli" profile "$tmp/cylinder.dxf")"
check "profile json" '{"points":[{"x":0.0,"y":0.0,"kind":"C"},{"x":10.0,"y":0.0,"kind":"C"},{"x":10.0,"y":38.0,"kind":"C"},{"x":8.0,"y":40.0,"kind":"C"},{"x":0.0,"y":40.0,"kind":"C"}]}' \
  "$("$cli" profile "$tmp/cylinder.dxf" --json)"
# Keeping only the axis's layer leaves nothing to detect.
exit_code "profile with the wrong layers kept" 1 "$cli" profile "$tmp/cylinder.dxf" --layers AXE

# The same kind of drawing made of one light polyline whose corner is a bulge (the upright profile
# (0,0) (10,0) (10,28), a quarter of radius 2 to (8,30), then (0,30)): seen only once exploded.
dxf '0|SECTION|2|ENTITIES|0|LWPOLYLINE|8|1|90|5|70|1|10|0|20|0|10|0|20|10|10|-28|20|10|42|0.414213562373095|10|-30|20|8|10|-30|20|0|0|ENDSEC|0|EOF' "$tmp/shaft.dxf"
check "profile of an exploded polyline" $'0.000 0.000 C\n10.000 0.000 C\n10.000 28.000 C\n8.000 28.000 M\n8.000 30.000 C\n0.000 30.000 C' \
  "$("$cli" profile "$tmp/shaft.dxf" --explode-polylines)"

# A block placed twice, one insert of a block that inserts itself, a light polyline with a bulge
# (a half circle below its chord, since the bulge turns counter-clockwise).
dxf '0|SECTION|2|BLOCKS|0|BLOCK|8|0|2|bolt|70|0|10|0|20|0|0|CIRCLE|8|0|10|0|20|0|40|4|0|ENDBLK|0|BLOCK|8|0|2|loop|70|0|10|0|20|0|0|INSERT|2|LOOP|10|1|20|1|0|ENDBLK|0|ENDSEC|0|SECTION|2|ENTITIES|0|INSERT|2|BOLT|10|100|20|0|0|INSERT|2|BOLT|10|-100|20|0|41|2|42|2|0|INSERT|2|LOOP|10|0|20|0|0|LWPOLYLINE|90|2|10|0|20|50|42|1|10|10|20|50|0|ENDSEC|0|EOF' "$tmp/blocks.dxf"
out=$("$cli" dxf-info "$tmp/blocks.dxf" --json 2>"$tmp/err")
check "blocks counted per drawing" "0:3:1 BOLT:0:1 LOOP:1:0" \
  "$(python3 -c 'import json,sys; j=json.loads(sys.argv[1]); print(" ".join(":".join([d["name"], str(d["inserts"]), str(d["arcs"])]) for d in j["drawings"]))' "$out")"
check "extents of the placed blocks" '{"min": [-108.0, -8.0], "max": [104.0, 50.0]}' \
  "$(python3 -c 'import json,sys; print(json.dumps(json.loads(sys.argv[1])["extents"]))' "$out")"
contains "self-inserting block named" "LOOP" "$(cat "$tmp/err")"

# The same half-section upright in a drawing file: no layers there, no turn needed.
printf '"Zoom"\r\n0,0,10,40\r\n"GEO","0",0\r\n"Line",10,0,10,38,0,0,1\r\n"Line",10,38,8,40,0,0,1\r\n"Line",3,0,3,40,0,0,1\r\n' > "$tmp/cylinder.geo"
check "profile from the drawing file" "$expected_profile" \
  "$("$cli" profile "$tmp/cylinder.geo" --all-layers --rotation 0)"

# Refusals: exit 1, the reason on stderr naming the file, nothing on stdout.
printf 'AutoCAD Binary DXF\r\n\x1a\x00\x00\x00' > "$tmp/binary.dxf"
dxf '0|SECTION|2|ENTITIES|0|LINE|8|1|10|0|20|0|11|-40|21|0|0|ENDSEC|0|EOF' "$tmp/flat.dxf"
for args in "dxf-info $tmp/missing.dxf" "dxf-info $tmp/binary.dxf" "profile $tmp/binary.dxf" "profile $tmp/flat.dxf" \
            "profile $tmp/missing.geo"; do
  set +e
  stdout=$($cli $args 2>"$tmp/err")
  rc=$?
  set -e
  check "exit 1 for $args" 1 "$rc"
  check "no output for $args" "" "$stdout"
  contains "reason for $args" "$(basename "${args##* }")" "$(cat "$tmp/err")"
done
exit_code "tolerance of 0 refused" 2 "$cli" profile "$tmp/cylinder.dxf" --tolerance 0
exit $fail
