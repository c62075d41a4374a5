#!/usr/bin/env bash
# How the editors' time grows with the file: the CONFIG.SYS and AUTOEXEC.BAT
# editors and the SYSTEM.INI patch on files of 1 KB to 100 MB, and on a
# file that is one line of 50 MB, each against `tr a-z A-Z` on the same
# file in paired runs (median of the ratios). Linear means the same MB/s at
# every size from 1 MB on (below that, starting the process is most of it).
#   bench/editor_scaling.sh [BUILD]        (RUNS=5 pairs)
source "$(dirname "$0")/common.sh"
export RUNS=${RUNS:-5}
mkdir -p "$scratch/c/NET"
tr_cmd() { tr a-z A-Z <"$1" >"$scratch/tr.out"; }

run() {
  local mode=$1 file=$2 src=$3 what=$4
  local size r t_tr t_ed
  size=$(stat -c %s "$src")
  read -r r t_tr t_ed < <(paired ":" "tr_cmd '$src'" \
    "cp '$src' '$scratch/c/$file'" "'$bench' $mode '$scratch/c'")
  awk -v m="$mode" -v w="$what" -v s="$size" -v e="$t_ed" -v t="$t_tr" -v r="$r" 'BEGIN {
    printf "  %-9s %-16s %10.4f s %8.0f MB/s   tr %8.4f s   ratio %s\n", m, w, e, s / 1e6 / e, t, r }'
}

echo "paired runs, $RUNS pairs, median of the ratios:"
# What starting costs, against tr's start on an empty file: below about
# 1 MB this is most of either time.
: >"$scratch/empty"
read -r r t_tr t_ed < <(paired ":" "tr_cmd '$scratch/empty'" ":" "'$bench' start '$scratch/c'")
awk -v e="$t_ed" -v t="$t_tr" -v r="$r" 'BEGIN {
  printf "  %-9s %-16s %10.4f s %13s   tr %8.4f s   ratio %s\n", "start", "nothing", e, "", t, r }'
for mode in config:CONFIG.SYS:config autoexec:AUTOEXEC.BAT:autoexec isimyaz:NET/SYSTEM.INI:systemini; do
  IFS=: read -r m file kind <<<"$mode"
  for size in 1000 10000 100000 1000000 10000000 100000000; do
    make_text "$kind" "$size" "$scratch/src"
    run "$m" "$file" "$scratch/src" "$size bytes"
  done
  # One line of 50 MB, no line end: a PATH line for the AUTOEXEC.BAT editor,
  # the name line of the settings file.
  case $kind in
    config) { head -c 50000000 /dev/zero | tr '\0' 'x'; } >"$scratch/src" ;;
    autoexec) { printf 'set path='; head -c 50000000 /dev/zero | tr '\0' 'x'; } >"$scratch/src" ;;
    systemini) { head -n 5 "$root/demo/net/SYSTEM.INI"; printf 'istasyon_adi='; head -c 50000000 /dev/zero | tr '\0' 'x'; } >"$scratch/src" ;;
  esac
  run "$m" "$file" "$scratch/src" "one 50 MB line"
done
