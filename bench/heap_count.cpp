/*
 * Counts the bytes requested through operator new by storing each block's size in front of it, so
 * that delete can subtract what new added. The replaced operators all lead to Allocate and
 * Release, which share the live and peak counters.
 */
#include "heap_count.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

std::size_t g_live = 0, g_peak = 0;

// Each block carries its size in front of it.
constexpr std::size_t kHead = 16;

void* Allocate(std::size_t n) {
  void* p = std::malloc(n + kHead);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  g_live += n;
  g_peak = std::max(g_peak, g_live);
  // A request for 100 bytes takes 116 from malloc but counts as 100. Shifting by 16 keeps a
  // 16-byte alignment.
  return static_cast<char*>(p) + kHead;
}

void Release(void* p) {
  if (!p) return;
  char* block = static_cast<char*>(p) - kHead;
  g_live -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

namespace bench {

std::size_t HeapLive() { return g_live; }
std::size_t HeapPeak() { return g_peak; }
void ResetHeapPeak() { g_peak = g_live; }

}  // namespace bench

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
