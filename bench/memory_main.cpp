// Heap held by one open profile, against its file size.
//
// Every operator new of the process is counted (heap_count.h): the bytes
// live after TessoCreateWithBytes are what the open profile holds, the peak
// between the two is the most the open needed. Little CMS allocates with malloc; its bytes held after
// cmsOpenProfileFromMem and cmsReadTag of every tag come from mallinfo2.
#include <lcms2.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "heap_count.h"
#include "tessokit.h"
#include "workloads.h"

namespace {

struct Held {
  size_t held, peak;
};

Held TessoHeld(const bench::Image& image) {
  const size_t before = bench::HeapLive();
  bench::ResetHeapPeak();
  int32_t h = 0;
  if (TessoCreateWithBytes(image.bytes.data(), uint32_t(image.bytes.size()), &h) != TessoErrorNone) std::abort();
  const Held r{bench::HeapLive() - before, bench::HeapPeak() - before};
  TessoClose(h);
  return r;
}

size_t LcmsHeld(const bench::Image& image) {
  const size_t before = mallinfo2().uordblks;
  cmsHPROFILE p = cmsOpenProfileFromMem(image.bytes.data(), cmsUInt32Number(image.bytes.size()));
  if (!p) std::abort();
  for (cmsInt32Number i = 0, n = cmsGetTagCount(p); i < n; ++i)
    cmsReadTag(p, cmsGetTagSignature(p, cmsUInt32Number(i)));
  const size_t after = mallinfo2().uordblks;
  cmsCloseProfile(p);
  return after - before;
}

void Print(const bench::Image& image, double& worst) {
  const Held t = TessoHeld(image);
  const size_t l = LcmsHeld(image);
  const double size = double(image.bytes.size());
  std::printf("%-28s %10zu %12zu %7.2fx %12zu %7.2fx %12zu %7.2fx\n", image.name.c_str(), image.bytes.size(), t.held,
              t.held / size, t.peak, t.peak / size, l, l / size);
  worst = std::max(worst, t.held / size);
}

}  // namespace

int main(int argc, char** argv) {
  const bool all = argc > 1 && std::string(argv[1]) == "--all";
  std::printf(
      "heap held by one open profile (TessoKit: after TessoCreateWithBytes; Little CMS: after\n"
      "cmsOpenProfileFromMem and cmsReadTag of every tag), and TessoKit's peak during the open\n\n");
  std::printf("%-28s %10s %12s %8s %12s %8s %12s %8s\n", "profile", "file", "Tesso held", "x file", "Tesso peak",
              "x file", "LCMS held", "x file");
  double worst = 0.0;
  const bench::ImageSet& corpus = bench::Corpus();
  const bench::Image* largest = &corpus.images[0];
  for (const bench::Image& image : corpus.images) {
    if (image.bytes.size() > largest->bytes.size()) largest = &image;
    if (all) Print(image, worst);
  }
  if (!all) Print(*largest, worst);
  Print(bench::Lut16Profile().images[0], worst);
  Print(bench::LutAtoBProfile().images[0], worst);
  std::printf("\nlargest TessoKit held / file size among these: %.2fx (goal: at most 3x)%s\n", worst,
              all ? "" : "; --all lists every corpus file");
  return 0;
}
