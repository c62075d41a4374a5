#!/usr/bin/env bash
# Installs what the tests need (on Debian, as root or through sudo), builds
# lomsap and runs every test in three stages: the suite as it ships, the same
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer, and each
# fuzz target for a bounded time (FUZZ_SECONDS, default 60; 0 leaves the
# fuzzers out). Each stage has a heading; the last line counts the tests of
# all three together. A tool the tests need that is not there (tmux, DOSBox,
# mtools, qemu, strace, clang, lintian), /proc or /dev/pts missing, or a
# FreeDOS boot floppy that can be neither found nor fetched fails the run
# before any test; --without leaves out the tests of a part on purpose, and
# the last line says so.
#
# The FreeDOS boot floppies of the dos tests are third-party files, kept
# out of the repository: tools/freedos-images.sh finds them (at
# $LOMSAP_FREEDOS_IMAGE, $LOMSAP_SVARCOM_IMAGE, $LOMSAP_FD2042_IMAGE, in
# ../shared/freedos/ beside the checkout, in ~/.cache/lomsap/freedos/) or
# fetches them, and they go to cmake as variables of the same names.
#
#   ./test.sh [--without PART]...
#     PART: a test label (unit, program, terminal, dos, trust, tools, image) or fuzz
set -uo pipefail
cd "$(dirname "$0")"

parts="unit program terminal dos trust tools image fuzz"
usage() { sed -n 's/^#   //p' "$0"; }
without=()
while [ $# -gt 0 ]; do
  case $1 in
    --without=*) without+=("${1#*=}"); shift ;;
    --without)
      [ $# -ge 2 ] || { echo "test.sh: --without needs a part: $parts" >&2; exit 2; }
      without+=("$2"); shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "test.sh: unknown argument: $1" >&2
       echo "Try './test.sh --help'" >&2
       exit 2 ;;
  esac
done
for p in "${without[@]}"; do
  [[ " $parts " == *" $p "* ]] || { echo "test.sh: --without $p: not one of: $parts" >&2; exit 2; }
done
left_out() { [[ " ${without[*]} " == *" $1 "* ]]; }
secs=${FUZZ_SECONDS:-60}
[[ "$secs" =~ ^[0-9]+$ ]] || { echo "test.sh: FUZZ_SECONDS=$secs: not a number of seconds" >&2; exit 2; }
[ "$secs" = 0 ] && ! left_out fuzz && without+=(fuzz)

heading() { printf '\n===== %s =====\n' "$*"; }

heading "packages (tools/packages.txt)"
if ! tools/install-packages.sh; then
  echo "test.sh: stopped before any test: the packages could not be installed (see above)"
  exit 1
fi

# The tools the tests start: command, package, the file whose tests need it
# ("-": always), and the parts that do. Checked after the install, so a tool
# missing here is one that tools/packages.txt lacks or that could not be
# installed on this machine.
missing=()
while read -r cmd pkg needed_by parts_of; do
  [ "$needed_by" = - ] || [ -e "$needed_by" ] || continue
  for p in $parts_of; do
    if ! left_out "$p"; then
      command -v "$cmd" >/dev/null 2>&1 ||
        missing+=("$cmd (Debian package $pkg), for: $parts_of")
      break
    fi
  done
done <<'EOF'
python3 python3 - unit program terminal dos trust tools image
strace strace - unit program trust
lintian lintian - tools
file file - tools
tmux tmux - terminal trust
dosbox dosbox - dos
mformat mtools - dos trust image
qemu-system-i386 qemu-system-x86 tests/freedos dos
fsck.fat dosfstools tests/freedos dos
mkfs.fat dosfstools - unit program trust image
mkfs.ext4 e2fsprogs - program trust
chattr e2fsprogs - program trust
fusefat fusefat - program
clang++ clang - fuzz
EOF
if [ ${#missing[@]} -gt 0 ]; then
  echo "test.sh: stopped before any test: these tools are missing:"
  printf '  %s\n' "${missing[@]}"
  echo "Install them, or leave out the parts that need them: ./test.sh --without PART"
  exit 1
fi

# The tests start programs on pseudo-terminals and read /proc (a chroot
# has neither until they are mounted).
if [ ! -e /proc/self/fd ]; then
  echo "test.sh: stopped before any test: /proc is not mounted (as root: mount -t proc proc /proc)"
  exit 1
fi
if ! python3 -c 'import os; os.openpty()' 2>/dev/null; then
  echo "test.sh: stopped before any test: no pseudo-terminal can be opened: /dev/pts is not mounted"
  echo "  (as root: mount -t devpts devpts /dev/pts)"
  exit 1
fi

# The FreeDOS boot floppies of the dos tests, found or fetched.
freedos_defs=()
if ! left_out dos && [ -d tests/freedos ]; then
  if ! found=$(tools/freedos-images.sh); then
    echo "test.sh: stopped before any test (see above), or leave the dos tests out: ./test.sh --without dos"
    exit 1
  fi
  while read -r def; do freedos_defs+=("-D$def"); done <<<"$found"
fi

exclude=()
labels=$(for p in "${without[@]}"; do [ "$p" != fuzz ] && echo "$p"; done | paste -sd'|')
[ -n "$labels" ] && exclude=(-LE "^($labels)\$")

passed=0 failed=0 skipped=0 tally=()
# count STAGE PASSED FAILED SKIPPED
count() {
  passed=$((passed + $2)) failed=$((failed + $3)) skipped=$((skipped + $4))
  tally+=("$1 $2/$(($2 + $3 + $4))")
}

# ctest_counts JUNIT: "PASSED FAILED SKIPPED" from the JUnit report of
# ctest --output-junit. A test that could not run is a failure there;
# disabled tests are in none of the figures.
ctest_counts() {
  python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as ET
suite = ET.parse(sys.argv[1]).getroot()
tests, failures, disabled, skipped = (int(suite.get(k, 0)) for k in
                                      ("tests", "failures", "disabled", "skipped"))
print(tests - failures - disabled - skipped, failures, skipped)
PY
}

# suite STAGE BUILD-DIR ENV-ASSIGNMENT... -- CMAKE-ARGUMENT...
suite() {
  local stage=$1 dir=$2 envs=() junit counts
  shift 2
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" ||
     ! cmake --build "$dir" -j"$(nproc)"; then
    echo "$stage: the build failed (see above)"
    count "$stage" 0 1 0
    return
  fi
  junit=$(cd "$dir" && pwd)/ctest-junit.xml
  rm -f "$junit"
  env "${envs[@]}" ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" "${exclude[@]}" \
    --output-junit "$junit"
  if counts=$(ctest_counts "$junit" 2>/dev/null); then
    count "$stage" $counts
  else
    echo "$stage: ctest left no readable report of its tests ($junit)"
    count "$stage" 0 1 0
  fi
}

heading "stage 1 of 3: the suite (build/)"
suite suite build -- "${freedos_defs[@]}"
heading "stage 2 of 3: the suite under ASan and UBSan (build-asan/)"
# Leak checking is off: the core allocates nothing, and the host's one-time
# allocations (ncurses) are no fault.
suite ASan build-asan ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 -- \
  -DLOMSAP_SANITIZE=ON

if left_out fuzz; then
  heading "stage 3 of 3: the fuzzers: left out"
else
  heading "stage 3 of 3: the fuzzers, $secs s each (build-fuzz/)"
  log=$(mktemp "${TMPDIR:-/tmp}/lomsap-fuzz-XXXXXX")
  tests/fuzz/run.sh "$secs" "$PWD/build-fuzz" 2>&1 | tee "$log"
  line=$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
  rm -f "$log"
  if [ -n "$line" ]; then
    read -r ok bad <<<"$(sed -E 's/fuzz: ([0-9]+) passed, ([0-9]+) failed/\1 \2/' <<<"$line")"
    count fuzz "$ok" "$bad" 0
  else
    echo "fuzz: the fuzzers did not build or run (see above)"
    count fuzz 0 1 0
  fi
fi

heading "all stages"
notes=$(IFS=,; echo "${tally[*]}" | sed 's/,/, /g')
[ "$skipped" -gt 0 ] && notes+="; $skipped skipped (see above)"
[ ${#without[@]} -gt 0 ] && notes+="; left out: ${without[*]}"
echo "$passed passed, $failed failed ($notes)"
[ "$failed" -eq 0 ]
