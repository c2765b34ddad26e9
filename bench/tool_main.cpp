// Times of `tessokit plot` and of `tessokit show` with its gamut figures,
// for a matrix/TRC display profile (ArgyllCMS's sRGB.icm): end to end
// through the tool's binary (process start included), and the same work in
// one process.
//
//   build/bench/tesso_bench_tool [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plot.h"
#include "tessokit.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Both the tool runs and the in-process benchmarks read this installed file; if it can't be
// opened, the in-process ones abort.
const std::string kProfile = "/usr/share/color/argyll/ref/sRGB.icm";

// The static initialiser runs once, on the first call, so every benchmark writes into the same
// directory and main can remove it with one call.
fs::path Scratch() {
  static const fs::path dir = [] {
    std::string t = (fs::temp_directory_path() / "tessokit-bench-XXXXXX").string();
    // mkdtemp replaces the trailing X's in place, so it needs the writable buffer of t, which then
    // holds the real path.
    if (!mkdtemp(t.data())) std::abort();
    return fs::path(t);
  }();
  return dir;
}

// Runs the tool with its output thrown away; aborts on failure.
void Tool(const std::vector<std::string>& args) {
  std::vector<std::string> all{TESSOKIT_TOOL};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv borrows pointers into the strings of all, so all must be complete before this loop and
  // outlive the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Only descriptor 1 is redirected; the tool's error output still reaches the terminal.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  // A tool killed by a signal fails WIFEXITED, so a crash aborts the run just as a nonzero exit
  // code does.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

void ToolShowWithGamut(benchmark::State& state) {
  for (auto _ : state) Tool({"show", kProfile});
}
BENCHMARK(ToolShowWithGamut)->Unit(benchmark::kMillisecond);

void ToolShowJson(benchmark::State& state) {
  for (auto _ : state) Tool({"show", "--json", kProfile});
}
BENCHMARK(ToolShowJson)->Unit(benchmark::kMillisecond);

// The png, svg and pdf captures differ only in the output name, so the tool has nothing but its
// extension to pick the format from. Each iteration writes to the same path again.
void ToolPlot(benchmark::State& state, const char* name, std::vector<std::string> options) {
  const std::string out = (Scratch() / name).string();
  for (auto _ : state) {
    std::vector<std::string> args{"plot", kProfile, "-o", out};
    args.insert(args.end(), options.begin(), options.end());
    Tool(args);
  }
}
BENCHMARK_CAPTURE(ToolPlot, png_all, "p.png", {})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToolPlot, png_all_uv, "p.png", {"--uv"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToolPlot, svg_all, "p.svg", {})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToolPlot, pdf_all, "p.pdf", {})->Unit(benchmark::kMillisecond);

// In one process: the figures alone, and one picture from an open profile.
void GamutFigures(benchmark::State& state) {
  // Opening stays outside the timed loop, so only TessoGetGamut is measured.
  int32_t h = 0;
  if (TessoOpen(kProfile.c_str(), &h) != TessoErrorNone) std::abort();
  for (auto _ : state) {
    TessoGamut g{};
    if (TessoGetGamut(h, &g) != TessoErrorNone) std::abort();
    benchmark::DoNotOptimize(g.volume);
  }
  TessoClose(h);
}
BENCHMARK(GamutFigures)->Unit(benchmark::kMillisecond);

void PlotPng(benchmark::State& state) {
  const std::string out = (Scratch() / "q.png").string();
  for (auto _ : state) {
    int32_t h = 0;
    if (TessoOpen(kProfile.c_str(), &h) != TessoErrorNone) std::abort();
    const tool::PlotData d = tool::ReadPlotData(h, kProfile);
    // Layout and rendering work from d alone, so the handle can go before them; open, read and
    // close are still timed in each pass.
    TessoClose(h);
    const tool::PlotLayout l = tool::LayoutPlot(tool::PlotKind::All, false, false, 0, 0);
    if (!tool::RenderPlot(tool::PictureFormat::Png, out, l, d)) std::abort();
  }
}
BENCHMARK(PlotPng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // When a filter leaves out every plot benchmark, this call itself creates the directory and then
  // removes it. An abort skips this line and leaves the directory behind.
  fs::remove_all(Scratch());
  return 0;
}
