#!/usr/bin/env bash
# Installs what the tests need (on Debian, as root or through sudo), builds
# lomsap and runs every test: the suite as it ships, the same suite built
# with AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target
# for a bounded time (FUZZ_SECONDS, default 60; 0 skips the fuzzers).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The whole suite again under the sanitizers. Leak checking is off: the core
# allocates nothing, and the host's one-time allocations (ncurses) are no fault.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOMSAP_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

secs=${FUZZ_SECONDS:-60}
if [ "$secs" != 0 ]; then
  tests/fuzz/run.sh "$secs" "$PWD/build-fuzz"
fi
