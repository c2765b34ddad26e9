// The CLUT readers on an open profile: reading every value of every table
// leaves the profile holding what its open counted, so the open's budget
// still bounds it (the values are decoded into the caller's buffer, not
// into the table).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "IccProfile.h"
#include "IccTagLut.h"
#include "bombs.h"
#include "bytes.h"
#include "frame/find_tag.h"
#include "frame/registry.h"
#include "held_bytes.h"
#include "tags/lut_clut.h"

TEST(ClutReaders, ReadingEveryValueHoldsNothingMore) {
  // Three lut8 tags over the same bytes: each keeps almost the whole image,
  // and its 3 × 9^4 values of one byte would take four each decoded.
  constexpr uint8_t kInputs = 4, kGrid = 9, kOutputs = 3;
  const std::vector<uint8_t> image = OverlappingLut8Image(3, kInputs, kGrid, kOutputs);
  CIccProfile profile;
  CIccMemIO io;
  io.Attach(image.data(), image.size());
  ASSERT_TRUE(profile.Read(&io));
  const uint64_t held = HeldByTags(profile);
  EXPECT_LE(held, OpenBudget(image.size()));

  tesso::ProfileTarget target(profile);
  const size_t points = 9 * 9 * 9 * 9, values = points * kOutputs;
  for (const char* sig : {"A2B0", "A2B1", "A2B2"}) {
    SCOPED_TRACE(sig);
    // The values as stored, after the tag's head and input tables (the PCS
    // is 'XYZ ', which a lut8 passes unchanged).
    const uint8_t* stored = image.data() + Be32(image, 132 + 12 * size_t(sig[3] - '0') + 4) + 48 + 256 * kInputs;
    std::vector<double> all(values);
    uint32_t space = 0;
    ASSERT_EQ(tesso::GetLutTagCLUTEntries(target, Sig(sig), &space, all.data()), TessoErrorNone);
    for (size_t i = 0; i < values; ++i) ASSERT_EQ(all[i], double(float(stored[i] / 255.0))) << i;
    double last[kOutputs];
    ASSERT_EQ(tesso::GetLutTagCLUTEntry(target, Sig(sig), int32_t(points - 1), &space, last), TessoErrorNone);
    for (size_t c = 0; c < kOutputs; ++c) EXPECT_EQ(last[c], all[values - kOutputs + c]);
  }
  EXPECT_EQ(HeldByTags(profile), held);
}
