// NPC benchmarks: the whole AI frame at growing NPC counts (ai_*.cpp files
// add theirs, e.g. the fixed NPC workload).
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
