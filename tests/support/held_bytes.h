// What an open profile's tags hold, as the profile reader counts it against
// its budget, for the core's unit tests (header-only).
#pragma once

#include <cstddef>
#include <cstdint>

#include "IccProfile.h"

// The kept bytes and the models (CIccTag::HeldBytes) of the distinct tags.
inline uint64_t HeldByTags(const CIccProfile& p) {
  uint64_t held = 0;
  const auto& e = p.TagEntries();
  for (size_t i = 0; i < e.size(); ++i) {
    bool first = true;
    for (size_t j = 0; j < i && first; ++j) first = e[j].tag != e[i].tag;
    if (!first) continue;
    if (e[i].Kept()) held += e[i].Kept()->size();
    held += e[i].tag->HeldBytes();
  }
  return held;
}

// The most the tags of a profile read from imageBytes bytes may hold.
inline uint64_t OpenBudget(size_t imageBytes) {
  return CIccProfile::kMaxHeldBytesPerSourceByte * imageBytes + CIccProfile::kHeldBytesFloor;
}
