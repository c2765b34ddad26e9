// CLUT values of the LUT tags through both export families: the reported
// space, the PCS encodings of each LUT type, the row-major order of the grid
// points (checked against the file through Little CMS), and the checks.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "lcms_peer.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

constexpr uint32_t kMft1 = Sig("mft1"), kMft2 = Sig("mft2"), kLab = Sig("Lab "), kXYZ = Sig("XYZ "), kRGB = Sig("RGB ");

// The four CLUT exports of one family.
struct ClutExports {
  TessoError (*getEntry)(int32_t, int32_t, uint32_t*, double*);
  TessoError (*getEntries)(int32_t, uint32_t*, double*);
  TessoError (*setEntry)(int32_t, uint32_t, int32_t, const double*);
  TessoError (*setEntries)(int32_t, uint32_t, const double*);
};

// One LUT tag: Basic to make it, and the CLUT exports of both families.
struct ClutTag {
  const char* name;
  uint32_t sig;
  bool aToB;
  TessoError (*setBasic)(int32_t, int32_t, const uint32_t*, int32_t, uint32_t, uint32_t);
  ClutExports lut, ab;
};

#define CLUT_TAG(X, sig)                                                                          \
  ClutTag {                                                                                       \
#X, Sig(sig),                                                                                 \
        sig[0] == 'A', TessoSet##X##TagBasic,                                                     \
            {TessoGet##X##TagCLUTEntryInLutType, TessoGet##X##TagCLUTEntriesInLutType,            \
             TessoSet##X##TagCLUTEntryInLutType, TessoSet##X##TagCLUTEntriesInLutType },          \
             {TessoGet##X##TagCLUTEntryInLutAtoBType, TessoGet##X##TagCLUTEntriesInLutAtoBType,   \
              TessoSet##X##TagCLUTEntryInLutAtoBType, TessoSet##X##TagCLUTEntriesInLutAtoBType }, \
  }
const ClutTag kTags[] = {
    CLUT_TAG(AToB0, "A2B0"), CLUT_TAG(AToB1, "A2B1"), CLUT_TAG(AToB2, "A2B2"), CLUT_TAG(BToA0, "B2A0"),
    CLUT_TAG(BToA1, "B2A1"), CLUT_TAG(BToA2, "B2A2"), CLUT_TAG(Gamut, "gamt"),
};
#undef CLUT_TAG
const ClutTag& kAToB0 = kTags[0];
const ClutTag& kBToA0 = kTags[3];

void PrintTo(const ClutTag& t, std::ostream* os) { *os << t.name; }

// A lutAtoB ('mAB ') or lutBtoA ('mBA ') tag holding only a CLUT (none when
// grid is empty) with the given grid counts, precision and raw values
// (zeros when values is empty).
std::vector<uint8_t> ClutOnlyTag(const char* type, uint8_t nIn, uint8_t nOut, const std::vector<uint8_t>& grid,
                                 uint8_t precision = 2, std::vector<uint32_t> values = {}) {
  Bytes b;
  b.sig(type).u32(0).u8(nIn).u8(nOut).u16(0);
  b.u32(0).u32(0).u32(0).u32(grid.empty() ? 0 : 32).u32(0);  // B, matrix, M, CLUT, A
  if (grid.empty()) return b.vec();
  size_t n = nOut;
  for (int i = 0; i < 16; ++i) {
    b.u8(i < int(grid.size()) ? grid[i] : 0);
    if (i < int(grid.size())) n *= grid[i];
  }
  b.u8(precision).zeros(3);
  values.resize(n, 0);
  for (uint32_t v : values) precision == 1 ? b.u8(v) : b.u16(v);
  return b.pad4().vec();
}

// An RGB display profile with PCS 'Lab ' holding the given tags.
std::vector<uint8_t> LabImage(const std::vector<TagBytes>& tags) {
  return MakeProfileImage(tags, 0x04200000, "mntr", "RGB ", "Lab ");
}

// Values as the tag holds them: single precision.
std::vector<double> F(std::vector<double> v) {
  for (double& x : v) x = double(float(x));
  return v;
}

class LutClutTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TessoAllClose(), TessoErrorNone); }
  void TearDown() override { TessoAllClose(); }
};

class LutClutTag : public ::testing::WithParamInterface<ClutTag>, public LutClutTest {
 protected:
  const ClutTag& t() const { return GetParam(); }
};

}  // namespace

// The two exports of a pair are one operation: what one family writes the
// other reads, with the space of the header for this tag.
TEST_P(LutClutTag, BothFamiliesShareTheTableAndReportTheHeaderSpace) {
  const int32_t h = LoadImage(LabImage({}));
  const uint32_t grid[] = {2};
  ASSERT_EQ(t().setBasic(h, 3, grid, 3, kMft2, 0), TessoErrorNone);
  const uint32_t space = t().aToB ? kLab : kRGB;
  const std::vector<double> a = t().aToB ? std::vector<double>{50, 10, -20} : std::vector<double>{0.1, 0.2, 0.3};
  const std::vector<double> b = t().aToB ? std::vector<double>{75, -64, 32} : std::vector<double>{0.9, 0.8, 0.7};
  struct Pair {
    const ClutExports& writer;
    const ClutExports& reader;
  };
  for (const Pair& p : {Pair{t().lut, t().ab}, Pair{t().ab, t().lut}}) {
    ASSERT_EQ(p.writer.setEntry(h, space, 5, a.data()), TessoErrorNone);
    uint32_t reported = 0;
    std::vector<double> one(3, -7);
    ASSERT_EQ(p.reader.getEntry(h, 5, &reported, one.data()), TessoErrorNone);
    EXPECT_EQ(reported, space);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(one[c], a[c], 1e-4) << c;

    std::vector<double> all(8 * 3, 0.0);
    for (int c = 0; c < 3; ++c) all[6 * 3 + c] = b[c];
    ASSERT_EQ(p.writer.setEntries(h, space, all.data()), TessoErrorNone);
    std::vector<double> back(8 * 3, -7);
    reported = 0;
    ASSERT_EQ(p.reader.getEntries(h, &reported, back.data()), TessoErrorNone);
    EXPECT_EQ(reported, space);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_NEAR(back[i], all[i], 1e-4) << i;
  }
}

// ---- Order of the grid points ----

// A CLUT of 2 × 3 × 4 points as a file holds it, each point's value its
// position in the file: index k is the k-th point, the last input fastest.
TEST_F(LutClutTest, IndexIsRowMajorWithTheLastInputFastest) {
  std::vector<uint32_t> values(24);
  for (uint32_t k = 0; k < 24; ++k) values[k] = k;
  const int32_t h = LoadImage(LabImage({{"B2A0", ClutOnlyTag("mBA ", 3, 1, {2, 3, 4}, 1, values)}}));
  uint32_t nIn = 0, grid[3] = {}, numPoints = 0, nOut = 0, type = 0;
  ASSERT_EQ(TessoGetBToA0TagInfo(h, &nIn, grid, &numPoints, &nOut, &type), TessoErrorNone);
  EXPECT_EQ(std::vector<uint32_t>(grid, grid + 3), (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(numPoints, 24u);
  struct Point {
    int i0, i1, i2;
  };
  for (const Point& p : {Point{0, 0, 1}, Point{0, 1, 0}, Point{1, 0, 0}, Point{1, 2, 3}}) {
    const int k = (p.i0 * 3 + p.i1) * 4 + p.i2;
    uint32_t space = 0;
    double v = -7;
    ASSERT_EQ(TessoGetBToA0TagCLUTEntryInLutAtoBType(h, k, &space, &v), TessoErrorNone);
    EXPECT_EQ(space, kRGB);
    EXPECT_EQ(v, double(float(k / 255.0))) << p.i0 << p.i1 << p.i2;
  }
  uint32_t space = 0;
  double v = 0;
  EXPECT_EQ(TessoGetBToA0TagCLUTEntryInLutAtoBType(h, 23, &space, &v), TessoErrorNone);
  EXPECT_EQ(TessoGetBToA0TagCLUTEntryInLutAtoBType(h, 24, &space, &v), TessoErrorIndex);
  EXPECT_EQ(TessoGetBToA0TagCLUTEntryInLutAtoBType(h, -1, &space, &v), TessoErrorIndex);
  EXPECT_EQ(TessoSetBToA0TagCLUTEntryInLutType(h, kRGB, 24, &v), TessoErrorIndex);
  EXPECT_EQ(TessoSetBToA0TagCLUTEntryInLutType(h, kRGB, -1, &v), TessoErrorIndex);
}

// On a 17-point lut16, (1, 0, 0) is index 289 and (0, 0, 1) index 1: Little
// CMS, reading the saved tag, finds them at those grid points.
TEST_F(LutClutTest, Lut16GridPointsLandWhereLittleCmsLooks) {
  const int32_t h = LoadImage(LabImage({}));
  const uint32_t grid[] = {17};
  ASSERT_EQ(TessoSetBToA0TagBasic(h, 3, grid, 3, kMft2, 0), TessoErrorNone);
  const double at289[3] = {0.25, 0.5, 0.75}, at1[3] = {0.125, 0.375, 1.0}, last[3] = {1, 1, 1};
  ASSERT_EQ(TessoSetBToA0TagCLUTEntryInLutType(h, kRGB, 289, at289), TessoErrorNone);
  ASSERT_EQ(TessoSetBToA0TagCLUTEntryInLutAtoBType(h, kRGB, 1, at1), TessoErrorNone);
  ASSERT_EQ(TessoSetBToA0TagCLUTEntryInLutType(h, kRGB, 4912, last), TessoErrorNone);
  EXPECT_EQ(TessoSetBToA0TagCLUTEntryInLutType(h, kRGB, 4913, last), TessoErrorIndex);

  // The whole table is 4913 × 3 doubles, and no more.
  std::vector<double> all(14739 + 1, -7);
  uint32_t space = 0;
  ASSERT_EQ(TessoGetBToA0TagCLUTEntriesInLutType(h, &space, all.data()), TessoErrorNone);
  EXPECT_EQ(all[14739], -7);
  EXPECT_EQ(std::vector<double>(all.begin() + 289 * 3, all.begin() + 290 * 3), F({0.25, 0.5, 0.75}));
  EXPECT_EQ(std::vector<double>(all.begin() + 3, all.begin() + 6), F({0.125, 0.375, 1.0}));

  cmsHPROFILE lcms = LcmsOpen(WrittenBytes(h));
  ASSERT_NE(lcms, nullptr);
  auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(lcms, cmsSigBToA0Tag));
  ASSERT_NE(pipeline, nullptr);
  struct Probe {
    cmsFloat32Number in[3];
    const double* expected;
  };
  const double zero[3] = {0, 0, 0};
  for (const Probe& p : {Probe{{1.0f / 16, 0, 0}, at289}, Probe{{0, 0, 1.0f / 16}, at1}, Probe{{1, 1, 1}, last},
                         Probe{{0, 1.0f / 16, 0}, zero}}) {
    cmsFloat32Number out[3];
    cmsPipelineEvalFloat(p.in, out, pipeline);
    // Within the table's 16-bit quantisation and Little CMS's own 16-bit
    // interpolation: two steps.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], p.expected[c], 2.0 / 65535) << c;
  }
  cmsCloseProfile(lcms);
}

// ---- Encodings ----

// What each type holds for PCS values, and that they read back. The held
// values are read with the header's PCS switched to a device space.
TEST_F(LutClutTest, PcsEncodingsOfEachType) {
  enum Kind { Lut16, Lut8, AtoB };
  struct Case {
    const char* what;
    Kind kind;
    uint32_t space;
    std::vector<double> in, held;
  };
  const double lab16 = 65280.0 / 65535.0, half16 = 32768.0 / 65535.0, mid8 = 128.0 / 255.0;
  const Case cases[] = {
      {"lut16 Lab", Lut16, kLab, {100, 0, 0}, {lab16, half16, half16}},
      {"lut8 Lab", Lut8, kLab, {100, 0, 0}, {1.0, mid8, mid8}},
      {"lutAtoB Lab", AtoB, kLab, {100, 0, 0}, {1.0, mid8, mid8}},
      {"lut16 Lab extremes", Lut16, kLab, {0, -128, 127}, {0.0, 0.0, lab16}},
      {"lut16 XYZ", Lut16, kXYZ, {1.0, 0.5, 0.0}, {half16, 16384.0 / 65535.0, 0.0}},
      {"lutAtoB XYZ", AtoB, kXYZ, {1.0, 0.5, 0.0}, {half16, 16384.0 / 65535.0, 0.0}},
      {"lut8 XYZ: no conversion", Lut8, kXYZ, {1.0, 0.5, 0.0}, {1.0, 0.5, 0.0}},
      {"device values", Lut16, kRGB, {0.2, 0.4, 0.6}, {0.2, 0.4, 0.6}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int32_t h = LoadImage(LabImage({{"A2B0", ClutOnlyTag("mAB ", 3, 3, {2, 2, 2})}}));
    const uint32_t grid[] = {2};
    if (k.kind != AtoB) {
      ASSERT_EQ(TessoSetAToB0TagBasic(h, 3, grid, 3, k.kind == Lut8 ? kMft1 : kMft2, 0), TessoErrorNone);
    }
    ASSERT_EQ(TessoSetPCS(h, k.space), TessoErrorNone);
    for (const ClutExports* f : {&kAToB0.lut, &kAToB0.ab}) {
      ASSERT_EQ(f->setEntry(h, k.space, 7, k.in.data()), TessoErrorNone);
      uint32_t space = 0;
      std::vector<double> v(3, -7);
      ASSERT_EQ(f->getEntry(h, 7, &space, v.data()), TessoErrorNone);
      EXPECT_EQ(space, k.space);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[c], k.in[c], 1e-4) << c;

      ASSERT_EQ(TessoSetPCS(h, kRGB), TessoErrorNone);
      ASSERT_EQ(f->getEntry(h, 7, &space, v.data()), TessoErrorNone);
      EXPECT_EQ(v, F(k.held));
      // The whole-table setter encodes alike.
      std::vector<double> all(8 * 3, 0.0);
      std::copy(k.in.begin(), k.in.end(), all.begin() + 3);
      ASSERT_EQ(f->setEntries(h, k.space, all.data()), TessoErrorNone);
      ASSERT_EQ(f->getEntry(h, 1, &space, v.data()), TessoErrorNone);
      EXPECT_EQ(v, F(k.held));
      ASSERT_EQ(TessoSetPCS(h, k.space), TessoErrorNone);
    }
  }
}

// With other than three outputs the single-entry setter of lut16 and lut8
// encodes Lab only for three; XYZ on lut16 encodes every output; lutAtoB
// encodes the first three channels. Every operation stays within the
// point's outputs and the caller's buffer (the buffers here are exact).
TEST_F(LutClutTest, OutputCountsOtherThanThree) {
  enum Kind { Lut16, Lut8, AtoB };
  enum Op { Entry, Entries };
  struct Case {
    const char* what;
    Kind kind;
    uint8_t nOut;
    uint32_t space;
    Op op;
    std::vector<double> in;    // one point
    std::vector<double> held;  // what the point holds after, from all 0.75
  };
  const double x16 = 32768.0 / 65535.0, mid8 = 128.0 / 255.0;
  const Case cases[] = {
      {"lut16 Lab, 4 outputs: unchanged", Lut16, 4, kLab, Entry, {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
      {"lut16 XYZ, 4 outputs: all four", Lut16, 4, kXYZ, Entry, {1, 0.5, 0.25, 1}, {x16, x16 / 2, x16 / 4, x16}},
      {"lut16 XYZ, 2 outputs", Lut16, 2, kXYZ, Entry, {1, 0.5}, {x16, x16 / 2}},
      {"lut8 Lab, 4 outputs: unchanged", Lut8, 4, kLab, Entry, {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
      {"lut8 Lab, 2 outputs: unchanged", Lut8, 2, kLab, Entry, {0.1, 0.2}, {0.1, 0.2}},
      {"lutAtoB Lab, 4 outputs: three", AtoB, 4, kLab, Entry, {100, 0, 0}, {1.0, mid8, mid8, 0.75}},
      {"lutAtoB Lab, 2 outputs: two", AtoB, 2, kLab, Entry, {100, 0}, {1.0, mid8}},
      {"lutAtoB XYZ, 1 output", AtoB, 1, kXYZ, Entry, {1}, {x16}},
      {"lut16 Lab table, 4 outputs", Lut16, 4, kLab, Entries, {100, 0, 0, 0.4}, {65280.0 / 65535.0, x16, x16, 0.4}},
      {"lut8 Lab table, 2 outputs", Lut8, 2, kLab, Entries, {100, 0}, {1.0, mid8}},
      {"lutAtoB XYZ table, 5 outputs", AtoB, 5, kXYZ, Entries, {1, 1, 1, 0.5, 0.25}, {x16, x16, x16, 0.5, 0.25}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int32_t h = LoadImage(LabImage({{"A2B0", ClutOnlyTag("mAB ", 2, k.nOut, {2, 2})}}));
    const uint32_t grid[] = {2};
    if (k.kind != AtoB) {
      ASSERT_EQ(TessoSetAToB0TagBasic(h, 2, grid, k.nOut, k.kind == Lut8 ? kMft1 : kMft2, 0), TessoErrorNone);
    }
    const size_t n = 4 * k.nOut;
    ASSERT_EQ(TessoSetAToB0TagCLUTEntriesInLutType(h, kRGB, std::vector<double>(n, 0.75).data()), TessoErrorNone);
    ASSERT_EQ(TessoSetPCS(h, k.space), TessoErrorNone);
    if (k.op == Entry) {
      ASSERT_EQ(TessoSetAToB0TagCLUTEntryInLutType(h, k.space, 2, std::vector<double>(k.in).data()), TessoErrorNone);
      // The getter writes three values at most, nOut if fewer.
      std::vector<double> out(k.nOut < 3 ? k.nOut : 3);
      uint32_t space = 0;
      EXPECT_EQ(TessoGetAToB0TagCLUTEntryInLutType(h, 2, &space, out.data()), TessoErrorNone);
    } else {
      std::vector<double> all(n, 0.0);
      for (int p = 0; p < 4; ++p) std::copy(k.in.begin(), k.in.end(), all.begin() + p * k.nOut);
      ASSERT_EQ(TessoSetAToB0TagCLUTEntriesInLutType(h, k.space, all.data()), TessoErrorNone);
      std::vector<double> back(n);
      uint32_t space = 0;
      EXPECT_EQ(TessoGetAToB0TagCLUTEntriesInLutType(h, &space, back.data()), TessoErrorNone);
      for (int p = 0; p < 4; ++p)
        for (int c = 0; c < k.nOut; ++c) EXPECT_NEAR(back[p * k.nOut + c], k.in[c], 1e-4) << p << " " << c;
    }
    ASSERT_EQ(TessoSetPCS(h, kRGB), TessoErrorNone);
    std::vector<double> held(k.nOut);
    uint32_t space = 0;
    ASSERT_EQ(TessoGetAToB0TagCLUTEntryInLutType(h, 2, &space, held.data()), TessoErrorNone);
    EXPECT_EQ(held, F(k.held));
  }
}

// ---- Checks ----

TEST_F(LutClutTest, ChecksInTheirOrder) {
  const int32_t none = LoadImage(LabImage({}));
  const int32_t curv = LoadImage(LabImage({{"A2B0", CurvTag({})}}));
  const int32_t noClut = LoadImage(LabImage({{"A2B0", ClutOnlyTag("mAB ", 3, 3, {})}}));
  const int32_t good = LoadImage(LabImage({{"A2B0", ClutOnlyTag("mAB ", 3, 3, {2, 2, 2})}}));
  double v[3] = {0, 0, 0};
  for (const ClutExports* f : {&kAToB0.lut, &kAToB0.ab}) {
    SCOPED_TRACE(f == &kAToB0.lut ? "InLutType" : "InLutAtoBType");
    // Handle and tag before anything else; space untouched.
    uint32_t space = 7;
    EXPECT_EQ(f->getEntry(kUnknownHandle, 0, nullptr, nullptr), TessoErrorNoProfile);
    EXPECT_EQ(f->getEntries(kUnknownHandle, nullptr, nullptr), TessoErrorNoProfile);
    EXPECT_EQ(f->setEntry(kUnknownHandle, kRGB, 0, nullptr), TessoErrorNoProfile);
    EXPECT_EQ(f->setEntries(kUnknownHandle, kRGB, nullptr), TessoErrorNoProfile);
    EXPECT_EQ(f->getEntry(none, 0, &space, v), TessoErrorNoTag);
    EXPECT_EQ(f->getEntries(none, &space, v), TessoErrorNoTag);
    EXPECT_EQ(space, 7u);
    EXPECT_EQ(f->setEntry(none, kRGB, 0, v), TessoErrorNoTag);
    EXPECT_EQ(f->setEntries(none, kRGB, v), TessoErrorNoTag);
    // Then the space pointer, written before the tag type is looked at.
    EXPECT_EQ(f->getEntry(good, 0, nullptr, v), TessoErrorFailed);
    EXPECT_EQ(f->getEntries(good, nullptr, v), TessoErrorFailed);
    EXPECT_EQ(f->getEntry(curv, 0, &space, v), TessoErrorNoTag);
    EXPECT_EQ(space, kLab);
    space = 7;
    EXPECT_EQ(f->getEntries(curv, &space, nullptr), TessoErrorNoTag);
    EXPECT_EQ(space, kLab);
    EXPECT_EQ(f->setEntry(curv, kRGB, 0, v), TessoErrorFailed);
    EXPECT_EQ(f->setEntries(curv, kRGB, v), TessoErrorFailed);
    // Then the values pointer, then the CLUT.
    space = 7;
    EXPECT_EQ(f->getEntry(good, 0, &space, nullptr), TessoErrorFailed);
    EXPECT_EQ(space, kLab);
    EXPECT_EQ(f->getEntries(good, &space, nullptr), TessoErrorFailed);
    EXPECT_EQ(f->setEntry(good, kRGB, 0, nullptr), TessoErrorFailed);
    EXPECT_EQ(f->setEntries(good, kRGB, nullptr), TessoErrorFailed);
    EXPECT_EQ(f->getEntry(noClut, 99, &space, v), TessoErrorNoTag);
    EXPECT_EQ(f->getEntries(noClut, &space, v), TessoErrorNoTag);
    EXPECT_EQ(f->setEntry(noClut, kRGB, 99, v), TessoErrorNoTag);
    EXPECT_EQ(f->setEntries(noClut, kRGB, v), TessoErrorNoTag);
    // Then the index.
    for (int32_t index : {-1, 8}) {
      EXPECT_EQ(f->getEntry(good, index, &space, v), TessoErrorIndex);
      EXPECT_EQ(f->setEntry(good, kRGB, index, v), TessoErrorIndex);
    }
    EXPECT_EQ(f->getEntry(good, 7, &space, v), TessoErrorNone);
  }
}

// A tag read from a file and only read keeps its bytes; one that is set is
// written from the new values.
TEST_F(LutClutTest, ReadingLeavesTheTagAsRead) {
  const std::vector<uint8_t> tag = ClutOnlyTag("mBA ", 1, 2, {3}, 1, {1, 2, 3, 4, 5, 6});
  const int32_t h = LoadImage(LabImage({{"B2A1", tag}}));
  uint32_t space = 0;
  std::vector<double> all(6);
  ASSERT_EQ(TessoGetBToA1TagCLUTEntriesInLutAtoBType(h, &space, all.data()), TessoErrorNone);
  EXPECT_EQ(all, F({1 / 255.0, 2 / 255.0, 3 / 255.0, 4 / 255.0, 5 / 255.0, 6 / 255.0}));
  const std::vector<uint8_t> image = WrittenBytes(h);
  EXPECT_NE(std::search(image.begin(), image.end(), tag.begin(), tag.end()), image.end());

  const double point[2] = {10 / 255.0, 20 / 255.0};
  ASSERT_EQ(TessoSetBToA1TagCLUTEntryInLutType(h, kRGB, 1, point), TessoErrorNone);
  const int32_t again = LoadImage(WrittenBytes(h));
  ASSERT_EQ(TessoGetBToA1TagCLUTEntriesInLutType(again, &space, all.data()), TessoErrorNone);
  EXPECT_EQ(all, F({1 / 255.0, 2 / 255.0, 10 / 255.0, 20 / 255.0, 5 / 255.0, 6 / 255.0}));
}

INSTANTIATE_TEST_SUITE_P(AllTags, LutClutTag, ::testing::ValuesIn(kTags),
                         [](const ::testing::TestParamInfo<ClutTag>& i) { return std::string(i.param.name); });
