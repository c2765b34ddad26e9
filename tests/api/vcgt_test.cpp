// The 'vcgt' exports: reading either form of the tag, writing a table of
// the caller's curves, and what Little CMS and ArgyllCMS read back.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <unistd.h>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "corpus.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

// The tag signature as a number, the ASCII codes of v, c, g and t from the high byte down, as
// WrittenTag and TagOrder take it.
constexpr uint32_t kVcgt = 0x76636774;

class Vcgt : public ApiTestWithProfile {};

struct Info {
  int32_t form = -1;
  // No test here expects 99 for any of these, so an output the library leaves unwritten fails the
  // comparison.
  uint32_t channels = 99, entries = 99, entrySize = 99;
};

// A failing call is recorded but does not stop the test; the caller then gets the starting values
// above.
Info ReadInfo(int32_t h) {
  Info i;
  EXPECT_EQ(TessoGetVCGTtagInfo(h, &i.form, &i.channels, &i.entries, &i.entrySize), TessoErrorNone);
  return i;
}

// Samples channel c at n even steps, element k being the value at k / (n - 1). With n equal to a
// table's entry count the samples fall on the entries themselves, which is how the tests read a
// table back. The -1.0 fill lies outside the range 0 to 1, so an element left unwritten shows.
std::vector<double> Channel(int32_t h, int32_t c, int32_t n) {
  std::vector<double> v(size_t(n), -1.0);
  EXPECT_EQ(TessoGetVCGTtagChannel(h, c, n, v.data()), TessoErrorNone);
  return v;
}

// Three curves of n entries: red x^2.2, green a straight ramp 0.1 ... 0.9,
// blue x^0.8.
std::array<std::vector<double>, 3> Curves(size_t n) {
  std::array<std::vector<double>, 3> c;
  for (size_t i = 0; i < n; ++i) {
    // n has to be 2 or more, or this divides by zero. The last x is exactly 1, so red and blue run
    // over the full range from 0 to 1.
    const double x = double(i) / double(n - 1);
    c[0].push_back(std::pow(x, 2.2));
    c[1].push_back(0.1 + 0.8 * x);
    c[2].push_back(std::pow(x, 0.8));
  }
  return c;
}

TEST_F(Vcgt, TheLinearTableReads) {
  ASSERT_EQ(TessoSetVCGTTagLiner(h_), TessoErrorNone);
  const Info i = ReadInfo(h_);
  EXPECT_EQ(i.form, TessoVCGTFormTable);
  EXPECT_EQ(i.channels, 3u);
  EXPECT_EQ(i.entries, 256u);
  EXPECT_EQ(i.entrySize, 2u);
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> v = Channel(h_, c, 256);
    // k * 257 spreads 0 to 255 evenly over 16 bits: 128 gives 32896 and 255 gives 65535. The
    // comparison can be exact because the 256 samples meet the 256 entries and nothing is
    // interpolated.
    for (int k = 0; k < 256; ++k) EXPECT_EQ(v[size_t(k)], k * 257 / 65535.0);
  }
  // Each output is optional, so a call with none of them still tells whether the tag can be read.
  EXPECT_EQ(TessoGetVCGTtagInfo(h_, nullptr, nullptr, nullptr, nullptr), TessoErrorNone);
  EXPECT_EQ(TessoGetVCGTtagFormula(h_, 0, nullptr, nullptr, nullptr), TessoErrorTagType);
}

TEST_F(Vcgt, ResultCodesInTheirOrder) {
  double v[4];
  int32_t form;
  // A null buffer is refused before the handle is looked up, so this gives TessoErrorFailed
  // although h_ + 1 is not open. The checks on h_ + 1 stand before LoadImage, which opens a
  // further profile.
  EXPECT_EQ(TessoGetVCGTtagChannel(h_ + 1, 0, 4, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoGetVCGTtagChannel(h_ + 1, 0, 4, v), TessoErrorNoProfile);
  EXPECT_EQ(TessoGetVCGTtagInfo(h_ + 1, &form, nullptr, nullptr, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(TessoGetVCGTtagFormula(h_ + 1, 0, nullptr, nullptr, nullptr), TessoErrorNoProfile);
  // The fixture's profile starts without a 'vcgt' tag; these three lines need that and must come
  // before the table is set.
  EXPECT_EQ(TessoGetVCGTtagInfo(h_, &form, nullptr, nullptr, nullptr), TessoErrorNoTag);
  EXPECT_EQ(TessoGetVCGTtagChannel(h_, 0, 4, v), TessoErrorNoTag);
  EXPECT_EQ(TessoGetVCGTtagFormula(h_, 0, nullptr, nullptr, nullptr), TessoErrorNoTag);
  ASSERT_EQ(TessoSetVCGTTagLiner(h_), TessoErrorNone);
  EXPECT_EQ(TessoGetVCGTtagChannel(h_, 0, 0, v), TessoErrorBadValue);
  EXPECT_EQ(TessoGetVCGTtagChannel(h_, 3, 4, v), TessoErrorIndex);
  EXPECT_EQ(TessoGetVCGTtagChannel(h_, -1, 4, v), TessoErrorIndex);
  // A single sample is allowed although k / (n - 1) has no meaning for it; it is the value at 0.
  ASSERT_EQ(TessoGetVCGTtagChannel(h_, 2, 1, v), TessoErrorNone);
  EXPECT_EQ(v[0], 0.0);

  // A tag of another type under 'vcgt'.
  const int32_t other = LoadImage(MakeProfileImage({{"vcgt", Bytes().sig("XYZ ").u32(0).s15(1).s15(1).s15(1)}}));
  // The tag is present under the right signature but its data begins with another type, so the
  // answer is TessoErrorTagType and not TessoErrorNoTag.
  EXPECT_EQ(TessoGetVCGTtagInfo(other, &form, nullptr, nullptr, nullptr), TessoErrorTagType);
  EXPECT_EQ(TessoGetVCGTtagChannel(other, 0, 4, v), TessoErrorTagType);
}

TEST_F(Vcgt, AFormulaReadsAndEvaluatesAsItSays) {
  // Red gamma 2.2 over 0 ... 1, green 1.8 over 0.1 ... 0.9, blue 1.0 over
  // 0.05 ... 0.95.
  const double f[9] = {2.2, 0.0, 1.0, 1.8, 0.1, 0.9, 1.0, 0.05, 0.95};
  Bytes tag;
  tag.sig("vcgt").u32(0).u32(1);
  for (double x : f) tag.s15(x);
  const std::vector<uint8_t> image = MakeProfileImage({{"vcgt", tag}});
  const int32_t h = LoadImage(image);
  const Info i = ReadInfo(h);
  EXPECT_EQ(i.form, TessoVCGTFormFormula);
  EXPECT_EQ(i.channels, 3u);
  // A formula has no entries, and this zero count is not an error.
  EXPECT_EQ(i.entries, 0u);
  cmsHPROFILE lcms = cmsOpenProfileFromMem(image.data(), cmsUInt32Number(image.size()));
  ASSERT_NE(lcms, nullptr);
  // Little CMS returns an array of three curves that stays the property of the profile. It is not
  // freed here, and it must not be used after cmsCloseProfile.
  auto** curves = static_cast<cmsToneCurve**>(cmsReadTag(lcms, cmsSigVcgtTag));
  ASSERT_NE(curves, nullptr);
  for (int c = 0; c < 3; ++c) {
    double g, lo, hi;
    ASSERT_EQ(TessoGetVCGTtagFormula(h, c, &g, &lo, &hi), TessoErrorNone);
    // The tag holds steps of 1/65536, so 2.2 is stored as 144179 / 65536, about 2.199997, and
    // cannot be compared exactly.
    EXPECT_NEAR(g, f[3 * c], 1e-4);
    EXPECT_NEAR(lo, f[3 * c + 1], 1e-4);
    EXPECT_NEAR(hi, f[3 * c + 2], 1e-4);
    const std::vector<double> v = Channel(h, c, 11);
    for (int k = 0; k <= 10; ++k) {
      const double x = k / 10.0;
      // The expected value uses g, lo and hi as read back, not the figures in f, so the rounding
      // in the tag drops out and 1e-12 can hold. For green at x = 0.5 it is 0.1 + 0.8 * 0.5^1.8,
      // about 0.33.
      EXPECT_NEAR(v[size_t(k)], lo + (hi - lo) * std::pow(x, g), 1e-12) << c << " " << x;
      EXPECT_NEAR(v[size_t(k)], cmsEvalToneCurveFloat(curves[c], float(x)), 2e-3) << "Little CMS, " << c << " " << x;
    }
  }
  cmsCloseProfile(lcms);
  EXPECT_EQ(TessoGetVCGTtagFormula(h, 3, nullptr, nullptr, nullptr), TessoErrorIndex);
  // Untouched, it is saved as it came.
  EXPECT_EQ(WrittenTag(h, kVcgt), tag.vec());
}

TEST_F(Vcgt, AnUnknownFormIsReportedKeptAndNeverEvaluated) {
  // Form 7 is neither the table (0) nor the formula (1), and the text after it gives the tag a
  // body that must survive saving.
  const std::vector<uint8_t> tag = Bytes().sig("vcgt").u32(0).u32(7).str("someone else's form");
  const int32_t h = LoadImage(MakeProfileImage({{"vcgt", tag}}));
  const Info i = ReadInfo(h);
  EXPECT_EQ(i.form, TessoVCGTFormUnknown);
  EXPECT_EQ(i.channels, 0u);
  EXPECT_EQ(i.entries, 0u);
  EXPECT_EQ(i.entrySize, 0u);
  double v[2];
  // A real buffer is passed because a null one would give TessoErrorFailed before the form is
  // looked at.
  EXPECT_EQ(TessoGetVCGTtagChannel(h, 0, 2, v), TessoErrorTagType);
  EXPECT_EQ(TessoGetVCGTtagFormula(h, 0, v, nullptr, nullptr), TessoErrorTagType);
  EXPECT_EQ(WrittenTag(h, kVcgt), tag);
}

// A 'vcgt' table of 16-bit entries, value k of a channel f(k / (n - 1)).
Bytes TableTag(size_t n, double (*red)(double), double (*green)(double), double (*blue)(double)) {
  Bytes tag;
  // The header takes 18 bytes: signature, a zero word, form 0, then channel count, entry count and
  // bytes per entry as 16-bit numbers.
  tag.sig("vcgt").u32(0).u32(0).u16(3).u16(uint32_t(n)).u16(2);
  // The channels follow one another whole, all of red, then green, then blue; they are not
  // interleaved. n must be at least 2.
  for (double (*f)(double) : {red, green, blue})
    for (size_t k = 0; k < n; ++k) tag.u16(uint32_t(std::lround(f(double(k) / double(n - 1)) * 65535.0)));
  return tag;
}

// A 'vcgt' formula: gamma, minimum, maximum per channel.
Bytes FormulaTag(const std::array<double, 9>& f) {
  Bytes tag;
  // Form 1, followed by nine fixed-point numbers with no counts in between, 48 bytes in all.
  tag.sig("vcgt").u32(0).u32(1);
  for (double x : f) tag.s15(x);
  return tag;
}

TEST_F(Vcgt, ChannelFiguresGiveTheEndsTheRangeAndTheEffectiveGamma) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double s15 = 1.0 / 65536;  // a 16.16 step; a 16-bit entry's is smaller
  struct Row {
    const char* why;
    Bytes tag;
    int32_t channel;
    double atZero, atOne, minimum, maximum, effectiveGamma;  // NaN: none
    double tolerance;                                        // of the effective gamma
  };
  // The expected gammas agree with log((v(0.5) - v(0)) / (v(1) - v(0))) / log(0.5). For the bump
  // that is 0.3 / 0.6 = 0.5, hence 1.0, whatever the maximum is. The step has 0 at the middle,
  // whose logarithm is not finite. The falling formula would also come to 1.0, from -0.3 / -0.6,
  // yet NaN is expected: only a rising channel has a gamma.
  const Row rows[] = {
      {"a full-range gamma table",
       TableTag(
           1025, [](double x) { return std::pow(x, 2.2); }, [](double x) { return x; }, [](double x) { return x; }),
       0, 0.0, 1.0, 0.0, 1.0, 2.2, 1e-4},
      // What ArgyllCMS's synthcal -p 1.05 -s 0.95 writes: 0.95 x^1.05, whose
      // gamma relative to its ends stays 1.05.
      {"a table scaled below 1",
       TableTag(
           256, [](double x) { return 0.95 * std::pow(x, 1.05); }, [](double x) { return x; },
           [](double x) { return x; }),
       0, 0.0, 0.95, 0.0, 0.95, 1.05, 1e-4},
      {"a formula of gamma 1.0 over 0 ... 0.9", FormulaTag({1.0, 0.0, 1.0, 1.0, 0.0, 0.9, 1.0, 0.0, 1.0}), 1, 0.0, 0.9,
       0.0, 0.9, 1.0, 0.0},
      {"a formula over 0.1 ... 0.8 of gamma 2.0", FormulaTag({1.0, 0.0, 1.0, 1.0, 0.0, 1.0, 2.0, 0.1, 0.8}), 2, 0.1,
       0.8, 0.1, 0.8, 2.0, 1e-4},
      {"a falling formula", FormulaTag({1.0, 0.8, 0.2, 1.0, 0.0, 1.0, 1.0, 0.0, 1.0}), 0, 0.8, 0.2, 0.2, 0.8, nan, 0},
      {"a flat table",
       TableTag(
           16, [](double) { return 0.5; }, [](double x) { return x; }, [](double x) { return x; }),
       0, 0.5, 0.5, 0.5, 0.5, nan, 0},
      // Rising, but not yet at 0.5: no gamma says that.
      {"a step",
       TableTag(
           3, [](double x) { return x < 1.0 ? 0.0 : 1.0; }, [](double x) { return x; }, [](double x) { return x; }),
       0, 0.0, 1.0, 0.0, 1.0, nan, 0},
      // A range that is not that of the ends: a bump above the end.
      {"a table with a bump",
       TableTag(
           5, [](double x) { return x == 0.75 ? 1.0 : 0.6 * x; }, [](double x) { return x; },
           [](double x) { return x; }),
       0, 0.0, 0.6, 0.0, 1.0, 1.0, 1e-4},
  };
  for (const Row& r : rows) {
    const int32_t h = LoadImage(MakeProfileImage({{"vcgt", r.tag}}));
    double at0 = -1, at1 = -1, lo = -1, hi = -1, g = -1;
    ASSERT_EQ(TessoGetVCGTtagChannelFigures(h, r.channel, &at0, &at1, &lo, &hi, &g), TessoErrorNone) << r.why;
    EXPECT_NEAR(at0, r.atZero, s15) << r.why;
    EXPECT_NEAR(at1, r.atOne, s15) << r.why;
    EXPECT_NEAR(lo, r.minimum, s15) << r.why;
    EXPECT_NEAR(hi, r.maximum, s15) << r.why;
    // NaN compares unequal to everything, itself included, so EXPECT_NEAR could not pass and the
    // case needs its own check.
    if (std::isnan(r.effectiveGamma))
      EXPECT_TRUE(std::isnan(g)) << r.why << ": " << g;
    else
      EXPECT_NEAR(g, r.effectiveGamma, r.tolerance + 1e-12) << r.why;
    // The ends are the channel's values at 0 and 1, as sampled.
    const std::vector<double> v = Channel(h, r.channel, 3);
    EXPECT_EQ(at0, v[0]) << r.why;
    EXPECT_EQ(at1, v[2]) << r.why;
    EXPECT_EQ(TessoGetVCGTtagChannelFigures(h, r.channel, nullptr, nullptr, nullptr, nullptr, nullptr), TessoErrorNone)
        << r.why;
    TessoClose(h);
  }
}

TEST_F(Vcgt, ChannelFiguresRefuseWhatHasNone) {
  double g = 0;
  EXPECT_EQ(TessoGetVCGTtagChannelFigures(h_ + 1, 0, nullptr, nullptr, nullptr, nullptr, &g), TessoErrorNoProfile);
  EXPECT_EQ(TessoGetVCGTtagChannelFigures(h_, 0, nullptr, nullptr, nullptr, nullptr, &g), TessoErrorNoTag);
  ASSERT_EQ(TessoSetVCGTTagLiner(h_), TessoErrorNone);
  // One below the first channel and one past the last.
  for (int32_t channel : {-1, 3})
    EXPECT_EQ(TessoGetVCGTtagChannelFigures(h_, channel, nullptr, nullptr, nullptr, nullptr, &g), TessoErrorIndex);
  ASSERT_EQ(TessoGetVCGTtagChannelFigures(h_, 2, nullptr, nullptr, nullptr, nullptr, &g), TessoErrorNone);
  // The middle of the linear table lies between entries 127 and 128, 32639 and 32896, whose mean
  // is exactly half of 65535; so the gamma is 1 to within double rounding.
  EXPECT_NEAR(g, 1.0, 1e-12);
  const int32_t other = LoadImage(MakeProfileImage({{"vcgt", Bytes().sig("XYZ ").u32(0).s15(1).s15(1).s15(1)}}));
  EXPECT_EQ(TessoGetVCGTtagChannelFigures(other, 0, nullptr, nullptr, nullptr, nullptr, &g), TessoErrorTagType);
  const int32_t unknown = LoadImage(MakeProfileImage({{"vcgt", Bytes().sig("vcgt").u32(0).u32(7).zeros(12)}}));
  EXPECT_EQ(TessoGetVCGTtagChannelFigures(unknown, 0, nullptr, nullptr, nullptr, nullptr, &g), TessoErrorTagType);
  // The unknown form before a bad channel, as the other readers check.
  EXPECT_EQ(TessoGetVCGTtagChannelFigures(unknown, 3, nullptr, nullptr, nullptr, nullptr, &g), TessoErrorTagType);
}

TEST_F(Vcgt, SetTableWritesSixteenBitEntries) {
  // 2 and 65535 are the ends of the accepted range, the upper one being the most the 16-bit count
  // can hold. Each round replaces the table of the round before.
  for (size_t n : {size_t(2), size_t(256), size_t(1024), size_t(65535)}) {
    const auto c = Curves(n);
    ASSERT_EQ(TessoSetVCGTtagTable(h_, int32_t(n), c[0].data(), c[1].data(), c[2].data()), TessoErrorNone) << n;
    const Info i = ReadInfo(h_);
    EXPECT_EQ(i.form, TessoVCGTFormTable);
    EXPECT_EQ(i.channels, 3u);
    EXPECT_EQ(i.entries, n);
    EXPECT_EQ(i.entrySize, 2u);
    const std::vector<uint8_t> tag = WrittenTag(h_, kVcgt);
    // 18 bytes of header and three channels of n two-byte entries: 1554 bytes for n = 256.
    ASSERT_EQ(tag.size(), 18 + 6 * n);
    Bytes head;
    head.sig("vcgt").u32(0).u32(0).u16(3).u16(uint32_t(n)).u16(2);
    EXPECT_TRUE(std::equal(head.vec().begin(), head.vec().end(), tag.begin()));
    for (int ch = 0; ch < 3; ++ch) {
      const std::vector<double> back = Channel(h_, ch, int32_t(n));
      // The step keeps it to at most seven entries a channel, so the largest table stays quick;
      // for n = 256 it is 37, and for n = 2 both entries are checked.
      for (size_t k = 0; k < n; k += n / 7 + 1) {
        // Entry k of channel ch, in bytes from the start of the tag: for n = 256, channel 1 and k
        // = 37 that is 18 + 2 * 293 = 604. The high byte comes first.
        const size_t at = 18 + 2 * (size_t(ch) * n + k);
        EXPECT_EQ((tag[at] << 8) | tag[at + 1], std::lround(c[size_t(ch)][k] * 65535.0)) << n << " " << ch << " " << k;
        // What reads back is the rounded 16-bit entry, not the caller's double.
        EXPECT_EQ(back[k], std::lround(c[size_t(ch)][k] * 65535.0) / 65535.0);
      }
    }
  }
  // After four writes the profile still lists the tag once.
  EXPECT_EQ(TagOrder(h_), std::vector<uint32_t>{kVcgt});
}

TEST_F(Vcgt, SetTableRefusesBadValuesAndChangesNothing) {
  ASSERT_EQ(TessoSetVCGTTagLiner(h_), TessoErrorNone);
  // The whole profile is compared, with a table already in place, so a refused call that wrote or
  // removed anything would show.
  const std::vector<uint8_t> before = WrittenBytes(h_);
  const auto good = Curves(256);
  struct Row {
    const char* why;
    int32_t entries;
    size_t channel, index;
    double value;
    TessoError expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Row rows[] = {
      {"one entry", 1, 0, 0, 0.0, TessoErrorBadValue},
      {"no entries", 0, 0, 0, 0.0, TessoErrorBadValue},
      {"negative count", -5, 0, 0, 0.0, TessoErrorBadValue},
      {"65536 entries", 65536, 0, 0, 0.0, TessoErrorBadValue},
      {"NaN", 256, 1, 17, nan, TessoErrorBadValue},
      {"above 1", 256, 2, 255, 1.0000001, TessoErrorBadValue},
      {"below 0", 256, 0, 0, -1e-9, TessoErrorBadValue},
      {"infinite", 256, 0, 3, std::numeric_limits<double>::infinity(), TessoErrorBadValue},
  };
  for (const Row& r : rows) {
    auto c = good;
    // In the count rows this puts 0.0 where red already starts at 0, so the count alone can be the
    // reason for the refusal.
    c[r.channel][r.index] = r.value;
    std::vector<double> big(65536, 0.5);  // backs a count above 256
    // Only the row of 65536 entries needs this. The buffer really holds that many valid values, so
    // a call that read them before checking the count would stay within bounds.
    const bool large = r.entries > 256;
    EXPECT_EQ(TessoSetVCGTtagTable(h_, r.entries, large ? big.data() : c[0].data(), large ? big.data() : c[1].data(),
                                   large ? big.data() : c[2].data()),
              r.expected)
        << r.why;
    EXPECT_EQ(WrittenBytes(h_), before) << r.why;
  }
  EXPECT_EQ(TessoSetVCGTtagTable(h_, 256, nullptr, good[1].data(), good[2].data()), TessoErrorFailed);
  EXPECT_EQ(TessoSetVCGTtagTable(h_ + 1, 256, good[0].data(), good[1].data(), good[2].data()), TessoErrorNoProfile);
  EXPECT_EQ(WrittenBytes(h_), before);
}

TEST_F(Vcgt, WrittenTablesReadBackInLittleCms) {
  const auto c = Curves(1024);
  ASSERT_EQ(TessoSetVCGTtagTable(h_, 1024, c[0].data(), c[1].data(), c[2].data()), TessoErrorNone);
  const std::vector<uint8_t> image = WrittenBytes(h_);
  cmsHPROFILE lcms = cmsOpenProfileFromMem(image.data(), cmsUInt32Number(image.size()));
  ASSERT_NE(lcms, nullptr);
  auto** curves = static_cast<cmsToneCurve**>(cmsReadTag(lcms, cmsSigVcgtTag));
  ASSERT_NE(curves, nullptr);
  // 1023 is 33 * 31, so the samples include both ends, and each falls on an entry of the table.
  for (int ch = 0; ch < 3; ++ch)
    for (size_t k = 0; k < 1024; k += 31)
      EXPECT_NEAR(cmsEvalToneCurveFloat(curves[ch], float(k / 1023.0)), c[size_t(ch)][k], 5e-5) << ch << " " << k;
  cmsCloseProfile(lcms);
}

// colord's profiles with real tables, against what ArgyllCMS's iccdump
// prints for them. This iccdump reads no version 4 header, so it is shown a
// copy that claims version 2.1 (the 'vcgt' tag does not depend on it).
std::vector<std::vector<long>> IccdumpVcgt(const std::vector<uint8_t>& profile) {
  std::vector<uint8_t> v2 = profile;
  v2[8] = 0x02;
  v2[9] = 0x10;
  // mkstemp writes the final name over the X characters, so this has to be a writable array.
  char name[] = "/tmp/tessokit-vcgt-XXXXXX";
  const int fd = mkstemp(name);
  // An empty result fails the caller's check for three channels, and so does an iccdump that
  // prints nothing usable.
  if (fd < 0) return {};
  FILE* f = fdopen(fd, "wb");
  std::fwrite(v2.data(), 1, v2.size(), f);
  // Closing flushes the buffered bytes, which must be in the file before iccdump opens it.
  std::fclose(f);
  std::vector<std::vector<long>> channels;
  FILE* p = popen(("iccdump -v3 -t vcgt " + std::string(name) + " 2>/dev/null").c_str(), "r");
  char line[256];
  while (p && std::fgets(line, sizeof line, p)) {
    long index, value;
    // A line with "channel #" starts a new channel, and a line such as " 17: 4369" adds 4369 to
    // the latest one. The index is parsed only to recognise the line; values are kept in the order
    // printed. Other lines are passed over.
    if (std::strstr(line, "channel #"))
      channels.emplace_back();
    else if (!channels.empty() && std::sscanf(line, " %ld: %ld", &index, &value) == 2)
      channels.back().push_back(value);
  }
  if (p) pclose(p);
  std::remove(name);
  return channels;
}

TEST_F(Vcgt, ColordProfilesReadAsIccdumpPrintsThem) {
#ifdef _WIN32
  GTEST_SKIP() << "ArgyllCMS, the peer, runs on Linux";
#endif
  // The shell's command -v exits with 0 only when it finds the program.
  ASSERT_EQ(std::system("command -v iccdump >/dev/null"), 0) << "ArgyllCMS's iccdump is not installed";
  for (const char* name : {"Bluish.icc", "Gamma5000K.icc", "Gamma5500K.icc", "Gamma6500K.icc"}) {
    const std::string path = std::string("/usr/share/color/icc/colord/") + name;
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    ASSERT_FALSE(bytes.empty()) << path;
    const auto peer = IccdumpVcgt(bytes);
    ASSERT_EQ(peer.size(), 3u) << name;
    int32_t h = 0;
    ASSERT_EQ(TessoOpen(path.c_str(), &h), TessoErrorNone);
    const Info i = ReadInfo(h);
    EXPECT_EQ(i.form, TessoVCGTFormTable) << name;
    ASSERT_EQ(i.channels, 3u) << name;
    ASSERT_EQ(i.entrySize, 2u) << name;
    for (int ch = 0; ch < 3; ++ch) {
      // This must stop the test on a mismatch, since the loop below indexes the peer's list up to
      // i.entries.
      ASSERT_EQ(peer[size_t(ch)].size(), i.entries) << name;
      // Asking for as many samples as there are entries returns the entries, and multiplying by
      // 65535 and rounding gives back the integers that iccdump prints.
      const std::vector<double> v = Channel(h, ch, int32_t(i.entries));
      for (size_t k = 0; k < i.entries; ++k)
        ASSERT_EQ(std::lround(v[k] * 65535.0), peer[size_t(ch)][k]) << name << " channel " << ch << " entry " << k;
    }
    TessoClose(h);
  }
}

}  // namespace
