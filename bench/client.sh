#!/usr/bin/env bash
# The installs that users have: a client of 20 files of about 700 KB (the
# template's 10 files and 10 programs of 70000 bytes) and the demo's 10
# files, `lomsap --drive-c C --install` started beside net\, against
# `cp -r net` followed by `sync` (the install flushes what it writes), and
# the cost of each further file: (time at 10000 files - time at 1000) / 9000
# for 1 KiB files, against the same of `cp -r` + `sync`. Each round times
# every command once, the order turning, after a sync; a figure is the
# median of the rounds' paired ratios.
#   1. the 20-file client and the demo      goal <= 1.15 x cp -r + sync
#   2. a file more, from 1000 to 10000      goal <= 1.1 x cp -r + sync's
#   bench/client.sh [BUILD]     RUNS=N rounds (default 15; 9 for the files)
source "$(dirname "$0")/common.sh"
export RUNS=${RUNS:-15}

drive_prep="$fresh_drive && sync"
plain_prep='rm -rf "$scratch/plain" && sync'

# net\ in DIR: the demo's files, and COUNT files of SIZE random bytes
# named PREFIX00.EXT... (PREFIX00000.EXT... past 100)
make_net() {
  local dir=$1 count=$2 size=$3 prefix=${4:-} ext=${5:-}
  rm -rf "$dir" && mkdir -p "$dir/net"
  cp "$root"/demo/net/* "$dir/net/"
  if (( count )); then
    head -c $(( count * size )) /dev/urandom >"$scratch/all"
    local digits=5
    (( count <= 100 )) && digits=2
    split -b "$size" -d -a $digits --additional-suffix=".$ext" "$scratch/all" "$dir/net/$prefix"
    rm "$scratch/all"
  fi
}

check() {   # dir: the install from it ends with status 0 and copies net\ whole
  eval "$fresh_drive"
  if ! (cd "$1" && "$lomsap" --drive-c "$scratch/c" --install >/dev/null) ||
      ! diff -rq -x SYSTEM.INI "$1/net" "$scratch/c/NET" >/dev/null || [[ ! -s $scratch/c/TCP.BAT ]]; then
    echo "the install from $1 failed or did not copy the files" >&2
    exit 1
  fi
}

inst() { echo "(cd '$1' && \"\$lomsap\" --drive-c \"\$scratch/c\" --install >/dev/null)"; }
cpsync() { echo "(cd '$1' && cp -r net \"\$scratch/plain\" && sync)"; }
cponly() { echo "(cd '$1' && cp -r net \"\$scratch/plain\")"; }

machine
echo "rounds: $RUNS a figure, median of the paired ratios"

# 1. Whole installs.
make_net "$scratch/client" 10 70000 FILL EXE
make_net "$scratch/demo" 0 0
for what in client demo; do
  dir=$scratch/$what
  check "$dir"
  n=$(ls "$dir/net" | wc -l)
  kb=$(( $(cat "$dir"/net/* | wc -c) / 1000 ))
  lines=$(rounds "$drive_prep" "$(inst "$dir")" "$plain_prep" "$(cpsync "$dir")" "$plain_prep" "$(cponly "$dir")")
  label="the 20-file client"
  [[ $what == demo ]] && label="the demo's 10 files"
  printf '%-22s (%d files, %d KB) --install %6.2f ms | cp -r + sync %6.2f ms: %.2f x | cp -r %6.2f ms: %.2f x  (goal <= 1.15 x cp -r + sync)\n' \
    "$label" "$n" "$kb" "$(median_of '$1 / 1e6' <<<"$lines")" \
    "$(median_of '$2 / 1e6' <<<"$lines")" "$(median_of '$1 / $2' <<<"$lines")" \
    "$(median_of '$3 / 1e6' <<<"$lines")" "$(median_of '$1 / $3' <<<"$lines")"
done

# 2. A file more: 1000 and 10000 files of 1 KiB in the same rounds.
export RUNS=${FILE_RUNS:-9}
make_net "$scratch/k1" 1000 1024 F DAT
make_net "$scratch/k10" 10000 1024 F DAT
check "$scratch/k1"
check "$scratch/k10"
lines=$(rounds "$drive_prep" "$(inst "$scratch/k1")" "$drive_prep" "$(inst "$scratch/k10")" \
               "$plain_prep" "$(cpsync "$scratch/k1")" "$plain_prep" "$(cpsync "$scratch/k10")")
printf 'a file more, 1000 to 10000 files of 1 KiB: --install %.1f us | cp -r + sync %.1f us: %.2f x  (goal <= 1.1 x; at 1000: %.1f / %.1f ms, at 10000: %.1f / %.1f ms)\n' \
  "$(median_of '($2 - $1) / 9e6' <<<"$lines")" "$(median_of '($4 - $3) / 9e6' <<<"$lines")" \
  "$(median_of '($2 - $1) / ($4 - $3)' <<<"$lines")" \
  "$(median_of '$1 / 1e6' <<<"$lines")" "$(median_of '$3 / 1e6' <<<"$lines")" \
  "$(median_of '$2 / 1e6' <<<"$lines")" "$(median_of '$4 / 1e6' <<<"$lines")"
