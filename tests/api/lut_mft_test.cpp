// LUT tags through the exported interface: Info and Basic for every LUT
// type, and the lut8/lut16 matrix and tables, on all seven tags; tags made
// elsewhere; and Little CMS evaluating the lut16 tags we wrote.
// The byte images here are laid out a field group to a line, as the
// format reads; clang-format would give every field a line of its own.
// clang-format off
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "lcms_peer.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

constexpr uint32_t kMft1 = Sig("mft1"), kMft2 = Sig("mft2"), kMAB = Sig("mAB "), kMBA = Sig("mBA "),
                   kCurv = Sig("curv"), kLab = Sig("Lab "), kRGB = Sig("RGB ");
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The four table exports of one side (input or output tables).
struct TableExports {
  TessoError (*getNum)(int32_t, int32_t, uint32_t*);
  TessoError (*getEntry)(int32_t, int32_t, int32_t, double*);
  TessoError (*getEntries)(int32_t, int32_t, double*);
  TessoError (*set)(int32_t, int32_t, int32_t, const double*);
};

// One LUT tag's exports of this family, built from the names so that a
// missing or mistyped export fails to compile; and the whole-table CLUT
// getter and setter, to look at what Basic made and to fill it.
struct LutTag {
  const char* name;
  uint32_t sig;
  cmsTagSignature lcmsSig;
  TessoError (*getInfo)(int32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*, uint32_t*);
  TessoError (*setBasic)(int32_t, int32_t, const uint32_t*, int32_t, uint32_t, uint32_t);
  TessoError (*getMatrix)(int32_t, double*);
  TessoError (*setMatrix)(int32_t, const double*);
  TableExports in, out;
  TessoError (*getClut)(int32_t, uint32_t*, double*);
  TessoError (*setClut)(int32_t, uint32_t, const double*);
};

#define LUT_TAG(X, sig, lcmsSig)                                                                             \
  LutTag {                                                                                                 \
    #X, Sig(sig), lcmsSig, TessoGet##X##TagInfo, TessoSet##X##TagBasic, TessoGet##X##TagMatrixInLutType,   \
        TessoSet##X##TagMatrixInLutType,                                                                   \
        {TessoGet##X##TagNumInputChannelEntriesInLutType, TessoGet##X##TagInputChannelEntryInLutType,      \
         TessoGet##X##TagInputChannelEntriesInLutType, TessoSet##X##TagInputChannelInLutType},             \
        {TessoGet##X##TagNumOutputChannelEntriesInLutType, TessoGet##X##TagOutputChannelEntryInLutType,    \
         TessoGet##X##TagOutputChannelEntriesInLutType, TessoSet##X##TagOutputChannelInLutType},           \
        TessoGet##X##TagCLUTEntriesInLutType, TessoSet##X##TagCLUTEntriesInLutType                         \
  }
const LutTag kTags[] = {
    LUT_TAG(AToB0, "A2B0", cmsSigAToB0Tag), LUT_TAG(AToB1, "A2B1", cmsSigAToB1Tag),
    LUT_TAG(AToB2, "A2B2", cmsSigAToB2Tag), LUT_TAG(BToA0, "B2A0", cmsSigBToA0Tag),
    LUT_TAG(BToA1, "B2A1", cmsSigBToA1Tag), LUT_TAG(BToA2, "B2A2", cmsSigBToA2Tag),
    LUT_TAG(Gamut, "gamt", cmsSigGamutTag),
};
#undef LUT_TAG
const LutTag& kAToB0 = kTags[0];

void PrintTo(const LutTag& t, std::ostream* os) { *os << t.name; }

std::string SigText(uint32_t sig) {
  char buf[5];
  return TessoSigToStr(sig, buf);
}

uint32_t TypeOf(int32_t h, uint32_t sig) {
  uint32_t type = 0;
  return TessoGetTagTypeByTagSig(h, sig, &type) == TessoErrorNone ? type : 0;
}

uint32_t LastTag(int32_t h) {
  uint32_t n = 0, sig = 0;
  EXPECT_EQ(TessoGetNumTag(h, &n), TessoErrorNone);
  EXPECT_EQ(TessoGetTagInfo(h, int32_t(n) - 1, &sig, nullptr, nullptr, nullptr), TessoErrorNone);
  return sig;
}

// All entries of one table, after its count.
std::vector<double> Table(const TableExports& t, int32_t h, int32_t channel) {
  uint32_t n = 0;
  EXPECT_EQ(t.getNum(h, channel, &n), TessoErrorNone);
  std::vector<double> v(n, -7);
  EXPECT_EQ(t.getEntries(h, channel, v.data()), TessoErrorNone);
  return v;
}

std::vector<double> Matrix(const LutTag& t, int32_t h) {
  std::vector<double> m(9, -7);
  EXPECT_EQ(t.getMatrix(h, m.data()), TessoErrorNone);
  return m;
}

// ---- Tags as the ICC format lays them out ----

// lut16Type: 2 inputs, 1 output, 2 grid points; input tables of 3 entries,
// output table of 2; a matrix that is not the identity.
std::vector<uint8_t> Lut16Tag() {
  return Bytes()
      .sig("mft2").u32(0).u8(2).u8(1).u8(2).u8(0)
      .s15(1.5).s15(-0.25).s15(0).s15(0).s15(1).s15(0).s15(0.125).s15(0).s15(2)
      .u16(3).u16(2)
      .u16(0).u16(0x8000).u16(0xFFFF)      // input table 0
      .u16(0x1000).u16(0x2000).u16(0x3000)  // input table 1
      .u16(100).u16(200).u16(300).u16(400)  // CLUT, (0,0) (0,1) (1,0) (1,1)
      .u16(0xFFFF).u16(0)                   // output table 0
      .vec();
}

// lutAtoBType with nIn 3, nOut 3 and no elements.
std::vector<uint8_t> EmptyMabTag() {
  return Bytes().sig("mAB ").u32(0).u8(3).u8(3).u16(0).u32(0).u32(0).u32(0).u32(0).u32(0).vec();
}

// An image whose only tag is t's, with the given bytes.
std::vector<uint8_t> ImageWith(const LutTag& t, const std::vector<uint8_t>& tag) {
  return MakeProfileImage({{SigText(t.sig).c_str(), tag}});
}

class LutMftTest : public ApiTestWithProfile {};

class LutMftTag : public ::testing::WithParamInterface<LutTag>, public LutMftTest {
 protected:
  const LutTag& t() const { return GetParam(); }
};

}  // namespace

// ---- Basic ----

TEST_P(LutMftTag, Lut16BasicIsTheIdentityWithAZeroClut) {
  ASSERT_EQ(TessoSetRedTRCtagGamma(h_, 2.2), TessoErrorNone);  // something after which the tag lands
  const uint32_t grid[] = {17};
  ASSERT_EQ(t().setBasic(h_, 3, grid, 3, kMft2, 0), TessoErrorNone);
  EXPECT_EQ(LastTag(h_), t().sig);
  for (const LutTag& other : kTags) EXPECT_EQ(TypeOf(h_, other.sig), other.sig == t().sig ? kMft2 : 0u) << other.name;

  uint32_t nIn = 0, points[3] = {}, numPoints = 0, nOut = 0, type = 0;
  ASSERT_EQ(t().getInfo(h_, &nIn, points, &numPoints, &nOut, &type), TessoErrorNone);
  EXPECT_EQ(type, kMft2);
  EXPECT_EQ(nIn, 3u);
  EXPECT_EQ(std::vector<uint32_t>(points, points + 3), (std::vector<uint32_t>{17, 17, 17}));
  EXPECT_EQ(numPoints, 4913u);
  EXPECT_EQ(nOut, 3u);

  EXPECT_EQ(Matrix(t(), h_), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  for (int32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(Table(t().in, h_, c), (std::vector<double>{0.0, 1.0})) << c;
    EXPECT_EQ(Table(t().out, h_, c), (std::vector<double>{0.0, 1.0})) << c;
  }
  // Zeros: under the new profile's PCS 'Lab ' (the A2B tags) they read as
  // L* 0, a* and b* -128.
  uint32_t space = 0;
  std::vector<double> clut(4913 * 3, -7), zeros;
  ASSERT_EQ(t().getClut(h_, &space, clut.data()), TessoErrorNone);
  for (int k = 0; k < 4913; ++k)
    for (double v : space == kLab ? std::vector<double>{0, -128, -128} : std::vector<double>{0, 0, 0}) zeros.push_back(v);
  EXPECT_EQ(space, SigText(t().sig).rfind("A2B", 0) == 0 ? kLab : 0u);
  EXPECT_EQ(clut, zeros);

  // 52 + 2·(2·3 + 4913·3 + 2·3) bytes, the identity matrix, two-entry tables.
  const std::vector<uint8_t> tag = WrittenTag(h_, t().sig);
  ASSERT_EQ(tag.size(), 29554u);
  EXPECT_EQ(std::vector<uint8_t>(tag.begin(), tag.begin() + 64),
            Bytes().sig("mft2").u32(0).u8(3).u8(3).u8(17).u8(0)
                .s15(1).s15(0).s15(0).s15(0).s15(1).s15(0).s15(0).s15(0).s15(1)
                .u16(2).u16(2).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF).vec());
}

TEST_P(LutMftTag, Lut8BasicHasRampTables) {
  const uint32_t grid[] = {0x105};  // the low 8 bits: 5
  ASSERT_EQ(t().setBasic(h_, 2, grid, 1, kMft1, 77), TessoErrorNone);
  uint32_t nIn = 0, points[2] = {}, numPoints = 0, nOut = 0, type = 0;
  ASSERT_EQ(t().getInfo(h_, &nIn, points, &numPoints, &nOut, &type), TessoErrorNone);
  EXPECT_EQ(type, kMft1);
  EXPECT_EQ(nIn, 2u);
  EXPECT_EQ(points[0], 5u);
  EXPECT_EQ(points[1], 5u);
  EXPECT_EQ(numPoints, 25u);
  EXPECT_EQ(nOut, 1u);
  std::vector<double> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[i] = double(float(i / 255.0));
  for (const TableExports* side : {&t().in, &t().out}) {
    EXPECT_EQ(Table(*side, h_, 0), ramp);
    double e128 = 0;
    ASSERT_EQ(side->getEntry(h_, 0, 128, &e128), TessoErrorNone);
    EXPECT_EQ(e128, double(float(128.0 / 255.0)));
    EXPECT_NEAR(e128, 0.50196, 1e-5);
  }
  EXPECT_EQ(Table(t().in, h_, 1), ramp);
  EXPECT_EQ(WrittenTag(h_, t().sig).size(), 48u + 256 * 2 + 25 + 256);
}

// What Basic refuses, and that the old tag is gone whatever it answers.
TEST_F(LutMftTest, BasicRemovesTheOldTagThenDecides) {
  struct Case {
    const char* what;
    int32_t nIn;
    std::vector<uint32_t> grid;  // empty: null
    int32_t nOut;
    uint32_t tagType, precision;
    TessoError result;
  };
  const Case cases[] = {
      {"another tag type", 3, {17}, 3, kCurv, 0, TessoErrorFailed},
      {"type 0", 3, {17}, 3, 0, 0, TessoErrorFailed},
      {"null grid, lut16", 3, {}, 3, kMft2, 0, TessoErrorFailed},
      {"null grid, lut8", 3, {}, 3, kMft1, 0, TessoErrorFailed},
      {"no inputs", 0, {17}, 3, kMft2, 0, TessoErrorBadValue},
      {"17 inputs", 17, {2}, 3, kMft2, 0, TessoErrorBadValue},
      {"negative inputs", -3, {2}, 3, kMft1, 0, TessoErrorBadValue},
      {"no outputs", 3, {17}, 0, kMft2, 0, TessoErrorBadValue},
      {"256 outputs", 3, {2}, 256, kMft1, 0, TessoErrorBadValue},
      {"one grid point", 3, {1}, 3, kMft2, 0, TessoErrorBadValue},
      {"257 grid points: low byte 1", 3, {257}, 3, kMft2, 0, TessoErrorBadValue},
      {"3^16 grid points", 16, {3}, 1, kMft2, 0, TessoErrorBadValue},
      {"2^25 values", 8, {8}, 2, kMft1, 0, TessoErrorBadValue},
      {"2^24 values exactly", 8, {8}, 1, kMft1, 0, TessoErrorNone},
      {"16 inputs, 2 points", 16, {2}, 255, kMft2, 0, TessoErrorNone},
      {"lutAtoB precision 3", 3, {9, 9, 9}, 3, kMAB, 3, TessoErrorBadValue},
  };
  const uint32_t small[] = {2};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(TessoSetAToB0TagBasic(h_, 1, small, 1, kMft2, 0), TessoErrorNone);
    EXPECT_EQ(TessoSetAToB0TagBasic(h_, k.nIn, k.grid.empty() ? nullptr : k.grid.data(), k.nOut, k.tagType,
                                    k.precision),
              k.result);
    EXPECT_EQ(TypeOf(h_, Sig("A2B0")), k.result == TessoErrorNone ? k.tagType : 0u);
  }
  const uint32_t grid[] = {17};
  EXPECT_EQ(TessoSetAToB0TagBasic(kUnknownHandle, 3, grid, 3, kMft2, 0), TessoErrorNoProfile);
  EXPECT_EQ(TessoSetAToB0TagBasic(kUnknownHandle, 3, nullptr, 3, 0, 0), TessoErrorNoProfile);
}

// Basic with the lutAtoB/lutBtoA types: the signature decides which, and
// Info reports per-dimension grid counts.
TEST_P(LutMftTag, BasicMakesTheVersion4TypeTheSignatureCalls) {
  const bool aToB = SigText(t().sig).rfind("A2B", 0) == 0, gamut = t().sig == Sig("gamt");
  const uint32_t grid[] = {9, 9, 9};
  for (uint32_t asked : {kMAB, kMBA}) {
    SCOPED_TRACE(SigText(asked));
    ASSERT_EQ(t().setBasic(h_, 3, grid, 3, kMft2, 0), TessoErrorNone);
    ASSERT_EQ(t().setBasic(h_, 3, grid, 3, asked, 2), TessoErrorNone);
    uint32_t nIn = 0, points[3] = {}, numPoints = 0, nOut = 0, type = 0;
    if (gamut) {
      // Nothing is made for 'gamt'; the old tag is gone.
      EXPECT_EQ(t().getInfo(h_, &nIn, points, &numPoints, &nOut, &type), TessoErrorNoTag);
      continue;
    }
    ASSERT_EQ(t().getInfo(h_, &nIn, points, &numPoints, &nOut, &type), TessoErrorNone);
    EXPECT_EQ(type, aToB ? kMAB : kMBA);
    EXPECT_EQ(nIn, 3u);
    EXPECT_EQ(std::vector<uint32_t>(points, points + 3), (std::vector<uint32_t>{9, 9, 9}));
    EXPECT_EQ(numPoints, 729u);
    EXPECT_EQ(nOut, 3u);
    // Not a lut8/lut16 tag for this family.
    double m[9];
    EXPECT_EQ(t().getMatrix(h_, m), TessoErrorNoTag);
  }
  if (gamut) return;
  // Without a grid there is no CLUT: grid counts 0, N = 0.
  ASSERT_EQ(t().setBasic(h_, 4, nullptr, 3, kMAB, 1), TessoErrorNone);
  uint32_t nIn = 0, points[4] = {7, 7, 7, 7}, numPoints = 7, nOut = 0, type = 0;
  ASSERT_EQ(t().getInfo(h_, &nIn, points, &numPoints, &nOut, &type), TessoErrorNone);
  EXPECT_EQ(nIn, 4u);
  EXPECT_EQ(std::vector<uint32_t>(points, points + 4), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(numPoints, 0u);
  EXPECT_EQ(nOut, 3u);
}

// ---- Info ----

TEST_F(LutMftTest, InfoChecksAndOptionalOuts) {
  uint32_t type = 0, nIn = 0;
  EXPECT_EQ(TessoGetAToB0TagInfo(kUnknownHandle, nullptr, nullptr, nullptr, nullptr, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoGetAToB0TagInfo(kUnknownHandle, nullptr, nullptr, nullptr, nullptr, &type), TessoErrorNoProfile);
  EXPECT_EQ(TessoGetAToB0TagInfo(h_, &nIn, nullptr, nullptr, nullptr, &type), TessoErrorNoTag);

  const uint32_t grid[] = {3};
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 2, grid, 4, kMft2, 0), TessoErrorNone);
  EXPECT_EQ(TessoGetAToB0TagInfo(h_, nullptr, nullptr, nullptr, nullptr, &type), TessoErrorNone);
  EXPECT_EQ(type, kMft2);
  EXPECT_EQ(TessoGetAToB0TagInfo(h_, &nIn, nullptr, nullptr, nullptr, &type), TessoErrorNone);
  EXPECT_EQ(nIn, 2u);

  // A tag of another type: 1, with its type written.
  const int32_t k = LoadImage(ImageWith(kAToB0, CurvTag({})));
  type = 0;
  nIn = 99;
  EXPECT_EQ(TessoGetAToB0TagInfo(k, &nIn, nullptr, nullptr, nullptr, &type), TessoErrorFailed);
  EXPECT_EQ(type, kCurv);
  EXPECT_EQ(nIn, 99u);
}

// ---- Matrix ----

TEST_P(LutMftTag, MatrixIsStoredAsS15Fixed16) {
  const uint32_t grid[] = {2};
  ASSERT_EQ(t().setBasic(h_, 3, grid, 3, kMft2, 0), TessoErrorNone);
  ASSERT_EQ(TessoSetRedTRCtagGamma(h_, 2.2), TessoErrorNone);
  const double m[9] = {1.5, -0.25, 40000.0, 1.0 / 3.0, -40000.0, 0.0, 2.0, -1.0, 32767.5};
  ASSERT_EQ(t().setMatrix(h_, m), TessoErrorNone);
  EXPECT_EQ(LastTag(h_), Sig("rTRC"));  // changed in place
  // 1/3 is the nearest s15Fixed16 21845 / 65536, in single precision.
  const std::vector<double> expected = {1.5, -0.25, 32767.0, double(float(21845 / 65536.0)), -32768.0, 0.0,
                                        2.0, -1.0, 32767.0};
  EXPECT_EQ(Matrix(t(), h_), expected);
  const std::vector<uint8_t> tag = WrittenTag(h_, t().sig);
  ASSERT_GE(tag.size(), 48u);
  EXPECT_EQ(std::vector<uint8_t>(tag.begin() + 12, tag.begin() + 48),
            Bytes().u32(0x18000).u32(0xFFFFC000).u32(0x7FFF0000).u32(21845).u32(0x80000000).u32(0)
                .u32(0x20000).u32(0xFFFF0000).u32(0x7FFF0000).vec());

  // A NaN changes nothing.
  const double withNaN[9] = {1, 0, 0, 0, kNaN, 0, 0, 0, 1};
  EXPECT_EQ(t().setMatrix(h_, withNaN), TessoErrorBadValue);
  EXPECT_EQ(Matrix(t(), h_), expected);
}

TEST_F(LutMftTest, MatrixChecks) {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(TessoGetAToB0TagMatrixInLutType(kUnknownHandle, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(TessoSetAToB0TagMatrixInLutType(kUnknownHandle, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(TessoGetAToB0TagMatrixInLutType(h_, m), TessoErrorNoTag);
  EXPECT_EQ(TessoSetAToB0TagMatrixInLutType(h_, m), TessoErrorNoTag);
  const uint32_t grid[] = {2};
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 3, grid, 3, kMft1, 0), TessoErrorNone);
  EXPECT_EQ(TessoGetAToB0TagMatrixInLutType(h_, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoSetAToB0TagMatrixInLutType(h_, nullptr), TessoErrorFailed);
  // lutAtoB: 3 to the getter, 1 to the setter.
  const int32_t k = LoadImage(ImageWith(kAToB0, EmptyMabTag()));
  EXPECT_EQ(TessoGetAToB0TagMatrixInLutType(k, m), TessoErrorNoTag);
  EXPECT_EQ(TessoSetAToB0TagMatrixInLutType(k, m), TessoErrorFailed);
  EXPECT_EQ(TessoGetAToB0TagMatrixInLutType(k, nullptr), TessoErrorNoTag);
}

// ---- Tables ----

TEST_P(LutMftTag, TablesAreReplacedPerChannel) {
  const uint32_t grid[] = {2};
  ASSERT_EQ(t().setBasic(h_, 2, grid, 3, kMft2, 0), TessoErrorNone);
  std::vector<double> in(4096), out = {0.0, 0.1, 0.7};
  for (size_t i = 0; i < in.size(); ++i) in[i] = std::sqrt(i / 4095.0);
  ASSERT_EQ(t().in.set(h_, 1, int32_t(in.size()), in.data()), TessoErrorNone);
  ASSERT_EQ(t().out.set(h_, 2, int32_t(out.size()), out.data()), TessoErrorNone);
  auto narrowed = [](std::vector<double> v) {
    for (double& x : v) x = double(float(x));
    return v;
  };
  EXPECT_EQ(Table(t().in, h_, 1), narrowed(in));
  EXPECT_EQ(Table(t().in, h_, 0), (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(Table(t().out, h_, 2), narrowed(out));
  EXPECT_EQ(Table(t().out, h_, 1), (std::vector<double>{0.0, 1.0}));
  double v = 0;
  ASSERT_EQ(t().out.getEntry(h_, 2, 1, &v), TessoErrorNone);
  EXPECT_EQ(v, double(0.1f));
  // Values are not range-checked; the file clips them.
  const double wide[2] = {-0.5, 1.5};
  ASSERT_EQ(t().out.set(h_, 0, 2, wide), TessoErrorNone);
  EXPECT_EQ(Table(t().out, h_, 0), (std::vector<double>{-0.5, 1.5}));

  // One length per set again: the tag can be saved.
  ASSERT_EQ(t().in.set(h_, 0, int32_t(in.size()), in.data()), TessoErrorNone);
  for (int32_t c : {0, 1}) ASSERT_EQ(t().out.set(h_, c, int32_t(out.size()), out.data()), TessoErrorNone);
  const int32_t again = LoadImage(WrittenBytes(h_));
  EXPECT_EQ(Table(t().in, again, 0).size(), 4096u);
  EXPECT_EQ(Table(t().out, again, 0).size(), 3u);
}

TEST_P(LutMftTag, Lut8TablesHave256Entries) {
  const uint32_t grid[] = {2};
  ASSERT_EQ(t().setBasic(h_, 3, grid, 3, kMft1, 0), TessoErrorNone);
  const std::vector<uint8_t> before = WrittenBytes(h_);
  std::vector<double> v(256, 0.25);
  for (const TableExports* side : {&t().in, &t().out}) {
    EXPECT_EQ(side->set(h_, 0, 255, v.data()), TessoErrorBadValue);
    EXPECT_EQ(side->set(h_, 0, 257, v.data()), TessoErrorBadValue);
    EXPECT_EQ(side->set(h_, 3, 256, v.data()), TessoErrorIndex);
    EXPECT_EQ(side->set(h_, -1, 256, v.data()), TessoErrorIndex);
  }
  EXPECT_EQ(WrittenBytes(h_), before);
  ASSERT_EQ(t().out.set(h_, 2, 256, v.data()), TessoErrorNone);
  EXPECT_EQ(Table(t().out, h_, 2), std::vector<double>(256, 0.25));
}

// The result codes of the table operations, in their order.
TEST_F(LutMftTest, TableChecks) {
  const uint32_t grid[] = {2};
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 2, grid, 3, kMft2, 0), TessoErrorNone);
  const int32_t mab = LoadImage(ImageWith(kAToB0, EmptyMabTag()));
  const int32_t none = LoadImage(MakeProfileImage({}));
  uint32_t n = 0;
  double v = 0, values[4] = {0, 0.5, 0.75, 1};
  struct Side {
    const char* name;
    const TableExports& t;
    int32_t channels;
    TessoError entryOnOtherType;
  };
  for (const Side& s : {Side{"input", kAToB0.in, 2, TessoErrorNoTag}, Side{"output", kAToB0.out, 3, TessoErrorFailed}}) {
    SCOPED_TRACE(s.name);
    const TableExports& t = s.t;
    // Handle and tag first, before any pointer.
    EXPECT_EQ(t.getNum(kUnknownHandle, 0, nullptr), TessoErrorNoProfile);
    EXPECT_EQ(t.getEntry(kUnknownHandle, 0, 0, nullptr), TessoErrorNoProfile);
    EXPECT_EQ(t.getEntries(kUnknownHandle, 0, nullptr), TessoErrorNoProfile);
    EXPECT_EQ(t.set(kUnknownHandle, 0, 2, nullptr), TessoErrorNoProfile);
    EXPECT_EQ(t.getNum(none, 0, nullptr), TessoErrorNoTag);
    EXPECT_EQ(t.getEntry(none, 0, 0, nullptr), TessoErrorNoTag);
    EXPECT_EQ(t.getEntries(none, 0, nullptr), TessoErrorNoTag);
    EXPECT_EQ(t.set(none, 0, 2, nullptr), TessoErrorNoTag);
    // A lutAtoB tag: the type before the pointer.
    EXPECT_EQ(t.getNum(mab, 0, nullptr), TessoErrorNoTag);
    EXPECT_EQ(t.getEntry(mab, 0, 0, nullptr), s.entryOnOtherType);
    EXPECT_EQ(t.getEntries(mab, 0, nullptr), TessoErrorFailed);
    EXPECT_EQ(t.set(mab, 0, 2, values), TessoErrorFailed);
    // Null pointers.
    EXPECT_EQ(t.getNum(h_, 0, nullptr), TessoErrorFailed);
    EXPECT_EQ(t.getEntry(h_, 0, 0, nullptr), TessoErrorFailed);
    EXPECT_EQ(t.getEntries(h_, 0, nullptr), TessoErrorFailed);
    EXPECT_EQ(t.set(h_, 0, 2, nullptr), TessoErrorFailed);
    // Channels and indexes.
    for (int32_t c : {-1, s.channels}) {
      EXPECT_EQ(t.getNum(h_, c, &n), TessoErrorIndex);
      EXPECT_EQ(t.getEntry(h_, c, 0, &v), TessoErrorIndex);
      EXPECT_EQ(t.getEntries(h_, c, values), TessoErrorIndex);
      EXPECT_EQ(t.set(h_, c, 2, values), TessoErrorIndex);
    }
    EXPECT_EQ(t.getEntry(h_, s.channels - 1, 2, &v), TessoErrorIndex);
    EXPECT_EQ(t.getEntry(h_, s.channels - 1, -1, &v), TessoErrorIndex);
    EXPECT_EQ(t.getEntry(h_, s.channels - 1, 1, &v), TessoErrorNone);
    EXPECT_EQ(v, 1.0);
    // lut16 lengths the ICC format allows: 2 ... 4096; the value checks come
    // before the channel.
    std::vector<double> many(4097, 0.5);
    EXPECT_EQ(t.set(h_, 0, 1, values), TessoErrorBadValue);
    EXPECT_EQ(t.set(h_, 0, 0, values), TessoErrorBadValue);
    EXPECT_EQ(t.set(h_, 0, -2, values), TessoErrorBadValue);
    EXPECT_EQ(t.set(h_, 0, 4097, many.data()), TessoErrorBadValue);
    EXPECT_EQ(t.set(h_, s.channels, 4097, many.data()), TessoErrorBadValue);
    EXPECT_EQ(t.set(h_, 0, 4096, many.data()), TessoErrorNone);
  }
}

// ---- Tags read from a file ----

// The getters return what the file holds, and leave the tag as read.
TEST_F(LutMftTest, OpenedLut16ReadsAsTheFileHoldsIt) {
  const LutTag& t = kTags[3];  // 'B2A0' of an RGB profile: device values
  const std::vector<uint8_t> tag = Lut16Tag();
  const int32_t h = LoadImage(ImageWith(t, tag));
  uint32_t nIn = 0, points[2] = {}, numPoints = 0, nOut = 0, type = 0;
  ASSERT_EQ(t.getInfo(h, &nIn, points, &numPoints, &nOut, &type), TessoErrorNone);
  EXPECT_EQ(type, kMft2);
  EXPECT_EQ(nIn, 2u);
  EXPECT_EQ(points[0], 2u);
  EXPECT_EQ(points[1], 2u);
  EXPECT_EQ(numPoints, 4u);
  EXPECT_EQ(nOut, 1u);
  EXPECT_EQ(Matrix(t, h), (std::vector<double>{1.5, -0.25, 0, 0, 1, 0, 0.125, 0, 2}));
  auto u16 = [](std::vector<double> v) {
    for (double& x : v) x = double(float(x / 65535.0));
    return v;
  };
  EXPECT_EQ(Table(t.in, h, 0), u16({0, 0x8000, 0xFFFF}));
  EXPECT_EQ(Table(t.in, h, 1), u16({0x1000, 0x2000, 0x3000}));
  EXPECT_EQ(Table(t.out, h, 0), u16({0xFFFF, 0}));
  uint32_t space = 0;
  std::vector<double> clut(4);
  ASSERT_EQ(t.getClut(h, &space, clut.data()), TessoErrorNone);
  EXPECT_EQ(space, kRGB);
  EXPECT_EQ(clut, u16({100, 200, 300, 400}));
  EXPECT_EQ(WrittenTag(h, t.sig), tag);
}

// Two signatures share one tag's data: changing it through one leaves the
// other as it was.
TEST_F(LutMftTest, ASharedTagIsChangedForOneSignatureOnly) {
  std::vector<uint8_t> image = MakeProfileImage({});
  image.resize(128);
  const std::vector<uint8_t> tag = Lut16Tag();
  Bytes b;
  b.raw(image).u32(2).sig("A2B0").u32(156).u32(uint32_t(tag.size())).sig("A2B1").u32(156).u32(uint32_t(tag.size()));
  b.raw(tag).pad4().put32(0, uint32_t(b.size()));
  const int32_t h = LoadImage(b.vec());
  const double m[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  ASSERT_EQ(TessoSetAToB0TagMatrixInLutType(h, m), TessoErrorNone);
  const double t[3] = {0, 0.5, 1};
  ASSERT_EQ(TessoSetAToB1TagInputChannelInLutType(h, 0, 3, t), TessoErrorNone);
  EXPECT_EQ(Matrix(kTags[0], h), (std::vector<double>(m, m + 9)));
  EXPECT_EQ(Matrix(kTags[1], h), (std::vector<double>{1.5, -0.25, 0, 0, 1, 0, 0.125, 0, 2}));
  EXPECT_EQ(Table(kTags[0].in, h, 0), (std::vector<double>{0, double(float(0x8000 / 65535.0)), 1}));
  EXPECT_EQ(Table(kTags[1].in, h, 0), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(WrittenTag(LoadImage(WrittenBytes(h)), Sig("A2B1")).size(), tag.size());
}

// ---- Little CMS evaluating what we wrote ----

// A lut16 'A2B0' filled with an analytic Lab function (the PCS encoding)
// and lut16 'B2A0' and lut8 'B2A1' tags filled with a device function:
// Little CMS's pipelines give the function at every grid point, within the
// table's quantisation.
TEST_F(LutMftTest, LittleCmsEvaluatesTheFunctionAtTheGridPoints) {
  ASSERT_EQ(TessoSetProfClass(h_, Sig("mntr")), TessoErrorNone);
  ASSERT_EQ(TessoSetColorSpace(h_, kRGB), TessoErrorNone);
  ASSERT_EQ(TessoSetPCS(h_, kLab), TessoErrorNone);
  using Fn = std::function<void(const double* x, double* out)>;
  struct Case {
    const LutTag& tag;
    uint32_t type;
    uint32_t g;
    uint32_t space;
    Fn fn;                                  // in the caller's units
    std::function<double(int, float)> unit;  // Little CMS's output in those units
    double tolerance;                       // in those units
  };
  const Fn lab = [](const double* x, double* o) {
    o[0] = 100.0 * (x[0] + x[1] + x[2]) / 3.0;
    o[1] = 200.0 * x[1] - 100.0;
    o[2] = 120.0 * x[2] * x[2] - 60.0 + 10.0 * x[0];
  };
  const Fn device = [](const double* x, double* o) {
    o[0] = x[0] * x[1];
    o[1] = (x[1] + x[2]) / 2.0;
    o[2] = 0.5 + 0.4 * std::sin(3.0 * x[0] + x[2]);
  };
  const auto legacyLab = [](int c, float f) {
    return c == 0 ? f * 65535.0 * 100.0 / 65280.0 : f * 65535.0 * 255.0 / 65280.0 - 128.0;
  };
  const auto plain = [](int, float f) { return double(f); };
  const Case cases[] = {
      // Two 16-bit steps (the table's rounding and Little CMS's own 16-bit
      // evaluation); for lut8 half an 8-bit step and those two.
      {kTags[0], kMft2, 17, kLab, lab, legacyLab, 2 * 255.0 / 65280.0},
      {kTags[3], kMft2, 17, kRGB, device, plain, 2 / 65535.0},
      {kTags[4], kMft1, 9, kRGB, device, plain, 0.5 / 255.0 + 2 / 65535.0},
  };
  for (const Case& k : cases) {
    const uint32_t grid[] = {k.g};
    ASSERT_EQ(k.tag.setBasic(h_, 3, grid, 3, k.type, 0), TessoErrorNone);
    std::vector<double> values;
    for (uint32_t i0 = 0; i0 < k.g; ++i0)
      for (uint32_t i1 = 0; i1 < k.g; ++i1)
        for (uint32_t i2 = 0; i2 < k.g; ++i2) {
          const double x[3] = {i0 / (k.g - 1.0), i1 / (k.g - 1.0), i2 / (k.g - 1.0)};
          double o[3];
          k.fn(x, o);
          values.insert(values.end(), o, o + 3);
        }
    ASSERT_EQ(k.tag.setClut(h_, k.space, values.data()), TessoErrorNone);
  }

  cmsHPROFILE lcms = LcmsOpen(WrittenBytes(h_));
  ASSERT_NE(lcms, nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tag.name);
    auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(lcms, k.tag.lcmsSig));
    ASSERT_NE(pipeline, nullptr);
    ASSERT_EQ(cmsPipelineInputChannels(pipeline), 3u);
    ASSERT_EQ(cmsPipelineOutputChannels(pipeline), 3u);
    for (uint32_t i0 = 0; i0 < k.g; ++i0)
      for (uint32_t i1 = 0; i1 < k.g; ++i1)
        for (uint32_t i2 = 0; i2 < k.g; ++i2) {
          const double x[3] = {i0 / (k.g - 1.0), i1 / (k.g - 1.0), i2 / (k.g - 1.0)};
          const cmsFloat32Number in[3] = {float(x[0]), float(x[1]), float(x[2])};
          cmsFloat32Number out[3];
          cmsPipelineEvalFloat(in, out, pipeline);
          double expected[3];
          k.fn(x, expected);
          for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(k.unit(c, out[c]), expected[c], k.tolerance)
                << "(" << i0 << ", " << i1 << ", " << i2 << ") channel " << c;
        }
  }
  cmsCloseProfile(lcms);
}

INSTANTIATE_TEST_SUITE_P(AllTags, LutMftTag, ::testing::ValuesIn(kTags),
                         [](const ::testing::TestParamInfo<LutTag>& i) { return std::string(i.param.name); });
