// Reading the 'vcgt' tag: both forms, bounded, anything else kept as the
// unknown form; evaluation of either form; the profile keeps its bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "IccProfile.h"
#include "IccTagFactory.h"
#include "IccTagVcgt.h"
#include "bytes.h"
#include "profile_image.h"
#include "tag_io.h"

namespace {

using Form = IccVcgtContent::Form;

// A table-form tag: channels x entries values of entrySize bytes.
Bytes Table(uint16_t channels, uint16_t entries, uint16_t entrySize, const std::vector<uint16_t>& values) {
  // The head is 18 bytes. The values are written as given and not checked against channels *
  // entries, so a test can make a table shorter than its head claims.
  Bytes b;
  b.sig("vcgt").u32(0).u32(0).u16(channels).u16(entries).u16(entrySize);
  // Sizes other than 1 write 16-bit values. The "entries of 4 bytes" case therefore passes six of
  // them to get the 12 bytes that three 4-byte entries need.
  for (uint16_t v : values) entrySize == 1 ? b.u8(v) : b.u16(v);
  return b;
}

// A formula-form tag: per channel gamma, minimum, maximum.
Bytes Formula(const double (&f)[9]) {
  Bytes b;
  b.sig("vcgt").u32(0).u32(1);
  for (double v : f) b.s15(v);
  return b;
}

double Eval(const CIccTagVcgt& tag, int channel, double x) {
  // Starts outside 0 ... 1, so an Evaluate that leaves the value untouched cannot pass for a
  // result.
  double v = -1.0;
  EXPECT_TRUE(tag.Evaluate(channel, x, v));
  return v;
}

TEST(VcgtRead, TableForms) {
  struct Row {
    const char* why;
    std::vector<uint8_t> bytes;
    uint16_t channels, entries, entrySize;
    double redAtHalf, blueAtOne;
  };
  // Values are stored one whole channel after another. In the first row red is {0, 65535}, 0.5
  // halfway, and blue {65535, 0}, 0 at the end. In the second the middle entry gives 13107 / 65535
  // = 0.2, and blue reads the same single channel.
  const Row rows[] = {
      {"three 16-bit channels", Table(3, 2, 2, {0, 65535, 1000, 3000, 65535, 0}), 3, 2, 2, 0.5, 0.0},
      {"one 16-bit channel serves all three", Table(1, 3, 2, {0, 13107, 65535}), 1, 3, 2, 0.2, 1.0},
      {"8-bit entries", Table(3, 2, 1, {0, 255, 0, 255, 255, 51}), 3, 2, 1, 0.5, 0.2},
      {"bytes after the table are allowed", Bytes(Table(1, 2, 2, {0, 65535})).u16(0xBEEF), 1, 2, 2, 0.5, 1.0},
  };
  for (const Row& r : rows) {
    CIccTagVcgt tag;
    ASSERT_TRUE(ReadFrom(tag, r.bytes)) << r.why;
    EXPECT_EQ(tag.GetForm(), Form::Table) << r.why;
    EXPECT_EQ(tag.Channels(), r.channels) << r.why;
    EXPECT_EQ(tag.Entries(), r.entries) << r.why;
    EXPECT_EQ(tag.EntrySize(), r.entrySize) << r.why;
    EXPECT_NEAR(Eval(tag, 0, 0.5), r.redAtHalf, 1e-9) << r.why;
    EXPECT_NEAR(Eval(tag, 2, 1.0), r.blueAtOne, 1e-9) << r.why;
  }
}

TEST(VcgtRead, InterpolatesAndSamplesTheEntriesExactly) {
  CIccTagVcgt tag;
  ASSERT_TRUE(ReadFrom(tag, Table(3, 3, 2, {0, 30000, 60000, 0, 0, 0, 65535, 65535, 65535})));
  // Three entries span two intervals, so x = 0.25 falls at position 0.5, halfway between 0 and
  // 30000. x = 0.75 falls at 1.5, halfway between 30000 and 60000.
  EXPECT_DOUBLE_EQ(Eval(tag, 0, 0.25), 15000.0 / 65535.0);
  EXPECT_DOUBLE_EQ(Eval(tag, 0, 0.75), 45000.0 / 65535.0);
  EXPECT_DOUBLE_EQ(Eval(tag, 0, -3.0), 0.0);  // x clamped
  EXPECT_DOUBLE_EQ(Eval(tag, 0, 7.0), 60000.0 / 65535.0);
  double s[3];
  // Three samples of a three-entry curve fall on the entries themselves, so the middle one is
  // compared without any tolerance.
  ASSERT_TRUE(tag.Sample(0, 3, s));
  EXPECT_EQ(s[1], 30000.0 / 65535.0);
  double v;
  EXPECT_FALSE(tag.Evaluate(3, 0.5, v));
  EXPECT_FALSE(tag.Evaluate(-1, 0.5, v));
}

TEST(VcgtRead, FormulaEvaluatesAsWritten) {
  const double f[9] = {2.2, 0.0, 1.0, 1.8, 0.1, 0.9, 1.0, 0.05, 0.95};
  CIccTagVcgt tag;
  ASSERT_TRUE(ReadFrom(tag, Formula(f)));
  ASSERT_EQ(tag.GetForm(), Form::Formula);
  for (int c = 0; c < 3; ++c) {
    // The values are what the s15Fixed16 numbers hold.
    const double g = std::round(f[3 * c] * 65536) / 65536, lo = std::round(f[3 * c + 1] * 65536) / 65536,
                 hi = std::round(f[3 * c + 2] * 65536) / 65536;
    double gamma, minimum, maximum;
    tag.FormulaOf(c, gamma, minimum, maximum);
    // The tolerance is finer than the rounding of the format: 2.2 is stored as 144179 / 65536,
    // about 3e-6 less, so a value that skipped the rounding would fail.
    EXPECT_NEAR(gamma, g, 1e-7);
    for (double x : {0.0, 0.1, 0.5, 0.9, 1.0})
      EXPECT_NEAR(Eval(tag, c, x), lo + (hi - lo) * std::pow(x, g), 1e-6) << c << " " << x;
  }
}

TEST(VcgtRead, HostileFormulasStayWithinTheRamp) {
  // A negative gamma, a maximum far above 1, a minimum below 0: evaluation
  // stays finite and within 0 ... 1.
  const double f[9] = {-2.0, 0.0, 1.0, 0.0, -5.0, 300.0, 1e-4, 2.0, -2.0};
  // Channel 0 raises 0 to a negative power, which is infinite; channel 1 runs from -5 to 300;
  // channel 2 has its minimum above its maximum. The NaN input must give a number in range too.
  CIccTagVcgt tag;
  ASSERT_TRUE(ReadFrom(tag, Formula(f)));
  for (int c = 0; c < 3; ++c)
    for (double x : {0.0, 1e-300, 0.5, 1.0, std::nan("")}) {
      const double v = Eval(tag, c, x);
      // A NaN result fails as well, since both comparisons are false for it.
      EXPECT_TRUE(v >= 0.0 && v <= 1.0) << c << " " << x << " " << v;
    }
}

TEST(VcgtRead, OtherContentIsTheUnknownForm) {
  struct Row {
    const char* why;
    std::vector<uint8_t> bytes;
  };
  // Near misses are among the rows: 767 values where 3 * 256 = 768 are claimed, and 4-byte entries
  // whose bytes are all there, so that only the entry size can turn them down.
  const Row rows[] = {
      {"form 2", Bytes().sig("vcgt").u32(0).u32(2).zeros(40)},
      {"no form word", Bytes().sig("vcgt").u32(0)},
      {"only the type", Bytes().sig("vcgt")},
      {"two channels", Table(2, 2, 2, {0, 1, 2, 3})},
      {"no entries", Table(3, 0, 2, {})},
      {"entries of 4 bytes", Table(3, 1, 4, {0, 0, 0, 0, 0, 0})},
      {"table shorter than its count", Table(3, 256, 2, std::vector<uint16_t>(767, 0))},
      {"table head cut", Bytes().sig("vcgt").u32(0).u32(0).u16(3).u16(256)},
      {"a count of 65535 entries over 12 bytes", Bytes().sig("vcgt").u32(0).u32(0).u16(3).u16(65535).u16(2).zeros(12)},
      {"formula cut", Bytes().sig("vcgt").u32(0).u32(1).s15(2.2).s15(0).s15(1)},
  };
  for (const Row& r : rows) {
    CIccTagVcgt tag;
    // Read succeeds on content it cannot interpret. The form reports that, and evaluating,
    // sampling and writing then return false.
    ASSERT_TRUE(ReadFrom(tag, r.bytes)) << r.why;
    EXPECT_EQ(tag.GetForm(), Form::Unknown) << r.why;
    double v;
    EXPECT_FALSE(tag.Evaluate(0, 0.5, v)) << r.why;
    EXPECT_FALSE(tag.Sample(0, 1, &v)) << r.why;
    std::vector<uint8_t> out;
    CIccVectorIO io(out);
    EXPECT_FALSE(tag.Write(&io)) << r.why << ": an unknown form is never written from the model";
  }
}

TEST(VcgtRead, ReadsWithinItsSizeAndFailsOnlyOnAShortSource) {
  // 18 bytes of head and 4 of table make 22. Size 20 stops inside the table, while 23 is more than
  // the source has and fails the read. Size 3 does not even cover the type signature.
  const std::vector<uint8_t> bytes = Table(1, 2, 2, {0, 65535});
  CIccTagVcgt tag;
  // A size that stops within the table: the unknown form, the rest unread.
  ASSERT_TRUE(ReadFrom(tag, bytes, 20));
  EXPECT_EQ(tag.GetForm(), Form::Unknown);
  CIccTagVcgt longer;
  EXPECT_FALSE(ReadFrom(longer, bytes, int64_t(bytes.size()) + 1));
  CIccTagVcgt tiny;
  EXPECT_FALSE(ReadFrom(tiny, bytes, 3));
}

TEST(VcgtRead, WrittenTablesReadBack) {
  CIccTagVcgt tag;
  std::vector<icUInt16Number> t(3 * 4);
  for (size_t i = 0; i < t.size(); ++i) t[i] = icUInt16Number(i * 5000);
  // The first argument is the number of entries per channel: 4 for a vector of 12 values, so three
  // channels. The largest value, 11 * 5000 = 55000, still fits 16 bits.
  tag.SetTable(4, t);
  CIccTagVcgt back;
  ASSERT_TRUE(ReadFrom(back, Written(tag)));
  EXPECT_EQ(back.GetForm(), Form::Table);
  EXPECT_EQ(back.Table(), t);
  // 8-bit entries are written as 8 bits.
  CIccTagVcgt narrow;
  ASSERT_TRUE(ReadFrom(narrow, Table(3, 2, 1, {0, 255, 1, 254, 2, 253})));
  EXPECT_EQ(Written(narrow), Table(3, 2, 1, {0, 255, 1, 254, 2, 253}).vec());
}

TEST(VcgtRead, TheFactoryMakesTheClassAndTheProfileKeepsItsBytes) {
  std::unique_ptr<CIccTag> made(CIccSpecTagFactory::CreateTag(icSigVcgtType));
  EXPECT_STREQ(made->GetClassName(), "CIccTagVcgt");
  // Each kind round-trips byte for byte through a profile, the unknown ones too.
  const std::vector<uint8_t> tags[] = {
      Bytes(Table(3, 2, 2, {1, 2, 3, 4, 5, 6})).u16(0xBEEF),
      Formula({2.2, 0, 1, 2.2, 0, 1, 2.2, 0, 1}),
      Bytes().sig("vcgt").u32(7).u32(9).str("made by someone else"),
      Table(3, 256, 2, std::vector<uint16_t>(100, 7)),
  };
  // Two of these read as the unknown form, which the tag refuses to write. An identical image
  // therefore shows that the profile wrote the bytes it had read, including the two extra bytes
  // after the first table.
  for (const std::vector<uint8_t>& t : tags) {
    const std::vector<uint8_t> image = MakeProfileImage({{"vcgt", t}});
    CIccProfile p;
    CIccMemIO in;
    in.Attach(image.data(), image.size());
    ASSERT_TRUE(p.Read(&in));
    // The tag is looked up before serializing, so the bytes are compared after the profile has
    // handed out its tag object.
    EXPECT_STREQ(p.FindTag(icSigVcgtType)->GetClassName(), "CIccTagVcgt");
    std::vector<uint8_t> again;
    ASSERT_TRUE(p.Serialize(again));
    EXPECT_EQ(again, image);
  }
}

}  // namespace
