# Helpers shared by the end-to-end scripts (sourced, not run as a test): each check prints
# "ok   name" or "FAIL name: ..." and a failure sets `fail`, which the script exits with.
fail=0

ok() { echo "ok   $1"; }
ko() { echo "FAIL $1"; fail=1; }

check() {  # name, expected, actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    fail=1
  else
    echo "ok   $1"
  fi
}

has() {  # name, text, needle
  case "$2" in
    *"$3"*) ok "$1" ;;
    *) ko "$1: [$3] not in [${2:0:2000}]" ;;
  esac
}

contains() {  # name, needle, haystack
  case "$3" in
    *"$2"*) ok "$1" ;;
    *) ko "$1: [$2] not in [$3]" ;;
  esac
}

# Runs a command, its output discarded, and checks its exit code.
exit_code() {  # name, expected code, command...
  local name=$1 expected=$2
  shift 2
  local code=0
  "$@" >/dev/null 2>&1 || code=$?
  if [ "$code" != "$expected" ]; then
    ko "$name: exit $code, expected $expected"
  else
    ok "$name"
  fi
}

lacks() {  # name, text, needle
  case "$2" in
    *"$3"*) ko "$1: [$3] found" ;;
    *) ok "$1" ;;
  esac
}

# A value of a JSON file by a Python expression over `j`.
json() {  # file, expression
  python3 - "$1" "$2" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    j = json.load(f)
r = eval(sys.argv[2])
print("null" if r is None else r)
PY
}
