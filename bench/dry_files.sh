#!/usr/bin/env bash
# The dry run against the real run as the files of net\ grow: 10, 100,
# 1000, 5000, 10000 and 20000 files of 1 KiB (and the client's SYSTEM.INI)
# on the demo's drive C, fresh for each run: `lomsap --drive-c C --install
# --dry-run` against `lomsap --drive-c C --install`, both started in the
# directory that holds net\, their step lines to /dev/null, the dry run's
# store in a directory on the same disk. Rounds of the two runs, the order
# turning from round to round, after a sync; a figure is the median of the
# rounds' ratios. Goal: at most 1.2 x the real run's time at every count.
#   bench/dry_files.sh [BUILD]     RUNS=N rounds a figure (default 9)
#                                  SIZES="10 100" to run only those counts
source "$(dirname "$0")/common.sh"
export RUNS=${RUNS:-9}
sizes=${SIZES:-"10 100 1000 5000 10000 20000"}
mkdir "$scratch/tmp"
dry_cmd='(cd "$scratch/start" && TMPDIR="$scratch/tmp" "$lomsap" --drive-c "$scratch/c" --install --dry-run >/dev/null)'
drive_prep="$fresh_drive && sync"

make_files() {   # count: that many files of 1 KiB of random bytes, and SYSTEM.INI
  rm -rf "$scratch/start"
  mkdir -p "$scratch/start/net"
  head -c $(( $1 * 1024 )) /dev/urandom >"$scratch/all"
  split -b 1024 -d -a 5 --additional-suffix=.DAT "$scratch/all" "$scratch/start/net/F"
  rm "$scratch/all"
  cp "$root/demo/net/SYSTEM.INI" "$scratch/start/net/"
}

# The dry run once, untimed: status 0 and a step line for each file.
check() {
  eval "$fresh_drive"
  local out
  out=$(cd "$scratch/start" && TMPDIR="$scratch/tmp" "$lomsap" --drive-c "$scratch/c" --install --dry-run) || {
    echo "the dry run of $1 files failed" >&2; exit 1; }
  if (( $(grep -c 'copied from net' <<<"$out") != $1 )); then
    echo "the dry run of $1 files did not tell each copy" >&2; exit 1
  fi
}

machine
echo "rounds: $RUNS a figure, median of the ratios"
for n in $sizes; do
  make_files "$n"
  check "$n"
  lines=$(rounds "$drive_prep" "$install_cmd" "$drive_prep" "$dry_cmd")
  printf '%5d files of 1 KiB  real run %8.2f ms  dry run %8.2f ms  %7.1f us a file: %.2f x  (goal <= 1.2 x)\n' \
    "$n" "$(median_of '$1 / 1e6' <<<"$lines")" "$(median_of '$2 / 1e6' <<<"$lines")" \
    "$(median_of "\$2 / 1e3 / $n" <<<"$lines")" "$(median_of '$2 / $1' <<<"$lines")"
done
