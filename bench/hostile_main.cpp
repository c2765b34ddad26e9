// What an open costs on images built to cost memory or time: the heap peak
// of TessoCreateWithBytes against the bound 8·n + 1 MiB for an image of n
// bytes, and its time (best of several runs), which must grow linearly; then
// the heap the open profile holds, and what it holds once every CLUT value
// of its LUT tags has been read (which must be the same).
//
// Every operator new of the process is counted (heap_count.h).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "bombs.h"
#include "heap_count.h"
#include "hostile.h"
#include "tessokit.h"

namespace {

struct Case {
  std::string name;
  std::vector<uint8_t> image;
};

// Reads every CLUT value of the seven LUT tags, through the whole-table
// getters.
void ReadEveryClut(int32_t h) {
  using Info = TessoError (*)(int32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*);
  using Entries = TessoError (*)(int32_t, uint32_t*, double*);
  static const Info infos[] = {TessoGetAToB0TagInfo, TessoGetAToB1TagInfo, TessoGetAToB2TagInfo, TessoGetBToA0TagInfo,
                               TessoGetBToA1TagInfo, TessoGetBToA2TagInfo, TessoGetGamutTagInfo};
  static const Entries entries[] = {TessoGetAToB0TagCLUTEntriesInLutType, TessoGetAToB1TagCLUTEntriesInLutType,
                                    TessoGetAToB2TagCLUTEntriesInLutType, TessoGetBToA0TagCLUTEntriesInLutType,
                                    TessoGetBToA1TagCLUTEntriesInLutType, TessoGetBToA2TagCLUTEntriesInLutType,
                                    TessoGetGamutTagCLUTEntriesInLutType};
  for (size_t i = 0; i < std::size(infos); ++i) {
    uint32_t points = 0, nOut = 0, type = 0, space = 0;
    if (infos[i](h, nullptr, nullptr, &points, &nOut, &type) != TessoErrorNone) continue;
    std::vector<double> values(size_t(points) * nOut);
    entries[i](h, &space, values.data());
  }
}

void Run(const Case& c, double& worst) {
  const size_t n = c.image.size();
  // Heap peak of one open, what the open profile holds, and what it holds
  // after every CLUT value is read.
  const size_t before = bench::HeapLive();
  bench::ResetHeapPeak();
  int32_t h = 0;
  const TessoError e = TessoCreateWithBytes(c.image.data(), uint32_t(n), &h);
  const size_t peak = bench::HeapPeak() - before;
  const size_t held = bench::HeapLive() - before;
  ReadEveryClut(h);
  const size_t read = bench::HeapLive() - before;
  TessoClose(h);
  // Time: the best of runs that together take about 0.2 s (at least 3).
  double best = 1e9, total = 0;
  for (int i = 0; i < 3 || (total < 0.2 && i < 1000); ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    TessoCreateWithBytes(c.image.data(), uint32_t(n), &h);
    TessoClose(h);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, s);
    total += s;
  }
  const double bound = 8.0 * double(n) + double(1 << 20);
  std::printf("%-44s %10zu  %-6s %12zu %6.2f %9.3f ms %8.1f ns/B %12zu %12zu\n", c.name.c_str(), n,
              e == TessoErrorNone ? "opens" : "fails", peak, double(peak) / bound, best * 1e3, best * 1e9 / double(n),
              held, read);
  worst = std::max(worst, double(peak) / bound);
}

}  // namespace

int main() {
  std::vector<Case> cases;
  cases.push_back({"20 run-on 'curv' in 4 KiB", RunOnCurvImage(20, 4096)});
  cases.push_back({"1000 run-on 'curv' in 1 MiB", RunOnCurvImage(1000, 1 << 20)});
  cases.push_back({"1000 run-on 'curv' in 16 KiB", RunOnCurvImage(1000, 16 << 10)});
  for (size_t tags : {size_t(1000), size_t(10000), size_t(320000)})
    cases.push_back({std::to_string(tags) + " tags at distinct offsets", DistinctOffsetDirectory(tags)});
  for (const char* type : {"XYZ ", "curv", "zzzz", "mft2", "mAB "})
    cases.push_back(
        {std::string("1000 overlapping '") + type + "' over 1 MiB", OverlappingTagsImage(1000, 1 << 20, type)});
  cases.push_back({"1 'XYZ ' of 1 MiB", OverlappingTagsImage(1, 1 << 20, "XYZ ")});
  cases.push_back({"2 overlapping 'XYZ ' over 1 MiB", OverlappingTagsImage(2, 1 << 20, "XYZ ")});
  cases.push_back({"3 overlapping 'zzzz' over 1 MiB", OverlappingTagsImage(3, 1 << 20, "zzzz")});
  cases.push_back({"1000 'mluc' of shared strings", SharedStringMlucImage(1000, 200, 1000)});
  cases.push_back({"10 'mluc' of shared strings", SharedStringMlucImage(10, 2000, 10000)});
  cases.push_back({"100000 one-unit 'mluc' records", SharedStringMlucImage(1, 100000, 2)});
  cases.push_back({"3 overlapping 'mft1' 4 x 17^4 x 3", OverlappingLut8Image(3, 4, 17, 3)});
  cases.push_back({"8 overlapping 'vcgt' of 3 x 65535 bytes", OverlappingVcgtImage(8, 65535)});
  // The CLUTs of 2^28 grid points without outputs (tests/support/hostile.cpp).
  for (HostileImage& image : HostileImages())
    if (image.why.find("no outputs") != std::string::npos)
      cases.push_back(
          {std::string(image.why.rfind("lut16", 0) == 0 ? "'mft2'" : "'mAB '") + " CLUT of 16^7 points, no outputs",
           std::move(image.bytes)});
  std::printf(
      "an open of images built to cost memory or time (TessoCreateWithBytes): heap peak against\n"
      "8 n + 1 MiB, the best time of one open, the heap the open profile holds, and what it holds\n"
      "after every CLUT value of its LUT tags is read\n\n");
  std::printf("%-44s %10s  %-6s %12s %6s %12s %11s %12s %12s\n", "image", "bytes", "", "peak", "/bound", "time",
              "per byte", "held", "after reads");
  double worst = 0;
  for (const Case& c : cases) Run(c, worst);
  std::printf("\nlargest peak / (8 n + 1 MiB): %.2f (must be at most 1)\n", worst);
  return 0;
}
