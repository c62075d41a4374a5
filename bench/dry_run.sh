#!/usr/bin/env bash
# The dry run against the real run on a drive C whose AUTOEXEC.BAT is 1 GB
# of real bytes (the demo's client files in net\ beside it): `lomsap
# --drive-c C --install --dry-run` against `lomsap --drive-c C --install`,
# in rounds (the order turning, median of the ratio). Each run is timed, and
# its peak memory read, by a small wrapper (getrusage of its child); the
# dry run's output, the step lines and the diff, goes to a file on the disk
# whose size is given. Beside them GNU `diff -u` of the same two files (the
# old AUTOEXEC.BAT and the one a real run writes, made once beforehand), its
# output to a file on the same disk: the diff is most of the dry run's work
# here (every line but the unchanged ones changes case). Goals: at most 2 x
# the real run's time, at most 1.2 x `diff -u`'s, at most 64 MB.
#   bench/dry_run.sh [BUILD]        (RUNS=3 rounds, SIZE=1000000000 bytes)
source "$(dirname "$0")/common.sh"
export RUNS=${RUNS:-3}
size=${SIZE:-1000000000}
make_text autoexec "$size" "$scratch/autoexec.src"
editor_setup autoexec "$scratch/autoexec.src"
mkdir "$scratch/tmp"       # where a dry run may put its scratch copy

# Runs one install (ARGS after --install) with its output in OUT; prints
# "SECONDS PEAK_KIB STATUS".
measure() {
  local out=$1; shift
  (cd "$scratch/start" && TMPDIR=$scratch/tmp python3 -c '
import resource, subprocess, sys, time
t = time.monotonic()
r = subprocess.run(sys.argv[2:], stdout=open(sys.argv[1], "wb"))
print("%.4f %d %d" % (time.monotonic() - t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, r.returncode))
' "$out" "$lomsap" --drive-c "$scratch/c" --install "$@")
}

# GNU diff -u of the old file against the new one; prints its seconds.
gnu_diff() {
  rm -f "$scratch/gnu.out" && sync
  python3 -c '
import subprocess, sys, time
t = time.monotonic()
r = subprocess.run(["diff", "-u", sys.argv[2], sys.argv[3]], stdout=open(sys.argv[1], "wb"))
print("%.4f" % (time.monotonic() - t) if r.returncode == 1 else "failed")
' "$scratch/gnu.out" "$scratch/autoexec.src" "$scratch/new.bat"
  rm -f "$scratch/gnu.out"
}

machine
echo "rounds: $RUNS, median; AUTOEXEC.BAT of $size bytes"
eval "$editor_prep"; measure /dev/null >/dev/null
cp "$scratch/c/$editor_file" "$scratch/new.bat"
lines=""
for ((i = 0; i < RUNS; i++)); do
  if (( i % 2 == 0 )); then
    eval "$editor_prep"; real=$(measure "$scratch/real.out")
    eval "$editor_prep"; dry=$(measure "$scratch/dry.out" --dry-run)
    gnu=$(gnu_diff)
  else
    gnu=$(gnu_diff)
    eval "$editor_prep"; dry=$(measure "$scratch/dry.out" --dry-run)
    eval "$editor_prep"; real=$(measure "$scratch/real.out")
  fi
  lines+="$real $dry $(stat -c %s "$scratch/dry.out") $gnu"$'\n'
  rm -f "$scratch/dry.out"
done
lines=${lines%$'\n'}
read -r _ _ st_real _ _ st_dry _ <<<"$(tail -1 <<<"$lines")"
printf 'real run  %8.2f s  peak %7.1f MB  exit %s\n' \
  "$(median_of '$1' <<<"$lines")" "$(median_of '$2 / 1024' <<<"$lines")" "$st_real"
printf 'dry run   %8.2f s  peak %7.1f MB  exit %s  output %.1f MB\n' \
  "$(median_of '$4' <<<"$lines")" "$(median_of '$5 / 1024' <<<"$lines")" "$st_dry" \
  "$(median_of '$7 / 1e6' <<<"$lines")"
printf 'diff -u   %8.2f s  (GNU diffutils, the same two files)\n' "$(median_of '$8' <<<"$lines")"
printf 'dry run against the real run: %.2f x the time (goal <= 2 x), peak %.1f MB (goal <= 64 MB)\n' \
  "$(median_of '$4 / $1' <<<"$lines")" "$(median_of '$5 / 1024' <<<"$lines")"
printf 'dry run against diff -u: %.2f x the time (goal <= 1.2 x)\n' "$(median_of '$4 / $8' <<<"$lines")"
