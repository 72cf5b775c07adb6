#!/usr/bin/env bash
# scripts/check-layers: the project's own tree passes; an include that runs an arrow back up (a
# reader including the session), one beside (gui including cli) and a folder in no layer fail,
# each named with its file and line.
set -euo pipefail
src=$2
source "$src/tests/e2e/lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

out=$(python3 "$src/scripts/check-layers" 2>&1) && ok "project tree passes" || ko "project tree: $out"

mkdir -p "$tmp/src/mesh" "$tmp/src/session" "$tmp/src/gui" "$tmp/src/cli"
printf '#include "base/file_io.h"\n#include "geometry/vecteur3d.h"\n#include <vector>\n' > "$tmp/src/mesh/good.cpp"
python3 "$src/scripts/check-layers" "$tmp/src" >/dev/null && ok "downward includes pass" || ko "downward includes refused"

printf '#include "mesh/maillage.h"\n#include "session/app_state.h"\n' > "$tmp/src/mesh/bad.cpp"
printf '#include "cli/commands.h"\n' > "$tmp/src/gui/window.cpp"
mkdir -p "$tmp/src/extras"
code=0
out=$(python3 "$src/scripts/check-layers" "$tmp/src" 2>&1) || code=$?
check "violations exit 1" 1 "$code"
has "upward include named with its line" "$out" "src/mesh/bad.cpp:2: mesh/ may not include \"session/app_state.h\" (session/ is above it)"
has "sideways include named" "$out" "src/gui/window.cpp:1: gui/ may not include \"cli/commands.h\" (cli/ is beside it)"
has "folder in no layer" "$out" "src/extras/ is in no layer"
lacks "downward include not reported" "$out" "good.cpp"
exit $fail
