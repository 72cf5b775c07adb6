#!/usr/bin/env bash
# kestrel-cli eval: variables set on the command line, conditions with their log line, and the
# exit status (1 when the evaluator showed a message).
set -uo pipefail
source "$2/tests/e2e/lib.sh"
# The messages checked below are the French ones: the catalogue follows the locale.
export LC_ALL=C LANG=C LC_MESSAGES=C
cli=$1

check "L variable" "5" "$("$cli" eval --set L3=2+3 L3)"
check "named value" "12" "$("$cli" eval --set R=4 'R*3')"
check "sequence true" "true" "$("$cli" eval --set L1=5 --condition 'L1-3')"
check "sequence false" "false" "$("$cli" eval --set L1=3 --condition 'L1-3')"
check "condition log" "Evaluation condition 2>=2" "$("$cli" eval --set L1=2 --log -c 'L1 >= 2' 2>&1 >/dev/null)"
check "leading minus after --" "2" "$("$cli" eval -- -3+5)"

err_file=$(mktemp)
out=$("$cli" eval '(1+2' 2>"$err_file"); rc=$?
check "value kept after a message" "3" "$out"
check "exit status after a message" "1" "$rc"
check "message text" "Evaluation: ')' attendu" "$(cat "$err_file")"
rm -f "$err_file"
"$cli" eval '2^10' >/dev/null 2>&1; check "exit status without a message" "0" "$?"

"$cli" eval --set '#100=1' 1 >/dev/null 2>&1; check "#100 accepted" "0" "$?"
for bad in 'L1125=1' '#101=1' 'L1'; do
  if "$cli" eval --set "$bad" 1 >/dev/null 2>&1; then
    echo "FAIL --set $bad accepted"
    fail=1
  else
    echo "ok   --set $bad refused"
  fi
done
exit $fail
