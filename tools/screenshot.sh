#!/usr/bin/env bash
# Takes a screenshot of a page or picture (such as doc/screens/*.svg) in
# headless Chromium, to see it as a browser shows it.
#
# usage: screenshot.sh FILE PNG [WIDTHxHEIGHT]     (default 800x500)
# The browser is $CHROMIUM, else chromium or chromium-browser on PATH
# (Debian: apt-get install chromium).
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
file=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
png=$2
size=${3:-800x500}
browser=${CHROMIUM:-}
if [ -z "$browser" ]; then
  browser=$(command -v chromium || command -v chromium-browser || true)
fi
[ -n "$browser" ] || { echo "screenshot: no chromium found (set CHROMIUM, or apt-get install chromium)" >&2; exit 1; }
profile=$(mktemp -d "${TMPDIR:-/tmp}/lomsap-chromium-XXXXXX")
trap 'rm -rf "$profile"' EXIT
# No background traffic: the browser is only to draw one local file. The
# sandbox cannot run as root, so only then is it turned off.
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars --user-data-dir="$profile"
       --window-size="${size/x/,}" --screenshot="$(realpath -m "$png")")
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
"$browser" "${flags[@]}" "file://$file" >/dev/null 2>&1
[ -s "$png" ] || { echo "screenshot: $browser made no $png" >&2; exit 1; }
echo "wrote $png"
