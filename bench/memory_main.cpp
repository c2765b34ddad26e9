// Heap held by one open profile, against its file size.
//
// Every operator new of the process is counted (the library's C++ objects
// and containers all come from it): the bytes live after TessoCreateWithBytes
// are what the open profile holds, the peak between the two is the most the
// open needed. Little CMS allocates with malloc; its bytes held after
// cmsOpenProfileFromMem and cmsReadTag of every tag come from mallinfo2.
#include <lcms2.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "tessokit.h"
#include "workloads.h"

namespace {

size_t g_live = 0, g_peak = 0;

// Each block carries its size in front of it.
constexpr size_t kHead = 16;

void* Allocate(size_t n) {
  void* p = std::malloc(n + kHead);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  g_live += n;
  g_peak = std::max(g_peak, g_live);
  return static_cast<char*>(p) + kHead;
}

void Release(void* p) {
  if (!p) return;
  char* block = static_cast<char*>(p) - kHead;
  g_live -= *reinterpret_cast<size_t*>(block);
  std::free(block);
}

struct Held {
  size_t held, peak;
};

Held TessoHeld(const bench::Image& image) {
  const size_t before = g_live;
  g_peak = g_live;
  int32_t h = 0;
  if (TessoCreateWithBytes(image.bytes.data(), uint32_t(image.bytes.size()), &h) != TessoErrorNone) std::abort();
  const Held r{g_live - before, g_peak - before};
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

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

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
