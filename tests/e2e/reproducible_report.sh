#!/usr/bin/env bash
# kestrel-cli simulate --date: two runs of the same inputs give byte-identical XML reports, HTML
# pages and pictures of the view, and JSON summaries that differ only in elapsed_s;
# SOURCE_DATE_EPOCH does the same; a date that is not YYYY-MM-DD is refused, and reports with the
# clearance check's near misses are as reproducible. The report's style-sheet line names the style
# sheet used.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
cli=$1
H=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Each run writes to the same place, as the same inputs name the same report (the report names its
# picture by its path), and its files are then moved to a folder of their own.
run() {  # folder, extra arguments...
  local out=$1; shift
  mkdir -p "$tmp/run"
  "$cli" simulate --home "$H" --machine "$H/Machine_def/Centre_3X" --program "$H/Programmes/Surfacage_Contour_Poche.nc" \
    --report "$tmp/run/R.xml" --html --json "$tmp/run/R.json" "$@" > /dev/null 2>&1
  mv "$tmp/run" "$tmp/$out"
}
without_elapsed() { python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); j.pop("elapsed_s", None); print(json.dumps(j, sort_keys=True))' "$1"; }

run a --date 2026-01-02
sleep 1.1
run b --date 2026-01-02
cmp -s "$tmp/a/R.xml" "$tmp/b/R.xml" && ok "--date: same XML report" || ko "--date: the XML reports differ"
cmp -s "$tmp/a/R.html" "$tmp/b/R.html" && ok "--date: same HTML page" || ko "--date: the HTML pages differ"
picture=R_Image/Surfacage_Contour_Poche.jpg
[ -s "$tmp/a/$picture" ] && cmp -s "$tmp/a/$picture" "$tmp/b/$picture" && ok "--date: same picture" ||
  ko "--date: no picture, or the pictures differ"
check "--date: JSON differs only in elapsed_s" "$(without_elapsed "$tmp/a/R.json")" "$(without_elapsed "$tmp/b/R.json")"
has "--date: the report's date" "$(cat "$tmp/a/R.xml")" "<Date>2026-01-02</Date>"
has "the report names the style sheet its page was made with" "$(sed -n 3p "$tmp/a/R.xml")" "fiche_ref.xsl\" ?>"

SOURCE_DATE_EPOCH=1767312000 run c
sleep 1.1
SOURCE_DATE_EPOCH=1767312000 run d
cmp -s "$tmp/c/R.xml" "$tmp/d/R.xml" && ok "SOURCE_DATE_EPOCH: same XML report" || ko "SOURCE_DATE_EPOCH: the reports differ"
cmp -s "$tmp/c/$picture" "$tmp/d/$picture" && ok "SOURCE_DATE_EPOCH: same picture" || ko "SOURCE_DATE_EPOCH: the pictures differ"
check "SOURCE_DATE_EPOCH: JSON differs only in elapsed_s" "$(without_elapsed "$tmp/c/R.json")" "$(without_elapsed "$tmp/d/R.json")"

# With the clearance check the near misses and each pair's least distance are in the report, the
# same in every run (150 mm brings the spindle's carriage within reach of the table).
run e --date 2026-01-02 --collision --clearance 150
run f --date 2026-01-02 --collision --clearance 150
cmp -s "$tmp/e/R.xml" "$tmp/f/R.xml" && ok "clearance: same XML report" || ko "clearance: the XML reports differ"
cmp -s "$tmp/e/R.html" "$tmp/f/R.html" && ok "clearance: same HTML page" || ko "clearance: the HTML pages differ"
has "clearance: near misses in the report" "$(cat "$tmp/e/R.xml")" "<Approche>"
has "clearance: each pair's least distance in the report" "$(cat "$tmp/e/R.xml")" "<Distance_Paire>"

set +e
"$cli" simulate --program x --date 2026-13-01 > /dev/null 2>&1; code=$?
set -e
[ "$code" -ne 0 ] && ok "a date that is no date is refused" || ko "a bad date was taken"
exit $fail
