#!/usr/bin/env bash
# Opens lomsap on a fresh demo drive in this terminal. Installs only what the
# program is built with (cmake, g++, make, libncurses-dev), and only what is
# missing; builds the program alone, without the tests, in build-demo/; makes
# the demo drive in build-demo/demo/ and starts lomsap on it.
#
# usage: demo.sh [BUILD-DIR]       (default: build-demo in the checkout;
#                                  a relative one is taken from where
#                                  demo.sh is started)
set -euo pipefail
say() { printf 'demo: %s\n' "$*"; }
if [ $# -gt 0 ]; then
  mkdir -p "$1"
  build=$(cd "$1" && pwd)
fi
cd "$(dirname "$0")"
build=${build:-$PWD/build-demo}
demo=$build/demo

say "checking the build packages (cmake g++ make libncurses-dev) ..."
tools/install-packages.sh cmake g++ make libncurses-dev

say "building lomsap in $build/ (the program only: -DBUILD_TESTING=OFF) ..."
mkdir -p "$build"
if ! cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
     >"$build/configure.log" 2>&1; then
  cat "$build/configure.log" >&2
  say "cmake could not set up the build (its output is above)" >&2
  exit 1
fi
cmake --build "$build" --target lomsap -j"$(nproc)"
prog=$build/lomsap

say "making a fresh demo drive: $demo/c is drive C; lomsap starts in"
say "$demo/start, whose net/ holds the client's files"
rm -rf "$demo"
tools/make-demo.sh "$demo"

say "starting lomsap. Enter on KUR installs; Tab goes to the names pane,"
say "where Up, Down and Enter choose and edit the names; Esc leaves."
say "All keys: $build/lomsap --help"
status=0
(cd "$demo/start" && "$prog" --drive-c ../c) || status=$?
say "lomsap ended (status $status). Drive C is in $demo/c: look at CONFIG.SYS,"
say "AUTOEXEC.BAT, TCP.BAT and NET/ there, or run ./demo.sh again for a fresh one."
exit $status
