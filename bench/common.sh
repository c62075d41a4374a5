# Shared by the benchmarks: the build, a scratch directory, and timing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
bench=$build/lomsap_bench
if [[ ! -x $bench ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)" --target lomsap_bench >/dev/null
fi
scratch=$(mktemp -d -t lomsap-bench-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# Seconds that a command takes, the best of RUNS runs (default 5); PREP runs
# untimed before each run.
best() {
  local prep=$1; shift
  local runs=${RUNS:-5} b="" t0 t1 t
  for ((i = 0; i < runs; i++)); do
    eval "$prep"
    t0=$(date +%s%N)
    "$@"
    t1=$(date +%s%N)
    t=$(( t1 - t0 ))
    if [[ -z $b || $t -lt $b ]]; then b=$t; fi
  done
  awk -v n="$b" 'BEGIN { printf "%.3f", n / 1e9 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}
