#!/usr/bin/env bash
# The install in its two real modes, `lomsap --drive-c C --install` and the
# screen run with its keys on standard input (`printf '\r\33' | lomsap
# --drive-c C`: Enter on KUR, then Esc), both started in the directory that
# holds net\, against `cp -r net` of the same files, and against `cp -r`
# followed by `sync`: the install flushes what it wrote (each rewrite, each
# directory that got a name, the copied files in one pass), `cp -r` does
# not, `sync` is what makes the two alike. net\ holds the files and the
# client's SYSTEM.INI; drive C the demo's CONFIG.SYS and AUTOEXEC.BAT, fresh
# for each run.
#
# Rounds of runs: each round times the four commands once, the order turning
# from round to round, after a sync, so that no run pays for another's
# writes; a figure is the median of the rounds' ratios.
#   1. 200 files of 1 MB         goal <= 1.1 x cp -r, <= 1.1 x cp -r + sync
#   2. 5000 files of 1 KiB       goal <= 1.5 x, both
#   3. 10, 100, 1000, 5000 and 10000 files of 1 KiB: linear, the time per
#      file stays the same from 10 to 10000.
#   bench/install.sh [BUILD]     RUNS=N rounds a figure (default 9)
#                                SIZES="10 100" to run only those counts
source "$(dirname "$0")/common.sh"
export RUNS=${RUNS:-9}
sizes=${SIZES:-"10 100 1000 5000 10000"}

screen_cmd='(cd "$scratch/start" && printf "\r\33" | "$lomsap" --drive-c "$scratch/c" >/dev/null)'
cp_cmd='(cd "$scratch/start" && cp -r net "$scratch/plain")'
cp_sync_cmd='(cd "$scratch/start" && cp -r net "$scratch/plain" && sync)'
drive_prep="$fresh_drive && sync"
plain_prep='rm -rf "$scratch/plain" && sync'

make_files() {   # count size: that many files of that many random bytes, and SYSTEM.INI
  rm -rf "$scratch/start"
  mkdir -p "$scratch/start/net"
  files=$1
  head -c $(( $1 * $2 )) /dev/urandom >"$scratch/all"
  split -b "$2" -d -a 5 --additional-suffix=.DAT "$scratch/all" "$scratch/start/net/F"
  rm "$scratch/all"
  cp "$root/demo/net/SYSTEM.INI" "$scratch/start/net/"
}

# Each mode once, untimed: it ends with status 0 and has copied every file.
check() {
  local mode
  for mode in "$install_cmd" "$screen_cmd"; do
    eval "$fresh_drive"
    if ! eval "$mode" || ! diff -rq -x SYSTEM.INI "$scratch/start/net" "$scratch/c/NET" >/dev/null ||
        [[ ! -s $scratch/c/TCP.BAT ]]; then
      echo "$mode: the install failed or did not copy the files" >&2
      exit 1
    fi
  done
}

# One count of files: rounds of the four commands, a line per mode.
figure() {
  local label=$1 goal=$2 lines
  check
  lines=$(rounds "$drive_prep" "$install_cmd" "$drive_prep" "$screen_cmd" \
                 "$plain_prep" "$cp_cmd" "$plain_prep" "$cp_sync_cmd")
  local mode col
  for mode in "--install:1" "screen run:2"; do
    col=${mode##*:}
    printf '%-21s %-10s %8.2f ms %7.1f us a file | cp -r %8.2f ms: %.2f x | cp -r + sync %8.2f ms: %.2f x  (goal %s)\n' \
      "$label" "${mode%:*}" "$(median_of "\$$col / 1e6" <<<"$lines")" \
      "$(median_of "\$$col / 1e3 / $files" <<<"$lines")" \
      "$(median_of '$3 / 1e6' <<<"$lines")" "$(median_of "\$$col / \$3" <<<"$lines")" \
      "$(median_of '$4 / 1e6' <<<"$lines")" "$(median_of "\$$col / \$4" <<<"$lines")" "$goal"
  done
}

machine
echo "rounds: $RUNS a figure, median of the ratios"
make_files 200 1000000
figure "200 files of 1 MB" "<= 1.1 x"
for n in $sizes; do
  make_files "$n" 1024
  goal="linear"
  [[ $n == 5000 ]] && goal="<= 1.5 x, linear"
  figure "$n files of 1 KiB" "$goal"
done
