#!/usr/bin/env bash
# Installs what lomsap needs, builds it, makes a fresh demo drive and opens
# lomsap on it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
demo=build/demo
rm -rf "$demo"
tools/make-demo.sh "$demo"
cd "$demo/start"
exec ../../lomsap --drive-c ../c
