#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the sanitizers
# (build-fuzz/) and runs them on the shipped content:
#   scripts/fuzz.sh [SECONDS]   every target for SECONDS each (default 12)
#   scripts/fuzz.sh 0 TARGET    one target (scene, prefab, scene_list,
#                               locale, script) until it finds something
# A crash leaves its input as build-fuzz/crash-*; fix it and keep the input
# under tests/fuzz/regressions/TARGET/ (the normal build replays those).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
targets=(scene prefab scene_list locale script)
# The test command builds this from nothing on every CI run: no optimisation
# and line tables only take half the compile time of -O2 -g, and a minute of
# fuzzing needs no more speed than that.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O0 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DGAME_FUZZ=ON -DGAME_SANITIZE=ON -DGAME_BENCH=OFF -DGAME_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ "$seconds" = 0 ]; then
  t=${2:?"which target? ${targets[*]}"}
  mkdir -p build-fuzz/fuzz/"$t"
  seeds=$(ctest --test-dir build-fuzz -R "^fuzz_${t}\$" --show-only=json-v1 |
    python3 -c 'import json,sys; print(" ".join(json.load(sys.stdin)["tests"][0]["command"][-2:]))')
  cd build-fuzz && exec bin/fuzz_"$t" -timeout=10 -rss_limit_mb=2048 fuzz/"$t" $seeds
fi
ctest --test-dir build-fuzz -L fuzz --output-on-failure -j "${JOBS:-$(nproc)}"
