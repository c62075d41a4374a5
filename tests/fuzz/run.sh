#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for a bounded time. Fails when a target crashes or finds a model mismatch;
# the input that did it is left as a file under BUILD/artifacts and its path
# is printed.
#   tests/fuzz/run.sh [SECONDS [BUILD]]     defaults: 60, build-fuzz
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
secs=${1:-60}
build=${2:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-$(( $(nproc) > 1 ? 2 : 1 ))}

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" >/dev/null || { cmake --build "$build" 2>&1 | tail -40; exit 1; }

mkdir -p "$build/artifacts" "$build/logs"
targets=()
for src in "$here"/*_fuzz.cpp; do
  targets+=("$(basename "$src" .cpp)")
done

run_one() {
  local t=$1 name=${1%_fuzz}
  mkdir -p "$build/corpus/$name"
  # The first corpus directory takes what the run finds; the seeds in the
  # repository are only read.
  "$build/$t" -max_total_time="$secs" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
    "$build/corpus/$name" "$here/corpus/$name" >"$build/logs/$name.log" 2>&1
  echo $? >"$build/logs/$name.rc"
}
export -f run_one
export build here secs

rm -f "$build"/artifacts/* "$build"/logs/*
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' 2>/dev/null

fail=0
failed=0
for t in "${targets[@]}"; do
  name=${t%_fuzz}
  rc=$(cat "$build/logs/$name.rc")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$name.log" | tail -1)
  if [ "$rc" = 0 ]; then
    echo "fuzz $name: ok, ${execs:-?} executions in ${secs} s"
  else
    fail=1
    failed=$((failed + 1))
    echo "fuzz $name: FAILED (exit $rc) after ${execs:-?} executions"
    grep -E 'MODEL MISMATCH|ERROR:|runtime error|^ (input|want|got):' "$build/logs/$name.log" | head -12
    for a in "$build/artifacts/$name-"*; do
      [ -e "$a" ] && echo "  input kept as: $a"
    done
    echo "  log: $build/logs/$name.log"
  fi
done
echo "fuzz: $(( ${#targets[@]} - failed )) passed, $failed failed"
exit $fail
