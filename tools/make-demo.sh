#!/usr/bin/env bash
# Makes a demo drive: DIR/c stands for drive C, DIR/start is the directory
# lomsap starts in (its net\ holds the client's files).
set -euo pipefail
dir=$1
mkdir -p "$dir/c" "$dir/start/net"
