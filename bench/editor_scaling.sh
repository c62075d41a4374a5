#!/usr/bin/env bash
# How the editors' time grows with the file, in the program's real mode as
# bench/config.sh times them: `lomsap --drive-c C --install` with CONFIG.SYS,
# AUTOEXEC.BAT or net\SYSTEM.INI of 1 KB to 100 MB, and one line of 50 MB,
# against `tr a-z A-Z` followed by `sync` on the same file (the install
# flushes what it writes), in rounds (median of the ratios). The install's
# other work (the demo's files alone, timed in the same rounds) is most of
# the time up to 1 MB; the MB/s, from 10 MB on, is the file's size over the
# time less that. Linear means the same MB/s at every size from 10 MB on.
#   bench/editor_scaling.sh [BUILD]        (RUNS=5 rounds)
source "$(dirname "$0")/common.sh"
export RUNS=${RUNS:-5}

run() {
  local kind=$1 src=$2 what=$3 size lines mbps=-
  size=$(stat -c %s "$src")
  editor_setup "$kind" "$src"
  lines=$(rounds "$editor_prep" "$install_cmd" "$fresh_drive && sync" "$demo_cmd" \
                 "$tr_prep" "tr_sync_cmd '$src'")
  if ((size >= 10000000)); then
    mbps=$(median_of "int($size * 1e3 / (\$1 - \$2))" <<<"$lines")
  fi
  printf '  %-14s %-15s %8.4f s, alone %7.4f s, %6s MB/s | tr + sync %8.4f s: %.2f x\n' \
    "$editor_file" "$what" "$(median_of '$1 / 1e9' <<<"$lines")" "$(median_of '$2 / 1e9' <<<"$lines")" \
    "$mbps" \
    "$(median_of '$3 / 1e9' <<<"$lines")" "$(median_of '$1 / $3' <<<"$lines")"
}

machine
echo "rounds: $RUNS, median of the ratios; alone: the install of the demo's files in the same rounds"
for kind in config autoexec systemini; do
  for size in 1000 10000 100000 1000000 10000000 100000000; do
    make_text "$kind" "$size" "$scratch/src"
    run "$kind" "$scratch/src" "$size bytes"
  done
  # One line of 50 MB, no line end: a PATH line for the AUTOEXEC.BAT editor,
  # the name line of the settings file.
  case $kind in
    config) { head -c 50000000 /dev/zero | tr '\0' 'x'; } >"$scratch/src" ;;
    autoexec) { printf 'set path='; head -c 50000000 /dev/zero | tr '\0' 'x'; } >"$scratch/src" ;;
    systemini) { head -n 5 "$root/demo/net/SYSTEM.INI"; printf 'istasyon_adi='; head -c 50000000 /dev/zero | tr '\0' 'x'; } >"$scratch/src" ;;
  esac
  run "$kind" "$scratch/src" "one 50 MB line"
done
