// Verification, gamut figures and tone-curve figures through the exported
// interface: their arguments checked, and their figures those the tool
// gave before the library computed them (a chart and Little CMS as the
// peer for verification; the figures `tessokit show` printed for gamut).
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tessokit.h"

namespace fs = std::filesystem;

namespace {

const char* const kSrgb = "/usr/share/color/argyll/ref/sRGB.icm";
const char* const kP3 = "/usr/share/color/argyll/ref/DisplayP3.icm";

// Twelve patches near sRGB, two whites (Y 101 and 99), a black above
// zero and some noise.
const char kChart[] = R"({"patches": [
{"rgb": [1, 1, 1], "xyz": [96.4203, 101.0000, 82.9530]},
{"rgb": [1, 1, 1], "xyz": [96.0346, 99.0000, 80.8907]},
{"rgb": [0, 0, 0], "xyz": [0.0000, 0.0000, 0.0500]},
{"rgb": [1, 0, 0], "xyz": [44.0396, 21.8039, 1.4416]},
{"rgb": [0, 1, 0], "xyz": [38.1265, 73.1242, 9.4649]},
{"rgb": [0, 0, 1], "xyz": [14.3766, 6.0608, 72.5137]},
{"rgb": [0.5, 0.5, 0.5], "xyz": [20.2263, 20.7632, 17.7074]},
{"rgb": [0.25, 0.25, 0.25], "xyz": [5.0049, 5.1652, 4.2478]},
{"rgb": [0.75, 0.2, 0.1], "xyz": [24.2021, 14.0599, 1.8072]},
{"rgb": [0.1, 0.6, 0.9], "xyz": [23.2496, 27.8321, 59.3702]},
{"rgb": [0.9, 0.9, 0.2], "xyz": [66.1078, 73.8714, 11.2633]},
{"rgb": [0.3, 0.1, 0.7], "xyz": [9.9881, 5.0634, 31.9096]}
]})";

class Profiling : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSrgb) || !fs::exists(kP3)) GTEST_SKIP() << "ArgyllCMS's reference profiles are not installed";
    ASSERT_EQ(TessoOpen(kSrgb, &profile_), TessoErrorNone);
    ASSERT_EQ(TessoReadingsFromText(kChart, uint32_t(sizeof kChart - 1), &readings_), TessoErrorNone)
        << TessoGetLastErrorMessage();
  }
  void TearDown() override {
    if (profile_) TessoClose(profile_);
    if (readings_) TessoClose(readings_);
  }
  int32_t profile_ = 0, readings_ = 0;
};

// The old tool's rule, with Little CMS as the peer: the white is the mean
// of the full-drive patches, each reading relative to it and adapted to
// D50; the profile's relative prediction.
TEST_F(Profiling, RelativeVerificationIsTheToolsOld) {
  TessoVerifySummary s{};
  std::vector<TessoVerifyPatch> rows(12);
  ASSERT_EQ(TessoVerify(profile_, readings_, TessoVerifyRelative, &s, rows.data(), 12), TessoErrorNone)
      << TessoGetLastErrorMessage();
  EXPECT_EQ(s.patches, 12u);
  EXPECT_EQ(s.method, TessoVerifyRelative);
  EXPECT_NEAR(s.white[1], 100.0, 1e-12);
  // The figures `tessokit verify --json` gave for this chart before.
  EXPECT_NEAR(s.deltaE2000.mean, 1.1791509732704044, 1e-9);
  EXPECT_NEAR(s.deltaE2000.median, 1.2398573892360452, 1e-9);
  EXPECT_NEAR(s.deltaE2000.p95, 2.3945678302580085, 1e-9);
  EXPECT_NEAR(s.deltaE2000.max, 2.3945678302580085, 1e-9);
  EXPECT_NEAR(s.deltaE76.mean, 1.8955649226613804, 1e-9);
  EXPECT_NEAR(s.deltaE76.median, 1.459304749229457, 1e-9);
  EXPECT_NEAR(s.deltaE76.max, 4.363184618839037, 1e-9);

  cmsHPROFILE p = cmsOpenProfileFromFile(kSrgb, "r");
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  ASSERT_NE(t, nullptr);
  std::vector<double> rgb(36), xyz(36);
  ASSERT_EQ(TessoReadingsGetPatches(readings_, 0, 12, rgb.data(), xyz.data(), nullptr), TessoErrorNone);
  const cmsCIEXYZ white{(xyz[0] + xyz[3]) / 2, (xyz[1] + xyz[4]) / 2, (xyz[2] + xyz[5]) / 2};
  const cmsCIEXYZ normal{white.X / white.Y, 1.0, white.Z / white.Y};
  for (uint32_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    cmsCIELab predicted, measured;
    cmsDoTransform(t, &rgb[3 * i], &predicted, 1);
    const cmsCIEXYZ v{xyz[3 * i] / white.Y, xyz[3 * i + 1] / white.Y, xyz[3 * i + 2] / white.Y};
    cmsCIEXYZ adapted;
    cmsAdaptToIlluminant(&adapted, &normal, cmsD50_XYZ(), &v);
    cmsXYZ2Lab(cmsD50_XYZ(), &measured, &adapted);
    const TessoVerifyPatch& r = rows[i];
    EXPECT_EQ(r.index, i);
    EXPECT_EQ(r.place, i);
    EXPECT_EQ(r.rgb[0], rgb[3 * i]);
    EXPECT_NEAR(r.measuredLab[0], measured.L, 1e-9);
    EXPECT_NEAR(r.measuredLab[2], measured.b, 1e-9);
    EXPECT_NEAR(r.predictedLab[1], predicted.a, 1e-9);
    EXPECT_NEAR(r.deltaE2000, cmsCIE2000DeltaE(&measured, &predicted, 1, 1, 1), 1e-9);
    EXPECT_NEAR(r.deltaE76, cmsDeltaE(&measured, &predicted), 1e-9);
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  cmsCloseProfile(p);
}

// Readings that are the profile's own absolute prediction, scaled to their
// brightest patch, verify to nothing by the absolute method; the same
// readings with a dimmer white (the noise of a white patch) change only
// that patch's figure.
TEST_F(Profiling, AbsoluteVerificationTakesTheBrightestPatchAsItsScale) {
  cmsHPROFILE p = cmsOpenProfileFromFile(kP3, "r");
  cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
  cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_DBL, xyzProfile, TYPE_XYZ_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  ASSERT_NE(t, nullptr);
  const double rgb[] = {1, 1, 1, 0.9, 0.3, 0.2, 0.3, 0.8, 0.3, 0.2, 0.3, 0.9, 0.5, 0.5, 0.5, 0.2, 0.7, 0.4};
  double xyz[18];
  cmsDoTransform(t, rgb, xyz, 6);
  cmsDeleteTransform(t);
  cmsCloseProfile(xyzProfile);
  cmsCloseProfile(p);
  // DisplayP3.icm is a version 2 profile with its display's white as
  // 'wtpt': Little CMS's absolute intent takes v2 display profiles as
  // relative, so the white is put back here by Bradford, as profcheck does.
  int32_t h = 0;
  ASSERT_EQ(TessoOpen(kP3, &h), TessoErrorNone);
  double wx, wy, wz;
  ASSERT_EQ(TessoGetWTPTtag(h, &wx, &wy, &wz), TessoErrorNone);
  const cmsCIEXYZ wtpt{wx, wy, wz};
  for (int i = 0; i < 6; ++i) {
    cmsCIEXYZ in{xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]}, out;
    cmsAdaptToIlluminant(&out, cmsD50_XYZ(), &wtpt, &in);
    xyz[3 * i] = out.X * 250.0;  // any scale: the brightest patch sets it
    xyz[3 * i + 1] = out.Y * 250.0;
    xyz[3 * i + 2] = out.Z * 250.0;
  }
  int32_t r = 0;
  ASSERT_EQ(TessoReadingsCreate(6, rgb, xyz, nullptr, 0, 0.0, &r), TessoErrorNone) << TessoGetLastErrorMessage();
  TessoVerifySummary s{};
  ASSERT_EQ(TessoVerify(h, r, TessoVerifyAbsolute, &s, nullptr, 0), TessoErrorNone) << TessoGetLastErrorMessage();
  EXPECT_EQ(s.method, TessoVerifyAbsolute);
  EXPECT_EQ(s.white[1], xyz[1]);  // the white patch is the brightest
  EXPECT_LT(s.deltaE2000.max, 0.01);
  TessoClose(r);
  TessoClose(h);
}

TEST_F(Profiling, VerifyRefusesWhatItCannotJudge) {
  TessoVerifySummary s{};
  TessoVerifyPatch rows[12];
  EXPECT_EQ(TessoVerify(profile_, readings_, TessoVerifyRelative, nullptr, nullptr, 0), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "summary must not be null");
  EXPECT_EQ(TessoVerify(profile_, readings_, TessoVerifyMethod(2), &s, nullptr, 0), TessoErrorBadValue);
  EXPECT_EQ(TessoVerify(profile_, readings_, TessoVerifyRelative, &s, rows, 11), TessoErrorBufferSize);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "room for 11 patches; the readings hold 12");
  // A handle of the other kind, either way round, and one closed.
  EXPECT_EQ(TessoVerify(readings_, readings_, TessoVerifyRelative, &s, nullptr, 0), TessoErrorNoProfile);
  EXPECT_EQ(TessoVerify(profile_, profile_, TessoVerifyRelative, &s, nullptr, 0), TessoErrorNoProfile);
  EXPECT_EQ(TessoVerify(profile_ + 1000, readings_, TessoVerifyRelative, &s, nullptr, 0), TessoErrorNoProfile);
  // Not an RGB profile.
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsUInt32Number size = 0;
  ASSERT_TRUE(cmsSaveProfileToMem(lab, nullptr, &size));
  std::vector<uint8_t> bytes(size);
  ASSERT_TRUE(cmsSaveProfileToMem(lab, bytes.data(), &size));
  cmsCloseProfile(lab);
  int32_t h = 0;
  ASSERT_EQ(TessoCreateWithBytes(bytes.data(), size, &h), TessoErrorNone);
  EXPECT_EQ(TessoVerify(h, readings_, TessoVerifyAbsolute, &s, nullptr, 0), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "not an RGB profile");
  TessoGamut g;
  EXPECT_EQ(TessoGetGamut(h, &g), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "not an RGB profile");
  double corners[12];
  EXPECT_EQ(TessoGetDeviceCorners(h, corners), TessoErrorFailed);
  TessoClose(h);
  // A success clears the message.
  EXPECT_EQ(TessoVerify(profile_, readings_, TessoVerifyRelative, &s, nullptr, 0), TessoErrorNone);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "");
}

struct Coverage {
  const char* reference;
  double referenceVolume, covered, xyAreaRatio, xyCovered;
};

// The figures `tessokit show --json` printed for these profiles before.
TEST_F(Profiling, GamutIsTheToolsOld) {
  const struct {
    const char* path;
    double volume;
    Coverage coverage[4];
  } cases[] = {
      {kSrgb,
       832992.9626663793,
       {{"sRGB", 832995.8313240912, 0.9999639856172472, 0.9999912544887906, 0.9999663208099142},
        {"AdobeRGB", 1208788.805996033, 0.6890965953720053, 0.7413100897483887, 0.7413082439504671},
        {"DCI-P3-D65", 1233100.5894629338, 0.6755292757195457, 0.7371646056938748, 0.7371646048155185},
        {"Rec2020", 1856730.4060769994, 0.44863521622743835, 0.5288661495114563, 0.5288661495114564}}},
      {kP3,
       1233098.6835917267,
       {{"sRGB", 832995.8313240912, 0.9999998242231098, 1.3565289603001989, 0.9999999996993332},
        {"AdobeRGB", 1208788.805996033, 0.8695782889231858, 1.0056173999446725, 0.8825481403471714},
        {"DCI-P3-D65", 1233100.5894629338, 0.9999817056015923, 0.9999938815897188, 0.999983881439538},
        {"Rec2020", 1856730.4060769994, 0.6639762301189349, 0.7174285222139284, 0.7172848815063739}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int32_t h = 0;
    ASSERT_EQ(TessoOpen(c.path, &h), TessoErrorNone);
    TessoGamut g{};
    ASSERT_EQ(TessoGetGamut(h, &g), TessoErrorNone) << TessoGetLastErrorMessage();
    TessoClose(h);
    EXPECT_EQ(g.matrix, 1);
    EXPECT_NEAR(g.volume, c.volume, 1e-9 * c.volume);
    for (int k = 0; k < TESSO_GAMUT_REFERENCES; ++k) {
      SCOPED_TRACE(k);
      const TessoGamutCoverage& got = g.coverage[k];
      const Coverage& want = c.coverage[k];
      EXPECT_STREQ(got.reference, want.reference);
      EXPECT_NEAR(got.referenceVolume, want.referenceVolume, 1e-9 * want.referenceVolume);
      EXPECT_NEAR(got.covered, want.covered, 1e-9);
      EXPECT_NEAR(got.xyAreaRatio, want.xyAreaRatio, 1e-9);
      EXPECT_NEAR(got.xyCovered, want.xyCovered, 1e-9);
    }
  }
  EXPECT_STREQ(TessoGetGamutMethod(),
               "device-cube surface mesh, 33x33 per face; L* columns, nonzero winding (docs/gamut.md)");
  EXPECT_EQ(TessoGetGamut(profile_, nullptr), TessoErrorFailed);
  TessoGamut g;
  EXPECT_EQ(TessoGetGamut(readings_, &g), TessoErrorNoProfile);
  // A profile without colorants (made here from nothing) has no display
  // gamut.
  int32_t empty = 0;
  ASSERT_EQ(TessoCreate(&empty), TessoErrorNone);
  EXPECT_EQ(TessoGetGamut(empty, &g), TessoErrorFailed);
  EXPECT_STRNE(TessoGetLastErrorMessage(), "");
  TessoClose(empty);
}

TEST_F(Profiling, DeviceCornersAreThePrimariesAndWhiteAtD50) {
  double xyz[12];
  ASSERT_EQ(TessoGetDeviceCorners(profile_, xyz), TessoErrorNone) << TessoGetLastErrorMessage();
  EXPECT_NEAR(xyz[9], 0.9642, 1e-3);
  EXPECT_NEAR(xyz[10], 1.0, 1e-6);
  EXPECT_NEAR(xyz[11], 0.8249, 1e-3);
  double rx, ry, rz;
  ASSERT_EQ(TessoGetRedXYZtag(profile_, &rx, &ry, &rz), TessoErrorNone);
  EXPECT_NEAR(xyz[0], rx, 1e-3);
  EXPECT_NEAR(xyz[1], ry, 1e-3);
  EXPECT_EQ(TessoGetDeviceCorners(profile_, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoGetDeviceCorners(readings_, xyz), TessoErrorNoProfile);
}

TEST(EvaluateTRC, OutputsAndEffectiveGamma) {
  TessoExtTRC gamma{};
  gamma.type = TessoExtTRCGamma;
  gamma.gamma = 2.2;
  double out = -1, g = -1;
  ASSERT_EQ(TessoExtEvaluateTRC(&gamma, 0.5, &out, &g), TessoErrorNone);
  EXPECT_DOUBLE_EQ(out, std::pow(0.5, 2.2));
  EXPECT_NEAR(g, 2.2, 1e-12);
  // Tables: linear between entries.
  auto table = std::make_unique<TessoExtTRC10bit>();
  table->type = TessoExtTRCTable;
  for (int i = 0; i < 1024; ++i) table->table[i] = (i / 1023.0) * (i / 1023.0);
  ASSERT_EQ(TessoExtEvaluateTRC10bit(table.get(), 1.5 / 1023.0, &out, nullptr), TessoErrorNone);
  EXPECT_NEAR(out, (table->table[1] + table->table[2]) / 2, 1e-15);
  ASSERT_EQ(TessoExtEvaluateTRC10bit(table.get(), 1.0, &out, &g), TessoErrorNone);
  EXPECT_EQ(out, 1.0);
  EXPECT_NEAR(g, 2.0, 1e-5);
  // The sRGB curve as ICC type 3.
  TessoExtTRC para{};
  para.type = TessoExtTRCParametric;
  para.functionType = 3;
  const double p[7] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0, 0};
  std::copy(p, p + 7, para.params);
  ASSERT_EQ(TessoExtEvaluateTRC(&para, 0.02, &out, &g), TessoErrorNone);
  EXPECT_DOUBLE_EQ(out, 0.02 / 12.92);
  EXPECT_NEAR(g, std::log(std::pow((0.5 + 0.055) / 1.055, 2.4)) / std::log(0.5), 1e-12);
  // A curve whose output at 0.5 is not strictly between 0 and 1 has none.
  gamma.gamma = 0.0;
  ASSERT_EQ(TessoExtEvaluateTRC(&gamma, 0.5, &out, &g), TessoErrorNone);
  EXPECT_TRUE(std::isnan(g));
}

TEST(EvaluateTRC, RefusesWhatItCannotEvaluate) {
  TessoExtTRC t{};
  t.type = TessoExtTRCGamma;
  t.gamma = 1.0;
  double out = 0;
  EXPECT_EQ(TessoExtEvaluateTRC(nullptr, 0.5, &out, nullptr), TessoErrorFailed);
  for (double x : {-0.01, 1.01, double(NAN), double(INFINITY)}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(TessoExtEvaluateTRC(&t, x, &out, nullptr), TessoErrorBadValue);
  }
  t.type = 7;
  EXPECT_EQ(TessoExtEvaluateTRC(&t, 0.5, &out, nullptr), TessoErrorBadValue);
  t.type = TessoExtTRCParametric;
  t.functionType = 5;
  EXPECT_EQ(TessoExtEvaluateTRC(&t, 0.5, &out, nullptr), TessoErrorBadValue);
  auto wide = std::make_unique<TessoExtTRC10bit>();
  wide->type = 0;
  EXPECT_EQ(TessoExtEvaluateTRC10bit(wide.get(), 0.5, &out, nullptr), TessoErrorBadValue);
}

}  // namespace
