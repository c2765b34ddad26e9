// lutAtoB/lutBtoA tags through the exported interface: the matrix and the
// A, M, B curve operations of the seven LUT tags, the new tags Basic makes
// of these types, the bytes they write, tags of another writer, and Little
// CMS evaluating what we wrote.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

constexpr uint32_t kMAB = 0x6D414220, kMBA = 0x6D424120, kMft2 = 0x6D667432;
constexpr uint32_t kCurv = 0x63757276, kPara = 0x70617261;
constexpr uint32_t kA2B0 = 0x41324230, kA2B1 = 0x41324231, kB2A0 = 0x42324130, kGamt = 0x67616D74;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The ten exports of one curve position of one tag.
struct CurveOps {
  TessoError (*info)(int32_t, int32_t, uint32_t*, uint32_t*);
  TessoError (*gamma)(int32_t, int32_t, double*);
  TessoError (*entry)(int32_t, int32_t, int32_t, double*);
  TessoError (*entries)(int32_t, int32_t, double*);
  TessoError (*param)(int32_t, int32_t, int32_t, uint16_t*, double*);
  TessoError (*params)(int32_t, int32_t, uint16_t*, double*);
  TessoError (*setIdentity)(int32_t, int32_t);
  TessoError (*setGamma)(int32_t, int32_t, double);
  TessoError (*setEntries)(int32_t, int32_t, int32_t, const double*);
  TessoError (*setParam)(int32_t, int32_t, uint16_t, const double*);
};

enum Position { A, M, B };
const char* const kPositionNames[] = {"A", "M", "B"};

// One tag's 32 exports, and its Basic. The table is built from the names,
// so a missing or mistyped export fails to compile.
struct LutTag {
  const char* name;
  const char* sigText;
  uint32_t sig;
  bool aToB;  // device to PCS: lutAtoB; the others lutBtoA
  TessoError (*basic)(int32_t, int32_t, const uint32_t*, int32_t, uint32_t, uint32_t);
  TessoError (*getMatrix)(int32_t, double*);
  TessoError (*setMatrix)(int32_t, const double*);
  CurveOps curves[3];  // A, M, B
};

#define CURVE_OPS(T, P)                                                                                \
  CurveOps {                                                                                           \
    TessoGet##T##Tag##P##CurveInfoInLutAtoBType, TessoGet##T##Tag##P##CurveGammaInLutAtoBType,         \
        TessoGet##T##Tag##P##CurveEntryInLutAtoBType, TessoGet##T##Tag##P##CurveEntriesInLutAtoBType,  \
        TessoGet##T##Tag##P##CurveParamInLutAtoBType, TessoGet##T##Tag##P##CurveParamsInLutAtoBType,   \
        TessoSet##T##Tag##P##CurveIdentityInLutAtoBType, TessoSet##T##Tag##P##CurveGammaInLutAtoBType, \
        TessoSet##T##Tag##P##CurveEntriesInLutAtoBType, TessoSet##T##Tag##P##CurveParamInLutAtoBType   \
  }
#define LUT_TAG(T, text, sig, aToB)                                                  \
  LutTag {                                                                           \
#T, text, sig, aToB, TessoSet##T##TagBasic, TessoGet##T##TagMatrixInLutAtoBType, \
        TessoSet##T##TagMatrixInLutAtoBType, {                                       \
      CURVE_OPS(T, A), CURVE_OPS(T, M), CURVE_OPS(T, B)                              \
    }                                                                                \
  }
const LutTag kTags[] = {
    LUT_TAG(AToB0, "A2B0", 0x41324230, true),  LUT_TAG(AToB1, "A2B1", 0x41324231, true),
    LUT_TAG(AToB2, "A2B2", 0x41324232, true),  LUT_TAG(BToA0, "B2A0", 0x42324130, false),
    LUT_TAG(BToA1, "B2A1", 0x42324131, false), LUT_TAG(BToA2, "B2A2", 0x42324132, false),
    LUT_TAG(Gamut, "gamt", 0x67616D74, false),
};
#undef LUT_TAG
#undef CURVE_OPS

void PrintTo(const LutTag& t, std::ostream* os) { *os << t.name; }

const LutTag& AToB0() { return kTags[0]; }

// ---- Tag images as the ICC format lays them out ----

// A lutAtoB/lutBtoA tag: the head with the offsets of the B curves, matrix,
// M curves, CLUT and A curves (0: absent), then the present elements in
// that order, each padded to 4 bytes.
struct LutAB {
  LutAB(const char* type, uint8_t nIn, uint8_t nOut) : type(type), nIn(nIn), nOut(nOut) {}
  const char* type;
  uint8_t nIn, nOut;
  std::vector<std::vector<uint8_t>> b, m, a;  // one curve tag per slot; none: absent
  std::vector<double> matrix;                 // 12 values; none: absent
  std::vector<uint8_t> grid;                  // a count per input; none: no CLUT
  uint8_t precision = 2;
  std::vector<uint32_t> clut;  // N × nOut stored values
};

std::vector<uint8_t> LutABTag(const LutAB& t) {
  Bytes b;
  b.sig(t.type).u32(0).u8(t.nIn).u8(t.nOut).u16(0);
  const size_t offsets = b.size();
  b.zeros(20);
  auto curves = [&](const std::vector<std::vector<uint8_t>>& set, int element) {
    if (set.empty()) return;
    b.put32(offsets + 4 * element, uint32_t(b.size()));
    for (const std::vector<uint8_t>& c : set) b.raw(c).pad4();
  };
  curves(t.b, 0);
  if (!t.matrix.empty()) {
    b.put32(offsets + 4, uint32_t(b.size()));
    for (double v : t.matrix) b.s15(v);
  }
  curves(t.m, 2);
  if (!t.grid.empty()) {
    b.put32(offsets + 12, uint32_t(b.size()));
    for (size_t i = 0; i < 16; ++i) b.u8(i < t.grid.size() ? t.grid[i] : 0);
    b.u8(t.precision).zeros(3);
    for (uint32_t v : t.clut) t.precision == 1 ? b.u8(v) : b.u16(v);
    b.pad4();
  }
  curves(t.a, 4);
  return b.vec();
}

std::vector<std::vector<uint8_t>> Identities(size_t n) { return std::vector<std::vector<uint8_t>>(n, CurvTag({})); }

// ---- Profiles ----

const std::vector<uint8_t> kWtpt = Bytes().sig("XYZ ").u32(0).s15(0.9642).s15(1.0).s15(0.8249).vec();

class LutABTest : public ApiTestWithProfile {};

// Every behaviour that depends on the tag, on each of the seven.
class LutABTagEach : public ::testing::WithParamInterface<LutTag>, public LutABTest {
 protected:
  const LutTag& t() const { return GetParam(); }
  const char* type() const { return t().aToB ? "mAB " : "mBA "; }
  // A profile whose LUT tag (of the type its direction uses) is followed by
  // a 'wtpt'.
  int32_t LoadWith(const LutAB& lut) const {
    return LoadImage(MakeProfileImage({{t().sigText, LutABTag(lut)}, {"wtpt", kWtpt}}));
  }
};

}  // namespace

// On a 4-in, 3-out tag the A curves of 'mAB ' have 4 slots and its M and B
// curves 3; 'mBA ' is the other way round. Setting a curve edits the tag in
// place.
TEST_P(LutABTagEach, PositionsHaveTheChannelCountsOfTheirSide) {
  const int32_t h = LoadWith(LutAB(type(), 4, 3));
  const uint32_t slots[3] = {t().aToB ? 4u : 3u, t().aToB ? 3u : 4u, t().aToB ? 3u : 4u};
  const double one[2] = {0.0, 1.0};
  for (int p : {A, M, B}) {
    SCOPED_TRACE(kPositionNames[p]);
    const CurveOps& c = t().curves[p];
    const int32_t n = int32_t(slots[p]);
    uint32_t count = 0, curveType = 0;
    double v = 0, buf[8];
    uint16_t ft = 0;
    for (int32_t ch : {-1, n}) {
      SCOPED_TRACE(ch);
      EXPECT_EQ(c.info(h, ch, &count, &curveType), TessoErrorIndex);
      EXPECT_EQ(c.gamma(h, ch, &v), TessoErrorIndex);
      EXPECT_EQ(c.entry(h, ch, 0, &v), TessoErrorIndex);
      EXPECT_EQ(c.entries(h, ch, buf), TessoErrorIndex);
      EXPECT_EQ(c.param(h, ch, 0, &ft, &v), TessoErrorIndex);
      EXPECT_EQ(c.params(h, ch, &ft, buf), TessoErrorIndex);
      EXPECT_EQ(c.setIdentity(h, ch), TessoErrorIndex);
      EXPECT_EQ(c.setGamma(h, ch, 1.0), TessoErrorIndex);
      EXPECT_EQ(c.setEntries(h, ch, 2, one), TessoErrorIndex);
      EXPECT_EQ(c.setParam(h, ch, 0, one), TessoErrorIndex);
    }
    // The position is absent: every slot reads as missing.
    for (int32_t ch = 0; ch < n; ++ch) {
      EXPECT_EQ(c.info(h, ch, &count, &curveType), TessoErrorTagType) << ch;
      EXPECT_EQ(c.gamma(h, ch, &v), TessoErrorTagType) << ch;
      EXPECT_EQ(c.entry(h, ch, 0, &v), TessoErrorTagType) << ch;
      EXPECT_EQ(c.entries(h, ch, buf), TessoErrorTagType) << ch;
      EXPECT_EQ(c.param(h, ch, 0, &ft, &v), TessoErrorTagType) << ch;
      EXPECT_EQ(c.params(h, ch, &ft, buf), TessoErrorTagType) << ch;
    }
    // Setting the last slot makes the position; the others stay empty.
    ASSERT_EQ(c.setIdentity(h, n - 1), TessoErrorNone);
    ASSERT_EQ(c.info(h, n - 1, &count, &curveType), TessoErrorNone);
    EXPECT_EQ(curveType, kCurv);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(c.info(h, 0, &count, &curveType), TessoErrorTagType);
    for (int32_t ch = 0; ch < n - 1; ++ch) ASSERT_EQ(c.setIdentity(h, ch), TessoErrorNone);
  }
  // Still first in the tag table, and written from what it now holds.
  EXPECT_EQ(TagOrder(h), (std::vector<uint32_t>{t().sig, 0x77747074}));
  LutAB expected{type(), 4, 3};
  expected.a = Identities(slots[A]);
  expected.m = Identities(slots[M]);
  expected.b = Identities(slots[B]);
  EXPECT_EQ(WrittenTag(h, t().sig), LutABTag(expected));
}

TEST_P(LutABTagEach, MatrixIsMadeAndHoldsTwelveValues) {
  const int32_t h = LoadWith(LutAB(type(), 3, 3));
  double m[13];
  std::fill(m, m + 13, -7.0);
  EXPECT_EQ(t().getMatrix(h, m), TessoErrorTagType);
  EXPECT_EQ(m[0], -7.0);

  // e00 ... e22, then the offsets; values exact in s15Fixed16.
  const std::vector<double> values = {1.5, -0.25, 0.125, 0.0, 1.0, 0.5, -2.0, 0.75, 1.0, 0.0625, -0.5, 0.25};
  ASSERT_EQ(t().setMatrix(h, values.data()), TessoErrorNone);
  ASSERT_EQ(t().getMatrix(h, m), TessoErrorNone);
  EXPECT_EQ(std::vector<double>(m, m + 12), values);
  EXPECT_EQ(m[12], -7.0);
  LutAB expected{type(), 3, 3};
  expected.matrix = values;
  EXPECT_EQ(WrittenTag(h, t().sig), LutABTag(expected));

  // All twelve are replaced; the file's range bounds them.
  const double wide[12] = {40000.0, -40000.0, 0.1, 0, 0, 0, 0, 0, 0, 1e300, -1e300, 3.0};
  ASSERT_EQ(t().setMatrix(h, wide), TessoErrorNone);
  ASSERT_EQ(t().getMatrix(h, m), TessoErrorNone);
  const double held[12] = {32767.0, -32768.0, double(0.1f), 0, 0, 0, 0, 0, 0, 32767.0, -32768.0, 3.0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], held[i]) << i;

  // A NaN or a null pointer changes nothing.
  const std::vector<uint8_t> before = WrittenTag(h, t().sig);
  double withNaN[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  withNaN[11] = kNaN;
  EXPECT_EQ(t().setMatrix(h, withNaN), TessoErrorBadValue);
  EXPECT_EQ(t().setMatrix(h, nullptr), TessoErrorFailed);
  EXPECT_EQ(WrittenTag(h, t().sig), before);
}

// The ten curve operations on every position of every tag.
TEST_P(LutABTagEach, CurveFormsReadBack) {
  const int32_t h = LoadWith(LutAB(type(), 3, 3));
  const double table[5] = {0.0, 0.2, 0.45, 0.8, 1.0};
  const double p[7] = {2.5, 0.75, 0.25, -0.125, 0.0625, 0.5, -1.0};  // exact in s15Fixed16
  for (int pos : {A, M, B}) {
    SCOPED_TRACE(kPositionNames[pos]);
    const CurveOps& c = t().curves[pos];
    uint32_t count = 0, curveType = 0;
    double v = 0, buf[8];
    uint16_t ft = 99;

    ASSERT_EQ(c.setEntries(h, 0, 5, table), TessoErrorNone);
    ASSERT_EQ(c.info(h, 0, &count, &curveType), TessoErrorNone);
    EXPECT_EQ(curveType, kCurv);
    ASSERT_EQ(count, 5u);
    std::fill(buf, buf + 8, -7.0);
    ASSERT_EQ(c.entries(h, 0, buf), TessoErrorNone);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(buf[i], double(float(table[i]))) << i;
      ASSERT_EQ(c.entry(h, 0, i, &v), TessoErrorNone);
      EXPECT_EQ(v, double(float(table[i]))) << i;
    }
    EXPECT_EQ(buf[5], -7.0);
    EXPECT_EQ(c.entry(h, 0, 5, &v), TessoErrorIndex);
    EXPECT_EQ(c.entry(h, 0, -1, &v), TessoErrorIndex);
    EXPECT_EQ(c.gamma(h, 0, &v), TessoErrorNoTag);
    EXPECT_EQ(c.param(h, 0, 0, &ft, &v), TessoErrorNoTag);
    EXPECT_EQ(c.params(h, 0, &ft, buf), TessoErrorNoTag);

    ASSERT_EQ(c.setGamma(h, 1, 1.8), TessoErrorNone);
    ASSERT_EQ(c.info(h, 1, &count, &curveType), TessoErrorNone);
    EXPECT_EQ(curveType, kCurv);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(c.gamma(h, 1, &v), TessoErrorNone);
    EXPECT_EQ(v, double(1.8f));

    for (uint16_t type = 0; type <= 4; ++type) {
      SCOPED_TRACE(type);
      const uint32_t counts[5] = {1, 3, 4, 5, 7};
      ASSERT_EQ(c.setParam(h, 2, type, p), TessoErrorNone);
      count = 0;
      ASSERT_EQ(c.info(h, 2, &count, &curveType), TessoErrorNone);
      EXPECT_EQ(curveType, kPara);
      ASSERT_EQ(count, counts[type]);
      std::fill(buf, buf + 8, -7.0);
      ASSERT_EQ(c.params(h, 2, &ft, buf), TessoErrorNone);
      EXPECT_EQ(ft, type);
      for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(buf[i], i < count ? p[i] : -7.0) << i;
      for (uint32_t i = 0; i < count; ++i) {
        ft = 99;
        ASSERT_EQ(c.param(h, 2, int32_t(i), &ft, &v), TessoErrorNone);
        EXPECT_EQ(v, p[i]);
        EXPECT_EQ(ft, type);
      }
      EXPECT_EQ(c.param(h, 2, int32_t(count), &ft, &v), TessoErrorIndex);
      EXPECT_EQ(c.param(h, 2, -1, &ft, &v), TessoErrorIndex);
      EXPECT_EQ(c.gamma(h, 2, &v), type == 0 ? TessoErrorNone : TessoErrorNoTag);
      EXPECT_EQ(c.entry(h, 2, 0, &v), TessoErrorNoTag);
      EXPECT_EQ(c.entries(h, 2, buf), TessoErrorNoTag);
    }
  }
  // Each position wrote its own curves: table, gamma 1.8 (460.8 → 461), type 4.
  std::vector<std::vector<uint8_t>> set = {CurvTag({0, 13107, 29491, 52428, 65535}), CurvTag({461}),
                                           ParaTag(4, std::vector<double>(p, p + 7))};
  LutAB expected{type(), 3, 3};
  expected.a = expected.m = expected.b = set;
  EXPECT_EQ(WrittenTag(h, t().sig), LutABTag(expected));
}

INSTANTIATE_TEST_SUITE_P(LutABTag, LutABTagEach, ::testing::ValuesIn(kTags),
                         [](const ::testing::TestParamInfo<LutTag>& info) { return std::string(info.param.name); });

// The B curve of channel 0 set to gamma 2.2.
TEST_F(LutABTest, BCurveGammaIsAOneEntryCurv) {
  const uint32_t grid[3] = {9, 9, 9};
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 3, grid, 3, kMAB, 2), TessoErrorNone);
  ASSERT_EQ(TessoSetAToB0TagBCurveGammaInLutAtoBType(h_, 0, 2.2), TessoErrorNone);
  uint32_t count = 0, curveType = 0;
  ASSERT_EQ(TessoGetAToB0TagBCurveInfoInLutAtoBType(h_, 0, &count, &curveType), TessoErrorNone);
  EXPECT_EQ(curveType, kCurv);
  EXPECT_EQ(count, 1u);
  double gamma = 0, entry = 0, entries[2] = {0, -7};
  ASSERT_EQ(TessoGetAToB0TagBCurveGammaInLutAtoBType(h_, 0, &gamma), TessoErrorNone);
  ASSERT_EQ(TessoGetAToB0TagBCurveEntryInLutAtoBType(h_, 0, 0, &entry), TessoErrorNone);
  ASSERT_EQ(TessoGetAToB0TagBCurveEntriesInLutAtoBType(h_, 0, entries), TessoErrorNone);
  for (double v : {gamma, entry, entries[0]}) EXPECT_EQ(v, double(2.2f));
  EXPECT_EQ(entries[1], -7);
  uint16_t ft = 0;
  EXPECT_EQ(TessoGetAToB0TagBCurveParamInLutAtoBType(h_, 0, 0, &ft, &gamma), TessoErrorNoTag);
  EXPECT_EQ(TessoGetAToB0TagBCurveParamsInLutAtoBType(h_, 0, &ft, entries), TessoErrorNoTag);
  // The other slots of the new position are empty.
  EXPECT_EQ(TessoGetAToB0TagBCurveInfoInLutAtoBType(h_, 1, &count, &curveType), TessoErrorTagType);
}

// The M curve of channel 1 set to the type-0 function with g = 2.4.
TEST_F(LutABTest, MCurveParamOfTypeZeroIsAGamma) {
  const uint32_t grid[3] = {9, 9, 9};
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 3, grid, 3, kMAB, 2), TessoErrorNone);
  const double g = 2.4;
  ASSERT_EQ(TessoSetAToB0TagMCurveParamInLutAtoBType(h_, 1, 0, &g), TessoErrorNone);
  uint32_t count = 0, curveType = 0;
  ASSERT_EQ(TessoGetAToB0TagMCurveInfoInLutAtoBType(h_, 1, &count, &curveType), TessoErrorNone);
  EXPECT_EQ(curveType, kPara);
  EXPECT_EQ(count, 1u);
  double gamma = 0, params[2] = {0, -7}, one = 0;
  uint16_t ft = 99;
  ASSERT_EQ(TessoGetAToB0TagMCurveGammaInLutAtoBType(h_, 1, &gamma), TessoErrorNone);
  ASSERT_EQ(TessoGetAToB0TagMCurveParamsInLutAtoBType(h_, 1, &ft, params), TessoErrorNone);
  EXPECT_EQ(ft, 0);
  ft = 99;
  ASSERT_EQ(TessoGetAToB0TagMCurveParamInLutAtoBType(h_, 1, 0, &ft, &one), TessoErrorNone);
  EXPECT_EQ(ft, 0);
  for (double v : {gamma, params[0], one}) EXPECT_EQ(v, 157286.0 / 65536.0);  // 2.399993896484375
  EXPECT_EQ(params[1], -7);
  EXPECT_EQ(TessoGetAToB0TagMCurveParamInLutAtoBType(h_, 1, 1, &ft, &one), TessoErrorIndex);
  EXPECT_EQ(TessoGetAToB0TagMCurveEntryInLutAtoBType(h_, 1, 0, &one), TessoErrorNoTag);
  EXPECT_EQ(TessoGetAToB0TagMCurveEntriesInLutAtoBType(h_, 1, params), TessoErrorNoTag);
}

TEST_F(LutABTest, IdentityCurveHasNoEntries) {
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 3, nullptr, 3, kMAB, 2), TessoErrorNone);
  ASSERT_EQ(TessoSetAToB0TagACurveGammaInLutAtoBType(h_, 2, 1.8), TessoErrorNone);
  ASSERT_EQ(TessoSetAToB0TagACurveIdentityInLutAtoBType(h_, 2), TessoErrorNone);  // replaces the gamma
  uint32_t count = 99, curveType = 0;
  ASSERT_EQ(TessoGetAToB0TagACurveInfoInLutAtoBType(h_, 2, &count, &curveType), TessoErrorNone);
  EXPECT_EQ(curveType, kCurv);
  EXPECT_EQ(count, 0u);
  double v = -7;
  EXPECT_EQ(TessoGetAToB0TagACurveGammaInLutAtoBType(h_, 2, &v), TessoErrorNoTag);
  EXPECT_EQ(TessoGetAToB0TagACurveEntryInLutAtoBType(h_, 2, 0, &v), TessoErrorIndex);
  EXPECT_EQ(TessoGetAToB0TagACurveEntriesInLutAtoBType(h_, 2, &v), TessoErrorNone);
  EXPECT_EQ(v, -7);  // nothing written
  // Entries of count 0 and 1 are the identity and a gamma.
  const double g = 2.0;
  ASSERT_EQ(TessoSetAToB0TagACurveEntriesInLutAtoBType(h_, 0, 1, &g), TessoErrorNone);
  ASSERT_EQ(TessoGetAToB0TagACurveGammaInLutAtoBType(h_, 0, &v), TessoErrorNone);
  EXPECT_EQ(v, 2.0);
  ASSERT_EQ(TessoSetAToB0TagACurveEntriesInLutAtoBType(h_, 0, 0, nullptr), TessoErrorNone);
  ASSERT_EQ(TessoGetAToB0TagACurveInfoInLutAtoBType(h_, 0, &count, &curveType), TessoErrorNone);
  EXPECT_EQ(count, 0u);
}

// The setters' value checks come before the handle, and a refused value
// changes nothing.
TEST_F(LutABTest, SetterValueChecks) {
  struct Case {
    const char* what;
    std::function<TessoError(int32_t)> set;
    TessoError result;
  };
  const double bad2[2] = {0.0, 1.5}, below[3] = {-0.01, 0.5, 1.0}, nan2[2] = {0.0, kNaN};
  const double bigGamma = 300.0, nanParams[3] = {2.2, kNaN, 0.0};
  const Case cases[] = {
      {"a value above 1", [&](int32_t h) { return TessoSetAToB0TagMCurveEntriesInLutAtoBType(h, 0, 2, bad2); },
       TessoErrorBadValue},
      {"a value below 0", [&](int32_t h) { return TessoSetAToB0TagMCurveEntriesInLutAtoBType(h, 0, 3, below); },
       TessoErrorBadValue},
      {"a NaN entry", [&](int32_t h) { return TessoSetAToB0TagMCurveEntriesInLutAtoBType(h, 0, 2, nan2); },
       TessoErrorBadValue},
      {"negative count", [&](int32_t h) { return TessoSetAToB0TagMCurveEntriesInLutAtoBType(h, 0, -1, nullptr); },
       TessoErrorBadValue},
      {"null values", [&](int32_t h) { return TessoSetAToB0TagMCurveEntriesInLutAtoBType(h, 0, 3, nullptr); },
       TessoErrorFailed},
      {"one value beyond u8Fixed8",
       [&](int32_t h) { return TessoSetAToB0TagMCurveEntriesInLutAtoBType(h, 0, 1, &bigGamma); }, TessoErrorBadValue},
      {"a gamma beyond u8Fixed8", [&](int32_t h) { return TessoSetAToB0TagMCurveGammaInLutAtoBType(h, 0, 256.0); },
       TessoErrorBadValue},
      {"a negative gamma", [&](int32_t h) { return TessoSetAToB0TagMCurveGammaInLutAtoBType(h, 0, -0.5); },
       TessoErrorBadValue},
      {"a NaN gamma", [&](int32_t h) { return TessoSetAToB0TagMCurveGammaInLutAtoBType(h, 0, kNaN); },
       TessoErrorBadValue},
      {"function type 5", [&](int32_t h) { return TessoSetAToB0TagMCurveParamInLutAtoBType(h, 0, 5, nullptr); },
       TessoErrorBadValue},
      {"null params", [&](int32_t h) { return TessoSetAToB0TagMCurveParamInLutAtoBType(h, 0, 1, nullptr); },
       TessoErrorFailed},
      {"a NaN parameter", [&](int32_t h) { return TessoSetAToB0TagMCurveParamInLutAtoBType(h, 0, 1, nanParams); },
       TessoErrorBadValue},
  };
  const uint32_t grid[3] = {2, 2, 2};
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 3, grid, 3, kMAB, 2), TessoErrorNone);
  for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(TessoSetAToB0TagMCurveGammaInLutAtoBType(h_, ch, 1.0), TessoErrorNone);
  const std::vector<uint8_t> before = WrittenTag(h_, kA2B0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.set(kUnknownHandle), k.result);
    EXPECT_EQ(k.set(h_), k.result);
  }
  EXPECT_EQ(WrittenTag(h_, kA2B0), before);
  // Accepted values on an unknown handle.
  const double good2[2] = {0.0, 1.0};
  EXPECT_EQ(TessoSetAToB0TagMCurveEntriesInLutAtoBType(kUnknownHandle, 0, 2, good2), TessoErrorNoProfile);
  EXPECT_EQ(TessoSetAToB0TagMCurveEntriesInLutAtoBType(kUnknownHandle, 0, 0, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(TessoSetAToB0TagMCurveGammaInLutAtoBType(kUnknownHandle, 0, 255.99609375), TessoErrorNoProfile);
  EXPECT_EQ(TessoSetAToB0TagMCurveParamInLutAtoBType(kUnknownHandle, 0, 0, good2), TessoErrorNoProfile);
  EXPECT_EQ(TessoSetAToB0TagMCurveIdentityInLutAtoBType(kUnknownHandle, 0), TessoErrorNoProfile);
  EXPECT_EQ(TessoSetAToB0TagMatrixInLutAtoBType(kUnknownHandle, nullptr), TessoErrorFailed);
}

// Pointers first, then handle, tag and tag type: a tag of another type
// answers 3 to the readers and 1 to the setters and is left as it was.
TEST_F(LutABTest, ChecksInTheirOrder) {
  const CurveOps& c = AToB0().curves[B];
  uint32_t count = 0, curveType = 0;
  double v = 0, m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  uint16_t ft = 0;
  EXPECT_EQ(c.info(kUnknownHandle, 0, &count, nullptr), TessoErrorFailed);
  EXPECT_EQ(c.gamma(kUnknownHandle, 0, nullptr), TessoErrorFailed);
  EXPECT_EQ(c.entry(kUnknownHandle, 0, 0, nullptr), TessoErrorFailed);
  EXPECT_EQ(c.entries(kUnknownHandle, 0, nullptr), TessoErrorFailed);
  EXPECT_EQ(AToB0().getMatrix(kUnknownHandle, nullptr), TessoErrorFailed);
  EXPECT_EQ(AToB0().setMatrix(kUnknownHandle, nullptr), TessoErrorFailed);
  EXPECT_EQ(c.info(kUnknownHandle, 0, &count, &curveType), TessoErrorNoProfile);
  EXPECT_EQ(c.param(kUnknownHandle, 0, 0, nullptr, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(c.params(kUnknownHandle, 0, nullptr, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(AToB0().getMatrix(kUnknownHandle, m), TessoErrorNoProfile);
  EXPECT_EQ(AToB0().setMatrix(kUnknownHandle, m), TessoErrorNoProfile);

  // No tag: 3 everywhere, also before the channel is looked at.
  EXPECT_EQ(c.info(h_, 99, &count, &curveType), TessoErrorNoTag);
  EXPECT_EQ(c.gamma(h_, 0, &v), TessoErrorNoTag);
  EXPECT_EQ(c.param(h_, 0, 0, &ft, &v), TessoErrorNoTag);
  EXPECT_EQ(c.setIdentity(h_, 0), TessoErrorNoTag);
  EXPECT_EQ(AToB0().getMatrix(h_, m), TessoErrorNoTag);
  EXPECT_EQ(AToB0().setMatrix(h_, m), TessoErrorNoTag);

  // A null count is accepted; the curve type is written.
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 3, nullptr, 3, kMAB, 2), TessoErrorNone);
  ASSERT_EQ(c.setParam(h_, 0, 3, m), TessoErrorNone);
  EXPECT_EQ(c.info(h_, 0, nullptr, &curveType), TessoErrorNone);
  EXPECT_EQ(curveType, kPara);
  EXPECT_EQ(c.param(h_, 0, 0, nullptr, nullptr), TessoErrorNone);
  EXPECT_EQ(c.params(h_, 0, nullptr, nullptr), TessoErrorNone);

  // Tags of other types: a lut16 made by Basic and a 'curv' of another writer.
  const uint32_t g = 2;
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 3, &g, 3, kMft2, 0), TessoErrorNone);
  const int32_t withCurv = LoadImage(MakeProfileImage({{"A2B0", CurvTag({0x01CD})}}));
  for (int32_t h : {h_, withCurv}) {
    const std::vector<uint8_t> before = WrittenTag(h, kA2B0);
    for (int p : {A, M, B}) {
      SCOPED_TRACE(kPositionNames[p]);
      const CurveOps& o = AToB0().curves[p];
      double buf[8];
      EXPECT_EQ(o.info(h, 0, &count, &curveType), TessoErrorNoTag);
      EXPECT_EQ(o.gamma(h, 0, &v), TessoErrorNoTag);
      EXPECT_EQ(o.entry(h, 0, 0, &v), TessoErrorNoTag);
      EXPECT_EQ(o.entries(h, 0, buf), TessoErrorNoTag);
      EXPECT_EQ(o.param(h, 0, 0, &ft, &v), TessoErrorNoTag);
      EXPECT_EQ(o.params(h, 0, &ft, buf), TessoErrorNoTag);
      EXPECT_EQ(o.setIdentity(h, 0), TessoErrorFailed);
      EXPECT_EQ(o.setGamma(h, 0, 1.0), TessoErrorFailed);
      EXPECT_EQ(o.setEntries(h, 0, 0, nullptr), TessoErrorFailed);
      EXPECT_EQ(o.setParam(h, 0, 0, m), TessoErrorFailed);
    }
    EXPECT_EQ(AToB0().getMatrix(h, m), TessoErrorNoTag);
    EXPECT_EQ(AToB0().setMatrix(h, m), TessoErrorFailed);
    EXPECT_EQ(WrittenTag(h, kA2B0), before);
  }
}

// A tag of another writer with every element: read as the format says, the
// readers keep its bytes, and after one change the rest is written as it
// was.
TEST_F(LutABTest, ReadsTagsOfAnotherWriter) {
  const std::vector<double> sRGB = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  LutAB lut{"mAB ", 2, 3};
  lut.a = {CurvTag({0x0000, 0x8000, 0xFFFF}), ParaTag(0, {1.8})};
  lut.m = {CurvTag({0x01CD}), ParaTag(3, sRGB), CurvTag({})};
  lut.b = Identities(3);
  lut.matrix = {0.5, 0.25, 0.125, 0.0, 1.0, 0.0, -0.5, 0.0, 2.0, 0.1, 0.2, 0.3};
  lut.grid = {2, 3};
  lut.precision = 1;
  for (uint32_t i = 0; i < 2 * 3 * 3; ++i) lut.clut.push_back(i * 14);
  const std::vector<uint8_t> tag = LutABTag(lut);
  const int32_t h = LoadImage(MakeProfileImage({{"A2B0", tag}}));

  uint32_t count = 0, curveType = 0;
  double v = 0, buf[8];
  uint16_t ft = 99;
  ASSERT_EQ(TessoGetAToB0TagACurveEntriesInLutAtoBType(h, 0, buf), TessoErrorNone);
  EXPECT_EQ(buf[0], 0.0);
  EXPECT_EQ(buf[1], double(float(32768.0 / 65535.0)));
  EXPECT_EQ(buf[2], 1.0);
  ASSERT_EQ(TessoGetAToB0TagACurveGammaInLutAtoBType(h, 1, &v), TessoErrorNone);
  EXPECT_EQ(v, double(float(117965.0 / 65536.0)));  // 1.8 as s15Fixed16
  ASSERT_EQ(TessoGetAToB0TagMCurveGammaInLutAtoBType(h, 0, &v), TessoErrorNone);
  EXPECT_EQ(v, 461.0 / 256.0);
  ASSERT_EQ(TessoGetAToB0TagMCurveInfoInLutAtoBType(h, 1, &count, &curveType), TessoErrorNone);
  EXPECT_EQ(curveType, kPara);
  EXPECT_EQ(count, 5u);
  ASSERT_EQ(TessoGetAToB0TagMCurveParamsInLutAtoBType(h, 1, &ft, buf), TessoErrorNone);
  EXPECT_EQ(ft, 3);
  for (size_t i = 0; i < sRGB.size(); ++i) {
    const double raw = std::trunc(sRGB[i] * 65536.0 + 0.5);
    EXPECT_EQ(buf[i], double(float(raw / 65536.0))) << i;
  }
  ASSERT_EQ(TessoGetAToB0TagBCurveInfoInLutAtoBType(h, 2, &count, &curveType), TessoErrorNone);
  EXPECT_EQ(count, 0u);
  // A 2-in, 3-out 'mAB ': the A curves have 2 slots, M and B 3.
  EXPECT_EQ(TessoGetAToB0TagACurveInfoInLutAtoBType(h, 2, &count, &curveType), TessoErrorIndex);
  double m[12];
  ASSERT_EQ(TessoGetAToB0TagMatrixInLutAtoBType(h, m), TessoErrorNone);
  for (int i = 0; i < 12; ++i) {
    const double raw = std::trunc(std::fabs(lut.matrix[i]) * 65536.0 + 0.5) * (lut.matrix[i] < 0 ? -1 : 1);
    EXPECT_EQ(m[i], double(float(raw / 65536.0))) << i;
  }
  EXPECT_EQ(WrittenTag(h, kA2B0), tag);  // the readers left the source bytes

  ASSERT_EQ(TessoSetAToB0TagMCurveIdentityInLutAtoBType(h, 0), TessoErrorNone);
  lut.m[0] = CurvTag({});
  EXPECT_EQ(WrittenTag(h, kA2B0), LutABTag(lut));
}

// Two signatures sharing one tag object: a change under one leaves the
// other's tag as it was.
TEST_F(LutABTest, ChangingOneOfTwoSharingTagsKeepsTheOther) {
  LutAB lut{"mAB ", 3, 3};
  lut.b = Identities(3);
  const std::vector<uint8_t> tag = LutABTag(lut);
  Bytes image;
  image.raw(MakeProfileImage({{"A2B0", tag}, {"A2B1", tag}, {"wtpt", kWtpt}}));
  const size_t first = 128 + 4, second = first + 12;  // directory entries
  const std::vector<uint8_t>& b = image.vec();
  const uint32_t firstOffset =
      uint32_t(b[first + 4]) << 24 | uint32_t(b[first + 5]) << 16 | uint32_t(b[first + 6]) << 8 | b[first + 7];
  image.put32(second + 4, firstOffset);
  const int32_t h = LoadImage(image.vec());

  const double m[12] = {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
  ASSERT_EQ(TessoSetAToB0TagBCurveGammaInLutAtoBType(h, 0, 2.0), TessoErrorNone);
  ASSERT_EQ(TessoSetAToB0TagMatrixInLutAtoBType(h, m), TessoErrorNone);
  EXPECT_EQ(WrittenTag(h, kA2B1), tag);
  double other[12];
  EXPECT_EQ(TessoGetAToB1TagMatrixInLutAtoBType(h, other), TessoErrorTagType);
  uint32_t count = 9, curveType = 0;
  ASSERT_EQ(TessoGetAToB1TagBCurveInfoInLutAtoBType(h, 0, &count, &curveType), TessoErrorNone);
  EXPECT_EQ(count, 0u);
  // The signature that was changed holds its own copy, now last in the table.
  EXPECT_EQ(TagOrder(h), (std::vector<uint32_t>{kA2B1, 0x77747074, kA2B0}));
  lut.b[0] = CurvTag({512});
  lut.matrix = std::vector<double>(m, m + 12);
  EXPECT_EQ(WrittenTag(h, kA2B0), LutABTag(lut));
}

// ---- Basic for these types ----

TEST_F(LutABTest, BasicMakesATagWithACLUTAndNothingElse) {
  const uint32_t grid[3] = {9, 9, 9};
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 3, grid, 3, kMAB, 2), TessoErrorNone);
  uint32_t nIn = 0, gridOut[3] = {}, numPoints = 0, nOut = 0, tagType = 0;
  ASSERT_EQ(TessoGetAToB0TagInfo(h_, &nIn, gridOut, &numPoints, &nOut, &tagType), TessoErrorNone);
  EXPECT_EQ(tagType, kMAB);
  EXPECT_EQ(nIn, 3u);
  EXPECT_EQ(std::vector<uint32_t>(gridOut, gridOut + 3), (std::vector<uint32_t>{9, 9, 9}));
  EXPECT_EQ(numPoints, 729u);
  EXPECT_EQ(nOut, 3u);
  double m[12], buf[8], v = 0;
  uint32_t count = 0, curveType = 0;
  uint16_t ft = 0;
  EXPECT_EQ(TessoGetAToB0TagMatrixInLutAtoBType(h_, m), TessoErrorTagType);
  for (int p : {A, M, B}) {
    SCOPED_TRACE(kPositionNames[p]);
    const CurveOps& c = AToB0().curves[p];
    EXPECT_EQ(c.info(h_, 0, &count, &curveType), TessoErrorTagType);
    EXPECT_EQ(c.gamma(h_, 0, &v), TessoErrorTagType);
    EXPECT_EQ(c.entry(h_, 0, 0, &v), TessoErrorTagType);
    EXPECT_EQ(c.entries(h_, 0, buf), TessoErrorTagType);
    EXPECT_EQ(c.param(h_, 0, 0, &ft, &v), TessoErrorTagType);
    EXPECT_EQ(c.params(h_, 0, &ft, buf), TessoErrorTagType);
  }

  // Written as a head and a CLUT element of zeros; precision 1 writes bytes.
  const uint32_t small[2] = {2, 3};
  ASSERT_EQ(TessoSetAToB0TagBasic(h_, 2, small, 1, kMAB, 1), TessoErrorNone);
  LutAB expected{"mAB ", 2, 1};
  expected.grid = {2, 3};
  expected.precision = 1;
  expected.clut.assign(6, 0);
  EXPECT_EQ(WrittenTag(h_, kA2B0), LutABTag(expected));
}

// The signature decides the type, not the tagType argument.
TEST_F(LutABTest, BasicTypeFollowsTheSignature) {
  const uint32_t grid[3] = {2, 2, 2};
  for (const LutTag& t : kTags) {
    if (t.sig == kGamt) continue;
    for (uint32_t asked : {kMAB, kMBA}) {
      SCOPED_TRACE(std::string(t.name) + (asked == kMAB ? " mAB" : " mBA"));
      ASSERT_EQ(t.basic(h_, 3, grid, 4, asked, 2), TessoErrorNone);
      uint32_t tagType = 0, count = 0, curveType = 0;
      ASSERT_EQ(TessoGetTagTypeByTagSig(h_, t.sig, &tagType), TessoErrorNone);
      EXPECT_EQ(tagType, t.aToB ? kMAB : kMBA);
      // 3 in, 4 out: the A curves have 3 slots in 'mAB ' and 4 in 'mBA '.
      EXPECT_EQ(t.curves[A].setIdentity(h_, 3), t.aToB ? TessoErrorIndex : TessoErrorNone);
      EXPECT_EQ(t.curves[B].setIdentity(h_, 3), t.aToB ? TessoErrorNone : TessoErrorIndex);
      EXPECT_EQ(t.curves[M].info(h_, 3, &count, &curveType), t.aToB ? TessoErrorTagType : TessoErrorIndex);
    }
  }
}

// Refused shapes give 5 and the old tag is gone; 'gamt' of these types is
// not made at all.
TEST_F(LutABTest, BasicRefusalsRemoveTheOldTag) {
  struct Case {
    const char* what;
    uint32_t sig;
    int32_t nIn;
    std::vector<uint32_t> grid;  // empty: null
    int32_t nOut;
    uint32_t precision;
    TessoError result;
  };
  const Case cases[] = {
      {"precision 3", kA2B0, 3, {2, 2, 2}, 3, 3, TessoErrorBadValue},
      {"precision 0", kB2A0, 3, {}, 3, 0, TessoErrorBadValue},
      {"no inputs", kA2B0, 0, {}, 3, 2, TessoErrorBadValue},
      {"17 inputs", kA2B0, 17, {}, 3, 2, TessoErrorBadValue},
      {"no outputs", kB2A0, 3, {2, 2, 2}, 0, 2, TessoErrorBadValue},
      {"256 outputs", kA2B0, 3, {}, 256, 2, TessoErrorBadValue},
      {"a grid count of 1", kA2B0, 3, {2, 1, 2}, 3, 2, TessoErrorBadValue},
      {"a grid count of 256", kA2B0, 3, {2, 256, 2}, 3, 2, TessoErrorBadValue},
      {"2^24 values and one more output", kB2A0, 8, {8, 8, 8, 8, 8, 8, 8, 8}, 2, 1, TessoErrorBadValue},
      {"9^8 grid points", kA2B0, 8, {9, 9, 9, 9, 9, 9, 9, 9}, 1, 1, TessoErrorBadValue},
      {"gamt, mAB", kGamt, 3, {2, 2, 2}, 1, 2, TessoErrorNone},
      {"gamt, precision 3", kGamt, 3, {2, 2, 2}, 1, 3, TessoErrorBadValue},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    int32_t h = 0;
    ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
    const uint32_t g = 2;
    const LutTag& t = k.sig == kA2B0 ? kTags[0] : k.sig == kB2A0 ? kTags[3] : kTags[6];
    ASSERT_EQ(t.basic(h, 3, &g, 1, kMft2, 0), TessoErrorNone);
    ASSERT_EQ(TessoSetWTPTtag(h, 0.9642, 1.0, 0.8249), TessoErrorNone);
    EXPECT_EQ(t.basic(h, k.nIn, k.grid.empty() ? nullptr : k.grid.data(), k.nOut, kMAB, k.precision), k.result);
    EXPECT_EQ(TagOrder(h), std::vector<uint32_t>{0x77747074});
    TessoClose(h);
  }
  EXPECT_EQ(TessoSetAToB0TagBasic(kUnknownHandle, 3, nullptr, 3, kMAB, 2), TessoErrorNoProfile);
}

// A grid count is taken by its low 8 bits, as the file holds it.
TEST_F(LutABTest, BasicTakesTheLowByteOfEachGridCount) {
  int32_t h = 0;
  ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
  const uint32_t grid[3] = {2, 0x103, 258};
  ASSERT_EQ(TessoSetAToB0TagBasic(h, 3, grid, 3, kMAB, 2), TessoErrorNone);
  uint32_t nIn = 0, points[3] = {}, numPoints = 0, nOut = 0, type = 0;
  ASSERT_EQ(TessoGetAToB0TagInfo(h, &nIn, points, &numPoints, &nOut, &type), TessoErrorNone);
  EXPECT_EQ(std::vector<uint32_t>(points, points + 3), (std::vector<uint32_t>{2, 3, 2}));
  EXPECT_EQ(numPoints, 12u);
}

// The largest table a new tag may have: 2^24 values.
TEST_F(LutABTest, BasicTakesTwoToTheTwentyFourValues) {
  const uint32_t grid[8] = {8, 8, 8, 8, 8, 8, 8, 8};
  ASSERT_EQ(TessoSetBToA0TagBasic(h_, 8, grid, 1, kMBA, 1), TessoErrorNone);
  uint32_t numPoints = 0, tagType = 0;
  ASSERT_EQ(TessoGetBToA0TagInfo(h_, nullptr, nullptr, &numPoints, nullptr, &tagType), TessoErrorNone);
  EXPECT_EQ(tagType, kMBA);
  EXPECT_EQ(numPoints, 1u << 24);
}

TEST_F(LutABTest, BasicWithoutGridMakesNoCLUT) {
  ASSERT_EQ(TessoSetBToA0TagBasic(h_, 3, nullptr, 1, kMAB, 2), TessoErrorNone);
  uint32_t nIn = 0, grid[3] = {7, 7, 7}, numPoints = 7, nOut = 0, tagType = 0;
  ASSERT_EQ(TessoGetBToA0TagInfo(h_, &nIn, grid, &numPoints, &nOut, &tagType), TessoErrorNone);
  EXPECT_EQ(tagType, kMBA);
  EXPECT_EQ(nIn, 3u);
  EXPECT_EQ(nOut, 1u);
  EXPECT_EQ(numPoints, 0u);
  EXPECT_EQ(std::vector<uint32_t>(grid, grid + 3), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(WrittenTag(h_, kB2A0), LutABTag(LutAB("mBA ", 3, 1)));
}

// ---- Little CMS as the reader ----

// An 'A2B0' lutAtoB and a 'B2A0' lutBtoA made by Basic, their CLUTs filled
// with an analytic function, their curves and matrices set: saved and
// opened by Little CMS, each pipeline evaluates at the grid points to what
// the stages make of the function, within 16-bit quantisation.
TEST_F(LutABTest, LittleCmsEvaluatesWhatWasWritten) {
  using V3 = std::array<double, 3>;
  auto f = [](const V3& x) { return V3{0.2 + 0.6 * x[0] * x[1], 0.5 * (x[1] + x[2]), 0.1 + 0.8 * x[2] * x[2] * x[0]}; };
  const uint32_t g = 5, grid[3] = {g, g, g};
  std::vector<double> table;  // grid points in row-major order, the last input fastest
  for (uint32_t i = 0; i < g; ++i)
    for (uint32_t j = 0; j < g; ++j)
      for (uint32_t k = 0; k < g; ++k)
        for (double y : f({i / double(g - 1), j / double(g - 1), k / double(g - 1)})) table.push_back(y);

  const int32_t h = h_;                                          // a new profile
  ASSERT_EQ(TessoSetProfClass(h, 0x73636E72), TessoErrorNone);   // 'scnr'
  ASSERT_EQ(TessoSetColorSpace(h, 0x52474220), TessoErrorNone);  // 'RGB '
  ASSERT_EQ(TessoSetPCS(h, 0x58595A20), TessoErrorNone);         // 'XYZ '
  const uint32_t device = 0x52474220;                            // values passed through unconverted
  ASSERT_EQ(TessoSetAToB0TagBasic(h, 3, grid, 3, kMAB, 2), TessoErrorNone);
  ASSERT_EQ(TessoSetAToB0TagCLUTEntriesInLutAtoBType(h, device, table.data()), TessoErrorNone);
  ASSERT_EQ(TessoSetBToA0TagBasic(h, 3, grid, 3, kMBA, 2), TessoErrorNone);
  ASSERT_EQ(TessoSetBToA0TagCLUTEntriesInLutAtoBType(h, device, table.data()), TessoErrorNone);

  // A2B0: A identity, CLUT, M squares (type 0, g = 2), matrix with
  // offsets, B two-entry tables.
  const double two = 2.0, ramp[2] = {0.0, 1.0};
  const double matrix[12] = {0.5, 0.25, 0.0, 0.0, 0.5, 0.25, 0.25, 0.0, 0.5, 0.125, 0.0625, 0.25};
  for (int ch = 0; ch < 3; ++ch) {
    ASSERT_EQ(TessoSetAToB0TagACurveIdentityInLutAtoBType(h, ch), TessoErrorNone);
    ASSERT_EQ(TessoSetAToB0TagMCurveParamInLutAtoBType(h, ch, 0, &two), TessoErrorNone);
    ASSERT_EQ(TessoSetAToB0TagBCurveEntriesInLutAtoBType(h, ch, 2, ramp), TessoErrorNone);
  }
  ASSERT_EQ(TessoSetAToB0TagMatrixInLutAtoBType(h, matrix), TessoErrorNone);
  // B2A0: B identity, a permuting matrix, M gamma 1, CLUT, A squares.
  const double permute[12] = {0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
  for (int ch = 0; ch < 3; ++ch) {
    ASSERT_EQ(TessoSetBToA0TagBCurveIdentityInLutAtoBType(h, ch), TessoErrorNone);
    ASSERT_EQ(TessoSetBToA0TagMCurveGammaInLutAtoBType(h, ch, 1.0), TessoErrorNone);
    ASSERT_EQ(TessoSetBToA0TagACurveParamInLutAtoBType(h, ch, 0, &two), TessoErrorNone);
  }
  ASSERT_EQ(TessoSetBToA0TagMatrixInLutAtoBType(h, permute), TessoErrorNone);

  cmsHPROFILE lcms = LcmsOpen(WrittenBytes(h));
  ASSERT_NE(lcms, nullptr);
  const auto* a2b = static_cast<const cmsPipeline*>(cmsReadTag(lcms, cmsSigAToB0Tag));
  const auto* b2a = static_cast<const cmsPipeline*>(cmsReadTag(lcms, cmsSigBToA0Tag));
  ASSERT_NE(a2b, nullptr);
  ASSERT_NE(b2a, nullptr);
  ASSERT_EQ(cmsPipelineInputChannels(a2b), 3u);
  ASSERT_EQ(cmsPipelineOutputChannels(a2b), 3u);
  ASSERT_EQ(cmsPipelineInputChannels(b2a), 3u);
  ASSERT_EQ(cmsPipelineOutputChannels(b2a), 3u);
  // A CLUT value is off by at most half a 16-bit step; squared (slope up
  // to 2) and through a matrix of row sums below 1 that stays within one
  // step, and single precision adds little.
  const double tolerance = 1.0 / 65535.0 + 1e-6;
  for (uint32_t i = 0; i < g; ++i)
    for (uint32_t j = 0; j < g; ++j)
      for (uint32_t k = 0; k < g; ++k) {
        SCOPED_TRACE(testing::Message() << i << " " << j << " " << k);
        const V3 x = {i / double(g - 1), j / double(g - 1), k / double(g - 1)};
        const float in[3] = {float(x[0]), float(x[1]), float(x[2])};
        float out[3];

        cmsPipelineEvalFloat(in, out, a2b);
        const V3 y = f(x);
        for (int r = 0; r < 3; ++r) {
          double want = matrix[9 + r];
          for (int c = 0; c < 3; ++c) want += matrix[3 * r + c] * y[c] * y[c];
          EXPECT_NEAR(out[r], want, tolerance) << "A2B0 output " << r;
        }

        cmsPipelineEvalFloat(in, out, b2a);
        const V3 z = f({x[1], x[2], x[0]});
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(out[r], z[r] * z[r], tolerance) << "B2A0 output " << r;
      }
  cmsCloseProfile(lcms);
}
