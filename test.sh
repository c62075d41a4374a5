#!/usr/bin/env bash
# Installs what the tests need (on Debian, as root or through sudo), builds
# lomsap and runs every test in three stages: the suite as it ships, the same
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer, and each
# fuzz target for a bounded time (FUZZ_SECONDS, default 60). Each stage has a
# heading; the last line counts the tests of all three together. A tool the
# tests need that is not there (tmux, DOSBox, qemu, strace) fails the run at
# the start; --without leaves out its tests on purpose, and says so at the end.
#
#   ./test.sh [--without PART]...
#     PART: a test label (unit, terminal, dos, trust, tools) or fuzz
set -uo pipefail
cd "$(dirname "$0")"

usage() {
  sed -n 's/^#   \{0,1\}//p' "$0" | sed -n '/^\.\/test\.sh/,$p'
}
parts="unit terminal dos trust tools fuzz"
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
  [[ " $parts " == *" $p "* ]] || { echo "test.sh: --without $p: not one of $parts" >&2; exit 2; }
done
left_out() { [[ " ${without[*]} " == *" $1 "* ]]; }
secs=${FUZZ_SECONDS:-60}
[ "$secs" = 0 ] && ! left_out fuzz && without+=(fuzz)

heading() { printf '\n===== %s =====\n' "$*"; }

heading "packages (tools/packages.txt)"
if ! tools/install-packages.sh; then
  echo "test.sh: stopped before any test: the packages could not be installed (see above)"
  exit 1
fi

# The tools the tests start, each with its package and the parts that need it.
missing=()
while read -r cmd pkg need; do
  for p in $need; do
    if ! left_out "$p"; then
      command -v "$cmd" >/dev/null 2>&1 || missing+=("$cmd (package $pkg; for: $need)")
      break
    fi
  done
done <<'EOF'
python3 python3 unit terminal dos trust tools
strace strace unit trust
tmux tmux terminal trust
dosbox dosbox dos
mformat mtools dos
qemu-system-i386 qemu-system-x86 dos
clang++ clang fuzz
EOF
if [ ${#missing[@]} -gt 0 ]; then
  echo "test.sh: stopped before any test: these tools are missing:"
  printf '  %s\n' "${missing[@]}"
  echo "Install them, or leave out the parts that need them: ./test.sh --without PART"
  exit 1
fi

exclude=()
labels=$(for p in "${without[@]}"; do [ "$p" != fuzz ] && echo "$p"; done | paste -sd'|')
[ -n "$labels" ] && exclude=(-LE "^($labels)\$")

passed=0 failed=0 skipped=0 tally=()
# count TITLE PASSED FAILED SKIPPED
count() {
  passed=$((passed + $2)) failed=$((failed + $3)) skipped=$((skipped + $4))
  tally+=("$1 $2/$(($2 + $3 + $4))")
}

# suite TITLE BUILD-DIR ENV-ASSIGNMENT... -- CMAKE-ARGUMENT...
suite() {
  local title=$1 dir=$2 envs=() log line total bad skip
  shift 2
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  heading "$title ($dir/)"
  if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" ||
     ! cmake --build "$dir" -j"$(nproc)"; then
    echo "$title: the build failed"
    count "$title" 0 1 0
    return
  fi
  log=$dir/ctest.log
  env "${envs[@]}" ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" "${exclude[@]}" 2>&1 | tee "$log"
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    echo "$title: ctest ended without its summary"
    count "$title" 0 1 0
    return
  fi
  total=${line##* out of }
  bad=$(sed -E 's/.* passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  skip=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log")
  count "$title" $((total - bad - skip)) "$bad" "$skip"
}

suite suite build --
# Leak checking is off: the core allocates nothing, and the host's one-time
# allocations (ncurses) are no fault.
suite "ASan suite" build-asan ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 -- \
  -DLOMSAP_SANITIZE=ON

if left_out fuzz; then
  heading "fuzzers: left out"
else
  heading "fuzzers, $secs s each (build-fuzz/)"
  tests/fuzz/run.sh "$secs" "$PWD/build-fuzz" 2>&1 | tee build-fuzz.log
  line=$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed$' build-fuzz.log | tail -n 1)
  rm -f build-fuzz.log
  if [ -n "$line" ]; then
    read -r ok bad <<<"$(sed -E 's/fuzz: ([0-9]+) passed, ([0-9]+) failed/\1 \2/' <<<"$line")"
    count fuzzers "$ok" "$bad" 0
  else
    count fuzzers 0 1 0
  fi
fi

heading "all stages"
notes=$(IFS=,; echo "${tally[*]}" | sed 's/,/, /g')
[ "$skipped" -gt 0 ] && notes+="; $skipped skipped (see above)"
[ ${#without[@]} -gt 0 ] && notes+="; left out: ${without[*]}"
echo "$passed passed, $failed failed ($notes)"
[ "$failed" -eq 0 ]
