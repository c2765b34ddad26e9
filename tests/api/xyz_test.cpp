// The XYZ-valued tags and the chromatic adaptation tag ('chad') through the
// exported interface: the s15Fixed16 encoding both ways, the range checks
// and their order, tag replacement, and Little CMS reading what we wrote.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "lcms_peer.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Out variables start at this value, which no test stores, so an exact comparison afterwards shows
// whether a call wrote to them.
constexpr double kUntouched = -12345.0;

// A stored s15Fixed16 value by the format's definition.
double Fixed(uint32_t raw) { return double(int32_t(raw)) / 65536.0; }

// Tag images as the format lays them out.
std::vector<uint8_t> XyzTag(uint32_t x, uint32_t y, uint32_t z) {
  return Bytes().sig("XYZ ").u32(0).u32(x).u32(y).u32(z);
}
// The argument type picks the overload: uint32_t gives raw words, double is encoded. Plain int
// literals convert equally well to both and would not compile, which is why raw calls elsewhere
// carry a u suffix, as in 62292u.
std::vector<uint8_t> XyzTag(double x, double y, double z) { return Bytes().sig("XYZ ").u32(0).s15(x).s15(y).s15(z); }
// Takes any number of elements, since the 'chad' tests also need matrices shorter than nine.
std::vector<uint8_t> Sf32Tag(const std::vector<uint32_t>& raw) {
  Bytes b;
  b.sig("sf32").u32(0);
  for (uint32_t v : raw) b.u32(v);
  return b;
}
std::vector<uint8_t> TextTag() { return Bytes().sig("text").u32(0).str("abc").u8(0); }
// The type is the caller's choice and the body is fixed, so this serves both as a neighbour in the
// tag table and as a type the getters must refuse.
std::vector<uint8_t> OpaqueTag(const char* type) { return Bytes().sig(type).u32(0).str("payload"); }

// The six XYZ tags; setters of range-checked rows refuse values outside
// X -1 ... 2, Y 0 ... 1, Z -1 ... 2.
struct XyzAccessor {
  const char* sig;
  TessoError (*get)(int32_t, double*, double*, double*);
  TessoError (*set)(int32_t, double, double, double);
  // False for 'lumi' alone, whose setter must accept even NaN and infinities.
  bool rangeChecked;
};
// The order is relied on: tests index this table directly (0 'rXYZ', 1 'gXYZ', 3 'wtpt', 4 'bkpt',
// 5 'lumi'), and the value list of the Little CMS test is matched to it by position.
const XyzAccessor kXyzTags[] = {
    {"rXYZ", TessoGetRedXYZtag, TessoSetRedXYZtag, true},   {"gXYZ", TessoGetGreenXYZtag, TessoSetGreenXYZtag, true},
    {"bXYZ", TessoGetBlueXYZtag, TessoSetBlueXYZtag, true}, {"wtpt", TessoGetWTPTtag, TessoSetWTPTtag, true},
    {"bkpt", TessoGetBKPTtag, TessoSetBKPTtag, true},       {"lumi", TessoGetLUMItag, TessoSetLUMItag, false},
};
// The spelled-out pointer types pin the exported signatures: a changed parameter or result type
// stops the build here.
TessoError (*const kSetD50)(int32_t) = TessoSetWTPTtagD50;
TessoError (*const kGetChad)(int32_t, double*) = TessoGetCHADtag;
TessoError (*const kSetChad)(int32_t, const double*) = TessoSetCHADtag;

struct Triple {
  double x, y, z;
};

class XyzTagTest : public ::testing::Test {
 protected:
  // The tests close none of the handles they load, so they depend on this call running before and
  // after each of them.
  void SetUp() override { TessoAllClose(); }
  void TearDown() override { TessoAllClose(); }

  // An empty display profile (so Little CMS takes it too).
  static int32_t Fresh() { return LoadImage(MakeProfileImage({})); }

  // Every channel is prefilled, so a getter that reports success without writing one shows up as
  // -12345 in the comparison that follows. EXPECT is used because ASSERT cannot return from a
  // function with a result.
  static Triple Read(int32_t h, const XyzAccessor& a) {
    Triple t{kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(a.get(h, &t.x, &t.y, &t.z), TessoErrorNone) << a.sig;
    return t;
  }
  // Compares exactly, without a tolerance: callers pass the value as decoded from s15Fixed16, not
  // the one they handed to the setter.
  static void ExpectTriple(const Triple& t, double x, double y, double z, const std::string& what) {
    EXPECT_EQ(t.x, x) << what;
    EXPECT_EQ(t.y, y) << what;
    EXPECT_EQ(t.z, z) << what;
  }
};

// Adds nothing to the fixture; the separate suite name lets a test filter select the 'chad' tests
// by themselves.
class XyzTagChadTest : public XyzTagTest {};

// Distinct values per tag, exact in s15Fixed16, so a getter or setter bound
// to the wrong signature shows.
Triple Distinct(size_t i) { return {0.25 + double(i) / 64, 0.5 + double(i) / 128, -0.75 + double(i) / 32}; }

TEST_F(XyzTagTest, EachTagRoundTripsUnderItsOwnSignature) {
  const int32_t h = Fresh();
  // All six are set before any is read, so a setter that hits another tag's signature spoils the
  // order or the values below. Row 3, for example, gets 0.296875, 0.5234375, -0.65625, which is
  // inside the ranges the checked setters accept.
  for (size_t i = 0; i < std::size(kXyzTags); ++i) {
    const Triple v = Distinct(i);
    ASSERT_EQ(kXyzTags[i].set(h, v.x, v.y, v.z), TessoErrorNone) << kXyzTags[i].sig;
  }
  const std::vector<uint32_t> order = TagOrder(h);
  // Must stop the test on a mismatch, because the loop below indexes order by table row.
  ASSERT_EQ(order.size(), std::size(kXyzTags));
  for (size_t i = 0; i < std::size(kXyzTags); ++i) {
    const XyzAccessor& a = kXyzTags[i];
    const Triple v = Distinct(i);
    // Each new tag goes to the end of the table, so the table order repeats the order of the
    // setter calls.
    EXPECT_EQ(order[i], Sig(a.sig));
    EXPECT_EQ(TagType(h, a.sig), Sig("XYZ "));
    ExpectTriple(Read(h, a), v.x, v.y, v.z, a.sig);
    EXPECT_EQ(WrittenTag(h, Sig(a.sig)), XyzTag(v.x, v.y, v.z)) << a.sig;
  }
}

// What each setter stores and each getter returns: icDtoF (single precision
// first, halves away from zero, clamped) one way, single precision over
// 65536 the other.
TEST_F(XyzTagTest, ConvertsThroughTheFixedEncoding) {
  struct Case {
    double in;
    uint32_t raw;
    double read;
  };
  // Worked rows: 0.9505 * 65536 is 62291.968, stored as 62292 and read as 62292 / 65536. A value
  // of -1.5 units rounds away from zero to -2, which is 0xFFFFFFFE. The upper clamp is 32767.0
  // exactly, not the largest encodable number, so 32767.5 also becomes 0x7FFF0000. NaN is stored
  // as 0.
  const Case cases[] = {
      {0.9505, 62292, 0.95050048828125},
      {1.089, 71369, 1.0890045166015625},
      {1.0, 0x00010000, 1.0},
      {0.1, 6554, 0.100006103515625},
      {0.5 / 65536, 1, Fixed(1)},
      {-1.5 / 65536, 0xFFFFFFFE, Fixed(0xFFFFFFFE)},
      {(0.5 - 1e-9) / 65536, 1, Fixed(1)},  // a half only once narrowed
      {160.0, 0x00A00000, 160.0},
      {40000.0, 0x7FFF0000, 32767.0},
      {-40000.0, 0x80000000, -32768.0},
      {32767.5, 0x7FFF0000, 32767.0},
      {1e300, 0x7FFF0000, 32767.0},
      {-kInf, 0x80000000, -32768.0},
      {kNaN, 0, 0.0},
  };
  // 'lumi' takes every value; each channel is checked.
  const XyzAccessor& lumi = kXyzTags[5];
  for (const Case& c : cases) {
    const int32_t h = Fresh();
    ASSERT_EQ(TessoSetLUMItag(h, c.in, c.in, c.in), TessoErrorNone) << c.in;
    ExpectTriple(Read(h, lumi), c.read, c.read, c.read, std::to_string(c.in));
    EXPECT_EQ(WrittenTag(h, Sig("lumi")), XyzTag(c.raw, c.raw, c.raw)) << c.in;
  }
  const int32_t h = Fresh();
  // The loop gives all channels one value and so cannot notice swapped channels; these three
  // differ.
  ASSERT_EQ(TessoSetWTPTtag(h, 0.9505, 1.0, 1.089), TessoErrorNone);
  ExpectTriple(Read(h, kXyzTags[3]), 0.95050048828125, 1.0, 1.0890045166015625, "wtpt");
  EXPECT_EQ(WrittenTag(h, Sig("wtpt")), XyzTag(62292u, 65536u, 71369u));
}

// Stored numbers beyond 24 bits lose their last bits: n goes to single
// precision before the division.
TEST_F(XyzTagTest, DecodesStoredNumbersInSinglePrecision) {
  struct Case {
    uint32_t raw;
    double read;
  };
  // 0x7FFFFFFF is 2147483647, which single precision rounds up to 2147483648, giving 32768.0.
  // 0x01000001 is 16777217 and drops to 16777216, giving 256.0. 0x00FFFFFF fits in 24 bits and
  // stays exact, as does -1.
  const Case cases[] = {
      {0x7FFFFFFF, 32768.0},           {0x80000000, -32768.0},          {0x01000001, 256.0},
      {0xFFFFFFFF, Fixed(0xFFFFFFFF)}, {0x00FFFFFF, Fixed(0x00FFFFFF)},
  };
  for (const Case& c : cases) {
    // The number has to come from an image: a setter clamps at 0x7FFF0000 and could never store
    // 0x7FFFFFFF.
    const int32_t h = LoadImage(MakeProfileImage({{"bkpt", XyzTag(c.raw, c.raw, c.raw)}}));
    ExpectTriple(Read(h, kXyzTags[4]), c.read, c.read, c.read, std::to_string(c.raw));
  }
}

TEST_F(XyzTagTest, D50WhiteIsTheSingleConstant) {
  // Starts from a curve under 'wtpt', so the type check below proves the tag was replaced and not
  // merely filled in.
  const int32_t h = LoadImage(MakeProfileImage({{"wtpt", CurvTag({})}}));
  ASSERT_EQ(kSetD50(h), TessoErrorNone);
  EXPECT_EQ(TagType(h, "wtpt"), Sig("XYZ "));
  // 0xF6D6 is 63190, and 63190 / 65536 is 0.964202880859375; 0xD32D is 54061 and gives the Z
  // value.
  ExpectTriple(Read(h, kXyzTags[3]), 0.964202880859375, 1.0, 0.8249053955078125, "wtpt");
  EXPECT_EQ(WrittenTag(h, Sig("wtpt")), XyzTag(0x0000F6D6u, 0x00010000u, 0x0000D32Du));
  EXPECT_EQ(kSetD50(kUnknownHandle), TessoErrorNoProfile);
}

// A value outside the accepted ranges gives TessoErrorBadValue before the
// handle is looked up and leaves the old tag; 'lumi' takes anything.
TEST_F(XyzTagTest, RangeCheckComesFirstExceptForLumi) {
  struct Case {
    Triple v;
    bool accepted;
  };
  // The first two rows show that both ends of each range are accepted. 2.0000000001 becomes
  // exactly 2.0 in single precision and -1e-300 becomes negative zero, so these rows pass only if
  // the check looks at the double before it is narrowed. NaN is refused here although the encoding
  // has a value for it.
  const Case cases[] = {
      {{2.0, 1.0, -1.0}, true},          {{-1.0, 0.0, 2.0}, true},           {{0.5, 1.0000001, 0.1}, false},
      {{2.0000000001, 0.5, 0.5}, false}, {{-1.0000000001, 0.5, 0.5}, false}, {{0.5, -1e-300, 0.5}, false},
      {{0.5, 0.5, 2.0000000001}, false}, {{0.5, 0.5, -1.0000000001}, false}, {{kNaN, 0.5, 0.5}, false},
      {{0.5, kNaN, 0.5}, false},         {{0.5, 0.5, kNaN}, false},          {{kInf, 0.5, 0.5}, false},
  };
  for (const XyzAccessor& a : kXyzTags) {
    for (const Case& c : cases) {
      const std::string what =
          std::string(a.sig) + " " + std::to_string(c.v.x) + " " + std::to_string(c.v.y) + " " + std::to_string(c.v.z);
      const bool accepted = c.accepted || !a.rangeChecked;
      // 'targ' stands behind the tag under test because a setter that goes through moves its tag
      // to the end; an unchanged order then shows that a refused call did not touch the table.
      const int32_t h = LoadImage(MakeProfileImage({{a.sig, XyzTag(0.25, 0.5, 0.75)}, {"targ", OpaqueTag("zzz1")}}));
      // With an unknown handle both errors apply, so the result tells which check runs first.
      EXPECT_EQ(a.set(kUnknownHandle, c.v.x, c.v.y, c.v.z), accepted ? TessoErrorNoProfile : TessoErrorBadValue)
          << what;
      EXPECT_EQ(a.set(h, c.v.x, c.v.y, c.v.z), accepted ? TessoErrorNone : TessoErrorBadValue) << what;
      if (accepted) continue;
      EXPECT_EQ(TagOrder(h), (std::vector<uint32_t>{Sig(a.sig), Sig("targ")})) << what;
      ExpectTriple(Read(h, a), 0.25, 0.5, 0.75, what);
    }
  }
}

TEST_F(XyzTagTest, GetterChecksHandleThenTagThenType) {
  // The six tags take turns through these four types. 'XYZX' differs from the right type in its
  // last character alone, so a comparison of fewer than four characters would let it through.
  const std::vector<uint8_t> wrongTypes[] = {CurvTag({}), Sf32Tag({0x10000, 0, 0}), TextTag(), OpaqueTag("XYZX")};
  for (size_t i = 0; i < std::size(kXyzTags); ++i) {
    const XyzAccessor& a = kXyzTags[i];
    // One triple is carried through the whole sequence: it must survive the failing calls, then
    // fill up channel by channel, so the order of the calls below matters.
    Triple t{kUntouched, kUntouched, kUntouched};
    const int32_t empty = Fresh();
    const int32_t wrong = LoadImage(MakeProfileImage({{a.sig, wrongTypes[i % std::size(wrongTypes)]}}));
    const int32_t right = LoadImage(MakeProfileImage({{a.sig, XyzTag(0.25, 0.5, 0.75)}}));
    EXPECT_EQ(a.get(kUnknownHandle, &t.x, &t.y, &t.z), TessoErrorNoProfile) << a.sig;
    // Null outs do not change which error is reported; the same holds for the missing tag and the
    // wrong type.
    EXPECT_EQ(a.get(kUnknownHandle, nullptr, nullptr, nullptr), TessoErrorNoProfile) << a.sig;
    EXPECT_EQ(a.get(empty, &t.x, &t.y, &t.z), TessoErrorNoTag) << a.sig;
    EXPECT_EQ(a.get(empty, nullptr, nullptr, nullptr), TessoErrorNoTag) << a.sig;
    EXPECT_EQ(a.get(wrong, &t.x, &t.y, &t.z), TessoErrorTagType) << a.sig;
    EXPECT_EQ(a.get(wrong, nullptr, nullptr, nullptr), TessoErrorTagType) << a.sig;
    ExpectTriple(t, kUntouched, kUntouched, kUntouched, a.sig);
    // Each out is optional.
    EXPECT_EQ(a.get(right, nullptr, nullptr, nullptr), TessoErrorNone) << a.sig;
    EXPECT_EQ(a.get(right, nullptr, &t.y, nullptr), TessoErrorNone) << a.sig;
    ExpectTriple(t, kUntouched, 0.5, kUntouched, a.sig);
    // Y was filled by the call before and is skipped here, so the full triple below also shows
    // that a null out leaves the earlier value alone.
    EXPECT_EQ(a.get(right, &t.x, nullptr, &t.z), TessoErrorNone) << a.sig;
    ExpectTriple(t, 0.25, 0.5, 0.75, a.sig);
  }
}

// A setter replaces the tag whatever its type and moves it to the end of
// the table, also through a write and a reopen.
TEST_F(XyzTagTest, SetterReplacesAnyTypeAtTheEndOfTheTable) {
  for (const XyzAccessor& a : kXyzTags) {
    for (const std::vector<uint8_t>& old : {XyzTag(0.25, 0.5, 0.75), CurvTag({}), OpaqueTag("zzz1")}) {
      // The tag starts in first place, so finding it last means it was moved and not overwritten
      // where it stood.
      const int32_t h = LoadImage(MakeProfileImage({{a.sig, old}, {"targ", OpaqueTag("zzz2")}, {"Tavi", TextTag()}}));
      ASSERT_EQ(a.set(h, 0.125, 0.375, 0.625), TessoErrorNone) << a.sig;
      const std::vector<uint32_t> want = {Sig("targ"), Sig("Tavi"), Sig(a.sig)};
      EXPECT_EQ(TagOrder(h), want) << a.sig;
      EXPECT_EQ(TagType(h, a.sig), Sig("XYZ "));
      const int32_t reopened = LoadImage(WrittenBytes(h));
      EXPECT_EQ(TagOrder(reopened), want) << a.sig;
      ExpectTriple(Read(reopened, a), 0.125, 0.375, 0.625, a.sig);
    }
  }
}

// Two signatures may share one tag's data; replacing one leaves the other
// with the old values.
TEST_F(XyzTagTest, ReplacingOneOfTwoSharingSignaturesKeepsTheOther) {
  const std::vector<uint8_t> block = XyzTag(0.4361, 0.2225, 0.0139);
  std::vector<uint8_t> header = MakeProfileImage({});
  // Keeps the 128-byte header and drops the empty tag table, because the directory is built by
  // hand below.
  header.resize(128);
  // The data starts after the header, the 4-byte tag count and two 12-byte directory entries, at
  // 156. Both entries carry this offset, which makes them share the block.
  const uint32_t at = 128 + 4 + 2 * 12;
  Bytes image;
  image.raw(header).u32(2);
  image.sig("rXYZ").u32(at).u32(uint32_t(block.size()));
  image.sig("gXYZ").u32(at).u32(uint32_t(block.size()));
  // The first header word is the profile size. The block is appended before the size is evaluated,
  // by the C++17 order of a chained call, so 156 + 20 = 176 is recorded.
  image.raw(block).put32(0, uint32_t(image.size()));
  const int32_t h = LoadImage(image);
  ASSERT_EQ(TessoSetRedXYZtag(h, 0.5, 0.25, 0.125), TessoErrorNone);
  const int32_t reopened = LoadImage(WrittenBytes(h));
  // Checked in memory and after a reopen, since the sharing has to be undone in the written file
  // as well.
  for (int32_t p : {h, reopened}) {
    ExpectTriple(Read(p, kXyzTags[0]), 0.5, 0.25, 0.125, "rXYZ");
    ExpectTriple(Read(p, kXyzTags[1]), 0.43609619140625, 0.222503662109375, 0.0139007568359375, "gXYZ");
  }
  EXPECT_EQ(WrittenTag(h, Sig("gXYZ")), block);
}

// Readers take the first entry and change nothing: a source tag with more
// entries and a reserved word is written back byte for byte.
TEST_F(XyzTagTest, ReadersKeepTheSourceBytes) {
  // The second entry and the non-zero reserved word would be lost if the tag were encoded again
  // from the three values the getter returns.
  const std::vector<uint8_t> wtpt =
      Bytes().sig("XYZ ").u32(0xDEADBEEF).s15(0.25).s15(0.5).s15(0.75).s15(1).s15(1).s15(1);
  Bytes chad;
  chad.sig("sf32").u32(0xABCD0123);
  // Eleven elements in steps of 0.5, two more than the getter returns; the last one it delivers is
  // 4.0.
  for (uint32_t i = 0; i < 11; ++i) chad.u32(i * 0x8000);
  const int32_t h = LoadImage(MakeProfileImage({{"wtpt", wtpt}, {"chad", chad}}));
  ExpectTriple(Read(h, kXyzTags[3]), 0.25, 0.5, 0.75, "wtpt");
  double m[9];
  ASSERT_EQ(kGetChad(h, m), TessoErrorNone);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(m[i], 0.5 * double(i)) << i;
  EXPECT_EQ(WrittenTag(h, Sig("wtpt")), wtpt);
  EXPECT_EQ(WrittenTag(h, Sig("chad")), chad.vec());
}

TEST_F(XyzTagChadTest, RoundTripsNineValuesInStoredOrderUnchecked) {
  struct Case {
    double in[9];
    uint32_t raw[9];
  };
  // Mirrored elements of the first matrix differ, 0.0229 against 0.0296 for instance, so a
  // transposed store or read fails. -0.0502 * 65536 is about -3289.9 and is stored as -3290, or
  // 0xFFFFF326.
  const Case cases[] = {
      // Bradford, D65 to D50, row by row.
      {{1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519},
       {68675, 1501, 0xFFFFF326, 1940, 64907, 0xFFFFFB9F, 0xFFFFFDA5, 990, 49277}},
      // No range check; the s15Fixed16 range clamps.
      {{40000, -40000, 1e300, -kInf, kNaN, 32767.5, -1.5 / 65536, 0, 3},
       {0x7FFF0000, 0x80000000, 0x7FFF0000, 0x80000000, 0, 0x7FFF0000, 0xFFFFFFFE, 0, 0x30000}},
  };
  for (const Case& c : cases) {
    // Begins with the wrong type in first place, so the setter has to change both the type and the
    // position.
    const int32_t h = LoadImage(MakeProfileImage({{"chad", XyzTag(0.25, 0.5, 0.75)}, {"targ", OpaqueTag("zzz1")}}));
    ASSERT_EQ(kSetChad(h, c.in), TessoErrorNone);
    EXPECT_EQ(TagOrder(h), (std::vector<uint32_t>{Sig("targ"), Sig("chad")}));
    EXPECT_EQ(TagType(h, "chad"), Sig("sf32"));
    EXPECT_EQ(WrittenTag(h, Sig("chad")), Sf32Tag(std::vector<uint32_t>(c.raw, c.raw + 9)));
    double m[9];
    ASSERT_EQ(kGetChad(h, m), TessoErrorNone);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(m[i], Fixed(c.raw[i])) << i;
  }
}

TEST_F(XyzTagChadTest, ChecksPointerThenHandleThenTagThenType) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double m[9];
  std::fill(std::begin(m), std::end(m), kUntouched);
  const int32_t empty = Fresh();
  // Null is refused ahead of the handle, unlike in the XYZ getters, where null outs are allowed.
  EXPECT_EQ(kGetChad(kUnknownHandle, nullptr), TessoErrorFailed);
  EXPECT_EQ(kSetChad(kUnknownHandle, nullptr), TessoErrorFailed);
  EXPECT_EQ(kGetChad(empty, nullptr), TessoErrorFailed);
  EXPECT_EQ(kSetChad(empty, nullptr), TessoErrorFailed);
  // A refused null matrix must not leave a new 'chad' behind.
  EXPECT_EQ(TagOrder(empty).size(), 0u);
  EXPECT_EQ(kGetChad(kUnknownHandle, m), TessoErrorNoProfile);
  EXPECT_EQ(kSetChad(kUnknownHandle, identity), TessoErrorNoProfile);
  EXPECT_EQ(kGetChad(empty, m), TessoErrorNoTag);
  for (const std::vector<uint8_t>& wrong : {XyzTag(1.0, 0.0, 0.0), CurvTag({}), OpaqueTag("sf33")})
    EXPECT_EQ(kGetChad(LoadImage(MakeProfileImage({{"chad", wrong}})), m), TessoErrorTagType);
  // None of the failing calls may have written to the matrix, including those that found a tag of
  // the wrong type.
  for (double v : m) EXPECT_EQ(v, kUntouched);
}

// A 'chad' of fewer than nine elements: those it has are written, then
// TessoErrorIndex.
TEST_F(XyzTagChadTest, ShortTagFillsWhatItHasThenIndex) {
  for (uint32_t n : {6u, 1u}) {
    std::vector<uint32_t> raw;
    // Element i holds 0.25 * (i + 1), so six elements run from 0.25 to 1.5 and none equals the
    // prefill.
    for (uint32_t i = 0; i < n; ++i) raw.push_back((i + 1) * 0x4000);
    double m[9];
    std::fill(std::begin(m), std::end(m), kUntouched);
    // Here an error comes with partial output, so a caller cannot take a failed result to mean
    // that the array is unchanged.
    EXPECT_EQ(kGetChad(LoadImage(MakeProfileImage({{"chad", Sf32Tag(raw)}})), m), TessoErrorIndex) << n;
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(m[i], i < n ? 0.25 * (i + 1) : kUntouched) << n << " " << i;
  }
}

// Little CMS reads every XYZ tag and the 'chad' matrix as written, each
// number as n / 65536.
TEST_F(XyzTagTest, LittleCmsReadsTheWrittenValues) {
  // One row per entry of kXyzTags. The Y of 160 in the last row is acceptable for 'lumi' alone;
  // the other setters stop at 1.
  const Triple values[] = {
      {0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141},
      {0.9505, 1.0, 1.089},     {0.0012, 0.0013, 0.0011}, {0.0, 160.0, 0.0},
  };
  const double chad[9] = {1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519};
  const int32_t h = Fresh();
  for (size_t i = 0; i < std::size(kXyzTags); ++i)
    ASSERT_EQ(kXyzTags[i].set(h, values[i].x, values[i].y, values[i].z), TessoErrorNone) << kXyzTags[i].sig;
  ASSERT_EQ(kSetChad(h, chad), TessoErrorNone);
  const std::vector<uint8_t> file = WrittenBytes(h);
  cmsHPROFILE peer = LcmsOpen(file);
  ASSERT_NE(peer, nullptr);
  for (const XyzAccessor& a : kXyzTags) {
    const std::vector<uint8_t> tag = WrittenTag(h, Sig(a.sig));
    // 8 bytes of type and reserved word plus three 4-byte numbers; the offsets 8, 12 and 16 used
    // below depend on this size.
    ASSERT_EQ(tag.size(), 20u) << a.sig;
    // Assembles a big-endian word from the written bytes, so the expected values come from the
    // file and not from the getter under test.
    auto raw = [&](size_t at) {
      return uint32_t(tag[at]) << 24 | uint32_t(tag[at + 1]) << 16 | uint32_t(tag[at + 2]) << 8 | tag[at + 3];
    };
    // The result belongs to the Little CMS profile and is valid until that is closed.
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(peer, cmsTagSignature(Sig(a.sig))));
    ASSERT_NE(xyz, nullptr) << a.sig;
    const Triple ours = Read(h, a);
    ExpectTriple(ours, Fixed(raw(8)), Fixed(raw(12)), Fixed(raw(16)), a.sig);
    // Exact equality holds although our getter goes through single precision, because every stored
    // number fits in 24 bits; the largest is 160 * 65536 = 10485760, below 16777216.
    ExpectTriple({xyz->X, xyz->Y, xyz->Z}, ours.x, ours.y, ours.z, std::string("Little CMS ") + a.sig);
  }
  const auto* matrix = static_cast<const double*>(cmsReadTag(peer, cmsSigChromaticAdaptationTag));
  ASSERT_NE(matrix, nullptr);
  double ours[9];
  ASSERT_EQ(kGetChad(h, ours), TessoErrorNone);
  // The stored form of the matrix above, so both readers are held to fixed numbers and not just to
  // each other.
  const uint32_t raw[9] = {68675, 1501, 0xFFFFF326, 1940, 64907, 0xFFFFFB9F, 0xFFFFFDA5, 990, 49277};
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(ours[i], Fixed(raw[i])) << i;
    EXPECT_EQ(matrix[i], ours[i]) << i;
  }
  // Comes last because xyz and matrix point into memory that this call frees.
  cmsCloseProfile(peer);
}

}  // namespace
