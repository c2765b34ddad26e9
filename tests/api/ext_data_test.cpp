// Whole display measurement records: a display profile built from one
// (in one call, and step by step with 10-bit curves), opened by Little CMS
// and read back; and the rules of the record setter, getter and one-call
// builder.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api_support.h"
#include "lcms_peer.h"
#include "parametric.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

constexpr uint32_t kV22 = 0x02020000, kV42 = 0x04020000;
constexpr uint32_t kRTRC = 0x72545243, kGTRC = 0x67545243, kBTRC = 0x62545243;
constexpr uint32_t kWTPT = 0x77747074, kRXYZ = 0x7258595A, kLUMI = 0x6C756D69, kVCGT = 0x76636774;
constexpr TessoExtBlackLevelReflection kOn = TessoExtBlackLevelReflected, kOff = TessoExtBlackLevelNotReflected;

struct XYZ {
  double X, Y, Z;
  XYZ operator+(const XYZ& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
  XYZ operator*(double s) const { return {X * s, Y * s, Z * s}; }
  double x() const { return X / (X + Y + Z); }
  double y() const { return Y / (X + Y + Z); }
};

colour Colour(const XYZ& v) {
  colour c{};
  c.X = v.X;
  c.Y = v.Y;
  c.Z = v.Z;
  return c;
}

XYZ Of(const colour& c) { return {c.X, c.Y, c.Z}; }

// ---- The display measured ----
// A D65 white of 120 cd/m^2, a black of 0.3 cd/m^2 (the white's colour),
// primaries of sRGB chromaticity. Each channel alone emits its pure primary;
// at zero drive it still emits the black ratio k of it. So a primary
// measured at full drive carries the other two channels' zero-drive light,
// and the three pure primaries add up to the white.
constexpr double kLuminance = 120.0, kBlackY = 0.3, kRatio = kBlackY / kLuminance;
const XYZ kPure[3] = {XYZ{41.24, 21.26, 1.93} * 1.2, XYZ{35.76, 71.52, 11.92} * 1.2, XYZ{18.05, 7.22, 95.05} * 1.2};
const XYZ kWhite = kPure[0] + kPure[1] + kPure[2];
const XYZ kMeasured[3] = {kPure[0] + (kPure[1] + kPure[2]) * kRatio, kPure[1] + (kPure[0] + kPure[2]) * kRatio,
                          kPure[2] + (kPure[0] + kPure[1]) * kRatio};
const double kSrgb[7] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045, 0, 0};

double Gamma24(double x) { return std::pow(x, 2.4); }

// The input curve of a channel: tables of gamma 2.4 for red and green, the
// sRGB function as a parametric curve for blue.
double InputCurve(int channel, double x) { return channel < 2 ? Gamma24(x) : IccParametric(4, kSrgb, x); }

template <typename TRC>
TRC TableTRC() {
  TRC t{};
  t.type = TessoExtTRCTable;
  constexpr size_t n = sizeof(t.table) / sizeof(double);
  for (size_t i = 0; i < n; ++i) t.table[i] = Gamma24(double(i) / double(n - 1));
  return t;
}

template <typename Data>
std::unique_ptr<Data> Measurement() {
  auto d = std::make_unique<Data>();
  std::memset(static_cast<void*>(d.get()), 0, sizeof(Data));
  d->whiteLuminance = kLuminance;
  d->white = Colour(kWhite);
  d->black = Colour(kWhite * kRatio);
  d->red = Colour(kMeasured[0]);
  d->green = Colour(kMeasured[1]);
  d->blue = Colour(kMeasured[2]);
  d->redTRC = TableTRC<decltype(d->redTRC)>();
  d->greenTRC = TableTRC<decltype(d->greenTRC)>();
  d->blueTRC.type = TessoExtTRCParametric;
  d->blueTRC.functionType = 4;
  std::memcpy(d->blueTRC.params, kSrgb, sizeof kSrgb);
  return d;
}

// The written curve of a channel: lifted by the black ratio.
double WrittenCurve(int channel, double x) { return kRatio + (1 - kRatio) * InputCurve(channel, x); }

TessoError GetDisplayData(int32_t h, TessoExtDisplayData* data) { return TessoExtGetDisplayData(h, data); }
TessoError GetDisplayData(int32_t h, TessoExtDisplayData10bit* data) { return TessoExtGetDisplayData10bit(h, data); }

bool HasTag(int32_t h, uint32_t sig) {
  uint32_t type = 0;
  return TessoGetTagTypeByTagSig(h, sig, &type) == TessoErrorNone;
}

// A row-major 3x3 matrix, as Little CMS hands out 'chad'.
using Mat3 = std::array<double, 9>;

// The inverse, by cofactors.
Mat3 Inverse(const Mat3& m) {
  auto a = [&](int r, int c) { return m[3 * r + c]; };
  const double det = a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
                     a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
                     a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
  Mat3 out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      out[3 * r + c] = (a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1)) / det;
    }
  return out;
}

XYZ Times(const Mat3& m, const XYZ& v) {
  return {m[0] * v.X + m[1] * v.Y + m[2] * v.Z, m[3] * v.X + m[4] * v.Y + m[5] * v.Z,
          m[6] * v.X + m[7] * v.Y + m[8] * v.Z};
}

// What Little CMS makes of the finished profile, checked against the display
// measured; then the record read back from the profile.
template <typename Data>
void CheckDisplayProfile(int32_t h, uint32_t version) {
  for (uint32_t sig : {kWTPT, kLUMI, kRXYZ, kRTRC, kGTRC, kBTRC, kVCGT}) EXPECT_TRUE(HasTag(h, sig)) << std::hex << sig;
  uint32_t blueType = 0;
  ASSERT_EQ(TessoGetTagTypeByTagSig(h, kBTRC, &blueType), TessoErrorNone);
  EXPECT_EQ(blueType, version == kV22 ? 0x63757276u : 0x70617261u);  // 'curv' in version 2, else 'para'
  const std::vector<uint8_t> bytes = WrittenBytes(h);
  cmsHPROFILE p = LcmsOpen(bytes);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(cmsGetDeviceClass(p), cmsSigDisplayClass);
  EXPECT_EQ(cmsGetColorSpace(p), cmsSigRgbData);
  EXPECT_EQ(cmsGetPCS(p), cmsSigXYZData);
  EXPECT_EQ(cmsGetEncodedICCversion(p), version == kV22 ? 0x02200000u : 0x04200000u);

  const cmsTagSignature colorantTags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  const cmsTagSignature trcTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  XYZ colorant[3];
  for (int c = 0; c < 3; ++c) {
    const auto* v = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, colorantTags[c]));
    ASSERT_NE(v, nullptr);
    colorant[c] = {v->X, v->Y, v->Z};
  }
  const auto* chadRead = static_cast<const double*>(cmsReadTag(p, cmsSigChromaticAdaptationTag));
  ASSERT_NE(chadRead, nullptr);
  Mat3 chad;
  std::copy(chadRead, chadRead + 9, chad.begin());

  // Relative colorimetric to XYZ: full drive of all three gives D50; one
  // channel at full drive gives its colorant and the other two channels'
  // zero-drive light (their curves start at the black ratio).
  cmsHPROFILE xyz = cmsCreateXYZProfile();
  cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  ASSERT_NE(t, nullptr);
  const double drive[4][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    cmsCIEXYZ out;
    cmsDoTransform(t, drive[i], &out, 1);
    XYZ want{0.9642, 1.0, 0.8249};
    if (i > 0) {
      const int c = i - 1;
      want = colorant[c] + (colorant[(c + 1) % 3] + colorant[(c + 2) % 3]) * kRatio;
    }
    EXPECT_NEAR(out.X, want.X, 3e-5) << "drive " << i;
    EXPECT_NEAR(out.Y, want.Y, 3e-5) << "drive " << i;
    EXPECT_NEAR(out.Z, want.Z, 3e-5) << "drive " << i;
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(xyz);

  // Undoing 'chad': each colorant has its pure primary's chromaticity, and
  // with the other channels' zero-drive light put back, the measured one's.
  const Mat3 undo = Inverse(chad);
  XYZ unadapted[3];
  for (int c = 0; c < 3; ++c) unadapted[c] = Times(undo, colorant[c]);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(unadapted[c].x(), kPure[c].x(), 5e-4) << c;
    EXPECT_NEAR(unadapted[c].y(), kPure[c].y(), 5e-4) << c;
    const XYZ measured = unadapted[c] + (unadapted[(c + 1) % 3] + unadapted[(c + 2) % 3]) * kRatio;
    EXPECT_NEAR(measured.x(), kMeasured[c].x(), 5e-4) << c;
    EXPECT_NEAR(measured.y(), kMeasured[c].y(), 5e-4) << c;
  }

  // The curves evaluate as the measured ones, lifted by the black ratio.
  for (int c = 0; c < 3; ++c) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(p, trcTags[c]));
    ASSERT_NE(curve, nullptr);
    for (double x = 0.0; x <= 1.0; x += 1.0 / 64)
      EXPECT_NEAR(cmsEvalToneCurveFloat(curve, float(x)), WrittenCurve(c, x), 5e-5) << c << " at " << x;
  }
  // The video-card table is linear.
  const auto* vcgt = static_cast<cmsToneCurve* const*>(cmsReadTag(p, cmsSigVcgtTag));
  ASSERT_NE(vcgt, nullptr);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(cmsEvalToneCurveFloat(vcgt[c], 0.3f), 0.3, 1e-3);
  cmsCloseProfile(p);

  // The record back, from the saved bytes: the white with its luminance,
  // the primaries as measured, the curves as written, no black.
  int32_t again = 0;
  ASSERT_EQ(TessoCreateWithBytes(bytes.data(), uint32_t(bytes.size()), &again), TessoErrorNone);
  auto back = std::make_unique<Data>();
  std::memset(static_cast<void*>(back.get()), 0x5A, sizeof(Data));
  ASSERT_EQ(GetDisplayData(again, back.get()), TessoErrorNone);
  EXPECT_EQ(back->whiteLuminance, kLuminance);
  const colour* got[4] = {&back->white, &back->red, &back->green, &back->blue};
  const XYZ want[4] = {kWhite, kMeasured[0], kMeasured[1], kMeasured[2]};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i]->X, want[i].X, 0.005) << i;
    EXPECT_NEAR(got[i]->Y, want[i].Y, 0.005) << i;
    EXPECT_NEAR(got[i]->Z, want[i].Z, 0.005) << i;
    EXPECT_NEAR(got[i]->x, want[i].x(), 1e-4) << i;
    EXPECT_NEAR(got[i]->y, want[i].y(), 1e-4) << i;
  }
  const colour zero{};
  EXPECT_EQ(std::memcmp(&back->black, &zero, sizeof zero), 0);
  const auto* trc = &back->redTRC;
  for (int c = 0; c < 3; ++c) {
    const auto& curve = trc[c];
    constexpr size_t n = sizeof(curve.table) / sizeof(double);
    // Version 2 has no 'para': the parametric blue comes as a table too.
    if (c < 2 || version == kV22) {
      ASSERT_EQ(curve.type, TessoExtTRCTable) << c;
      for (size_t i = 0; i < n; ++i) {
        // Blue: sampled at 1024 inputs, read back at the nearest one.
        const double x =
            c < 2 ? double(i) / double(n - 1) : std::trunc(double(i) / double(n - 1) * 1023.0 + 0.5) / 1023.0;
        ASSERT_NEAR(curve.table[i], WrittenCurve(c, x), 2e-5) << c << "/" << i;
      }
    } else {
      ASSERT_EQ(curve.type, TessoExtTRCParametric);
      EXPECT_EQ(curve.functionType, 4);
      for (double x = 0.0; x <= 1.0; x += 1.0 / 64)
        EXPECT_NEAR(IccParametric(4, curve.params, x), WrittenCurve(c, x), 1e-4) << x;
    }
  }
}

class ExtDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TessoAllClose(), TessoErrorNone); }
  void TearDown() override { TessoAllClose(); }
};

class ExtDataEndToEnd : public ExtDataTest, public ::testing::WithParamInterface<uint32_t> {};

}  // namespace

// ---- The whole road ----

TEST_P(ExtDataEndToEnd, OneCallProfileWith256EntryCurves) {
  const auto data = Measurement<TessoExtDisplayData>();
  const int32_t h = TessoExtCreateDisplayProfile(GetParam(), "Studio Display", nullptr, *data, kOn, kOn);
  ASSERT_NE(h, 0);
  CheckDisplayProfile<TessoExtDisplayData>(h, GetParam());
}

TEST_P(ExtDataEndToEnd, StepByStepProfileWith1024EntryCurves) {
  const auto data = Measurement<TessoExtDisplayData10bit>();
  int32_t h = 0;
  ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
  ASSERT_EQ(TessoExtSetDesc(h, GetParam(), "Studio Display", nullptr), TessoErrorNone);
  ASSERT_EQ(TessoExtSetHeader(h), TessoErrorNone);
  ASSERT_EQ(TessoExtSetDisplayData10bit(h, *data, kOn, kOn), TessoErrorNone);
  ASSERT_EQ(TessoSetVCGTTagLiner(h), TessoErrorNone);
  uint32_t count = 0, type = 0;
  ASSERT_EQ(TessoGetRedTRCtagInfo(h, &count, &type), TessoErrorNone);
  EXPECT_EQ(count, 1024u);
  CheckDisplayProfile<TessoExtDisplayData10bit>(h, GetParam());
}

INSTANTIATE_TEST_SUITE_P(ExtData, ExtDataEndToEnd, ::testing::Values(kV22, kV42),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return std::string(info.param == kV22 ? "V22" : "V42");
                         });

// ---- Setting a record ----

TEST_F(ExtDataTest, CurvesAreLiftedOnlyWhenTheCurvesSwitchSaysSo) {
  auto data = Measurement<TessoExtDisplayData>();
  data->black = Colour(kWhite * 0.01);  // a black ratio of 1 %
  data->greenTRC = TessoExtTRC{};
  data->greenTRC.type = TessoExtTRCGamma;
  data->greenTRC.gamma = 2.2;
  struct Case {
    TessoExtBlackLevelReflection primaries, curves;
    bool lifted;
  };
  const Case cases[] = {
      {kOff, kOff, false},
      {kOff, kOn, true},
      {kOn, kOff, false},  // the primaries switch does not lift the curves
      {kOn, kOn, true},
      {kOff, TessoExtBlackLevelReflection(2), true},  // any non-zero value is on
      {kOff, TessoExtBlackLevelReflection(-1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.primaries)) + ", " + std::to_string(int(c.curves)));
    int32_t h = 0;
    ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
    ASSERT_EQ(TessoExtSetDisplayData(h, *data, c.primaries, c.curves), TessoErrorNone);
    std::vector<double> red(256);
    ASSERT_EQ(TessoGetRedTRCtagEntries(h, red.data()), TessoErrorNone);
    const double L = c.lifted ? data->black.Y / data->white.Y : 0.0;  // 0.01
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(red[i], double(float(data->redTRC.table[i] * (1 - L) + L))) << i;
    double gamma = 0;
    ASSERT_EQ(TessoGetGreenTRCtagGamma(h, &gamma), TessoErrorNone);
    EXPECT_EQ(gamma, double(2.2f));  // a gamma is never lifted
    uint16_t functionType = 0;
    double params[7] = {};
    ASSERT_EQ(TessoGetBlueTRCtagParams(h, &functionType, params), TessoErrorNone);
    EXPECT_EQ(functionType, 4);
    EXPECT_NEAR(params[6], L, 1.0 / 65536);  // f, the offset below the threshold
  }
}

TEST_F(ExtDataTest, SettingStopsAtTheFirstFailingStep) {
  int32_t h = 0;
  ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
  auto data = Measurement<TessoExtDisplayData>();
  EXPECT_EQ(TessoExtSetDisplayData(kUnknownHandle, *data, kOn, kOn), TessoErrorNoProfile);

  // A green table that the lift takes past 1.0: white, primaries and red
  // written, green and blue not.
  data->greenTRC.table[255] = 1.5;
  EXPECT_EQ(TessoExtSetDisplayData(h, *data, kOn, kOn), TessoErrorBadValue);
  for (uint32_t sig : {kWTPT, kLUMI, kRXYZ, kRTRC}) EXPECT_TRUE(HasTag(h, sig)) << std::hex << sig;
  EXPECT_FALSE(HasTag(h, kGTRC));
  EXPECT_FALSE(HasTag(h, kBTRC));

  // A red record of no known form, on a fresh profile without luminance:
  // the white and primaries are written, no curve, no 'lumi'.
  int32_t h2 = 0;
  ASSERT_EQ(TessoCreate(&h2), TessoErrorNone);
  data = Measurement<TessoExtDisplayData>();
  data->whiteLuminance = 0.0;
  data->redTRC.type = 0;
  EXPECT_EQ(TessoExtSetDisplayData(h2, *data, kOff, kOff), TessoErrorBadValue);
  EXPECT_TRUE(HasTag(h2, kWTPT));
  EXPECT_TRUE(HasTag(h2, kRXYZ));
  EXPECT_FALSE(HasTag(h2, kLUMI));
  EXPECT_FALSE(HasTag(h2, kRTRC));
}

// ---- Reading a record ----

TEST_F(ExtDataTest, TheCallersRecordIsWrittenOnlyOnSuccess) {
  TessoExtDisplayData* none = nullptr;
  EXPECT_EQ(TessoExtGetDisplayData(kUnknownHandle, none), TessoErrorFailed);
  EXPECT_EQ(TessoExtGetDisplayData10bit(kUnknownHandle, nullptr), TessoErrorFailed);

  auto record = std::make_unique<TessoExtDisplayData>();
  std::memset(static_cast<void*>(record.get()), 0x5A, sizeof *record);
  const auto before = std::make_unique<TessoExtDisplayData>(*record);
  auto unchanged = [&] { return std::memcmp(record.get(), before.get(), sizeof *record) == 0; };
  EXPECT_EQ(TessoExtGetDisplayData(kUnknownHandle, record.get()), TessoErrorNoProfile);
  EXPECT_TRUE(unchanged());

  struct Case {
    const char* what;
    uint32_t removed;
    TessoError result;
  };
  const Case cases[] = {
      {"no 'rTRC'", kRTRC, TessoErrorNoTag},
      {"no 'bTRC'", kBTRC, TessoErrorNoTag},
      {"no 'gXYZ'", 0x6758595A, TessoErrorNoTag},
      {"no 'wtpt'", kWTPT, TessoErrorNoTag},
  };
  const auto data = Measurement<TessoExtDisplayData>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t h = 0;
    ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
    ASSERT_EQ(TessoExtSetDisplayData(h, *data, kOff, kOff), TessoErrorNone);
    ASSERT_EQ(TessoDeleteTag(h, c.removed), TessoErrorNone);
    EXPECT_EQ(TessoExtGetDisplayData(h, record.get()), c.result);
    EXPECT_TRUE(unchanged());
  }
}

TEST_F(ExtDataTest, WithoutLuminanceTheRecordIsRelative) {
  auto data = Measurement<TessoExtDisplayData10bit>();
  data->whiteLuminance = -1.0;  // none given
  int32_t h = 0;
  ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
  ASSERT_EQ(TessoExtSetDisplayData10bit(h, *data, kOff, kOff), TessoErrorNone);
  EXPECT_FALSE(HasTag(h, kLUMI));
  auto back = std::make_unique<TessoExtDisplayData10bit>();
  ASSERT_EQ(TessoExtGetDisplayData10bit(h, back.get()), TessoErrorNone);
  EXPECT_EQ(back->whiteLuminance, 0.0);
  // The white normalised to Y = 1; without the black in the primaries,
  // they are scaled to add up to it.
  EXPECT_NEAR(back->white.X, kWhite.X / kWhite.Y, 1e-4);
  EXPECT_NEAR(back->white.Y, 1.0, 1e-4);
  EXPECT_NEAR(back->white.Z, kWhite.Z / kWhite.Y, 1e-4);
  const XYZ sum = Of(back->red) + Of(back->green) + Of(back->blue);
  EXPECT_NEAR(sum.Y, 1.0, 1e-4);
  EXPECT_NEAR(back->red.x, kMeasured[0].x(), 1e-4);
  EXPECT_NEAR(back->red.y, kMeasured[0].y(), 1e-4);
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(back->redTRC.table[i], double(float(data->redTRC.table[i]))) << i;
}

// ---- The one-call builder ----

TEST_F(ExtDataTest, AFailedOneCallProfileIsClosed) {
  const auto data = Measurement<TessoExtDisplayData>();
  auto badCurve = Measurement<TessoExtDisplayData>();
  badCurve->blueTRC.functionType = 9;
  struct Case {
    const char* what;
    uint32_t version;
    const char* description;
    const TessoExtDisplayData* data;
  };
  const Case cases[] = {
      {"the header's encoding of 2.2", 0x02200000, "d", data.get()},
      {"no description", kV42, nullptr, data.get()},
      {"a curve of no known function type", kV22, "d", badCurve.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t first = 0;
    ASSERT_EQ(TessoCreate(&first), TessoErrorNone);
    EXPECT_EQ(TessoExtCreateDisplayProfile(c.version, c.description, "c", *c.data, kOn, kOn), 0);
    // The handle between was issued and closed again.
    uint32_t count = 0;
    EXPECT_EQ(TessoGetNumTag(first + 1, &count), TessoErrorNoProfile);
    int32_t next = 0;
    ASSERT_EQ(TessoCreate(&next), TessoErrorNone);
    EXPECT_EQ(next, first + 2);
  }
  const int32_t h = TessoExtCreateDisplayProfile(kV42, "d", "c", *data, kOff, kOff);
  ASSERT_NE(h, 0);
  char text[8] = {};
  ASSERT_EQ(TessoV4GetCPRTtagByLang(h, 0x656E, 0x5553, text), TessoErrorNone);
  EXPECT_STREQ(text, "c");
  EXPECT_EQ(TessoClose(h), TessoErrorNone);
}
