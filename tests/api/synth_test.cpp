// Bradford adaptation and the linear video-card gamma table.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>

#include "api_support.h"
#include "bytes.h"
#include "corpus.h"
#include "tessokit.h"

namespace {

// Checks Bradford adaptation and the linear vcgt tag against fixed numbers, hand-built bytes and
// what Little CMS reads back. The adaptation tests need no profile: white points go in and a 3x3
// matrix or a colour comes out through pointers. The vcgt tests create or open a profile, set the
// tag through its handle and then serialize the profile, because the comparison is made on written
// bytes.
class Synth : public ApiTest {};

constexpr uint32_t kVcgt = 0x76636774;

}  // namespace

TEST_F(Synth, BradfordMatrixOfD65) {
  const double expected[9] = {1.047840,  0.022898,  -0.050181, 0.029554, 0.990492,
                              -0.017066, -0.009246, 0.015063,  0.751839};
  // A white with Y of 1 and the same white with Y of 100 must give one matrix: the scale of the
  // input cancels out.
  for (double scale : {1.0, 100.0}) {
    double m[9];
    ASSERT_EQ(TessoGetChromaticAdaptationTransformsByBradford(0.95047 * scale, 1.0 * scale, 1.08883 * scale, m),
              TessoErrorNone);
    // The expected values carry six decimals, so the tolerance is half a unit in the last one.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 5e-7) << scale << " " << i;
  }
}

TEST_F(Synth, BradfordMatrixOfD50IsTheIdentity) {
  for (double scale : {1.0, 100.0}) {
    double m[9];
    ASSERT_EQ(TessoGetChromaticAdaptationTransformsByBradford(0.9642 * scale, scale, 0.8249 * scale, m),
              TessoErrorNone);
    // Indexes 0, 4 and 8 are the diagonal.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], i % 4 == 0 ? 1.0 : 0.0, 1e-6) << i;
  }
  EXPECT_EQ(TessoGetChromaticAdaptationTransformsByBradford(1, 1, 1, nullptr), TessoErrorFailed);
}

TEST_F(Synth, AdaptingMeasuredColours) {
  double x = 0, y = 0, z = 0;
  // The white itself with no black maps to D50.
  EXPECT_EQ(TessoMeasuredXYZToAdaptedXYZByBradford(95.047, 100, 108.883, 0, 0, 0, 95.047, 100, 108.883, &x, &y, &z),
            TessoErrorNone);
  // Percent in, unit scale out: a white with Y of 100 comes back with Y of 1.
  EXPECT_NEAR(x, 0.9642, 2e-6);
  EXPECT_NEAR(y, 1.0, 2e-6);
  EXPECT_NEAR(z, 0.8249, 2e-6);
  // Below the black: negative values, returned as they are.
  EXPECT_EQ(TessoMeasuredXYZToAdaptedXYZByBradford(0, 0, 0, 1, 1, 1, 95.047, 100, 108.883, &x, &y, &z), TessoErrorNone);
  EXPECT_LT(x, 0);
  EXPECT_LT(y, 0);
  EXPECT_LT(z, 0);
  // Null outs are skipped, the others written.
  double only = 7;
  EXPECT_EQ(TessoMeasuredXYZToAdaptedXYZByBradford(50, 50, 50, 0, 0, 0, 100, 100, 100, nullptr, &only, nullptr),
            TessoErrorNone);
  // 7 is a marker; any other value shows that the middle result was written although its
  // neighbours were null.
  EXPECT_NE(only, 7);
  EXPECT_EQ(TessoMeasuredXYZToAdaptedXYZByBradford(50, 50, 50, 0, 0, 0, 100, 100, 100, nullptr, nullptr, nullptr),
            TessoErrorNone);
}

TEST_F(Synth, LinearVcgtBytes) {
  int32_t h = 0;
  ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
  EXPECT_EQ(TessoSetVCGTTagLiner(h + 1), TessoErrorNoProfile);
  ASSERT_EQ(TessoSetVCGTTagLiner(h), TessoErrorNone);
  // The second call must replace the first tag, which the count of 1 below confirms.
  ASSERT_EQ(TessoSetVCGTTagLiner(h), TessoErrorNone);
  uint32_t n = 0;
  TessoGetNumTag(h, &n);
  EXPECT_EQ(n, 1u);
  uint32_t type = 0;
  EXPECT_EQ(TessoGetTagTypeByTagSig(h, kVcgt, &type), TessoErrorNone);
  EXPECT_EQ(type, kVcgt);

  const std::vector<uint8_t> image = WrittenBytes(h);
  const std::vector<uint8_t> tag = WrittenTag(h, kVcgt);
  Bytes expected;
  expected.sig("vcgt").u32(0).u32(0).u16(3).u16(256).u16(2);
  // Multiplying by 257 spreads 0..255 over the full 16 bits: 255 * 257 = 65535. With the 18-byte
  // head the tag has 18 + 3 * 256 * 2 = 1554 bytes.
  for (int c = 0; c < 3; ++c)
    for (uint32_t i = 0; i < 256; ++i) expected.u16(i * 257);
  ASSERT_EQ(tag.size(), 1554u);
  EXPECT_EQ(tag, expected.vec());

  // Little CMS reads three identity curves.
  cmsHPROFILE lcms = cmsOpenProfileFromMem(image.data(), cmsUInt32Number(image.size()));
  ASSERT_NE(lcms, nullptr);
  // The curves belong to the Little CMS profile, so closing it releases them.
  auto** curves = static_cast<cmsToneCurve**>(cmsReadTag(lcms, cmsSigVcgtTag));
  ASSERT_NE(curves, nullptr);
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(cmsIsToneCurveLinear(curves[c])) << c;
    for (float v : {0.0f, 0.25f, 0.5f, 1.0f}) EXPECT_NEAR(cmsEvalToneCurveFloat(curves[c], v), v, 1e-4);
  }
  cmsCloseProfile(lcms);
}

TEST_F(Synth, AnOpenedVcgtIsKeptUntilReplaced) {
  const std::string path = "/usr/share/color/icc/colord/Bluish.icc";
  const std::vector<uint8_t> src = ReadFileBytes(path);
  ASSERT_FALSE(src.empty()) << "colord-data is not installed";
  int32_t h = 0;
  ASSERT_EQ(TessoOpen(path.c_str(), &h), TessoErrorNone);
  uint32_t type = 0, offset = 0, size = 0;
  // The first value returned is the tag's signature; breaking here leaves offset and size
  // describing the vcgt entry.
  for (int32_t i = 0; TessoGetTagInfo(h, i, &type, nullptr, &offset, &size) == TessoErrorNone; ++i)
    if (type == kVcgt) break;
  const std::vector<uint8_t> original(src.begin() + offset, src.begin() + offset + size);
  ASSERT_EQ(original.size(), 1554u);
  EXPECT_EQ(WrittenTag(h, kVcgt), original);

  ASSERT_EQ(TessoSetVCGTTagLiner(h), TessoErrorNone);
  const std::vector<uint8_t> linear = WrittenTag(h, kVcgt);
  EXPECT_NE(linear, original);
  // The table starts after the 18-byte head, so bytes 18 and 19 are entry 0 and bytes 20 and 21
  // are entry 1.
  EXPECT_EQ(linear[19], 0);     // first entry 0
  EXPECT_EQ(linear[20], 0x01);  // then 257
  EXPECT_EQ(linear[21], 0x01);
}
