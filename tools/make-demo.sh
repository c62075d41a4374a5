#!/usr/bin/env bash
# Makes a demo drive: DIR/c stands for drive C, DIR/start is the directory
# lomsap starts in (its net\ holds the client's files). Drive C gets a
# CONFIG.SYS and an AUTOEXEC.BAT as a DOS PC of the 1990s had them; net\ gets
# our test template of the client (demo/net: a settings file with the
# client's layout and do-nothing DOS programs under the names of its
# programs, built from demo/src by tools/make-template.sh). All in CR LF,
# 8.3 names.
set -euo pipefail
dir=$1
src=$(cd "$(dirname "$0")/../demo" && pwd)
mkdir -p "$dir/c" "$dir/start/net"
cp "$src"/c/* "$dir/c/"
cp "$src"/net/* "$dir/start/net/"
# The batch that installs without the screen, for a room of PCs.
cp "$src"/KUR.BAT "$dir/start/"
