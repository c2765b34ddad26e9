// TessoKit against Little CMS 2, in one process: every workload of
// workloads.h as a Google Benchmark, then a side-by-side table of times,
// throughputs, ratios and the goals they are held to.
//
//   tesso_bench [--instructions=FILE] [Google Benchmark flags]
//
// FILE (written by scripts/bench from callgrind runs of tesso_bench_instr)
// holds "name instructions-per-pass" lines; with it the table shows
// instructions per byte beside the times.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tessokit.h"
#include "workloads.h"

namespace {

// Seconds per pass of each workload: the median of the repetitions when
// there are any, else the single run.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // A run that ended in an error has no usable time; leaving it out makes Seconds() answer 0
      // and PrintTable drop the row.
      if (r.error_occurred) continue;
      const std::string name = r.run_name.function_name;
      // The adjusted time is per iteration in the run's own unit, so dividing by units per second
      // gives seconds: 250 in microseconds is 250 / 1e6 = 0.00025 s.
      const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (r.run_type == Run::RT_Aggregate) {
        // Mean, standard deviation and other aggregates are ignored. Single repetitions still land
        // in single_, the last one overwriting the others, but Seconds() looks in median_ first.
        if (r.aggregate_name == "median") median_[name] = seconds;
      } else {
        single_[name] = seconds;
      }
    }
  }

  // Seconds per pass, or 0 when the workload did not run.
  double Seconds(const std::string& name) const {
    if (auto it = median_.find(name); it != median_.end()) return it->second;
    if (auto it = single_.find(name); it != single_.end()) return it->second;
    return 0.0;
  }

 private:
  std::map<std::string, double> median_, single_;
};

// Reads pairs until one fails to parse. A file that cannot be opened gives an empty map, so the
// table shows "-" and checks no instruction goal; a repeated name keeps its last count.
std::map<std::string, double> ReadInstructions(const std::string& path) {
  std::map<std::string, double> out;
  std::ifstream f(path);
  std::string name;
  double ir;
  while (f >> name >> ir) out[name] = ir;
  return out;
}

// Finds the first line starting with "model name" and returns what follows the colon and one
// space. Systems without that file or line get the fallback text.
std::string CpuModel() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

// The format must take exactly one double. Text beyond 63 characters is cut off.
std::string Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), format, v);
  return buf;
}

// One printed line: two workloads compared, with the goals for the first. A goal of 0 is not
// checked, and the peer may be another TessoKit workload, as in the summary row.
struct Row {
  const char* what;   // the comparison, as printed
  const char* tesso;  // workload names
  const char* peer;
  const char* floor;     // memcpy workload or null
  double goalRatio;      // peer time / TessoKit time at least this
  double goalMBps;       // TessoKit MB/s at least this (0: none)
  double goalIrPerByte;  // TessoKit instructions per byte at most this (0: none)
};

// The names must match those in Workloads() exactly, since a name without a measured time makes
// PrintTable skip its row.
const Row kRows[] = {
    {"round trip, corpus", "roundtrip/corpus/tessokit", "roundtrip/corpus/lcms", "roundtrip/corpus/memcpy", 10, 0, 7},
    {"round trip, lut16 33^3", "roundtrip/lut16-33/tessokit", "roundtrip/lut16-33/lcms", "roundtrip/lut16-33/memcpy",
     10, 0, 7},
    {"round trip, lutAtoB 65^3", "roundtrip/lutAtoB-65/tessokit", "roundtrip/lutAtoB-65/lcms",
     "roundtrip/lutAtoB-65/memcpy", 10, 1000, 7},
    {"display profile, 1024-entry", "display/1024/tessokit", "display/1024/lcms", nullptr, 3, 0, 0},
    {"display profile, 256-entry", "display/256/tessokit", "display/256/lcms", nullptr, 3, 0, 0},
    {"CLUT get 33^3x3, Lab", "clut-get/lab/tessokit", "clut-get/any/lcms", nullptr, 2, 0, 0},
    {"CLUT get 33^3x3, device", "clut-get/device/tessokit", "clut-get/any/lcms", nullptr, 2, 0, 0},
    {"CLUT set 33^3x3, Lab", "clut-set/lab/tessokit", "clut-set/any/lcms", nullptr, 2, 0, 0},
    {"CLUT set 33^3x3, device", "clut-set/device/tessokit", "clut-set/any/lcms", nullptr, 2, 0, 0},
    {"largest file: summary vs open", "largest/summary/tessokit", "largest/open/tessokit", nullptr, 10, 0, 0},
    {"largest file: open, vs Little CMS", "largest/open/tessokit", "largest/open/lcms", nullptr, 0, 0, 0},
};

void PrintTable(const TableReporter& rep, const std::map<std::string, double>& instr) {
  // Gives 0 for workloads that declare no byte count; their throughput then prints as "-" and
  // their instructions per pass.
  auto bytesOf = [](const char* name) -> double {
    const bench::Workload* w = bench::FindWorkload(name);
    return w && w->bytes ? double(w->bytes()) : 0.0;
  };
  // With bytes, 2,100,000 instructions over 300,000 bytes print as "7.0/B"; without bytes,
  // 4,200,000 print as "4.2M".
  auto irText = [&](const char* name, double bytes) -> std::string {
    auto it = instr.find(name);
    if (it == instr.end()) return "-";
    return bytes > 0 ? Fmt("%.1f/B", it->second / bytes) : Fmt("%.3gM", it->second / 1e6);
  };
  // The library version packs four numbers into one byte each, highest first: 0x01020300 prints as
  // 1.2.3.0.
  std::printf("\nTessoKit %u.%u.%u.%u against Little CMS %d, one process; %s\n", TessoLibVersion() >> 24,
              (TessoLibVersion() >> 16) & 0xFF, (TessoLibVersion() >> 8) & 0xFF, TessoLibVersion() & 0xFF,
              cmsGetEncodedCMMversion(), CpuModel().c_str());
  const bench::ImageSet& corpus = bench::Corpus();
  std::string skipped;
  for (const std::string& name : bench::SkippedCorpusFiles()) skipped += (skipped.empty() ? "" : ", ") + name;
  std::printf(
      "corpus: %zu profiles, %.2f MB (skipped, not round-tripped by one library: %s); lut16 33^3: %.0f KB;"
      " lutAtoB 65^3: %.2f MB; largest file: %s\n",
      corpus.images.size(), corpus.bytes / 1e6, skipped.empty() ? "none" : skipped.c_str(),
      bench::Lut16Profile().bytes / 1e3, bench::LutAtoBProfile().bytes / 1e6, bench::LargestCorpusPath().c_str());
  std::printf(
      "times are per pass (median of repetitions when asked); ratio = other / TessoKit time;"
      " instructions from callgrind, per byte or per pass\n\n");
  std::printf("%-34s %11s %11s %11s %10s %10s %10s %8s %9s %9s  %s\n", "workload", "TessoKit", "other", "memcpy",
              "Tesso MB/s", "other MB/s", "memcpy MB/s", "ratio", "Tesso Ir", "other Ir", "goals");
  // Only goals that are actually checked can clear this, so rows filtered out and goals without
  // instruction counts leave it true.
  bool allMet = true;
  for (const Row& row : kRows) {
    const double t = rep.Seconds(row.tesso), o = rep.Seconds(row.peer);
    const double f = row.floor ? rep.Seconds(row.floor) : 0.0;
    // This also keeps zero out of the divisions by t below.
    if (t <= 0.0 || o <= 0.0) continue;  // filtered out
    const double bytes = bytesOf(row.tesso);
    // MB means 1e6 bytes: 3,000,000 bytes in 0.0015 s is 2000 MB/s.
    auto mbps = [&](double s) { return bytes > 0 && s > 0 ? Fmt("%.0f", bytes / s / 1e6) : std::string("-"); };
    auto time = [](double s) { return s > 0 ? Fmt("%.1f us", s * 1e6) : std::string("-"); };
    // Above 1 means TessoKit is faster: 50 us against 5 us gives 10.0x.
    const double ratio = o / t;
    std::string goals;
    // Appends one verdict to the goals column and folds it into allMet, giving text such as ">=
    // 10x met, >= 1000 MB/s MISSED".
    auto check = [&](bool met, const std::string& text) {
      goals += (goals.empty() ? "" : ", ") + text + (met ? " met" : " MISSED");
      allMet = allMet && met;
    };
    if (row.goalRatio > 0) check(ratio >= row.goalRatio, Fmt(">= %.0fx", row.goalRatio));
    if (row.goalMBps > 0) check(bytes / t / 1e6 >= row.goalMBps, Fmt(">= %.0f MB/s", row.goalMBps));
    // Needs a workload with a byte count, as the round trips that carry this goal have.
    if (row.goalIrPerByte > 0) {
      auto it = instr.find(row.tesso);
      if (it != instr.end()) check(it->second / bytes <= row.goalIrPerByte, Fmt("<= %.0f Ir/B", row.goalIrPerByte));
    }
    std::printf("%-34s %11s %11s %11s %10s %10s %10s %7.1fx %9s %9s  %s\n", row.what, time(t).c_str(), time(o).c_str(),
                time(f).c_str(), mbps(t).c_str(), mbps(o).c_str(), mbps(f).c_str(), ratio,
                irText(row.tesso, bytes).c_str(), irText(row.peer, bytes).c_str(), goals.c_str());
  }
  std::printf("\n%s\n", allMet ? "every timed goal met" : "some goals MISSED (see docs/performance.md)");
}

}  // namespace

int main(int argc, char** argv) {
  std::string instructionsFile;
  // The program's own flag is taken out here, because Google Benchmark would report it as
  // unrecognized and end the run.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // 15 is the length of "--instructions=", so the file name starts at that offset.
    if (std::strncmp(argv[i], "--instructions=", 15) == 0)
      instructionsFile = argv[i] + 15;
    else
      args.push_back(argv[i]);
  }
  int n = int(args.size());
  // Initialize removes the flags it understands and lowers n; whatever remains besides the program
  // name is an error.
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

  // Inputs are prepared, and every workload checked once, before timing.
  for (const bench::Workload& w : bench::Workloads()) {
    w.run();
    // Capturing w by reference works because Workloads() returns a static list that outlives the
    // benchmarks, which run later, in RunSpecifiedBenchmarks.
    benchmark::RegisterBenchmark(w.name, [&w](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(w.run());
      // Google Benchmark wants the total over all iterations, not the bytes of one pass.
      if (w.bytes) state.SetBytesProcessed(int64_t(state.iterations() * w.bytes()));
    })->Unit(benchmark::kMicrosecond);
  }
  TableReporter reporter;
  // The reporter takes the place of the default console one; by deriving from ConsoleReporter it
  // still prints the usual lines while collecting times for PrintTable.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter, instructionsFile.empty() ? std::map<std::string, double>() : ReadInstructions(instructionsFile));
  benchmark::Shutdown();
  // Missed goals appear in the table but do not change the exit code.
  return 0;
}
