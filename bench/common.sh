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

# Nanoseconds that a command takes (PREP runs before it, untimed).
once() {
  local prep=$1; shift
  eval "$prep"
  local t0 t1
  t0=$(date +%s%N)
  "$@"
  t1=$(date +%s%N)
  echo $(( t1 - t0 ))
}

# Paired runs of two commands, RUNS pairs (default 7), the order within a
# pair alternating: prints "RATIO A B", the median of the ratios B/A and
# the median seconds of each. Each command is a string for eval, its PREP
# runs untimed before it.
#   paired PREP_A CMD_A PREP_B CMD_B
paired() {
  local runs=${RUNS:-7} i a b
  local -a ta tb
  for ((i = 0; i < runs; i++)); do
    if (( i % 2 == 0 )); then
      a=$(once "$1" eval "$2"); b=$(once "$3" eval "$4")
    else
      b=$(once "$3" eval "$4"); a=$(once "$1" eval "$2")
    fi
    ta+=("$a"); tb+=("$b")
  done
  printf '%s\n' "${ta[@]}" | paste -d' ' - <(printf '%s\n' "${tb[@]}") | awk '
    { a[NR] = $1; b[NR] = $2; r[NR] = $2 / $1 }
    function median(v, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    END { printf "%.2f %.4f %.4f\n", median(r, NR), median(a, NR) / 1e9, median(b, NR) / 1e9 }'
}

# Text files for the editors' benchmarks, SIZE bytes of whole CR LF lines
# (cut at SIZE): CONFIG.SYS lines in mixed case; AUTOEXEC.BAT lines, a
# third of them PATH lines, one of those already holding C:\NET; the
# client's settings file, the template's lines and then more keys.
make_text() {
  local kind=$1 size=$2 out=$3
  case $kind in
    config) yes $'devicehigh=c:\\dos\\setver.exe /q\r\nFILES=40\r\nrem eski surucu c:\\util\\x.sys\r' ;;
    autoexec) yes $'@ECHO OFF\r\npath c:\\dos;c:\\windows\r\nSET TEMP=C:\\TEMP\r\nlh c:\\dos\\mouse.com /y\r\nSET PATH=%PATH%;C:\\UTIL\r\nrem path c:\\net ve c:\\network\r' ;;
    systemini) { cat "$root/demo/net/SYSTEM.INI"; yes $'anahtar=deger 12345\r'; } ;;
  esac | head -c "$size" >"$out" || true      # yes ends on SIGPIPE
}
