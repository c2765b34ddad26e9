// Number encodings and signature text of the ICC core.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "IccUtil.h"

TEST(IccNumbers, DtoFRoundsHalvesAwayFromZeroAndClamps) {
  struct Case {
    double in;
    uint32_t stored;
  };
  const Case cases[] = {
      {0.9642, 0x0000F6D6}, {1.0, 0x00010000},     {0.8249, 0x0000D32D},   {0.1, 6554},
      {0.2, 13107},         {0.3, 19661},          {0.95, 62259},          {-0.25, 0xFFFFC000},
      {2.4, 157286},        {40000.0, 0x7FFF0000}, {-40000.0, 0x80000000}, {0.0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(uint32_t(icDtoF(float(c.in))), c.stored) << c.in;
  EXPECT_EQ(icDtoF(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(icFtoD(0x7FFF0000), 32767.0f);
}

// Widening to double exposes rounding that a float comparison could hide: 0xF6D6 is 63190, and
// 63190 / 65536 is exactly 0.964202880859375.
TEST(IccNumbers, FixedToFloatIsOneRounding) {
  EXPECT_EQ(double(icFtoD(0x0000F6D6)), 0.964202880859375);
  EXPECT_EQ(double(icFtoD(0x0000D32D)), 0.8249053955078125);
  EXPECT_EQ(double(icFtoD(icS15Fixed16Number(0xFFFFC000))), -0.25);
}

TEST(IccNumbers, NormalisedTablesRoundTripEveryInteger) {
  // ASSERT stops at the first mismatch, so a broken conversion doesn't report thousands of
  // failures.
  for (unsigned n = 0; n <= 255; ++n) ASSERT_EQ(icFtoU8(icU8toF(uint8_t(n))), n);
  for (unsigned n = 0; n <= 65535; ++n) ASSERT_EQ(icFtoU16(icU16toF(uint16_t(n))), n);
  EXPECT_EQ(icFtoU16(-0.5f), 0);
  EXPECT_EQ(icFtoU16(1.5f), 65535);
  EXPECT_EQ(icFtoU8(std::numeric_limits<float>::quiet_NaN()), 0);
}

// Trailing zero bytes are dropped, but a zero before a letter, or an unprintable byte, turns the
// whole value into hex.
TEST(IccSignatureText, Formats) {
  struct Case {
    uint32_t sig;
    const char* text;
  };
  const Case cases[] = {
      {0x64657363, "desc"},      {0x61620000, "ab"},        {0, ""},
      {0x01020304, "01020304h"}, {0x00000041, "00000041h"}, {0x61006200, "61006200h"},
      {0x7F414243, "7F414243h"}, {0x61E92020, "61E92020h"}, {0x58595A20, "XYZ "},
  };
  // Holds the longest result: eight hex digits, the 'h' and the terminator.
  char buf[10];
  for (const Case& c : cases) EXPECT_STREQ(icGetSigStr(buf, c.sig), c.text) << std::hex << c.sig;
}

// Short text is padded with spaces, long text is cut to four characters, and nine characters
// ending in 'h' are read as hex, giving 0 on a bad digit.
TEST(IccSignatureText, Parses) {
  struct Case {
    const char* text;
    uint32_t sig;
  };
  const Case cases[] = {
      {"", 0x3F3F3F3F},     {"A", 0x41202020},      {"XYZ", 0x58595A20},
      {"Tavi", 0x54617669}, {"abcdef", 0x61626364}, {"01020304h", 0x01020304},
      {"zz020304h", 0},     {"a\xE9", 0x61E92020},  {"abcdefghij", 0x61626364},
  };
  for (const Case& c : cases) EXPECT_EQ(icGetSigVal(c.text), c.sig) << c.text;
}

TEST(IccSignatureText, CopyrightNoticeIsOneLineOf80) {
  EXPECT_EQ(std::string(icCopyrightNotice).size(), 80u);
  EXPECT_EQ(std::string(icCopyrightNotice).rfind("Copyright (c) 2003-2008 ", 0), 0u);
}
