#!/usr/bin/env bash
# The start-up file editors and the settings file's patch on 50 MB files, in
# the program's real mode: `lomsap --drive-c C --install` on a drive whose
# CONFIG.SYS or AUTOEXEC.BAT is the 50 MB file, or started beside a net\
# whose SYSTEM.INI is (the install patches it into C:\NET). The install's
# other work is small beside 50 MB but not nothing: the demo's 9 small
# client files copied and flushed, the other three files rewritten, the
# directories flushed. The install of the demo's files alone is timed in
# the same rounds, and each figure is also given less its time. Against `tr a-z A-Z` on the same file, its old output removed
# before the timed part, and against tr followed by `sync`: the install
# flushes what it writes. Rounds of runs, the order turning, median of the
# ratios. Goals: CONFIG.SYS and AUTOEXEC.BAT at most 1.2 times tr's time,
# the SYSTEM.INI patch at most 1.5 times.
#   bench/config.sh [BUILD]        (RUNS=7 rounds, SIZE=50000000 bytes)
source "$(dirname "$0")/common.sh"
size=${SIZE:-50000000}

# kind, goal, check of the result
figure() {
  local kind=$1 goal=$2 check=$3 lines
  local src=$scratch/$kind.src
  make_text "$kind" "$size" "$src"
  editor_setup "$kind" "$src"
  eval "$editor_prep"
  if ! eval "$install_cmd" || ! eval "$check"; then
    echo "$kind: the install failed or its result is not what the editor writes" >&2
    exit 1
  fi
  lines=$(rounds "$editor_prep" "$install_cmd" "$fresh_drive && sync" "$demo_cmd" \
                 "$tr_prep" "tr_cmd '$src'" "$tr_prep" "tr_sync_cmd '$src'")
  printf '%-32s %6.3f s | tr %6.3f s: %.2f x | tr + sync %6.3f s: %.2f x | less the install alone (%.3f s): %.2f x, %.2f x  (goal <= %s x)\n' \
    "--install, $((size / 1000000)) MB $editor_file" \
    "$(median_of '$1 / 1e9' <<<"$lines")" \
    "$(median_of '$3 / 1e9' <<<"$lines")" "$(median_of '$1 / $3' <<<"$lines")" \
    "$(median_of '$4 / 1e9' <<<"$lines")" "$(median_of '$1 / $4' <<<"$lines")" \
    "$(median_of '$2 / 1e9' <<<"$lines")" \
    "$(median_of '($1 - $2) / $3' <<<"$lines")" "$(median_of '($1 - $2) / $4' <<<"$lines")" "$goal"
}

machine
echo "rounds: ${RUNS:-7}, median of the ratios"
figure config 1.2 "tail -c 24 '$scratch/c/CONFIG.SYS' | grep -q 'DEVICE=C:.NET.IFSHLP.SYS'"
figure autoexec 1.2 "head -c 200 '$scratch/c/AUTOEXEC.BAT' | grep -q 'PATH C:.DOS;C:.WINDOWS;C:.NET'"
figure systemini 1.5 "head -c 400 '$scratch/c/NET/SYSTEM.INI' | grep -q 'dosyapaylas=yes'"
