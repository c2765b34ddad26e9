// The 'vcgt' tag class: its two forms' bytes, and a sink that refuses bytes.
#include <gtest/gtest.h>

#include "bytes.h"
#include "synth/vcgt.h"

TEST(VcgtTag, FormulaFormBytes) {
  CIccTagVcgt tag;
  // The formula's numbers are written as signed 16.16 values, which reach down to -32768; -40000
  // is held there and comes out as 0x80000000.
  tag.SetFormula({2.2f, 0, 1, -40000.0f /* clamped */, 0, 1, 1, 0, 1});
  std::vector<uint8_t> out;
  CIccVectorIO io(out);
  ASSERT_TRUE(tag.Write(&io));
  Bytes expected;
  expected.sig("vcgt").u32(0).u32(1);
  expected.u32(uint32_t(int32_t(2.2f * 65536.0 + 0.5))).u32(0).u32(0x10000);
  expected.u32(0x80000000).u32(0).u32(0x10000);
  expected.u32(0x10000).u32(0).u32(0x10000);
  EXPECT_EQ(out, expected.vec());
}

TEST(VcgtTag, WriteFailsWhenTheSinkRefusesBytes) {
  CIccTagVcgt tag;
  // The default tag takes 1554 bytes, so the last capacity is one byte short. The buffer is one
  // byte larger than the capacity so that it is not empty at capacity 0.
  for (size_t capacity : {size_t(0), size_t(11), size_t(17), size_t(1553)}) {
    std::vector<uint8_t> buf(capacity + 1);
    CIccMemIO io;
    io.AttachForWriting(buf.data(), capacity);
    EXPECT_FALSE(tag.Write(&io)) << capacity;
  }
  std::vector<uint8_t> buf(1554);
  CIccMemIO io;
  io.AttachForWriting(buf.data(), buf.size());
  EXPECT_TRUE(tag.Write(&io));
  // Content of neither form (read from bytes) is written from its kept
  // bytes only.
  const std::vector<uint8_t> other = Bytes().sig("vcgt").u32(0).u32(2).vec();
  CIccMemIO in;
  in.Attach(other.data(), other.size());
  CIccTagVcgt unknown;
  ASSERT_TRUE(unknown.Read(uint32_t(other.size()), &in));
  // This buffer has just held a whole tag, so the failure comes from the content and not from a
  // lack of room.
  io.AttachForWriting(buf.data(), buf.size());
  EXPECT_FALSE(unknown.Write(&io));
}

TEST(VcgtTag, CopiesAreIndependent) {
  CIccTagVcgt tag;
  std::unique_ptr<CIccTag> copy(tag.NewCopy());
  tag.SetTable(2, {1, 2, 3, 4, 5, 6});
  // The copy was taken before SetTable and still has the default ramp, where entry 5 is 5 × 257;
  // the changed tag would give 6.
  EXPECT_EQ(static_cast<CIccTagVcgt*>(copy.get())->Table()[5], 5 * 257);
  EXPECT_STREQ(copy->GetClassName(), "CIccTagVcgt");
}
