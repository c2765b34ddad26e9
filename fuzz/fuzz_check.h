// What a fuzz target asserts about the library: a broken promise prints
// what was promised and aborts, which libFuzzer reports as a finding (and
// the replay as a failed test), with the input kept.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond, promise)                                                           \
  do {                                                                                      \
    if (!(cond)) {                                                                          \
      std::fprintf(stderr, "%s:%d: broken: %s (%s)\n", __FILE__, __LINE__, promise, #cond); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)
