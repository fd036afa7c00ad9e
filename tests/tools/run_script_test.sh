#!/usr/bin/env bash
# scripts/run without --demo on a farm's data folder: the folder is made, the program starts, and
# the farm's settings are left alone (no demo link program, no registry stand-in, the management
# system as the farm chose it). Run by CTest with DRAVIK_BUILD_DIR set to the build.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export DRAVIK_COMMON_APPDATA="$tmp/common" DRAVIK_REGISTRY_FILE="$tmp/registry.ini" DRAVIK_KEY_FILE="$tmp/key"
export DRAVIK_INSTANCE_SCOPE="run-script-test-$$" QT_QPA_PLATFORM=offscreen
data="$tmp/common/Zun/Dravik"
fail() { echo "run_script_test: $*" >&2; exit 1; }

# A new user: the folder is made and the program started; nothing of the demo is installed.
status=0
timeout 10 bash "$here/scripts/run" > "$tmp/out1" 2>&1 || status=$?
[ "$status" = 124 ] || { cat "$tmp/out1" >&2; fail "the program did not keep running (status $status)"; }
[ -d "$data" ] || fail "no data folder $data"
[ ! -e "$data/DemoLink" ] || fail "the demo link program was installed in the farm's data folder"
[ ! -e "$DRAVIK_REGISTRY_FILE" ] || fail "a registry stand-in was written"
if grep -q '^Id=1' "$data/Dravik.ini" 2>/dev/null; then fail "a management system was chosen for the new user"; fi

# A farm with its own management system: it stays as it was.
printf '[Managementsystem]\r\nId=3\r\nMethod=0\r\n' > "$data/Dravik.ini"
status=0
timeout 10 bash "$here/scripts/run" > "$tmp/out2" 2>&1 || status=$?
[ "$status" = 124 ] || { cat "$tmp/out2" >&2; fail "the program did not keep running (status $status)"; }
grep -q '^Id=3' "$data/Dravik.ini" || fail "the farm's management system was changed: $(cat "$data/Dravik.ini")"
[ ! -e "$data/DemoLink" ] || fail "the demo link program was installed in the farm's data folder"
echo "run_script_test: passed"
