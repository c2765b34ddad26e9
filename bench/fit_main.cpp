// The library's .ti3 model fit on charts of 1,000, 100,000 and
// 349,000 patches, the drive values spread over the cube (as targen -d3
// -f N spreads them). 349,000 sets of six fields are about the most the
// CGATS reader takes (2^21 values, 13 MB of text). On one core, each
// part in a fresh process: the fit alone (FitDisplay on the patches), and
// the whole reading (ReadTi3: text to curve tables, the fit included).
// Prints the best time of the runs, the heap peak above what was live
// before (every operator new, bench/heap_count.h) and the growth of the
// peak resident size (which also counts what Eigen takes with malloc).
//
// Then what a host and the tool pay for a 1,000-patch profile, each in a
// fresh process: the C interface (TessoReadingsFromText,
// TessoFitDisplayProfile, TessoGetBytes), and `tessokit create` run whole
// (its wall time as a process, from spawn to exit).
//
// Last, LUT display profiles (TESSO_DISPLAY_MODEL_LUT, and _AUTO) of
// 1,000 and 3,000 patches through the C interface, on a display whose
// channels leak into each other (so the correction is fitted in full).
//
//   tesso_bench_fit                          every size, each part in a fresh process
//   tesso_bench_fit N fit|read|api|lut|auto [R]  one part on N patches, best of R runs
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "heap_count.h"
#include "profiling/chart.h"
#include "profiling/fit.h"
#include "tessokit.h"

extern char** environ;

namespace {

// A display with a bluish black and three gammas; drive values from a
// fixed linear congruential sequence, readings with 0.3 % noise. Four
// whites and four blacks first.
struct Chart {
  std::string text;
  std::vector<tesso::profiling::FitPatch> patches;
  std::array<double, 3> black{};
};

Chart MakeChart(std::size_t n, bool leak = false) {
  std::uint64_t state = 12345;
  const auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(state >> 11) / double(1ULL << 53);
  };
  const double black[3] = {0.25, 0.25, 0.6};
  const double primary[3][3] = {{48.7, 22.9, 0.0}, {26.6, 69.2, 4.5}, {19.8, 7.9, 104.4}};
  const double gamma[3] = {2.2, 2.3, 2.4};
  Chart chart;
  chart.black = {black[0], black[1], black[2]};
  chart.text =
      "CTI3\nDEVICE_CLASS \"DISPLAY\"\nCOLOR_REP \"RGB_XYZ\"\nNUMBER_OF_FIELDS 6\nBEGIN_DATA_FORMAT\n"
      "RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nNUMBER_OF_SETS " +
      std::to_string(n) + "\nBEGIN_DATA\n";
  chart.patches.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    double d[3];
    for (double& v : d) v = i < 4 ? 100.0 : i < 8 ? 0.0 : std::round(next() * 1000.0) / 10.0;
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
      xyz[k] = black[k];
      for (int c = 0; c < 3; ++c) {
        double light = std::pow(d[c] / 100.0, gamma[c]);
        // Leaking: a tenth of the next channel's light, less as this one's grows.
        if (leak) light += 0.1 * std::pow(d[(c + 1) % 3] / 100.0, gamma[c]) * (1.0 - light);
        xyz[k] += (primary[c][k] - black[k]) * light;
      }
      xyz[k] *= 1.0 + 0.003 * (next() * 2.0 - 1.0);
    }
    // As fakeread writes a reading: six significant digits.
    char line[160];
    std::snprintf(line, sizeof line, "%.6g %.6g %.6g %.6g %.6g %.6g\n", d[0], d[1], d[2], xyz[0], xyz[1], xyz[2]);
    chart.text += line;
    tesso::profiling::FitPatch p;
    for (int c = 0; c < 3; ++c) {
      p.rgb[std::size_t(c)] = d[c] / 100.0;
      p.xyz[std::size_t(c)] = xyz[c];
    }
    chart.patches.push_back(p);
  }
  chart.text += "END_DATA\n";
  return chart;
}

// The resident size now and at its peak, in bytes (Linux).
std::size_t ResidentNow() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * std::size_t(sysconf(_SC_PAGESIZE));
}
std::size_t ResidentPeak() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return std::size_t(u.ru_maxrss) * 1024;
}

struct Figures {
  double seconds = 1e9;
  std::size_t heap = 0, resident = 0;
};

template <typename Work>
Figures Measure(int runs, Work work) {
  Figures f;
  for (int run = 0; run < runs; ++run) {
    const std::size_t live = bench::HeapLive(), residentBefore = std::max(ResidentNow(), ResidentPeak());
    bench::ResetHeapPeak();
    const auto start = std::chrono::steady_clock::now();
    work();
    f.seconds = std::min(f.seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    f.heap = std::max(f.heap, bench::HeapPeak() - live);
    f.resident = std::max(f.resident, ResidentPeak() - std::min(residentBefore, ResidentPeak()));
  }
  return f;
}

// One chart of n patches: the fit alone (what = "fit") or the whole
// reading ("read"), its part of the table's row.
int One(std::size_t n, const std::string& what, int runs) {
  const Chart chart = MakeChart(n), leaking = MakeChart(n, true);
  if (what == "fit") {
    const Figures f = Measure(runs, [&] {
      tesso::profiling::FitResult r;
      if (tesso::profiling::FitDisplay(chart.patches, chart.black, true, 256, r) != tesso::profiling::FitProblem::None)
        std::exit(1);
    });
    std::printf("| %zu | %.2f MB | %.3f s | %.1f MB | %.1f MB ", n, double(chart.text.size()) / 1e6, f.seconds,
                double(f.heap) / 1e6, double(f.resident) / 1e6);
  } else if (what == "api" || what == "lut" || what == "auto") {
    const Chart& used = what == "api" ? chart : leaking;
    TessoProfileOptions options;
    std::memset(&options, 0, sizeof options);
    options.size = sizeof options;
    options.displayModel = what == "lut" ? TESSO_DISPLAY_MODEL_LUT : what == "auto" ? TESSO_DISPLAY_MODEL_AUTO : 0;
    TessoFitReport report;
    std::memset(&report, 0, sizeof report);
    report.size = sizeof report;
    const Figures f = Measure(runs, [&] {
      int32_t readings = 0, profile = 0;
      uint32_t size = 0;
      uint8_t none = 0;
      if (TessoReadingsFromText(used.text.data(), uint32_t(used.text.size()), &readings) != TessoErrorNone ||
          TessoFitDisplayProfileWithReport(readings, &options, &report, &profile) != TessoErrorNone) {
        std::fprintf(stderr, "tesso_bench_fit: %s\n", TessoGetLastErrorMessage());
        std::exit(1);
      }
      // A new profile's size is known once a too short buffer asked for it.
      if (TessoGetBytes(profile, &none, 0) != TessoErrorBufferSize || TessoGetSize(profile, &size) != TessoErrorNone)
        std::exit(1);
      std::vector<uint8_t> bytes(size);
      if (TessoGetBytes(profile, bytes.data(), size) != TessoErrorNone) std::exit(1);
      TessoClose(profile);
      TessoClose(readings);
    });
    if (what == "api")
      std::printf("| %zu | C interface, text to profile bytes | %.3f s | %.1f MB | %.1f MB |\n", n, f.seconds,
                  double(f.heap) / 1e6, double(f.resident) / 1e6);
    else
      std::printf("| %zu | %s | %s, grid %u | %.3f s | %.1f MB | %.1f MB |\n", n, what.c_str(),
                  report.displayModel == TESSO_DISPLAY_MODEL_LUT ? "LUT" : "shaper+matrix", report.gridPoints,
                  f.seconds, double(f.heap) / 1e6, double(f.resident) / 1e6);
  } else {
    const Figures f = Measure(runs, [&] {
      const tesso::profiling::Measurements m = tesso::profiling::ReadTi3(chart.text, 256);
      if (m.curves[0].table.size() != 256) std::exit(1);
    });
    std::printf("| %.3f s | %.1f MB | %.1f MB |\n", f.seconds, double(f.heap) / 1e6, double(f.resident) / 1e6);
  }
  std::fflush(stdout);
  return 0;
}

// Runs the program to its end, its standard output thrown away when quiet;
// false when it fails.
bool Spawn(std::vector<std::string> words, bool quiet = false) {
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The 1,000-patch profile through the C interface and through the tool,
// each in fresh processes, the best of five.
int HostAndTool(const std::string& self) {
  std::printf(
      "\n| patches | road | best of 5 |\n"
      "|---|---|---|\n");
  std::fflush(stdout);
  double host = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (!Spawn({self, "1000", "api", "1"}, true)) return 1;
    host = std::min(host, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const std::string chart = "/tmp/tesso_bench_fit_1000.ti3", profile = "/tmp/tesso_bench_fit_1000.icc";
  std::ofstream(chart) << MakeChart(1000).text;
  double tool = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (!Spawn({TESSOKIT_TOOL_FILE, "create", chart, "-o", profile}, true)) return 1;
    tool = std::min(tool, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (!std::getenv("TESSO_BENCH_KEEP_CHART")) std::remove(chart.c_str());
  std::remove(profile.c_str());
  std::printf("| 1000 | a host's process through the C interface, whole | %.3f s |\n", host);
  std::printf("| 1000 | tessokit create, whole process | %.3f s |\n", tool);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) return One(std::strtoull(argv[1], nullptr, 10), argv[2], argc > 3 ? std::atoi(argv[3]) : 1);
  std::printf(
      "| patches | .ti3 | fit | fit heap | fit resident | ReadTi3 | ReadTi3 heap | ReadTi3 resident |\n"
      "|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  for (const char* n : {"1000", "100000", "349000"})
    for (const char* what : {"fit", "read"}) {
      // The smallest chart repeats in its process (the best of five); the
      // others run once, each in a fresh process.
      if (!Spawn({argv[0], n, what, std::string(n) == "1000" ? "5" : "1"})) return 1;
    }
  if (const int e = HostAndTool(argv[0])) return e;
  std::printf(
      "\n| patches | model asked | made | C interface, text to profile bytes | heap | resident |\n"
      "|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  for (const char* n : {"1000", "3000"})
    for (const char* what : {"lut", "auto"})
      if (!Spawn({argv[0], n, what, std::string(n) == "1000" ? "3" : "1"})) return 1;
  return 0;
}
