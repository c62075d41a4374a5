#!/usr/bin/env bash
# The start-up file editors and the settings file's patch on 50 MB files
# against `tr a-z A-Z` on the same file, both from the page cache, in paired
# runs (median of the ratios). Goals: CONFIG.SYS and AUTOEXEC.BAT editors at
# most 1.2 times tr's time, the SYSTEM.INI patch at most 1.5 times.
#   bench/config.sh [BUILD]        (RUNS=7 pairs, SIZE=50000000 bytes)
source "$(dirname "$0")/common.sh"
size=${SIZE:-50000000}
mkdir -p "$scratch/c/NET"
for kind in config autoexec systemini; do
  make_text "$kind" "$size" "$scratch/$kind.src"
done

tr_cmd() { tr a-z A-Z <"$1" >"$scratch/tr.out"; }

# kind, file on drive C, bench mode, goal, check of the result
figure() {
  local kind=$1 file=$2 mode=$3 goal=$4 check=$5
  local src=$scratch/$kind.src
  read -r r t_tr t_ed < <(paired ":" "tr_cmd '$src'" \
    "cp '$src' '$scratch/c/$file'" "'$bench' $mode '$scratch/c'")
  if ! eval "$check"; then
    echo "$mode: the result is not what the editor writes" >&2
    exit 1
  fi
  printf '%-34s %7.3f s, tr %7.3f s: ratio %s (goal <= %s)\n' \
    "$mode on $((size / 1000000)) MB ($file)" "$t_ed" "$t_tr" "$r" "$goal"
}

echo "paired runs, ${RUNS:-7} pairs, median of the ratios:"
figure config CONFIG.SYS config 1.2 \
  "tail -c 24 '$scratch/c/CONFIG.SYS' | grep -q 'DEVICE=C:.NET.IFSHLP.SYS'"
figure autoexec AUTOEXEC.BAT autoexec 1.2 \
  "head -c 200 '$scratch/c/AUTOEXEC.BAT' | grep -q 'PATH C:.DOS;C:.WINDOWS;C:.NET'"
figure systemini NET/SYSTEM.INI isimyaz 1.5 \
  "head -c 400 '$scratch/c/NET/SYSTEM.INI' | grep -q 'dosyapaylas=yes'"
