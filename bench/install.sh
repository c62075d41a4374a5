#!/usr/bin/env bash
# The install (net\ copied into C:\NET, then the four writers) against
# `cp -r` of the same files into a new directory, in paired runs: each pair
# times both, in turns (install first, then cp first), and the figure is
# the median of the pairs' ratios.
#   1. 200 files of 1 MB                          goal <= 1.0 x cp -r
#   2. 10, 100, 1000, 5000 and 10000 files of 1 KiB goal <= 1.5 x at 5000,
#      and linear: the time per file stays the same from 10 to 10000.
#   bench/install.sh [BUILD]     PAIRS=N pairs per figure (default 9)
#                                SIZES="10 100" to run only those counts
source "$(dirname "$0")/common.sh"
pairs=${PAIRS:-9}
sizes=${SIZES:-"10 100 1000 5000 10000"}

# Microseconds since the epoch, without starting a process.
now_us() {
  local t=${EPOCHREALTIME/[.,]/}
  echo "$t"
}

# Runs PREP (untimed, then sync so that no run pays for the last one's
# writes) and times CMD; prints microseconds.
timed() {
  local prep=$1; shift
  eval "$prep"
  sync
  local t0 t1
  t0=$(now_us)
  "$@" >/dev/null
  t1=$(now_us)
  echo $(( t1 - t0 ))
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One figure: the source in $scratch/start/net. Prints the median install
# and cp times (ms) and the median ratio.
pair_runs() {
  local label=$1 goal=$2
  local fresh_drive='rm -rf "$scratch/c" && mkdir "$scratch/c" && cp "$root"/demo/c/* "$scratch/c/"'
  local fresh_plain='rm -rf "$scratch/plain"'
  local ins cp r ratios="" ti="" tc=""
  for ((p = 0; p < pairs; p++)); do
    if (( p % 2 == 0 )); then
      ins=$(timed "$fresh_drive" "$bench" install "$scratch/c" "$scratch/start")
      cp=$(timed "$fresh_plain" cp -r "$scratch/start/net" "$scratch/plain")
    else
      cp=$(timed "$fresh_plain" cp -r "$scratch/start/net" "$scratch/plain")
      ins=$(timed "$fresh_drive" "$bench" install "$scratch/c" "$scratch/start")
    fi
    ratios+="$(awk -v a="$ins" -v b="$cp" 'BEGIN { printf "%.4f", a / b }')"$'\n'
    ti+="$ins"$'\n'
    tc+="$cp"$'\n'
  done
  local last
  last=$(ls "$scratch/start/net" | tail -1)
  if ! cmp -s "$scratch/start/net/$last" "$scratch/c/NET/$last" || [[ ! -s $scratch/c/TCP.BAT ]]; then
    echo "the install did not copy the files or write TCP.BAT" >&2
    exit 1
  fi
  local mi mc mr
  mi=$(median <<<"${ti%$'\n'}")
  mc=$(median <<<"${tc%$'\n'}")
  mr=$(median <<<"${ratios%$'\n'}")
  awk -v l="$label" -v i="$mi" -v c="$mc" -v r="$mr" -v g="$goal" -v n="$files" 'BEGIN {
    printf "%-26s install %9.2f ms  cp -r %9.2f ms  per file %6.1f us / %6.1f us  ratio %.2f  (goal %s)\n",
      l, i / 1000, c / 1000, i / n, c / n, r, g }'
}

make_files() {   # count size: that many files of that many random bytes
  rm -rf "$scratch/start"
  mkdir -p "$scratch/start/net"
  files=$1
  head -c $(( $1 * $2 )) /dev/urandom >"$scratch/all"
  split -b "$2" -d -a 5 --additional-suffix=.DAT "$scratch/all" "$scratch/start/net/F"
  rm "$scratch/all"
}

echo "paired runs: $pairs per figure, median of the ratios; $(nproc) cores, $(df -T "$scratch" | awk 'NR == 2 { print $2 }')"
make_files 200 1000000
pair_runs "200 files of 1 MB" "<= 1.0"
for n in $sizes; do
  make_files "$n" 1024
  goal="linear"
  [[ $n == 5000 ]] && goal="<= 1.5"
  pair_runs "$n files of 1 KiB" "$goal"
done
