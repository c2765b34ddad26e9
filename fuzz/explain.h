// Diagnosis for findings: which tag of a profile image no longer reads.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "IccByteReader.h"
#include "IccIO.h"
#include "IccProfile.h"
#include "IccTagFactory.h"

// Reads the image's directory and each tag on its own, and names on stderr
// every tag that does not read, so a finding points at its tag.
inline void ExplainUnreadable(const std::vector<uint8_t>& image) {
  auto be32 = [&image](size_t at) { return at + 4 <= image.size() ? icGetBE32(image.data() + at) : 0u; };
  const uint32_t count = be32(128);
  for (uint64_t i = 0; i < count && 144 + 12 * i <= image.size(); ++i) {
    const uint32_t sig = be32(132 + 12 * i), offset = be32(136 + 12 * i), size = be32(140 + 12 * i);
    const uint32_t type = be32(offset);
    CIccMemIO io;
    io.Attach(image.data(), image.size());
    std::unique_ptr<CIccTag> tag(CIccSpecTagFactory::CreateTag(type));
    if (!io.Seek(offset, icSeekSet) || !tag->Read(size, &io))
      std::fprintf(stderr, "entry %u (signature %08X, type %08X, %u bytes at %u) does not read\n", unsigned(i),
                   unsigned(sig), unsigned(type), unsigned(size), unsigned(offset));
    if (std::getenv("FUZZ_EXPLAIN_DUMP") && !tag->Read(size, &io)) {
      for (uint64_t b = offset; b < uint64_t(offset) + size && b < image.size(); ++b)
        std::fprintf(stderr, "%02x%s", image[b], (b - offset) % 16 == 15 ? "\n" : " ");
      std::fprintf(stderr, "\n");
    }
  }
}
