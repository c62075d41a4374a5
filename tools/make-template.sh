#!/usr/bin/env bash
# Assembles the programs of our test template of the client (demo/src/*.S)
# into DIR, by default demo/net, where they are kept built: the do-nothing
# driver IFSHLP.SYS, the .COM programs and the .EXE programs, each source
# under every name of its kind. Needs GNU as and ld (binutils).
#
# usage: make-template.sh [DIR]
set -euo pipefail
src=$(cd "$(dirname "$0")/../demo/src" && pwd)
out=${1:-$src/../net}
mkdir -p "$out"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/lomsap-template-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# source: the names it is built as, and where its code is loaded (a .COM
# program at 100h in its segment, the driver and the .EXE at their first
# byte)
declare -A base=([ifshlp]=0 [com]=0x100 [exe]=0)
declare -A names=(
  [ifshlp]="IFSHLP.SYS"
  [com]="NETBIND.COM UMB.COM"
  [exe]="NET.EXE NMTSR.EXE TCPTSR.EXE TINYRFC.EXE EMSBFR.EXE DELAY.EXE"
)
for s in ifshlp com exe; do
  as --32 -o "$tmp/$s.o" "$src/$s.S"
  ld -m elf_i386 -Ttext "${base[$s]}" --oformat binary -o "$tmp/$s.bin" "$tmp/$s.o"
  for n in ${names[$s]}; do
    cp "$tmp/$s.bin" "$out/$n"
  done
done
