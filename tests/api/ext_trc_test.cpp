// Tone curves of the display-profile builder through the exported interface:
// TRC records written into 'rTRC', 'gTRC', 'bTRC' with the black lift (and
// Little CMS evaluating what was written), read back with the table rules,
// and the order in which failures stop both.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "lcms_peer.h"
#include "parametric.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

// These tests pass one record per channel, in gamma, table or parametric form, to the TRC writer,
// then inspect the stored tags through the plain getters and through Little CMS. The reading tests
// go the other way: they build profile images from raw tag bytes, open them and look at the
// records that come back, including the bytes a reader must leave alone. Both directions handle
// red, green and blue in that order, so many cases put the fault in one channel and check what
// happened to the ones before and after it. The helpers at the top build the records and tag
// images.
constexpr uint32_t kCurv = 0x63757276, kPara = 0x70617261;
constexpr uint32_t kRTRC = 0x72545243, kGTRC = 0x67545243, kBTRC = 0x62545243;
// One s15Fixed16 step: the precision of a stored parameter.
constexpr double kFixedStep = 1.0 / 65536.0;

// ---- Records ----

template <typename TRC>
constexpr size_t Entries() {
  // Taken from the member's type without an object, so the helpers follow the record: 256 entries
  // for TessoExtTRC, 1024 for TessoExtTRC10bit.
  return sizeof(TRC::table) / sizeof(double);
}

// The record is zeroed first, so the fields of the other forms hold 0 and not stack contents.
template <typename TRC = TessoExtTRC>
TRC GammaRecord(double gamma) {
  TRC t{};
  t.type = TessoExtTRCGamma;
  t.gamma = gamma;
  return t;
}

// Samples f at i / (n - 1), so the first entry is exactly f(0) and the last f(1); with 256
// entries, entry 51 is f(0.2).
template <typename TRC = TessoExtTRC>
TRC TableRecord(const std::function<double(double)>& f) {
  TRC t{};
  t.type = TessoExtTRCTable;
  for (size_t i = 0; i < Entries<TRC>(); ++i) t.table[i] = f(double(i) / double(Entries<TRC>() - 1));
  return t;
}

// Parameters not given stay 0. The vector must not be longer than the record's params array, as
// the loop has no bound of its own; callers here pass at most seven.
template <typename TRC = TessoExtTRC>
TRC ParametricRecord(int32_t functionType, const std::vector<double>& params) {
  TRC t{};
  t.type = TessoExtTRCParametric;
  t.functionType = functionType;
  for (size_t i = 0; i < params.size(); ++i) t.params[i] = params[i];
  return t;
}

// A record whose every byte is 0xA5, to see which bytes a reader writes.
template <typename TRC>
TRC Smudged() {
  TRC t;
  std::memset(static_cast<void*>(&t), 0xA5, sizeof t);
  return t;
}

// Whether the two records agree in bytes [from, end).
template <typename TRC>
bool SameFrom(const TRC& a, const TRC& b, size_t from) {
  // Compares raw bytes, not values, so it also works on smudged doubles. With from = 0 it asks
  // whether the reader left the whole record untouched.
  return std::memcmp(reinterpret_cast<const char*>(&a) + from, reinterpret_cast<const char*>(&b) + from,
                     sizeof(TRC) - from) == 0;
}

// ---- Tag images ----

// n entries of f(i / (n - 1)) in 0 ... 65535.
std::vector<uint16_t> Samples(size_t n, const std::function<double(double)>& f) {
  // n must be at least 2, because the position divides by n - 1, and f must stay within 0 ... 1 to
  // fit 16 bits. Rounding is to nearest: 0.5 gives 32767.5 and is stored as 32768.
  std::vector<uint16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint16_t(std::lround(f(double(i) / double(n - 1)) * 65535.0));
  return v;
}

// A well-formed tag of the wrong type for a curve: signature, four reserved bytes, three
// s15Fixed16 numbers.
std::vector<uint8_t> XYZTag() { return Bytes().sig("XYZ ").u32(0).s15(0.5).s15(0.5).s15(0.5).vec(); }

double Gamma24(double x) { return std::pow(x, 2.4); }

// Reading tests use Open and the handle it returns; writing tests work on the fixture's own h_,
// which is also what Written serialises.
class ExtTrcTest : public ApiTestWithProfile {
 protected:
  // Opens a profile made of the three tags (rTRC, gTRC, bTRC; an empty one
  // is left out).
  int32_t Open(const std::vector<uint8_t>& r, const std::vector<uint8_t>& g, const std::vector<uint8_t>& b) {
    std::vector<TagBytes> tags;
    if (!r.empty()) tags.push_back({"rTRC", r});
    if (!g.empty()) tags.push_back({"gTRC", g});
    if (!b.empty()) tags.push_back({"bTRC", b});
    return LoadImage(MakeProfileImage(tags));
  }

  // The profile's bytes, for Little CMS.
  std::vector<uint8_t> Written() const { return WrittenBytes(h_); }
};

}  // namespace

// ---- Writing ----

TEST_F(ExtTrcTest, WritesEachFormAndLittleCmsEvaluatesTheLiftedCurves) {
  // The sRGB curve in the order g, a, b, c, d, e, f: (ax + b)^g + e from x = d = 0.04045 upwards,
  // cx + f below it.
  const double srgb[7] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0, 0};
  const TessoExtTRC red = TableRecord(Gamma24);
  const TessoExtTRC green = ParametricRecord(4, std::vector<double>(srgb, srgb + 7));
  const TessoExtTRC blue = GammaRecord(2.2);
  // A different black level for each channel, so a level applied to the wrong curve shows up.
  const double L[3] = {0.02, 0.03, 0.1};
  ASSERT_EQ(TessoExtSetTRC(h_, red, green, blue, L[0], L[1], L[2]), TessoErrorNone);
  EXPECT_EQ(TagType(h_, kRTRC), kCurv);
  EXPECT_EQ(TagType(h_, kGTRC), kPara);
  EXPECT_EQ(TagType(h_, kBTRC), kCurv);

  const std::vector<uint8_t> bytes = Written();
  cmsHPROFILE p = LcmsOpen(bytes);
  ASSERT_NE(p, nullptr);
  // The three curves stay the property of the profile: they are not freed here and must not be
  // used after cmsCloseProfile.
  auto* r = static_cast<cmsToneCurve*>(cmsReadTag(p, cmsSigRedTRCTag));
  auto* g = static_cast<cmsToneCurve*>(cmsReadTag(p, cmsSigGreenTRCTag));
  auto* b = static_cast<cmsToneCurve*>(cmsReadTag(p, cmsSigBlueTRCTag));
  ASSERT_TRUE(r && g && b);
  // The table: L + (1 - L) t at every sample (16-bit entries in the file).
  for (size_t i = 0; i < 256; i += 15) {
    const double x = double(i) / 255.0;
    // One 16-bit step is about 1.5e-5, so the tolerance of 2e-5 leaves room for the rounding of
    // the stored entry and little else.
    EXPECT_NEAR(cmsEvalToneCurveFloat(r, float(x)), L[0] + (1 - L[0]) * Gamma24(x), 2e-5) << x;
  }
  // The parametric curve, type 4 lifted: its power part scaled by 1 - L, its
  // offsets raised by L; so it starts at L and ends at 1.
  const double k = std::pow(1 - L[1], 1 / srgb[0]);
  // Only a and b carry k. The linear slope c and the threshold d stay as they were, while e and f
  // rise from 0 to L.
  const double lifted[7] = {srgb[0], srgb[1] * k, srgb[2] * k, srgb[3], srgb[4], L[1], L[1]};
  EXPECT_EQ(cmsGetToneCurveParametricType(g), 5);  // Little CMS counts ICC types from 1
  for (double x : {0.0, 0.01, 0.04045, 0.2, 0.5, 0.8, 1.0}) {
    EXPECT_NEAR(cmsEvalToneCurveFloat(g, float(x)), IccParametric(4, lifted, x), 1e-4) << x;
    // Below the threshold the stored curve is cx + L, not L + (1 - L)cx, so the scaling formula
    // holds exactly for the power part alone.
    if (x >= srgb[4]) {  // the power part is the measured curve scaled into L ... 1
      EXPECT_NEAR(cmsEvalToneCurveFloat(g, float(x)), L[1] + (1 - L[1]) * IccParametric(4, srgb, x), 1e-4);
    }
  }
  EXPECT_NEAR(cmsEvalToneCurveFloat(g, 0.0f), L[1], 1e-4);
  EXPECT_NEAR(cmsEvalToneCurveFloat(g, 1.0f), 1.0, 1e-4);
  // The gamma is written without the black level.
  EXPECT_NEAR(cmsEstimateGamma(b, 0.01), 2.2, 0.01);
  // A lifted curve would start at 0.1, the black level passed for blue.
  EXPECT_EQ(cmsEvalToneCurveFloat(b, 0.0f), 0.0f);
  cmsCloseProfile(p);
}

// Adding an offset needs a function type that has one, so types 0 and 1 become type 2 and type 3
// becomes type 4. Types 2 and 4 already have offsets and keep their number.
TEST_F(ExtTrcTest, ParametricTypesAreLiftedIntoTheirWideForms) {
  // All seven values go into every record, whatever its type, so the stored count also shows that
  // the parameters a type does not use are ignored.
  const std::vector<double> in = {2.2, 0.95, 0.05, 0.08, 0.04, 0.01, 0.02};
  const double g = in[0], a = in[1], b = in[2], c = in[3], d = in[4], e = in[5], f = in[6];
  struct Case {
    int32_t type;
    double L;
    uint16_t storedType;
    std::vector<double> stored;
  };
  // With L = 0.05 and g = 2.2, k is about 0.977. Type 0 has a = 1 and b = 0 implied.
  const double L = 0.05, k = std::pow(1 - L, 1 / g);
  // The first two rows have no black level and must keep both their type and their parameters. The
  // others list what the lift leaves.
  const Case cases[] = {
      {0, 0.0, 0, {g}},
      {4, 0.0, 4, {g, a, b, c, d, e, f}},
      {0, L, 2, {g, 1 - L, 0, L}},  // 1 - L, not k
      {1, L, 2, {g, a * k, b * k, L}},
      {2, L, 2, {g, a * k, b * k, c + L}},
      {3, L, 4, {g, a * k, b * k, c, d, L, L}},  // the slope c is not scaled
      {4, L, 4, {g, a * k, b * k, c, d, e + L, f + L}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE("type " + std::to_string(cs.type) + ", black " + std::to_string(cs.L));
    const TessoExtTRC curve = ParametricRecord(cs.type, in);
    ASSERT_EQ(TessoExtSetTRC(h_, curve, curve, curve, cs.L, cs.L, cs.L), TessoErrorNone);
    uint32_t count = 0, type = 0;
    ASSERT_EQ(TessoGetRedTRCtagInfo(h_, &count, &type), TessoErrorNone);
    ASSERT_EQ(type, kPara);
    // The count follows the stored type, not the type passed in: type 0 has 1 parameter, type 2
    // has 4, type 4 has 7.
    ASSERT_EQ(count, cs.stored.size());
    uint16_t storedType = 99;
    double stored[7] = {};
    ASSERT_EQ(TessoGetRedTRCtagParams(h_, &storedType, stored), TessoErrorNone);
    EXPECT_EQ(storedType, cs.storedType);
    // Allows one s15Fixed16 step, since a parameter such as a * k rarely falls on a multiple of
    // 1/65536.
    for (size_t i = 0; i < cs.stored.size(); ++i) EXPECT_NEAR(stored[i], cs.stored[i], kFixedStep) << i;

    // Little CMS evaluates the stored function.
    const std::vector<uint8_t> bytes = Written();
    cmsHPROFILE p = LcmsOpen(bytes);
    ASSERT_NE(p, nullptr);
    auto* curveRead = static_cast<cmsToneCurve*>(cmsReadTag(p, cmsSigRedTRCTag));
    ASSERT_NE(curveRead, nullptr);
    // IccParametric is given seven slots, so the parameters a shorter type lacks are filled up
    // with 0.
    double want[7] = {};
    std::copy(cs.stored.begin(), cs.stored.end(), want);
    // (Not at x = 0.0: at a threshold where ax + b is 0, Little CMS drops
    // the offset c of type 2.)
    for (double x : {0.001, 0.02, 0.3, 0.7, 1.0})
      EXPECT_NEAR(cmsEvalToneCurveFloat(curveRead, float(x)), IccParametric(cs.storedType, want, x), 2e-4) << x;
    cmsCloseProfile(p);
  }
}

// Writes the same gamma with and without black levels and compares the two results exactly, so
// even a small lift would show.
TEST_F(ExtTrcTest, GammaIsWrittenWithoutTheBlackLevel) {
  const TessoExtTRC gamma = GammaRecord(1.8);
  double withBlack[3], without[3];
  ASSERT_EQ(TessoExtSetTRC(h_, gamma, gamma, gamma, 0.1, 0.2, 0.3), TessoErrorNone);
  ASSERT_EQ(TessoGetRedTRCtagGamma(h_, &withBlack[0]), TessoErrorNone);
  ASSERT_EQ(TessoGetGreenTRCtagGamma(h_, &withBlack[1]), TessoErrorNone);
  ASSERT_EQ(TessoGetBlueTRCtagGamma(h_, &withBlack[2]), TessoErrorNone);
  ASSERT_EQ(TessoExtSetTRC(h_, gamma, gamma, gamma, 0.0, 0.0, 0.0), TessoErrorNone);
  ASSERT_EQ(TessoGetRedTRCtagGamma(h_, &without[0]), TessoErrorNone);
  ASSERT_EQ(TessoGetGreenTRCtagGamma(h_, &without[1]), TessoErrorNone);
  ASSERT_EQ(TessoGetBlueTRCtagGamma(h_, &without[2]), TessoErrorNone);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(withBlack[c], without[c]);
    // The getter gives back the float that was stored, 1.8f, and not a multiple of 1/256 such as
    // 461 / 256 = 1.80078125.
    EXPECT_EQ(without[c], double(1.8f));
  }
}

TEST_F(ExtTrcTest, TenBitTablesAreWrittenAndReadWith1024Entries) {
  const double L = 0.01;
  const TessoExtTRC10bit table = TableRecord<TessoExtTRC10bit>(Gamma24);
  // Only red is lifted; green and blue get black level 0, which lets the end of the test compare a
  // lifted and an unlifted channel.
  ASSERT_EQ(TessoExtSetTRC10bit(h_, table, table, table, L, 0.0, 0.0), TessoErrorNone);
  uint32_t count = 0, type = 0;
  ASSERT_EQ(TessoGetRedTRCtagInfo(h_, &count, &type), TessoErrorNone);
  EXPECT_EQ(type, kCurv);
  ASSERT_EQ(count, 1024u);
  std::vector<double> entries(1024);
  ASSERT_EQ(TessoGetRedTRCtagEntries(h_, entries.data()), TessoErrorNone);
  // An exact comparison, so the expression has to lift in double and round to float once at the
  // end.
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(entries[i], double(float(table.table[i] * (1 - L) + L))) << i;

  TessoExtTRC10bit r, g, b;
  ASSERT_EQ(TessoExtGetTRC10bit(h_, &r, &g, &b), TessoErrorNone);
  for (const TessoExtTRC10bit* t : {&r, &g, &b}) ASSERT_EQ(t->type, TessoExtTRCTable);
  for (size_t i = 0; i < 1024; ++i) {
    // Record and tag both have 1024 entries, so reading back changes nothing, and red comes back
    // with its lift still in it.
    ASSERT_EQ(r.table[i], entries[i]) << i;
    ASSERT_EQ(g.table[i], double(float(table.table[i]))) << i;
  }
}

// The writer does not undo its work: channels written before the failure keep their new curves.
// Each case therefore states how many tags were replaced as well as the error.
TEST_F(ExtTrcTest, WritingStopsAtTheFirstFailingChannel) {
  const TessoExtTRC gamma = GammaRecord(2.2), table = TableRecord(Gamma24);
  struct Case {
    const char* what;
    int32_t handle;  // 0: the fixture's profile
    TessoExtTRC red, green, blue;
    double blacks[3];
    TessoError result;
    int written;  // channels replaced before the failure
  };
  // A gamma record valid in all but its type, so the type is the sole reason for the refusal.
  auto withType = [](int32_t type) {
    TessoExtTRC t = GammaRecord(2.2);
    t.type = type;
    return t;
  };
  // A lifted table entry is L + (1 - L)t, so at t = 0 a black of 1.5 gives 1.5 and one of -0.5
  // gives -0.5, both outside 0 ... 1. The gamma 300 is beyond a single-entry 'curv', which ends
  // just below 256.
  const Case cases[] = {
      {"record type 0", 0, withType(0), gamma, gamma, {0, 0, 0}, TessoErrorBadValue, 0},
      {"record type 4", 0, gamma, withType(4), gamma, {0, 0, 0}, TessoErrorBadValue, 1},
      {"record type -1", 0, gamma, gamma, withType(-1), {0, 0, 0}, TessoErrorBadValue, 2},
      {"red table lifted past 1.0", 0, table, gamma, gamma, {1.5, 0, 0}, TessoErrorBadValue, 0},
      {"green table lifted past 1.0", 0, gamma, table, gamma, {0, 1.5, 0}, TessoErrorBadValue, 1},
      {"blue table lifted below 0.0", 0, gamma, gamma, table, {0, 0, -0.5}, TessoErrorBadValue, 2},
      {"function type 5", 0, ParametricRecord(5, {1}), gamma, gamma, {0, 0, 0}, TessoErrorBadValue, 0},
      {"function type -1", 0, gamma, ParametricRecord(-1, {1}), gamma, {0.1, 0.1, 0.1}, TessoErrorBadValue, 1},
      {"a gamma the file cannot hold", 0, gamma, GammaRecord(300), gamma, {0, 0, 0}, TessoErrorBadValue, 1},
      {"unknown handle", kUnknownHandle, gamma, gamma, gamma, {0, 0, 0}, TessoErrorNoProfile, 0},
  };
  const uint32_t sigs[3] = {kRTRC, kGTRC, kBTRC};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts all three tags back to 'para' before each case. The good records in the cases are
    // gammas, stored as 'curv', so the tag type alone tells which channels were rewritten.
    ASSERT_EQ(
        TessoExtSetTRC(h_, ParametricRecord(0, {1.0}), ParametricRecord(0, {1.0}), ParametricRecord(0, {1.0}), 0, 0, 0),
        TessoErrorNone);
    EXPECT_EQ(TessoExtSetTRC(c.handle ? c.handle : h_, c.red, c.green, c.blue, c.blacks[0], c.blacks[1], c.blacks[2]),
              c.result);
    // The channels before the failing one are replaced (by curves), the
    // others still hold the parametric curves.
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(TagType(h_, sigs[ch]), ch < c.written ? kCurv : kPara) << ch;
  }
}

// ---- Reading ----

TEST_F(ExtTrcTest, ReadsEachTagIntoItsFormWritingOnlyThatForm) {
  // One tag of each form, a different one per channel: a parametric curve, a single-entry gamma
  // and a table.
  const int32_t h = Open(ParaTag(0, {2.5}), CurvTag({563}), CurvTag(Samples(256, Gamma24)));
  // All three records start with the same smudge, so one saved copy serves as the reference for
  // each of them.
  TessoExtTRC r = Smudged<TessoExtTRC>(), g = r, b = r;
  const TessoExtTRC before = r;
  ASSERT_EQ(TessoExtGetTRC(h, &r, &g, &b), TessoErrorNone);

  EXPECT_EQ(r.type, TessoExtTRCParametric);
  EXPECT_EQ(r.functionType, 0);
  EXPECT_EQ(r.params[0], 2.5);
  // The tag has a single parameter, yet the reader clears the other six, so nothing of the smudge
  // is left in params.
  for (int i = 1; i < 7; ++i) EXPECT_EQ(r.params[i], 0.0) << i;
  EXPECT_TRUE(SameFrom(r, before, 72));  // the parametric form ends at byte 72

  EXPECT_EQ(g.type, TessoExtTRCGamma);
  EXPECT_EQ(g.gamma, 563.0 / 256.0);
  // The gamma form ends at byte 16; from there on the smudge must be intact.
  EXPECT_TRUE(SameFrom(g, before, 16));

  EXPECT_EQ(b.type, TessoExtTRCTable);
  std::vector<double> source(256);
  ASSERT_EQ(TessoGetBlueTRCtagEntries(h, source.data()), TessoErrorNone);
  for (size_t i = 0; i < 256; ++i) EXPECT_EQ(b.table[i], source[i]) << i;  // equal lengths: a copy
}

// Covers shrinking, growing and equal lengths. Values that land on a source entry are compared
// exactly; those in between lie on a straight line.
TEST_F(ExtTrcTest, TablesAreResampledToTheRecordLength) {
  const int32_t h =
      Open(CurvTag(Samples(256, Gamma24)), CurvTag(Samples(1024, Gamma24)), CurvTag(Samples(128, Gamma24)));
  std::vector<double> s256(256), s1024(1024), s128(128);
  ASSERT_EQ(TessoGetRedTRCtagEntries(h, s256.data()), TessoErrorNone);
  ASSERT_EQ(TessoGetGreenTRCtagEntries(h, s1024.data()), TessoErrorNone);
  ASSERT_EQ(TessoGetBlueTRCtagEntries(h, s128.data()), TessoErrorNone);

  TessoExtTRC r8, g8, b8;
  ASSERT_EQ(TessoExtGetTRC(h, &r8, &g8, &b8), TessoErrorNone);
  // 1024 into 256: entry i is source entry trunc(i / 255 × 1023 + 0.5).
  EXPECT_EQ(g8.table[1], s1024[4]);
  // 128 / 255 × 1023 + 0.5 is about 514.006, so the result is 514; without the added half it would
  // be 513.
  EXPECT_EQ(g8.table[128], s1024[514]);
  EXPECT_EQ(g8.table[255], s1024[1023]);
  // 128 into 256: interval 0 covers indices 0 and 1 (s = 0, e = 2).
  EXPECT_EQ(b8.table[0], s128[0]);
  // Source entry 1 lands on index trunc(1 / 127 × 255 + 0.5) = 2, which leaves index 1 halfway
  // between entries 0 and 1.
  EXPECT_EQ(b8.table[1], s128[0] + (s128[1] - s128[0]) / 2);
  EXPECT_EQ(b8.table[2], s128[1]);
  EXPECT_EQ(b8.table[255], s128[127]);

  TessoExtTRC10bit r10, g10, b10;
  ASSERT_EQ(TessoExtGetTRC10bit(h, &r10, &g10, &b10), TessoErrorNone);
  // 256 into 1024: each source entry lands on its own index, the rest lie
  // on the lines between them.
  for (size_t i = 0; i < 256; ++i) EXPECT_EQ(r10.table[size_t(std::trunc(i / 255.0 * 1023 + 0.5))], s256[i]) << i;
  EXPECT_EQ(r10.table[1023], s256[255]);
  // Source entry 1 lands on index 4, so index 2 is two quarters of the way from entry 0 to entry
  // 1.
  EXPECT_DOUBLE_EQ(r10.table[2], s256[0] + 2 * (s256[1] - s256[0]) / 4);  // interval 0: indices 0 ... 3
  for (size_t i = 0; i < 1024; ++i) EXPECT_EQ(g10.table[i], s1024[i]) << i;
}

// Lengths 64 and 4096 pass, while 32, 96 and 1000 do not. As for shape, a table must not be zero
// throughout, its first entry must be its minimum and its last its maximum; what lies between is
// free.
TEST_F(ExtTrcTest, TableLengthAndShapeRules) {
  auto ramp = [](double x) { return x; };
  // Takes the vector by value, so the caller's samples keep their own ends.
  auto withEnds = [](std::vector<uint16_t> v, uint16_t first, uint16_t last) {
    v.front() = first;
    v.back() = last;
    return v;
  };
  std::vector<uint16_t> bump = Samples(256, ramp);
  // On this ramp entry i is 257 × i, so entry 100 jumps from 25700 to 60000 while entry 101 is
  // 25957.
  bump[100] = 60000;  // not monotonic in between: accepted
  struct Case {
    const char* what;
    std::vector<uint16_t> entries;
    TessoError result;
  };
  // The two bad ends fail by a neighbour: the last entry 65000 is below entry 254, which is 65278,
  // and the first entry 300 is above entry 1, which is 257.
  const Case cases[] = {
      {"64 entries", Samples(64, ramp), TessoErrorNone},
      {"4096 entries", Samples(4096, ramp), TessoErrorNone},
      {"1000 entries", Samples(1000, ramp), TessoErrorFailed},
      {"32 entries", Samples(32, ramp), TessoErrorFailed},
      {"96 entries", Samples(96, ramp), TessoErrorFailed},
      {"zero throughout", std::vector<uint16_t>(256, 0), TessoErrorFailed},
      {"one half throughout", std::vector<uint16_t>(256, 32768), TessoErrorNone},
      {"last entry not the maximum", withEnds(Samples(256, ramp), 0, 65000), TessoErrorFailed},
      {"first entry not the minimum", withEnds(Samples(256, ramp), 300, 65535), TessoErrorFailed},
      {"a bump in between", bump, TessoErrorNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table under test sits in green between two plain gammas of 256 / 256 = 1.0, so a failure
    // has a channel before it and one after it.
    const int32_t h = Open(CurvTag({256}), CurvTag(c.entries), CurvTag({256}));
    TessoExtTRC r, g = Smudged<TessoExtTRC>(), b = Smudged<TessoExtTRC>();
    const TessoExtTRC before = g;
    ASSERT_EQ(TessoExtGetTRC(h, &r, &g, &b), c.result);
    if (c.result != TessoErrorNone) {
      EXPECT_EQ(r.type, TessoExtTRCGamma);  // the channel before stays read
      EXPECT_TRUE(SameFrom(g, before, 0));
      EXPECT_TRUE(SameFrom(b, before, 0));
    } else {
      EXPECT_EQ(g.type, TessoExtTRCTable);
    }
    // Among the accepted tables only the one-half table starts with two equal entries; each ramp
    // has already risen at entry 1.
    if (c.result == TessoErrorNone && c.entries[0] == c.entries[1]) {  // a constant table stays one
      EXPECT_NEAR(g.table[0], 0.5, 1e-4);
      for (double v : g.table) ASSERT_EQ(v, g.table[0]);
    }
  }
}

// Reading has two stages. Presence and type of all three tags are checked first, so those failures
// leave every record untouched. The contents are judged channel by channel, so a failure there
// leaves the earlier records filled.
TEST_F(ExtTrcTest, EveryTagIsCheckedBeforeAnyRecordIsWritten) {
  const std::vector<uint8_t> gamma = CurvTag({563}), table = CurvTag(Samples(256, Gamma24));
  Bytes unknownPara;  // a function type unknown to the ICC format keeps all its nine words
  // Nine words do not fit the seven parameters of a record, so the reader has to refuse the curve
  // instead of copying it.
  unknownPara.sig("para").u32(0).u16(7).u16(0);
  for (int i = 0; i < 9; ++i) unknownPara.s15(0.5);
  struct Case {
    const char* what;
    std::vector<uint8_t> r, g, b;
    TessoError result;
    int filled;  // records written before the failure
  };
  // In the first two rows red is readable and still stays unwritten, because the fault in a later
  // tag is found before any record is filled.
  const Case cases[] = {
      {"blue missing", gamma, table, {}, TessoErrorNoTag, 0},
      {"green of another type", gamma, XYZTag(), table, TessoErrorFailed, 0},
      {"red missing", {}, gamma, gamma, TessoErrorNoTag, 0},
      {"green the identity", gamma, CurvTag({}), table, TessoErrorNoTag, 1},
      {"blue a table of 1000", gamma, table, CurvTag(Samples(1000, Gamma24)), TessoErrorFailed, 2},
      {"green a parametric curve of nine parameters", table, unknownPara.vec(), gamma, TessoErrorFailed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t h = Open(c.r, c.g, c.b);
    TessoExtTRC rec[3] = {Smudged<TessoExtTRC>(), Smudged<TessoExtTRC>(), Smudged<TessoExtTRC>()};
    const TessoExtTRC before = rec[0];
    EXPECT_EQ(TessoExtGetTRC(h, &rec[0], &rec[1], &rec[2]), c.result);
    // Checks both directions: records before the failing channel must have changed, the failing
    // one and those after it must not have.
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(SameFrom(rec[ch], before, 0), ch >= c.filled) << ch;
  }
}

// Each null pointer comes with an unknown handle, so Failed instead of NoProfile shows that
// pointers are checked first.
TEST_F(ExtTrcTest, ReadersCheckPointersThenTheHandle) {
  TessoExtTRC r, g, b;
  TessoExtTRC10bit r10, g10, b10;
  EXPECT_EQ(TessoExtGetTRC(kUnknownHandle, nullptr, &g, &b), TessoErrorFailed);
  EXPECT_EQ(TessoExtGetTRC(kUnknownHandle, &r, nullptr, &b), TessoErrorFailed);
  EXPECT_EQ(TessoExtGetTRC10bit(kUnknownHandle, &r10, &g10, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoExtGetTRC(kUnknownHandle, &r, &g, &b), TessoErrorNoProfile);
  EXPECT_EQ(TessoExtGetTRC10bit(kUnknownHandle, &r10, &g10, &b10), TessoErrorNoProfile);
  EXPECT_EQ(TessoExtGetTRC(h_, &r, &g, &b), TessoErrorNoTag);  // a new profile has no curves
}
