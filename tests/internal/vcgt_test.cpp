// The 'vcgt' tag class: its two forms' bytes, and a sink that refuses bytes.
#include <gtest/gtest.h>

#include "bytes.h"
#include "synth/vcgt.h"

TEST(VcgtTag, FormulaFormBytes) {
  CIccTagVcgt tag;
  tag.m_form = CIccTagVcgt::kFormulaForm;
  tag.m_formula[0] = 2.2f;
  tag.m_formula[3] = -40000.0f;  // clamped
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
  tag.m_form = 2;
  io.AttachForWriting(buf.data(), buf.size());
  EXPECT_FALSE(tag.Write(&io));
}

TEST(VcgtTag, CopiesAreIndependent) {
  CIccTagVcgt tag;
  std::unique_ptr<CIccTag> copy(tag.NewCopy());
  tag.m_table[5] = 1;
  EXPECT_EQ(static_cast<CIccTagVcgt*>(copy.get())->m_table[5], 5 * 257);
  EXPECT_STREQ(copy->GetClassName(), "CIccTagVcgt");
}
