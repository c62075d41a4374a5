# Shared by the benchmarks: the build, a scratch directory on the disk, and
# timing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
lomsap=$build/lomsap
if [[ ! -x $lomsap ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)" --target lomsap >/dev/null
fi
# The scratch directory is on a disk, not in memory (/tmp may be a tmpfs):
# the flushes of the program are part of what is timed. BENCH_DIR moves it.
scratch=$(mktemp -d "${BENCH_DIR:-/var/tmp}/lomsap-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fs_type=$(df -T "$scratch" | awk 'NR == 2 { print $2 }')
if [[ $fs_type == tmpfs ]]; then
  echo "warning: $scratch is on a tmpfs: nothing is flushed to a disk" >&2
fi

# A fresh drive C in $scratch/c: the demo's CONFIG.SYS and AUTOEXEC.BAT.
fresh_drive='rm -rf "$scratch/c" && mkdir "$scratch/c" && cp "$root"/demo/c/* "$scratch/c/"'

# Nanoseconds that a command takes (PREP runs before it, untimed).
once() {
  local prep=$1; shift
  eval "$prep"
  local t0=${EPOCHREALTIME/[.,]/}
  "$@"
  local t1=${EPOCHREALTIME/[.,]/}
  echo $(( (t1 - t0) * 1000 ))
}

# Rounds of runs of N commands, RUNS rounds (default 7): each round times
# every command once, the order turning from round to round (forward, then
# backward). Prints one line a round, the nanoseconds of each command in
# the order given. Each command is a string for eval, its PREP runs untimed
# before it.
#   rounds PREP_1 CMD_1 PREP_2 CMD_2 ...
rounds() {
  local runs=${RUNS:-7} n=$(( $# / 2 )) i j k
  local -a prep=() cmd=() t=()
  while (( $# )); do prep+=("$1"); cmd+=("$2"); shift 2; done
  for ((i = 0; i < runs; i++)); do
    for ((j = 0; j < n; j++)); do
      k=$(( i % 2 == 0 ? j : n - 1 - j ))
      t[k]=$(once "${prep[k]}" eval "${cmd[k]}")
    done
    echo "${t[*]}"
  done
}

# Over the lines of `rounds`: the median of the ratios of column B to
# column A (1-based), and the median seconds of each: "RATIO A B".
ratio_of() {
  awk -v a="$1" -v b="$2" '
    function median(v, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { ta[NR] = $a; tb[NR] = $b; r[NR] = $b / $a }
    END { printf "%.2f %.4f %.4f\n", median(r, NR), median(ta, NR) / 1e9, median(tb, NR) / 1e9 }'
}

# Paired runs of two commands: "RATIO A B", the median of the ratios B/A
# and the median seconds of each.
#   paired PREP_A CMD_A PREP_B CMD_B
paired() {
  rounds "$@" | ratio_of 1 2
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

# A line that says where the figures are taken.
machine() {
  echo "machine: $(nproc) cores, $fs_type ($(df "$scratch" | awk 'NR == 2 { print $1 }')) under ${BENCH_DIR:-/var/tmp}"
}
