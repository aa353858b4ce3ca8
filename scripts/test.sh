#!/usr/bin/env bash
# Builds the sanitizer build (address + undefined) with warnings as errors
# and runs every test; the benchmarks are built too, so they keep compiling.
# Then fuzzes every content reader for GAME_FUZZ_SECONDS each (12 by
# default, a minute in all) in a clang build of its own (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGAME_SANITIZE=ON -DGAME_WERROR=ON -DGAME_BENCH=ON
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
JOBS="$jobs" scripts/fuzz.sh "${GAME_FUZZ_SECONDS:-12}"
