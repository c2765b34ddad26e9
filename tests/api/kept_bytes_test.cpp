// Kept bytes through the exported interface: a tag read from a file is
// written back as the file held it until it is changed, and a refused change
// changes nothing, kept bytes included.
// The byte images here are laid out a field group to a line, as the
// format reads; clang-format would give every field a line of its own.
// clang-format off
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "api_support.h"
#include "bombs.h"
#include "bytes.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

constexpr uint32_t kA2B0 = 0x41324230, kA2B1 = 0x41324231;

// lut16Type, 1 input, 1 output, 2 grid points, 2-entry tables, followed by
// two bytes inside its recorded size that its writer would not write.
std::vector<uint8_t> Lut16WithTrailer() {
  return Bytes()
      .sig("mft2").u32(0).u8(1).u8(1).u8(2).u8(0)
      .s15(1).s15(0).s15(0).s15(0).s15(1).s15(0).s15(0).s15(0).s15(1)
      .u16(2).u16(2)
      .u16(0).u16(0xFFFF)   // input table
      .u16(10).u16(20)      // CLUT
      .u16(0).u16(0xFFFF)   // output table
      .u16(0xBEEF)          // not part of the model
      .vec();
}

// lutAtoBType, 1 input, 1 output: an identity 'curv' as its B curve, a
// matrix, and two bytes past its elements inside its recorded size.
std::vector<uint8_t> MabWithTrailer() {
  Bytes b;
  b.sig("mAB ").u32(0).u8(1).u8(1).u16(0).u32(32).u32(44).u32(0).u32(0).u32(0);
  b.sig("curv").u32(0).u32(0);
  for (int i = 0; i < 12; ++i) b.s15(i % 4 == 0 ? 1 : 0);
  return b.u16(0xBEEF).vec();
}

// lut16Type, 3 inputs of 9 points, 3 outputs, 2-entry tables: 4450 bytes,
// enough for the tag's kept bytes to be shared with its CLUT.
std::vector<uint8_t> Lut16Of4450Bytes() {
  Bytes b;
  b.sig("mft2").u32(0).u8(3).u8(3).u8(9).u8(0)
      .s15(1).s15(0).s15(0).s15(0).s15(1).s15(0).s15(0).s15(0).s15(1)
      .u16(2).u16(2);
  for (int c = 0; c < 3; ++c) b.u16(0).u16(0xFFFF);
  for (uint32_t i = 0; i < 9 * 9 * 9 * 3; ++i) b.u16((i * 7919u) & 0xFFFF);
  for (int c = 0; c < 3; ++c) b.u16(0).u16(0xFFFF);
  return b.vec();
}

}  // namespace

class KeptBytesTest : public ApiTest {};

// A change to a tag whose kept bytes are shared with its model drops them:
// the saved file holds the change.
TEST_F(KeptBytesTest, AChangedTagIsSavedFromItsModel) {
  constexpr uint32_t kRGB = 0x52474220;
  const std::vector<uint8_t> tag = Lut16Of4450Bytes();
  ASSERT_EQ(tag.size(), 4450u);
  // Under 'B2A0' the values cross as device values (the data is 'RGB ').
  const std::vector<uint8_t> image = MakeProfileImage({{"B2A0", tag}});
  const std::string path = ::testing::TempDir() + "kept_bytes_lut16.icc", saved = path + ".saved.icc";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  int32_t h = 0;
  ASSERT_EQ(TessoOpen(path.c_str(), &h), TessoErrorNone);
  uint32_t space = 0;
  double before[3], after[3];
  ASSERT_EQ(TessoGetBToA0TagCLUTEntryInLutType(h, 101, &space, before), TessoErrorNone);
  const double set[3] = {0.25, 0.5, 0.75};
  ASSERT_EQ(TessoSetBToA0TagCLUTEntryInLutType(h, kRGB, 100, set), TessoErrorNone);
  ASSERT_EQ(TessoSave(h, saved.c_str()), TessoErrorNone);
  int32_t again = 0;
  ASSERT_EQ(TessoOpen(saved.c_str(), &again), TessoErrorNone);
  ASSERT_EQ(TessoGetBToA0TagCLUTEntryInLutType(again, 100, &space, after), TessoErrorNone);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(after[c], set[c], 0.5 / 65535) << c;
  ASSERT_EQ(TessoGetBToA0TagCLUTEntryInLutType(again, 101, &space, after), TessoErrorNone);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(after[c], before[c]) << c;
}

TEST_F(KeptBytesTest, RefusedChangesKeepEveryByte) {
  const double nan = std::nan("");
  const double one[12] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, bad[12] = {nan};
  struct Case {
    const char* name;
    std::function<TessoError(int32_t)> refused;
  };
  const Case lut16[] = {
      {"CLUT entry past the end", [&](int32_t h) { return TessoSetAToB0TagCLUTEntryInLutType(h, 0, 2, one); }},
      {"CLUT entry at -1", [&](int32_t h) { return TessoSetAToB0TagCLUTEntryInLutType(h, 0, -1, one); }},
      {"CLUT entry without values", [&](int32_t h) { return TessoSetAToB0TagCLUTEntryInLutType(h, 0, 0, nullptr); }},
      {"matrix with NaN", [&](int32_t h) { return TessoSetAToB0TagMatrixInLutType(h, bad); }},
      {"input table of 1 entry", [&](int32_t h) { return TessoSetAToB0TagInputChannelInLutType(h, 0, 1, one); }},
      {"input table of channel 1", [&](int32_t h) { return TessoSetAToB0TagInputChannelInLutType(h, 1, 2, one); }},
      {"output table of channel 1", [&](int32_t h) { return TessoSetAToB0TagOutputChannelInLutType(h, 1, 2, one); }},
      {"lutAtoB matrix on a lut16", [&](int32_t h) { return TessoSetAToB0TagMatrixInLutAtoBType(h, one); }},
  };
  const Case mab[] = {
      {"matrix with NaN", [&](int32_t h) { return TessoSetAToB0TagMatrixInLutAtoBType(h, bad); }},
      {"B curve of channel 1", [&](int32_t h) { return TessoSetAToB0TagBCurveGammaInLutAtoBType(h, 1, 2.2); }},
      {"A curve of channel -1", [&](int32_t h) { return TessoSetAToB0TagACurveIdentityInLutAtoBType(h, -1); }},
      {"CLUT entry of no CLUT", [&](int32_t h) { return TessoSetAToB0TagCLUTEntryInLutAtoBType(h, 0, 0, one); }},
      {"lut16 matrix on a lutAtoB", [&](int32_t h) { return TessoSetAToB0TagMatrixInLutType(h, one); }},
  };
  const struct {
    std::vector<uint8_t> tag;
    const Case* cases;
    size_t count;
  } tags[] = {{Lut16WithTrailer(), lut16, std::size(lut16)}, {MabWithTrailer(), mab, std::size(mab)}};
  for (const auto& t : tags) {
    // The tag under two signatures sharing one object, as profiles do.
    std::vector<uint8_t> image = MakeProfileImage({{"A2B0", t.tag}, {"A2B1", t.tag}});
    Bytes fix;
    fix.raw(image).put32(132 + 12 + 4, uint32_t(image[132 + 4] << 24 | image[132 + 5] << 16 | image[132 + 6] << 8 | image[132 + 7]));
    const int32_t h = LoadImage(fix.vec());
    ASSERT_EQ(WrittenTag(h, kA2B0), t.tag);
    const std::vector<uint8_t> before = WrittenBytes(h);
    for (size_t i = 0; i < t.count; ++i) {
      SCOPED_TRACE(t.cases[i].name);
      EXPECT_NE(t.cases[i].refused(h), TessoErrorNone);
      EXPECT_EQ(WrittenBytes(h), before);
      EXPECT_EQ(TagOrder(h), (std::vector<uint32_t>{kA2B0, kA2B1}));
    }
    // A change that is made drops the changed signature's kept bytes only.
    ASSERT_EQ(TessoSetAToB0TagCLUTEntryInLutType(h, 0, 0, one) == TessoErrorNone ||
                  TessoSetAToB0TagMatrixInLutAtoBType(h, one) == TessoErrorNone,
              true);
    EXPECT_EQ(WrittenTag(h, kA2B1), t.tag);
    const std::vector<uint8_t> changed = WrittenTag(h, kA2B0);
    EXPECT_NE(changed, t.tag);
    EXPECT_NE(std::vector<uint8_t>(changed.end() - 2, changed.end()), (std::vector<uint8_t>{0xBE, 0xEF}));
    TessoClose(h);
  }
}

// The measured cases of hostile files through the interface: each opens
// within its budget and writes back every byte, or fails with
// TessoErrorFailed.
TEST_F(KeptBytesTest, HostileImagesOpenWithinTheirBoundsOrFail) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    TessoError opens;
  };
  const Case cases[] = {
      {"20 run-on 'curv' tags in 4 KiB", RunOnCurvImage(20, 4096), TessoErrorNone},
      {"1000 run-on 'curv' tags in 1 MiB", RunOnCurvImage(1000, 1 << 20), TessoErrorFailed},
      {"10000 tags at distinct offsets", DistinctOffsetDirectory(10000), TessoErrorNone},
      {"320000 tags at distinct offsets", DistinctOffsetDirectory(320000), TessoErrorFailed},
      {"2 overlapping 'XYZ ' tags over 1 MiB", OverlappingTagsImage(2, 1 << 20, "XYZ "), TessoErrorNone},
      {"1000 overlapping 'XYZ ' tags over 1 MiB", OverlappingTagsImage(1000, 1 << 20, "XYZ "), TessoErrorFailed},
  };
  const std::string path = ::testing::TempDir() + "kept_bytes_hostile.icc";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file opens exactly when its bytes do.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.image.data()), std::streamsize(c.image.size()));
    int32_t f = 0;
    EXPECT_EQ(TessoOpen(path.c_str(), &f), c.opens);
    if (f) TessoClose(f);
    int32_t h = 0;
    EXPECT_EQ(TessoCreateWithBytes(c.image.data(), uint32_t(c.image.size()), &h), c.opens);
    if (c.opens != TessoErrorNone) continue;
    const std::vector<uint8_t> out = WrittenBytes(h);
    int32_t again = 0;
    ASSERT_EQ(TessoCreateWithBytes(out.data(), uint32_t(out.size()), &again), TessoErrorNone);
    EXPECT_EQ(WrittenBytes(again), out);
    uint32_t n = 0;
    ASSERT_EQ(TessoGetNumTag(h, &n), TessoErrorNone);
    for (uint32_t i = 0; i < n; i += 997) {
      uint32_t sig = 0, offset = 0, size = 0;
      ASSERT_EQ(TessoGetTagInfo(h, int32_t(i), &sig, nullptr, &offset, &size), TessoErrorNone);
      const uint32_t source = uint32_t(c.image[132 + 12 * i + 4] << 24 | c.image[132 + 12 * i + 5] << 16 |
                                       c.image[132 + 12 * i + 6] << 8 | c.image[132 + 12 * i + 7]);
      ASSERT_LE(uint64_t(offset) + size, out.size());
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + offset, out.begin() + offset + size),
                std::vector<uint8_t>(c.image.begin() + source, c.image.begin() + source + size));
    }
    TessoClose(again);
    TessoClose(h);
  }
}
