// Instruction counts of the workloads, for callgrind:
//
//   valgrind --tool=callgrind --collect-atstart=no
//            --toggle-collect=bench_measured_passes tesso_bench_instr NAME [PASSES]
//
// (one command line)
//
// Runs the workload once unmeasured (inputs prepared, caches warm), then
// PASSES times inside bench_measured_passes, the only function callgrind
// collects in. Prints "NAME PASSES BYTES-PER-PASS" so the caller can divide
// the collected instruction count. "--list" prints the workload names.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "workloads.h"

extern "C" __attribute__((noinline)) uint64_t bench_measured_passes(const bench::Workload* w, int passes) {
  uint64_t sum = 0;
  for (int i = 0; i < passes; ++i) sum += w->run();
  return sum;
}

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const bench::Workload& w : bench::Workloads()) std::printf("%s\n", w.name);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s NAME [PASSES] | --list\n", argv[0]);
    return 2;
  }
  const bench::Workload* w = bench::FindWorkload(argv[1]);
  if (!w) {
    std::fprintf(stderr, "no workload %s\n", argv[1]);
    return 2;
  }
  const int passes = argc > 2 ? std::atoi(argv[2]) : 1;
  volatile uint64_t sink = w->run();
  sink = sink + bench_measured_passes(w, passes);
  std::printf("%s %d %llu\n", w->name, passes, static_cast<unsigned long long>(w->bytes ? w->bytes() : 0));
  return 0;
}
