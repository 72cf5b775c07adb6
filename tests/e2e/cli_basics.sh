#!/usr/bin/env bash
# kestrel-cli's first commands on their own: the catalogue printed byte for byte as the tables
# hold it, and expressions evaluated with their messages on stderr.
set -euo pipefail
source "$2/tests/e2e/lib.sh"
# The messages checked below are the French ones: the catalogue follows the locale.
export LC_ALL=C LANG=C LC_MESSAGES=C
cli=$1
src=$2

for pair in 1036:fr 1033:en 1093:debug; do
  lang=${pair%%:*}
  table=${pair##*:}
  if diff <("$cli" catalogue --lang "$lang") "$src/resources/catalogue/$table.tsv" >/dev/null; then
    echo "ok   catalogue $lang"
  else
    echo "FAIL catalogue $lang differs from $table.tsv"
    fail=1
  fi
done
check "catalogue keeps trailing blanks" $'1504\tChaine trouvé |' "$("$cli" catalogue --lang 1036 | grep '^1504' | sed 's/$/|/')"

check "eval precedence" "14" "$("$cli" eval '2+3*4')"
check "eval left to right" "10" "$("$cli" eval '2*3+4')"
check "eval division by zero" "0" "$("$cli" eval '5/0')"
err=$("$cli" eval 'Cos(0)' 2>&1 >/dev/null || true)
case "$err" in
  *"Fonction 'Cos()' inconnue"*) echo "ok   eval message on stderr" ;;
  *) echo "FAIL eval message on stderr: [$err]"; fail=1 ;;
esac
check "condition" "true" "$("$cli" eval --condition '3 >= 2' 2>/dev/null)"

if "$cli" catalogue --lang 42 >/dev/null 2>&1; then
  echo "FAIL unknown language accepted"
  fail=1
else
  echo "ok   unknown language refused"
fi
exit $fail
