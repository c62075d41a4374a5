#!/usr/bin/env bash
# ./demo.sh as a newcomer runs it, into a build directory of its own, named
# relative to the directory it is started from: it says each step, builds
# the program alone and opens it on a fresh demo drive; the keys (Enter on
# KUR, Esc) come from a pipe.
#
# usage: demo_test.sh SOURCE-DIR
set -uo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/lomsap-demo-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

status=0
out=$(cd "$work" && printf '\r\033' | "$src/demo.sh" build 2>&1) || status=$?
[ "$status" = 0 ] || fail "demo.sh ended with status $status"
for step in "checking the build packages" "building lomsap in $work/build/" \
            "making a fresh demo drive" "starting lomsap" "lomsap ended (status 0)"; do
  grep -qF "demo: $step" <<<"$out" || fail "demo.sh did not say: $step"
done
c="$work/build/demo/c"
for f in NET/NET.EXE NET/SYSTEM.INI TCP.BAT CONFIG.SYS AUTOEXEC.BAT; do
  [ -f "$c/$f" ] || fail "the demo install left no C:\\$f"
done
grep -q '^BUILD_TESTING:BOOL=OFF' "$work/build/CMakeCache.txt" || fail "the demo build has the tests on"
[ ! -e "$work/build/LOMSAP.COM" ] || fail "the demo built more than the program"
if [ "$failed" != 0 ]; then
  printf -- '--- demo.sh said:\n%s\n' "$out"
  exit 1
fi
echo "demo checks passed"
