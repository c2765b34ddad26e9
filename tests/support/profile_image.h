// Hand-made profile images: a minimal header and a tag directory around
// caller-supplied tag bytes, laid out as the core writes them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "bytes.h"

struct TagBytes {
  const char* sig;
  std::vector<uint8_t> data;
};

// A version 4 display-class RGB/XYZ header (or the given class/space/PCS),
// followed by the tags in order, each 4-aligned.
std::vector<uint8_t> MakeProfileImage(const std::vector<TagBytes>& tags,
                                      uint32_t version = 0x04200000,
                                      const char* cls = "mntr", const char* space = "RGB ",
                                      const char* pcs = "XYZ ");
