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
# The install runs in $scratch/start, which holds net\.
fresh_drive='rm -rf "$scratch/c" && mkdir "$scratch/c" && cp "$root"/demo/c/* "$scratch/c/"'
install_cmd='(cd "$scratch/start" && "$lomsap" --drive-c "$scratch/c" --install >/dev/null)'
demo_cmd='(cd "$scratch/demo" && "$lomsap" --drive-c "$scratch/c" --install >/dev/null)'

# For the editors: the install of the demo's net\ with the one file of KIND
# (config, autoexec, systemini) taken from SRC: CONFIG.SYS or AUTOEXEC.BAT
# on the fresh drive C, or net\SYSTEM.INI, which the install patches into
# C:\NET. Sets editor_prep, the untimed preparation of each run, and
# editor_file, the file on drive C that the editor writes. demo_cmd is the
# install of the demo's files alone (its preparation: $fresh_drive), the
# install's other work.
editor_setup() {
  local kind=$1 src=$2
  rm -rf "$scratch/start" "$scratch/demo" && mkdir "$scratch/start" "$scratch/demo"
  cp -r "$root/demo/net" "$scratch/start/" && cp -r "$root/demo/net" "$scratch/demo/"
  editor_prep="$fresh_drive"
  case $kind in
    config) editor_file=CONFIG.SYS ;;
    autoexec) editor_file=AUTOEXEC.BAT ;;
    systemini) editor_file=NET/SYSTEM.INI; cp "$src" "$scratch/start/net/SYSTEM.INI" ;;
  esac
  [[ $kind == systemini ]] || editor_prep+=" && cp '$src' \"\$scratch/c/$editor_file\""
  editor_prep+=" && sync"
}

# The baselines of the editors: tr on the same file, its old output
# removed untimed; and tr followed by sync, as the install flushes what it
# writes.
tr_prep='rm -f "$scratch/tr.out" && sync'
tr_cmd() { tr a-z A-Z <"$1" >"$scratch/tr.out"; }
tr_sync_cmd() { tr a-z A-Z <"$1" >"$scratch/tr.out" && sync; }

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

# Over the lines of `rounds`: the median of an awk expression of the
# columns, e.g. '$2 / $1' (the paired ratio of the second command to the
# first), '$1 / 1e9' (the first one's seconds).
median_of() {
  awk '
    function median(v, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { v[NR] = '"$1"' }
    END { printf "%.6g\n", median(v, NR) }'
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
