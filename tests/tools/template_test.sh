#!/usr/bin/env bash
# The programs of our test template of the client kept built in demo/net are
# what their sources (demo/src) assemble to, byte for byte, and demo/net holds
# nothing else but the settings file SYSTEM.INI.
#
# usage: template_test.sh SOURCE-DIR
set -uo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/lomsap-template-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$src/tools/make-template.sh" "$work/net" || fail "tools/make-template.sh failed"
for f in "$work"/net/*; do
  n=$(basename "$f")
  if [ ! -f "$src/demo/net/$n" ]; then
    fail "demo/net/$n is missing (tools/make-template.sh makes it)"
  elif ! cmp -s "$f" "$src/demo/net/$n"; then
    fail "demo/net/$n is not what demo/src assembles to: run tools/make-template.sh and commit it"
  fi
done
for f in "$src"/demo/net/*; do
  n=$(basename "$f")
  [ "$n" = SYSTEM.INI ] || [ -f "$work/net/$n" ] || fail "demo/net/$n has no source in demo/src"
done
if [ "$failed" = 0 ]; then echo "template: demo/net is what demo/src assembles to"; fi
exit $failed
