#!/usr/bin/env bash
# kestrel-cli check-machine --write on every demo machine: the definition read (with the reader's
# repairs) and written through the machine writer reads back to the same model, so writing the
# written file again gives the same bytes; the machine still checks as it did. A folder holding
# several machines and a target that cannot be written are refused, and the source stays whole.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
cli=$1
samples=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for dat in "$samples"/Machine_def/*/*.dat; do
  name=$(basename "$dat" .dat)
  copy="$tmp/$name"
  cp -r "$(dirname "$dat")" "$copy"
  src="$copy/$name.dat"
  before=$(md5sum < "$src")
  set +e
  "$cli" check-machine "$src" > "$tmp/$name.check0"; code0=$?
  "$cli" check-machine "$src" --write "$copy/once.dat" > /dev/null; code1=$?
  "$cli" check-machine "$copy/once.dat" --write "$copy/twice.dat" > "$tmp/$name.check1"; code2=$?
  set -e
  check "$name: --write keeps the check's verdict" "$code0" "$code1"
  check "$name: the source is not changed" "$before" "$(md5sum < "$src")"
  cmp -s "$copy/once.dat" "$copy/twice.dat" && ok "$name: written twice, same bytes" || ko "$name: the second write differs"
  check "$name: the written machine checks as the source" "$(tail -1 "$tmp/$name.check0")" "$(tail -1 "$tmp/$name.check1")"
  check "$name: written file exit" "$code0" "$code2"
  # Windows-1252 with CR LF, as the machine files are exchanged.
  [ "$(grep -c $'\r$' "$copy/once.dat")" = "$(wc -l < "$copy/once.dat")" ] && ok "$name: CR LF line ends" || ko "$name: line ends"
done

# A folder of several machines: --write names one.
mkdir -p "$tmp/two"
first=$(ls "$samples"/Machine_def/*/*.dat | head -1)
cp "$first" "$tmp/two/a.dat"; cp "$first" "$tmp/two/b.dat"
exit_code "several machines and --write" 2 "$cli" check-machine "$tmp/two" --write "$tmp/out.dat"
[ ! -e "$tmp/out.dat" ] && ok "several machines: nothing written" || ko "several machines: a file was written"

# A target below a file: the system's reason, exit 2.
exit_code "target that cannot be made" 2 "$cli" check-machine "$tmp/two/a.dat" --write "$tmp/two/a.dat/x.dat"
exit $fail
