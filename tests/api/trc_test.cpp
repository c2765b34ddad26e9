// TRC tags through the exported interface: every channel's ten functions,
// the tag bytes they write, profiles made elsewhere, and Little CMS reading
// what we wrote.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// Tests the red, green and blue curve exports through one table of function pointers, so each
// TEST_P body runs once per channel. A typical test calls a setter on the fixture's handle h_,
// reads the result back with the getters, then compares the serialized tag with bytes built by
// hand. Two roundings meet here: values held in memory have single precision, while written ones
// are cut to the tag's fixed-point or 16-bit form. The TEST_F tests at the end work on several
// channels at once, with images built in memory or with a fresh profile that Little CMS opens and
// evaluates.
constexpr uint32_t kCurv = 0x63757276, kPara = 0x70617261, kXYZ = 0x58595A20;
// NaN serves only as an input that setters must refuse. It is not used as an expected value,
// because NaN compares unequal even to itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One channel's ten exports. The table is built from the names, so a missing
// or mistyped export fails to compile.
struct TrcChannel {
  // Comes from the macro's stringized argument and doubles as the suffix of the generated test
  // names, so it must be unique and alphanumeric.
  const char* name;
  uint32_t sig;
  cmsTagSignature lcmsSig;
  // The count goes out before the type. Both are uint32_t pointers, so swapped arguments would
  // still compile.
  TessoError (*getInfo)(int32_t, uint32_t*, uint32_t*);
  TessoError (*getGamma)(int32_t, double*);
  TessoError (*getEntry)(int32_t, int32_t, double*);
  TessoError (*getEntries)(int32_t, double*);
  // The function type goes out before the value, and either pointer may be null.
  TessoError (*getParam)(int32_t, int32_t, uint16_t*, double*);
  TessoError (*getParams)(int32_t, uint16_t*, double*);
  TessoError (*setIdentity)(int32_t);
  TessoError (*setGamma)(int32_t, double);
  TessoError (*setEntries)(int32_t, int32_t, const double*);
  // There is no length argument: the function type decides how many doubles are read, from 1 for
  // type 0 to 7 for type 4. The array passed in must hold at least that many.
  TessoError (*setParam)(int32_t, uint16_t, const double*);
};

// The initializers are matched to the fields by position, so their order must follow the struct.
// The compiler catches most slips, but getGamma and getEntries share one signature and could be
// exchanged without an error.
#define TRC_CHANNEL(C, sig, lcmsSig)                                                                                  \
  TrcChannel {                                                                                                        \
#C, sig, lcmsSig, TessoGet##C##TRCtagInfo, TessoGet##C##TRCtagGamma, TessoGet##C##TRCtagEntry,                    \
        TessoGet##C##TRCtagEntries, TessoGet##C##TRCtagParam, TessoGet##C##TRCtagParams, TessoSet##C##TRCtagIdentity, \
        TessoSet##C##TRCtagGamma, TessoSet##C##TRCtagEntries, TessoSet##C##TRCtagParam                                \
  }
// ReplacingMovesTheTagLastAndLeavesTheOthers indexes this table in step with its saved bytes and
// has the count 3 written out, so an added row needs a change there too.
const TrcChannel kChannels[] = {
    TRC_CHANNEL(Red, 0x72545243, cmsSigRedTRCTag),
    TRC_CHANNEL(Green, 0x67545243, cmsSigGreenTRCTag),
    TRC_CHANNEL(Blue, 0x62545243, cmsSigBlueTRCTag),
};
#undef TRC_CHANNEL

// GoogleTest finds this by argument-dependent lookup. Without it a parameter would be printed as a
// dump of the struct's raw bytes.
void PrintTo(const TrcChannel& c, std::ostream* os) { *os << c.name; }

// The buffer has room for four characters and the terminator. The returned string owns its own
// characters, so it does not depend on the local buffer.
std::string SigText(uint32_t sig) {
  char buf[5];
  return TessoSigToStr(sig, buf);
}

// The signature of the last entry of the tag table.
uint32_t LastTag(int32_t h) {
  // The checks below are EXPECT because ASSERT returns without a value and so compiles only in
  // void functions. Indexes start at 0, which makes n - 1 the last entry.
  uint32_t n = 0, sig = 0;
  EXPECT_EQ(TessoGetNumTag(h, &n), TessoErrorNone);
  EXPECT_EQ(TessoGetTagInfo(h, int32_t(n) - 1, &sig, nullptr, nullptr, nullptr), TessoErrorNone);
  return sig;
}

// Stored 16-bit form of a table entry: the single-precision value, × 65535,
// nearest.
uint32_t U16Of(double v) { return uint32_t(std::trunc(double(float(v)) * 65535.0 + 0.5)); }

// A 'para' tag with its parameters given as the stored s15Fixed16 words.
std::vector<uint8_t> ParaTagOfWords(uint32_t functionType, const std::vector<int32_t>& raw) {
  // Taking raw words keeps the expected bytes independent of how doubles are rounded. The header
  // is 12 bytes and each parameter 4, so the tag always ends on a 4-byte boundary without padding.
  Bytes b;
  b.sig("para").u32(0).u16(functionType).u16(0);
  for (int32_t r : raw) b.u32(uint32_t(r));
  return b.vec();
}

// The plain fixture for tests that touch several channels at once. TEST_F cannot use a fixture
// that carries a parameter, hence the split from TrcTagChannel.
class TrcTagTest : public ApiTestWithProfile {};

// Every behaviour, on each of the three channels.
class TrcTagChannel : public ::testing::WithParamInterface<TrcChannel>, public TrcTagTest {
 protected:
  const TrcChannel& c() const { return GetParam(); }
  // An image whose only tag is this channel's, with the given bytes.
  std::vector<uint8_t> ImageWith(const std::vector<uint8_t>& tag) const {
    // The temporary string behind c_str() lives until the end of the full expression, so the
    // pointer is valid throughout the MakeProfileImage call.
    return MakeProfileImage({{SigText(c().sig).c_str(), tag}});
  }
};

}  // namespace

TEST_P(TrcTagChannel, GammaReadsBackAndIsSavedAsU8Fixed8) {
  ASSERT_EQ(c().setGamma(h_, 2.2), TessoErrorNone);
  // Starting from values that the checks below do not accept makes an output left unwritten show
  // up as a failure.
  uint32_t count = 99, type = 0;
  ASSERT_EQ(c().getInfo(h_, &count, &type), TessoErrorNone);
  EXPECT_EQ(type, kCurv);
  EXPECT_EQ(count, 1u);
  // The second element is a guard: a one-entry curve must fill entries[0] and leave the -7 alone.
  double gamma = 0, entry = 0, entries[2] = {0, -7};
  ASSERT_EQ(c().getGamma(h_, &gamma), TessoErrorNone);
  ASSERT_EQ(c().getEntry(h_, 0, &entry), TessoErrorNone);
  ASSERT_EQ(c().getEntries(h_, entries), TessoErrorNone);
  for (double v : {gamma, entry, entries[0]}) EXPECT_EQ(v, double(2.2f));  // 2.2 to single precision
  EXPECT_EQ(entries[1], -7);

  // 2.2 × 256 = 563.2: the file holds 563, then two bytes of padding.
  EXPECT_EQ(WrittenTag(h_, c().sig), Bytes().sig("curv").u32(0).u32(1).u16(563).u16(0).vec());

  // mkstemp overwrites the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/tessokit-trc-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(TessoSave(h_, path), TessoErrorNone);
  int32_t again = 0;
  ASSERT_EQ(TessoOpen(path, &again), TessoErrorNone);
  // Deleted before the assertions that follow, so a failure in one of them leaves no file behind.
  std::remove(path);
  ASSERT_EQ(c().getGamma(again, &gamma), TessoErrorNone);
  ASSERT_EQ(c().getEntry(again, 0, &entry), TessoErrorNone);
  ASSERT_EQ(c().getEntries(again, entries), TessoErrorNone);
  // After the round trip only the stored 563 is left, and 563 / 256 is 2.19921875. That is exact
  // in binary, so plain equality is the right test.
  for (double v : {gamma, entry, entries[0]}) EXPECT_EQ(v, 563.0 / 256.0);
}

TEST_P(TrcTagChannel, IdentityHasNoEntries) {
  // Begins with a one-entry curve, so the count of 0 below shows that setIdentity replaced it.
  ASSERT_EQ(c().setGamma(h_, 1.8), TessoErrorNone);
  ASSERT_EQ(c().setIdentity(h_), TessoErrorNone);
  uint32_t count = 99, type = 0;
  ASSERT_EQ(c().getInfo(h_, &count, &type), TessoErrorNone);
  EXPECT_EQ(type, kCurv);
  EXPECT_EQ(count, 0u);
  double v = -7;
  EXPECT_EQ(c().getGamma(h_, &v), TessoErrorNoTag);
  EXPECT_EQ(c().getGamma(h_, nullptr), TessoErrorNoTag);  // the count decides before the pointer
  EXPECT_EQ(c().getEntry(h_, 0, &v), TessoErrorNoTag);
  // Reading all of zero entries succeeds, whereas asking for entry 0 just above is refused.
  EXPECT_EQ(c().getEntries(h_, &v), TessoErrorNone);
  EXPECT_EQ(v, -7);  // nothing written
  EXPECT_EQ(WrittenTag(h_, c().sig), Bytes().sig("curv").u32(0).u32(0).vec());
}

TEST_P(TrcTagChannel, SampledEntriesAreSinglePrecisionFractions) {
  // 0.2, 0.45 and 0.8 have no exact binary form, so narrowing to single precision changes them and
  // the comparisons can tell float from double storage. 0.0 and 1.0 cover both ends of the range.
  const std::vector<double> values = {0.0, 0.2, 0.45, 0.8, 1.0};
  ASSERT_EQ(c().setEntries(h_, int32_t(values.size()), values.data()), TessoErrorNone);
  uint32_t count = 0, type = 0;
  ASSERT_EQ(c().getInfo(h_, &count, &type), TessoErrorNone);
  EXPECT_EQ(type, kCurv);
  ASSERT_EQ(count, values.size());
  // One element more than the curve has, so that a write past the end would overwrite the final
  // -7.
  std::vector<double> all(values.size() + 1, -7);
  ASSERT_EQ(c().getEntries(h_, all.data()), TessoErrorNone);
  for (size_t i = 0; i < values.size(); ++i) {
    double one = 0;
    ASSERT_EQ(c().getEntry(h_, int32_t(i), &one), TessoErrorNone);
    EXPECT_EQ(one, double(float(values[i]))) << i;
    EXPECT_EQ(all[i], double(float(values[i]))) << i;
  }
  EXPECT_EQ(all.back(), -7);
  double v = 0;
  // An index equal to the count and a negative one both give the missing-tag code here. The
  // parametric getParam answers TessoErrorIndex instead.
  EXPECT_EQ(c().getEntry(h_, int32_t(values.size()), &v), TessoErrorNoTag);
  EXPECT_EQ(c().getEntry(h_, -1, &v), TessoErrorNoTag);
  // Five entries form a sampled curve, which has no gamma; the getter refuses it as it refuses the
  // identity's zero entries.
  EXPECT_EQ(c().getGamma(h_, &v), TessoErrorNoTag);

  Bytes tag;
  tag.sig("curv").u32(0).u32(5);
  for (double x : values) tag.u16(U16Of(x));
  // The 12-byte header and five 2-byte entries make 22 bytes, so two zero bytes bring the tag to
  // 24.
  tag.u16(0);
  EXPECT_EQ(WrittenTag(h_, c().sig), tag.vec());
}

TEST_P(TrcTagChannel, EntriesSetterFormsAndRefusals) {
  struct Case {
    const char* what;
    int32_t count;
    // Since an empty vector is passed as null, the row with count 0 shows that null is accepted
    // when nothing is to be read, and the row with count 3 that it is refused otherwise.
    std::vector<double> values;  // empty: a null pointer
    TessoError result;
  };
  // A count of 1 switches the meaning of the value from a fraction to a gamma: 1.8 is accepted
  // alone, while 1.5 as one of two entries is out of range. The two rows with count -1 give the
  // same code with and without a pointer, so the count is judged first.
  const Case cases[] = {
      {"one value is a gamma", 1, {1.8}, TessoErrorNone},
      {"no values is the identity", 0, {}, TessoErrorNone},
      {"a value above 1", 2, {0.0, 1.5}, TessoErrorBadValue},
      {"a value below 0", 3, {-0.01, 0.5, 1.0}, TessoErrorBadValue},
      {"NaN", 3, {0.0, kNaN, 1.0}, TessoErrorBadValue},
      {"negative count", -1, {0.5}, TessoErrorBadValue},
      {"negative count, null", -1, {}, TessoErrorBadValue},
      {"null values", 3, {}, TessoErrorFailed},
      {"a gamma the file cannot hold", 1, {300.0}, TessoErrorBadValue},
      {"a negative gamma", 1, {-1.0}, TessoErrorBadValue},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(c().setGamma(h_, 2.2), TessoErrorNone);
    // Takes the whole profile and not just the tag, so a refused call that moved the tag or
    // altered another part would be noticed too.
    const std::vector<uint8_t> before = WrittenBytes(h_);
    ASSERT_EQ(c().setEntries(h_, k.count, k.values.empty() ? nullptr : k.values.data()), k.result);
    if (k.result != TessoErrorNone) {
      EXPECT_EQ(WrittenBytes(h_), before);  // the old tag stays, in its place
      continue;
    }
    uint32_t count = 99, type = 0;
    ASSERT_EQ(c().getInfo(h_, &count, &type), TessoErrorNone);
    EXPECT_EQ(type, kCurv);
    EXPECT_EQ(count, uint32_t(k.count));
    if (k.count == 1) {
      double gamma = 0;
      ASSERT_EQ(c().getGamma(h_, &gamma), TessoErrorNone);
      EXPECT_EQ(gamma, double(float(k.values[0])));
    }
  }
}

TEST_P(TrcTagChannel, GammaSetterHoldsWhatTheFileCanHold) {
  struct Case {
    double gamma;
    TessoError result;
    uint32_t stored;  // u8Fixed8 in the file
  };
  // u8Fixed8 keeps the gamma times 256 in 16 bits. 255.99609375 is 65535 / 256, the largest value
  // that fits; 256.0 would need 0x10000 and is refused, not clamped.
  const Case cases[] = {
      {0.0, TessoErrorNone, 0x0000},  {1.0, TessoErrorNone, 0x0100}, {255.99609375, TessoErrorNone, 0xFFFF},
      {256.0, TessoErrorBadValue, 0}, {-0.5, TessoErrorBadValue, 0}, {kNaN, TessoErrorBadValue, 0},
      {kInf, TessoErrorBadValue, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gamma);
    // Each case starts from the identity, so after a refusal the tag must still have a count of 0,
    // which no accepted gamma could produce.
    ASSERT_EQ(c().setIdentity(h_), TessoErrorNone);
    ASSERT_EQ(c().setGamma(h_, k.gamma), k.result);
    if (k.result == TessoErrorNone) {
      EXPECT_EQ(WrittenTag(h_, c().sig), Bytes().sig("curv").u32(0).u32(1).u16(k.stored).u16(0).vec());
    } else {
      EXPECT_EQ(WrittenTag(h_, c().sig), Bytes().sig("curv").u32(0).u32(0).vec());
    }
  }
}

TEST_P(TrcTagChannel, ParametricTypesKeepTheirParameters) {
  // Values exact in s15Fixed16, so each reads back as written.
  const double p[7] = {2.5, 0.75, 0.25, -0.125, 0.0625, 0.5, -1.0};
  // Indexed by function type. Each type takes the first counts[type] values of p, so one array
  // serves all five.
  const uint32_t counts[5] = {1, 3, 4, 5, 7};
  for (uint16_t type = 0; type <= 4; ++type) {
    SCOPED_TRACE(type);
    ASSERT_EQ(c().setParam(h_, type, p), TessoErrorNone);
    uint32_t count = 0, tagType = 0;
    ASSERT_EQ(c().getInfo(h_, &count, &tagType), TessoErrorNone);
    EXPECT_EQ(tagType, kPara);
    ASSERT_EQ(count, counts[type]);

    // One slot more than the longest form needs. Slots from count onwards must keep the -7, so for
    // type 0 only params[0] changes.
    double params[8];
    std::fill(params, params + 8, -7.0);
    uint16_t ft = 99;
    ASSERT_EQ(c().getParams(h_, &ft, params), TessoErrorNone);
    EXPECT_EQ(ft, type);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(params[i], i < count ? p[i] : -7.0) << i;
    for (uint32_t i = 0; i < count; ++i) {
      double v = 0;
      ft = 99;
      ASSERT_EQ(c().getParam(h_, int32_t(i), &ft, &v), TessoErrorNone);
      EXPECT_EQ(v, p[i]);
      EXPECT_EQ(ft, type);
    }
    double v = 0;
    // The first index past the end depends on the type: 1 for type 0, 7 for type 4.
    EXPECT_EQ(c().getParam(h_, int32_t(count), &ft, &v), TessoErrorIndex);
    EXPECT_EQ(c().getParam(h_, -1, &ft, &v), TessoErrorIndex);
    EXPECT_EQ(c().getParam(h_, 0, nullptr, nullptr), TessoErrorNone);
    EXPECT_EQ(c().getParams(h_, nullptr, nullptr), TessoErrorNone);
    // Null count is accepted for a 'para'.
    tagType = 0;
    EXPECT_EQ(c().getInfo(h_, nullptr, &tagType), TessoErrorNone);
    EXPECT_EQ(tagType, kPara);

    // The 'curv' readers answer 3, also for type 0.
    EXPECT_EQ(c().getGamma(h_, &v), TessoErrorNoTag);
    EXPECT_EQ(c().getEntry(h_, 0, &v), TessoErrorNoTag);
    EXPECT_EQ(c().getEntries(h_, params), TessoErrorNoTag);
  }
  // The loop ended with type 4, so that is the tag on the profile now: 12 header bytes and seven
  // 4-byte parameters, 40 in all.
  Bytes tag;
  tag.sig("para").u32(0).u16(4).u16(0);
  for (double x : p) tag.s15(x);
  EXPECT_EQ(WrittenTag(h_, c().sig), tag.vec());

  // And the 'para' readers answer 3 for a 'curv'.
  ASSERT_EQ(c().setGamma(h_, 2.2), TessoErrorNone);
  double v = 0;
  uint16_t ft = 0;
  EXPECT_EQ(c().getParam(h_, 0, &ft, &v), TessoErrorNoTag);
  EXPECT_EQ(c().getParams(h_, &ft, &v), TessoErrorNoTag);
}

TEST_P(TrcTagChannel, ParametersRoundToTheNearestS15Fixed16) {
  struct Case {
    const char* what;
    double x;
    int32_t raw;
  };
  // A raw word is the value times 65536, rounded. 2.4 gives 157286.4 and so 157286; 0.1 gives
  // 6553.6 and so 6554; 2^-17 gives exactly 0.5, which goes to 1, and its negative to -1. Values
  // too large stop at 0x7FFF0000, which is 32767.0 and not the largest possible word. Infinities
  // are clamped in the same way, although setGamma refuses them.
  const Case cases[] = {
      {"clamped high", 40000.0, 0x7FFF0000},
      {"clamped low", -40000.0, int32_t(0x80000000)},
      {"infinity", kInf, 0x7FFF0000},
      {"minus infinity", -kInf, int32_t(0x80000000)},
      {"beyond single precision", 1e300, 0x7FFF0000},
      {"exact negative", -0.25, -16384},
      {"2.4", 2.4, 157286},
      {"0.1", 0.1, 6554},
      {"half up", std::ldexp(1.0, -17), 1},
      {"half away from zero", -std::ldexp(1.0, -17), -1},
      {"one and a half", 3 * std::ldexp(1.0, -17), 2},
      {"minus one and a half", -3 * std::ldexp(1.0, -17), -2},
      // Just below a half, but a half once narrowed to single precision.
      {"narrowed first", std::ldexp(1.0, -17) - std::ldexp(1.0, -45), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(c().setParam(h_, 0, &k.x), TessoErrorNone);
    EXPECT_EQ(WrittenTag(h_, c().sig), Bytes().sig("para").u32(0).u16(0).u16(0).u32(uint32_t(k.raw)).vec());
    double v = 0;
    ASSERT_EQ(c().getParam(h_, 0, nullptr, &v), TessoErrorNone);
    // Reading gives the rounded value, not the one passed in: 2.4 comes back as 157286 / 65536.
    // Every raw word in the table fits in a float's 24 significant bits, so the narrowing loses
    // nothing here.
    EXPECT_EQ(v, double(float(double(k.raw) / 65536.0)));
  }
  // The NaN sits at index 2, the last of the three parameters of type 1 and beyond the single one
  // of type 0, so the same array is refused once and accepted once.
  const double nan[7] = {2.2, 1.0, kNaN, 0, 0, 0, 0};
  EXPECT_EQ(c().setParam(h_, 1, nan), TessoErrorBadValue);
  EXPECT_EQ(c().setParam(h_, 0, nan), TessoErrorNone);  // only g is read for type 0
  const double stillG = 40000.0;
  EXPECT_EQ(c().setParam(h_, 0, &stillG), TessoErrorNone);
  double g = 0;
  ASSERT_EQ(c().getParam(h_, 0, nullptr, &g), TessoErrorNone);
  EXPECT_EQ(g, 32767.0);
}

TEST_P(TrcTagChannel, ChecksInTheirOrder) {
  // Most calls below are wrong in two ways at once, and the code returned tells which check ran
  // first. Keep both errors in such a call when changing it, or it no longer proves an order.
  double v = 0, buf[7] = {1, 1, 1, 1, 1, 1, 1};
  uint32_t count = 0, type = 0;
  uint16_t ft = 0;
  const double bad2[2] = {0.0, 1.5}, good2[2] = {0.0, 1.0};
  // Setters: value checks, then the null pointer, before the handle.
  EXPECT_EQ(c().setEntries(kUnknownHandle, 2, bad2), TessoErrorBadValue);
  EXPECT_EQ(c().setEntries(kUnknownHandle, -1, nullptr), TessoErrorBadValue);
  EXPECT_EQ(c().setEntries(kUnknownHandle, 3, nullptr), TessoErrorFailed);
  EXPECT_EQ(c().setEntries(kUnknownHandle, 2, good2), TessoErrorNoProfile);
  // A count of 0 with null passes both the value and the pointer check, so the unknown handle is
  // what remains to be reported.
  EXPECT_EQ(c().setEntries(kUnknownHandle, 0, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(c().setParam(kUnknownHandle, 5, nullptr), TessoErrorBadValue);
  EXPECT_EQ(c().setParam(h_, 5, buf), TessoErrorBadValue);
  EXPECT_EQ(c().setParam(kUnknownHandle, 0, nullptr), TessoErrorFailed);
  EXPECT_EQ(c().setParam(kUnknownHandle, 0, buf), TessoErrorNoProfile);
  EXPECT_EQ(c().setGamma(kUnknownHandle, kNaN), TessoErrorBadValue);
  EXPECT_EQ(c().setGamma(kUnknownHandle, 2.2), TessoErrorNoProfile);
  EXPECT_EQ(c().setIdentity(kUnknownHandle), TessoErrorNoProfile);

  // Readers, on an unknown handle and on a profile without the tag.
  EXPECT_EQ(c().getInfo(kUnknownHandle, &count, nullptr), TessoErrorFailed);
  EXPECT_EQ(c().getInfo(kUnknownHandle, &count, &type), TessoErrorNoProfile);
  // This needs h_ to be still without the tag, which holds because every setter call above was
  // refused.
  EXPECT_EQ(c().getInfo(h_, &count, &type), TessoErrorNoTag);
  // getGamma looks at the handle and the tag before its pointer. getEntry and getEntries below do
  // the reverse and report the null pointer even for an unknown handle.
  EXPECT_EQ(c().getGamma(kUnknownHandle, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(c().getGamma(h_, nullptr), TessoErrorNoTag);
  EXPECT_EQ(c().getEntry(kUnknownHandle, 0, nullptr), TessoErrorFailed);
  EXPECT_EQ(c().getEntry(kUnknownHandle, 0, &v), TessoErrorNoProfile);
  EXPECT_EQ(c().getEntry(h_, 0, &v), TessoErrorNoTag);
  EXPECT_EQ(c().getEntries(kUnknownHandle, nullptr), TessoErrorFailed);
  EXPECT_EQ(c().getEntries(kUnknownHandle, buf), TessoErrorNoProfile);
  EXPECT_EQ(c().getEntries(h_, buf), TessoErrorNoTag);
  // Null outputs are no error for the parametric readers, so the handle decides here.
  EXPECT_EQ(c().getParam(kUnknownHandle, 0, nullptr, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(c().getParam(h_, 0, &ft, &v), TessoErrorNoTag);
  EXPECT_EQ(c().getParams(kUnknownHandle, nullptr, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(c().getParams(h_, &ft, buf), TessoErrorNoTag);

  // A one-entry 'curv': the gamma pointer is tested last; a 'curv' needs
  // the count pointer.
  ASSERT_EQ(c().setGamma(h_, 2.2), TessoErrorNone);
  EXPECT_EQ(c().getGamma(h_, nullptr), TessoErrorFailed);
  type = 0;
  EXPECT_EQ(c().getInfo(h_, nullptr, &type), TessoErrorFailed);
  // The type is already written when the missing count pointer is refused, so a caller can find it
  // set after a failed call.
  EXPECT_EQ(type, kCurv);
}

TEST_P(TrcTagChannel, TagOfAnotherTypeIsReplacedButNotRead) {
  const int32_t h = LoadImage(ImageWith(Bytes().sig("XYZ ").u32(0).s15(0.5).s15(0.25).s15(0.125).vec()));
  // The 7 must survive the failed call below, whereas the type is filled in.
  uint32_t count = 7, type = 0;
  EXPECT_EQ(c().getInfo(h, &count, &type), TessoErrorFailed);
  EXPECT_EQ(type, kXYZ);  // written before the type is refused
  EXPECT_EQ(count, 7u);
  double v = 0, buf[7];
  uint16_t ft = 0;
  EXPECT_EQ(c().getGamma(h, &v), TessoErrorNoTag);
  EXPECT_EQ(c().getEntry(h, 0, &v), TessoErrorNoTag);
  EXPECT_EQ(c().getEntries(h, buf), TessoErrorNoTag);
  EXPECT_EQ(c().getParam(h, 0, &ft, &v), TessoErrorNoTag);
  EXPECT_EQ(c().getParams(h, &ft, buf), TessoErrorNoTag);

  // A setter does not care what type the old tag had. It replaces the XYZ data, and the count goes
  // from unreadable to 1.
  ASSERT_EQ(c().setGamma(h, 1.8), TessoErrorNone);
  ASSERT_EQ(c().getInfo(h, &count, &type), TessoErrorNone);
  EXPECT_EQ(type, kCurv);
  EXPECT_EQ(count, 1u);
}

TEST_P(TrcTagChannel, ReplacingMovesTheTagLastAndLeavesTheOthers) {
  const double table[3] = {0.0, 0.5, 1.0}, para[3] = {2.4, 0.9, 0.1};
  // All three tags are put in place first, so that every channel under test has two neighbours
  // whose bytes can be compared.
  for (const TrcChannel& other : kChannels) ASSERT_EQ(other.setEntries(h_, 3, table), TessoErrorNone);
  std::vector<std::vector<uint8_t>> before;
  for (const TrcChannel& other : kChannels) before.push_back(WrittenTag(h_, other.sig));

  using Set = std::function<TessoError()>;
  // The lambdas have different types, and std::function lets one array hold them. Each runs only
  // when the loop calls it, and together they cover every way of writing a curve.
  const Set setters[] = {
      [&] { return c().setIdentity(h_); },
      [&] { return c().setGamma(h_, 2.2); },
      [&] { return c().setEntries(h_, 3, table); },
      [&] { return c().setParam(h_, 1, para); },
  };
  for (const Set& set : setters) {
    ASSERT_EQ(set(), TessoErrorNone);
    // The first setter may have to move the tag from the front or the middle; later ones find it
    // at the end already and must leave it there.
    EXPECT_EQ(LastTag(h_), c().sig);
    uint32_t n = 0;
    ASSERT_EQ(TessoGetNumTag(h_, &n), TessoErrorNone);
    // Still three tags, so the old entry was removed and not merely followed by a second one with
    // the same signature.
    EXPECT_EQ(n, 3u);
    for (size_t i = 0; i < 3; ++i)
      if (kChannels[i].sig != c().sig) {
        EXPECT_EQ(WrittenTag(h_, kChannels[i].sig), before[i]) << kChannels[i].name;
      }
  }
}

// The lambda turns the channel name into the test suffix, so a failure names Red, Green or Blue
// and not an index.
INSTANTIATE_TEST_SUITE_P(TrcTag, TrcTagChannel, ::testing::ValuesIn(kChannels),
                         [](const ::testing::TestParamInfo<TrcChannel>& info) { return std::string(info.param.name); });

// Curves made by another writer: read as the format says, and the readers
// leave the tags' bytes as they were.
TEST_F(TrcTagTest, ReadsCurvesOfAnotherWriter) {
  const std::vector<uint8_t> red = CurvTag({0x01CD});  // gamma 461/256
  const std::vector<uint8_t> green = CurvTag({0x0000, 0x8000, 0xFFFF});
  // Function type 3 with the sRGB parameters; a non-zero reserved word.
  const std::vector<int32_t> raw = {157286, 62119, 3417, 5072, 2651};
  std::vector<uint8_t> blue = ParaTagOfWords(3, raw);
  // Bytes 4 to 7 are the reserved word after the signature. A reader must accept the odd value,
  // and the final comparison shows that it is written back and not reset to zero.
  blue[5] = 0x42;
  const int32_t h = LoadImage(MakeProfileImage({{"rTRC", red}, {"gTRC", green}, {"bTRC", blue}}));

  uint32_t count = 0, type = 0;
  double v = 0;
  ASSERT_EQ(TessoGetRedTRCtagInfo(h, &count, &type), TessoErrorNone);
  EXPECT_EQ(type, kCurv);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(TessoGetRedTRCtagGamma(h, &v), TessoErrorNone);
  EXPECT_EQ(v, 461.0 / 256.0);

  ASSERT_EQ(TessoGetGreenTRCtagInfo(h, &count, &type), TessoErrorNone);
  EXPECT_EQ(count, 3u);
  double entries[3];
  ASSERT_EQ(TessoGetGreenTRCtagEntries(h, entries), TessoErrorNone);
  EXPECT_EQ(entries[0], 0.0);
  // 0x8000 is slightly more than half of 65535, about 0.5000076, so comparing with 0.5 would fail.
  EXPECT_EQ(entries[1], double(float(32768.0 / 65535.0)));
  EXPECT_EQ(entries[2], 1.0);

  ASSERT_EQ(TessoGetBlueTRCtagInfo(h, &count, &type), TessoErrorNone);
  EXPECT_EQ(type, kPara);
  EXPECT_EQ(count, 5u);
  double params[5];
  uint16_t ft = 0;
  ASSERT_EQ(TessoGetBlueTRCtagParams(h, &ft, params), TessoErrorNone);
  EXPECT_EQ(ft, 3);
  for (size_t i = 0; i < raw.size(); ++i) EXPECT_EQ(params[i], double(float(raw[i] / 65536.0))) << i;

  EXPECT_EQ(WrittenTag(h, 0x72545243), red);
  EXPECT_EQ(WrittenTag(h, 0x67545243), green);
  EXPECT_EQ(WrittenTag(h, 0x62545243), blue);
}

// Two signatures sharing one curve: replacing one leaves the other's curve.
TEST_F(TrcTagTest, ReplacingOneOfTwoSharingTagsKeepsTheOther) {
  const std::vector<uint8_t> curve = CurvTag({0x01CD});
  Bytes image;
  image.raw(MakeProfileImage({{"rTRC", curve}, {"gTRC", curve}}));
  // The directory follows the 128-byte header and a 4-byte count. Each entry has 12 bytes:
  // signature, offset and size, 4 bytes each, which is why the offset is read at red + 4.
  const size_t red = 128 + 4, green = red + 12;  // directory entries
  const std::vector<uint8_t>& b = image.vec();
  const uint32_t redOffset =
      uint32_t(b[red + 4]) << 24 | uint32_t(b[red + 5]) << 16 | uint32_t(b[red + 6]) << 8 | b[red + 7];
  // Only green's offset is redirected. Its size is already right, since both tags were made from
  // the same curve.
  image.put32(green + 4, redOffset);
  const int32_t h = LoadImage(image.vec());

  // The new gamma differs from the shared 461 / 256, so a write into the common data would show up
  // in green.
  ASSERT_EQ(TessoSetRedTRCtagGamma(h, 1.0), TessoErrorNone);
  double v = 0;
  ASSERT_EQ(TessoGetGreenTRCtagGamma(h, &v), TessoErrorNone);
  EXPECT_EQ(v, 461.0 / 256.0);
  ASSERT_EQ(TessoGetRedTRCtagGamma(h, &v), TessoErrorNone);
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(WrittenTag(h, 0x67545243), curve);
}

// Little CMS reads every kind of curve we write as the values we wrote.
TEST_F(TrcTagTest, LittleCmsReadsWhatWasWritten) {
  struct Kind {
    const char* what;
    int form;  // 0 identity, 1 gamma, 2 table, 3 parametric
    double gamma;
    std::vector<double> values;  // table entries, or parameters
    uint16_t functionType;
  };
  const double srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  const Kind kinds[] = {
      {"identity", 0, 0, {}, 0},
      {"gamma 2.2", 1, 2.2, {}, 0},
      {"table", 2, 0, {0.0, 0.2, 0.45, 0.8, 1.0}, 0},
      {"type 0", 3, 0, {1.8}, 0},
      {"type 1", 3, 0, {2.4, 1.1, -0.1}, 1},
      {"type 2", 3, 0, {2.2, 0.95, 0.05, 0.02}, 2},
      {"type 3", 3, 0, {srgb[0], srgb[1], srgb[2], srgb[3], srgb[4]}, 3},
      {"type 4", 3, 0, {2.2, 0.9, 0.1, 0.5, 0.1, 0.01, 0.02}, 4},
  };
  // Apart from 0.03, the inputs are multiples of 0.25 and so fall on the nodes of the five-entry
  // table. 0.03 lies below the break points of types 1, 3 and 4 and exercises their lower
  // branches.
  const float inputs[] = {0.0f, 0.03f, 0.25f, 0.5f, 0.75f, 1.0f};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    int32_t h = 0;
    ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
    ASSERT_EQ(TessoSetProfClass(h, 0x6D6E7472), TessoErrorNone);   // 'mntr'
    ASSERT_EQ(TessoSetColorSpace(h, 0x52474220), TessoErrorNone);  // 'RGB '
    ASSERT_EQ(TessoSetPCS(h, kXYZ), TessoErrorNone);
    for (const TrcChannel& c : kChannels) {
      switch (k.form) {
        case 0: ASSERT_EQ(c.setIdentity(h), TessoErrorNone); break;
        case 1: ASSERT_EQ(c.setGamma(h, k.gamma), TessoErrorNone); break;
        case 2: ASSERT_EQ(c.setEntries(h, int32_t(k.values.size()), k.values.data()), TessoErrorNone); break;
        default: ASSERT_EQ(c.setParam(h, k.functionType, k.values.data()), TessoErrorNone);
      }
    }
    // What we hold for each curve, as Little CMS should see it.
    double p[7] = {0};
    if (k.form == 3) {
      // Expectations use the parameters as stored, already rounded to s15Fixed16, and not those in
      // the table above. Red can stand for all three channels because each was given the same
      // values.
      ASSERT_EQ(TessoGetRedTRCtagParams(h, nullptr, p), TessoErrorNone);
    }
    auto expected = [&](double x) {
      const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
      switch (k.form) {
        case 0: return x;
        // The file keeps 2.2 as 563 / 256, so Little CMS can only evaluate with that exponent.
        case 1: return std::pow(x, 563.0 / 256.0);
        case 2: {
          // For x = 0.25 the position is 0.25 × 4 = 1, which selects the value 0.2, stored as
          // 13107.
          const double at = x * double(k.values.size() - 1);  // inputs land on nodes
          return U16Of(k.values[size_t(std::lround(at))]) / 65535.0;
        }
      }
      switch (k.functionType) {
        case 0: return std::pow(x, g);
        // With a = 1.1 and b = -0.1 the curve starts at about 0.091, so the input 0.03 gives 0.
        // Below that point the base would be negative and pow would return NaN.
        case 1: return x >= -b / a ? std::pow(a * x + b, g) : 0.0;
        case 2: return x >= -b / a ? std::pow(a * x + b, g) + c : c;
        case 3: return x >= d ? std::pow(a * x + b, g) : c * x;
        // The input 0.03 is below d = 0.1 in type 4 and takes the linear part: 0.5 × 0.03 + 0.02 =
        // 0.035.
        default: return x >= d ? std::pow(a * x + b, g) + e : c * x + f;
      }
    };

    const std::vector<uint8_t> bytes = WrittenBytes(h);
    cmsHPROFILE lcms = LcmsOpen(bytes);
    ASSERT_NE(lcms, nullptr);
    for (const TrcChannel& c : kChannels) {
      SCOPED_TRACE(c.name);
      // The curve belongs to the Little CMS profile. It must not be freed here, nor used after
      // cmsCloseProfile.
      const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(lcms, c.lcmsSig));
      ASSERT_NE(curve, nullptr);
      if (k.form == 1 || k.form == 3) {
        // Little CMS numbers its parametric types from 1, the ICC function types start at 0, and a
        // one-entry 'curv' is read as its type 1, a pure power.
        EXPECT_EQ(cmsGetToneCurveParametricType(curve), k.form == 1 ? 1 : k.functionType + 1);
        const cmsFloat64Number* lp = cmsGetToneCurveParams(curve);
        ASSERT_NE(lp, nullptr);
        if (k.form == 1) {
          EXPECT_EQ(lp[0], 563.0 / 256.0);
        }
        for (size_t i = 0; k.form == 3 && i < k.values.size(); ++i) EXPECT_EQ(lp[i], p[i]) << i;
      }
      if (k.form == 2) {
        ASSERT_EQ(cmsGetToneCurveEstimatedTableEntries(curve), k.values.size());
        const cmsUInt16Number* table = cmsGetToneCurveEstimatedTable(curve);
        for (size_t i = 0; i < k.values.size(); ++i) EXPECT_EQ(table[i], U16Of(k.values[i])) << i;
      }
      for (float x : inputs) {
        // Between nodes the result would depend on interpolation, which expected() does not model.
        // 0.03 × 4 leaves a fraction and is skipped.
        if (k.form == 2 && std::fmod(x * 4.0f, 1.0f) != 0.0f) continue;  // nodes only
        // One step of a 16-bit value is about 1.5e-5, so the tolerance leaves little more than a
        // single step.
        EXPECT_NEAR(cmsEvalToneCurveFloat(curve, x), expected(x), 2e-5) << "at " << x;
      }
    }
    cmsCloseProfile(lcms);
    TessoClose(h);
  }
}
