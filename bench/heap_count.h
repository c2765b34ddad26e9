// A count of the process's heap: every operator new and delete of a program
// that links heap_count.cpp goes through it (the library's C++ objects and
// containers all come from it; malloc does not).
#pragma once

#include <cstddef>

namespace bench {

// Bytes allocated through operator new and not yet released.
std::size_t HeapLive();
// The most HeapLive() has been since the last ResetHeapPeak().
std::size_t HeapPeak();
// Starts a new peak at what is live now.
void ResetHeapPeak();

}  // namespace bench
