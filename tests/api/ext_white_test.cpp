// The white point ('chad', 'wtpt' = D50, 'lumi') and the primaries ('rXYZ',
// 'gXYZ', 'bXYZ') of the display-profile builder: the numbers written, what
// reads back, the failure orders, and Little CMS using the tags.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "colours.h"
#include "lcms_peer.h"
#include "tessokit.h"

namespace {

// The tests write a white point and three primaries given as measured colours, compare the
// resulting tags with known numbers, and read them back as measurements. The two halves depend on
// each other: colorants are stored adapted to D50, and reading them back uses 'chad', or 'wtpt'
// when there is none, together with 'lumi' to return to the measured white. The tests that check
// round trips therefore set the white before they read primaries. Outputs often start as NaN or
// another marker, which shows whether a call wrote them. The last test hands a complete profile to
// Little CMS.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using XYZ = std::array<double, 3>;
using Getter = TessoError (*)(int32_t, double*, double*, double*);

// A getter that fails, or skips a component, leaves NaN behind, and NaN equals nothing, so the
// caller's comparison fails too.
XYZ Read(Getter get, int32_t h) {
  XYZ v{kNaN, kNaN, kNaN};
  EXPECT_EQ(get(h, &v[0], &v[1], &v[2]), TessoErrorNone);
  return v;
}
// The order red, green, blue is relied on by the callers that index or add up the result.
std::array<XYZ, 3> Colorants(int32_t h) {
  return {Read(TessoGetRedXYZtag, h), Read(TessoGetGreenXYZtag, h), Read(TessoGetBlueXYZtag, h)};
}

// TessoExtSetRGB as a C host calls it: the switch is any 32-bit value, which
// a C++ caller cannot form as the enum (its values are 0 and 1).
using SetRGBFromC = TessoError (*)(int32_t, colour, colour, colour, colour, colour, int32_t);
TessoError SetRGB(int32_t h, const colour& red, const colour& green, const colour& blue, const colour& white,
                  const colour& black, int32_t primaries) {
  return reinterpret_cast<SetRGBFromC>(&TessoExtSetRGB)(h, red, green, blue, white, black, primaries);
}

double Distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }
// Chromaticity is a share of the sum: for (95.047, 100, 108.883) the sum is 303.93, so x is about
// 0.3127 and y about 0.3290.
double ChromaX(const colour& c) { return c.X / (c.X + c.Y + c.Z); }
double ChromaY(const colour& c) { return c.Y / (c.X + c.Y + c.Z); }

// Every test starts with a newly created profile that has no tags, so each one sets exactly the
// tags its case needs.
class ExtWhite : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // A fatal failure in SetUp keeps Google Test from running the test body, so no test goes on
    // with h still 0.
    ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
  }
  int32_t h = 0;
};

TEST_F(ExtWhite, SetWhiteWritesTheBradfordChadD50AndLuminanceAndReadsBack) {
  ASSERT_EQ(TessoExtSetWhite(h, Colour(95.047, 100, 108.883), 100), TessoErrorNone);
  double expected[9], chad[9];
  // The expected matrix comes from the library's own Bradford function, so this checks that the
  // white is passed on unchanged and stored. The last test checks the matrix itself with Little
  // CMS.
  ASSERT_EQ(TessoGetChromaticAdaptationTransformsByBradford(95.047, 100, 108.883, expected), TessoErrorNone);
  ASSERT_EQ(TessoGetCHADtag(h, chad), TessoErrorNone);
  // Half an s15Fixed16 step is the largest error that rounding to nearest can cause; 1e-9 covers
  // the floating-point arithmetic.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(chad[i], expected[i], 0.5 / 65536 + 1e-9) << i;
  // D50 rounded to 1/65536: 0.9642 is 63189.8 steps, stored as 63190, and 0.8249 is 54060.6 steps,
  // stored as 54061. 'wtpt' holds this whatever the measured white.
  EXPECT_EQ(Read(TessoGetWTPTtag, h), (XYZ{0.964202880859375, 1.0, 0.8249053955078125}));
  EXPECT_EQ(Read(TessoGetLUMItag, h), (XYZ{0.0, 100.0, 0.0}));

  // The 7.0 fills the reserved fields. TessoExtGetWhite writes X, Y, Z, x and y and must leave the
  // reserved ones, checked at the end of the test.
  colour white = Colour(kNaN, kNaN, kNaN, 7.0);
  double luminance = kNaN;
  ASSERT_EQ(TessoExtGetWhite(h, &white, &luminance), TessoErrorNone);
  EXPECT_NEAR(white.X, 95.047, 0.01);
  EXPECT_NEAR(white.Y, 100.0, 0.01);
  EXPECT_NEAR(white.Z, 108.883, 0.01);
  EXPECT_NEAR(white.x, 0.3127, 0.00005);
  EXPECT_NEAR(white.y, 0.3290, 0.00005);
  EXPECT_EQ(luminance, 100.0);
  for (double v : white.reserved1) EXPECT_EQ(v, 7.0);
  for (double v : white.reserved2) EXPECT_EQ(v, 7.0);
}

TEST_F(ExtWhite, NoLuminanceGivenLeavesLumiAsItWas) {
  // Without a 'lumi' the white comes back normalised to Y = 1.
  ASSERT_EQ(TessoExtSetWhite(h, kWhite, 0.0), TessoErrorNone);
  EXPECT_EQ(TessoGetLUMItag(h, nullptr, nullptr, nullptr), TessoErrorNoTag);
  colour white = kWhite;
  double luminance = kNaN;
  ASSERT_EQ(TessoExtGetWhite(h, &white, &luminance), TessoErrorNone);
  EXPECT_NEAR(white.X, 0.9505, 1e-4);
  EXPECT_NEAR(white.Y, 1.0, 1e-4);
  EXPECT_NEAR(white.Z, 1.089, 1e-4);
  EXPECT_EQ(luminance, 0.0);

  // An existing 'lumi' stays, and scales the white read back.
  ASSERT_EQ(TessoSetLUMItag(h, 0, 160, 0), TessoErrorNone);
  // Zero, a negative number and NaN all count as no luminance given; none is an error and none
  // removes the tag.
  for (double none : {0.0, -5.0, kNaN}) {
    ASSERT_EQ(TessoExtSetWhite(h, kWhite, none), TessoErrorNone);
    EXPECT_EQ(Read(TessoGetLUMItag, h), (XYZ{0, 160, 0}));
  }
  ASSERT_EQ(TessoExtGetWhite(h, &white, &luminance), TessoErrorNone);
  // The stored white has Y = 1 and 'lumi' multiplies it by 160, rounding errors of the matrix
  // included, hence the wider tolerance.
  EXPECT_NEAR(white.Y, 160.0, 0.02);
  EXPECT_EQ(luminance, 160.0);
}

TEST_F(ExtWhite, WithoutChadTheWhiteIsWtptTimesLuminance) {
  ASSERT_EQ(TessoSetWTPTtag(h, 0.5, 0.6, 0.7), TessoErrorNone);
  ASSERT_EQ(TessoSetLUMItag(h, 0, 2, 0), TessoErrorNone);
  // Read back rather than taken from the literals, because 0.6 and 0.7 are rounded when stored and
  // the products below are compared exactly.
  const XYZ wtpt = Read(TessoGetWTPTtag, h);
  colour white{};
  double luminance = 0;
  ASSERT_EQ(TessoExtGetWhite(h, &white, &luminance), TessoErrorNone);
  // Doubling is exact in binary floating point, so no tolerance is needed.
  EXPECT_EQ(white.X, 2 * wtpt[0]);
  EXPECT_EQ(white.Y, 2 * wtpt[1]);
  EXPECT_EQ(white.Z, 2 * wtpt[2]);
  EXPECT_DOUBLE_EQ(white.x, wtpt[0] / (wtpt[0] + wtpt[1] + wtpt[2]));
  EXPECT_DOUBLE_EQ(white.y, wtpt[1] / (wtpt[0] + wtpt[1] + wtpt[2]));
  EXPECT_EQ(luminance, 2.0);
}

// Shows the order of the checks and that a failed read leaves the caller's values standing.
TEST_F(ExtWhite, WhiteFailures) {
  colour white = Colour(1, 2, 3);
  double luminance = 42;
  // Null outs first, before the handle.
  EXPECT_EQ(TessoExtGetWhite(kUnknownHandle, nullptr, &luminance), TessoErrorFailed);
  EXPECT_EQ(TessoExtGetWhite(kUnknownHandle, &white, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoExtGetWhite(kUnknownHandle, &white, &luminance), TessoErrorNoProfile);
  EXPECT_EQ(TessoExtSetWhite(kUnknownHandle, kWhite, 100), TessoErrorNoProfile);
  // A missing 'chad' or 'lumi' is no failure, a missing 'wtpt' is.
  ASSERT_EQ(TessoSetLUMItag(h, 0, 100, 0), TessoErrorNone);
  EXPECT_EQ(TessoExtGetWhite(h, &white, &luminance), TessoErrorNoTag);
  EXPECT_EQ(white.X, 1.0);
  EXPECT_EQ(white.Z, 3.0);
  EXPECT_EQ(luminance, 42.0);
}

TEST_F(ExtWhite, ColorantsAddUpToD50WhateverTheBlack) {
  const colour black = Colour(0.3, 0.3, 0.35);
  // The reference without black correction; the rows with the switch at 0 must give exactly these
  // tags.
  ASSERT_EQ(TessoExtSetRGB(h, kRed, kGreen, kBlue, kWhite, Colour(0, 0, 0), TessoExtBlackLevelNotReflected),
            TessoErrorNone);
  const auto plain = Colorants(h);

  struct Case {
    colour black;
    int32_t primaries;
    bool corrected;
  };
  // Any value but 0 turns the correction on, so 2 and -1 must act like 1. With 0 the black is not
  // used, which the NaN row shows, since NaN would spread into the colorants.
  const Case cases[] = {
      {black, 0, false},
      {Colour(50, 60, 70), 0, false},
      {Colour(kNaN, kNaN, kNaN), 0, false},  // not even read
      {black, 1, true},
      {black, 2, true},
      {black, -1, true},
  };
  ASSERT_EQ(TessoExtSetRGB(h, kRed, kGreen, kBlue, kWhite, black, TessoExtBlackLevelReflected), TessoErrorNone);
  const auto corrected = Colorants(h);
  // Makes sure the black has an effect at all; if both results were equal, the rows below could
  // not tell them apart.
  EXPECT_NE(corrected, plain);
  const XYZ d50 = {0.9642, 1.0, 0.8249};
  for (const Case& c : cases) {
    ASSERT_EQ(SetRGB(h, kRed, kGreen, kBlue, kWhite, c.black, c.primaries), TessoErrorNone);
    const auto tags = Colorants(h);
    EXPECT_EQ(tags, c.corrected ? corrected : plain) << c.primaries;
    // The primaries are scaled so that together they give the white, and the white is adapted to
    // D50, so the three columns add up to D50 with or without correction.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(tags[0][i] + tags[1][i] + tags[2][i], d50[i], 1e-4) << c.primaries;
  }
}

TEST_F(ExtWhite, PrimariesComeBackInTheMeasurementsForm) {
  // Small enough that no colorant component is clamped.
  const double k = 0.005;
  // Stores the 'chad' and 'lumi' that TessoExtGetRGB needs to bring the colorants back to the
  // measured white and its absolute luminance.
  ASSERT_EQ(TessoExtSetWhite(h, kWhite, kWhite.Y), TessoErrorNone);
  // The black is the white scaled by k, so the light at zero drive matches the share k that the
  // read below gives to each of the other channels.
  ASSERT_EQ(TessoExtSetRGB(h, kRed, kGreen, kBlue, kWhite, Scaled(kWhite, k), TessoExtBlackLevelReflected),
            TessoErrorNone);
  colour back[3], bare[3];
  ASSERT_EQ(TessoExtGetRGB(h, k, k, k, &back[0], &back[1], &back[2]), TessoErrorNone);
  // With all shares at 0 the colorants come back alone, without light from the other channels.
  ASSERT_EQ(TessoExtGetRGB(h, 0, 0, 0, &bare[0], &bare[1], &bare[2]), TessoErrorNone);
  const colour* measured[3] = {&kRed, &kGreen, &kBlue};
  const double wx = ChromaX(kWhite), wy = ChromaY(kWhite);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(back[c].x, ChromaX(*measured[c]), 1e-4) << c;
    EXPECT_NEAR(back[c].y, ChromaY(*measured[c]), 1e-4) << c;
    // The x in the record has to agree with the X, Y, Z of the same record, not just with the
    // measurement.
    EXPECT_DOUBLE_EQ(back[c].x, ChromaX(back[c]));
    // Absolute: these primaries add up to the white, so each one is the
    // measured primary with its share of the two others' black light.
    EXPECT_NEAR(back[c].Y, measured[c]->Y * (1 + 2 * k), 0.01) << c;
    // The colorants alone are more saturated than the measurement.
    EXPECT_GT(Distance(wx, wy, bare[c].x, bare[c].y), Distance(wx, wy, back[c].x, back[c].y) + 1e-3) << c;
  }
}

TEST_F(ExtWhite, GetRGBPutsBackTheOtherChannelsLightAtZeroDrive) {
  ASSERT_EQ(TessoExtSetWhite(h, kWhite, 120), TessoErrorNone);
  ASSERT_EQ(TessoExtSetRGB(h, kRed, kGreen, kBlue, kWhite, Colour(0, 0, 0), TessoExtBlackLevelNotReflected),
            TessoErrorNone);
  colour n[3];
  ASSERT_EQ(TessoExtGetRGB(h, 0, 0, 0, &n[0], &n[1], &n[2]), TessoErrorNone);
  // At full drive the three channels give the white, so their Y values add up to the 120 set as
  // luminance.
  EXPECT_NEAR(n[0].Y + n[1].Y + n[2].Y, 120.0, 0.01);
  colour out[3] = {Colour(1, 1, 1), Colour(1, 1, 1), Colour(1, 1, 1)};
  // Three different shares, so a share applied to the wrong channel changes the sums.
  const double b[3] = {0.1, 0.2, 0.3};
  ASSERT_EQ(TessoExtGetRGB(h, b[0], b[1], b[2], &out[0], &out[1], &out[2]), TessoErrorNone);
  for (int p = 0; p < 3; ++p) {
    // The primary itself counts in full and each other channel with its own share: for red the
    // weights are 1, 0.2 and 0.3.
    const double w[3] = {p == 0 ? 1.0 : b[0], p == 1 ? 1.0 : b[1], p == 2 ? 1.0 : b[2]};
    EXPECT_NEAR(out[p].X, w[0] * n[0].X + w[1] * n[1].X + w[2] * n[2].X, 1e-9) << p;
    EXPECT_NEAR(out[p].Y, w[0] * n[0].Y + w[1] * n[1].Y + w[2] * n[2].Y, 1e-9) << p;
    EXPECT_NEAR(out[p].Z, w[0] * n[0].Z + w[1] * n[1].Z + w[2] * n[2].Z, 1e-9) << p;
    // Each colour is overwritten whole.
    for (double v : out[p].reserved1) EXPECT_EQ(v, 0.0);
    for (double v : out[p].reserved2) EXPECT_EQ(v, 0.0);
  }
}

TEST_F(ExtWhite, GetRGBWithoutChadAdaptsBackByWtpt) {
  // D50 as the red colorant adapts back to the white of 'wtpt'.
  ASSERT_EQ(TessoSetWTPTtag(h, 0.9505, 1.0, 1.089), TessoErrorNone);
  ASSERT_EQ(TessoSetRedXYZtag(h, 0.9642, 1.0, 0.8249), TessoErrorNone);
  // Green and blue have to exist, because a missing colorant makes the read fail; as zeros they
  // add nothing to red.
  ASSERT_EQ(TessoSetGreenXYZtag(h, 0, 0, 0), TessoErrorNone);
  ASSERT_EQ(TessoSetBlueXYZtag(h, 0, 0, 0), TessoErrorNone);
  colour c[3];
  ASSERT_EQ(TessoExtGetRGB(h, 0, 0, 0, &c[0], &c[1], &c[2]), TessoErrorNone);
  // No 'lumi' is set, so the result stays on the scale where the white has Y = 1.
  EXPECT_NEAR(c[0].X, 0.9505, 1e-4);
  EXPECT_NEAR(c[0].Y, 1.0, 1e-4);
  EXPECT_NEAR(c[0].Z, 1.089, 1e-4);
  EXPECT_EQ(c[1].Y, 0.0);
}

TEST_F(ExtWhite, NegativeColorantComponentIsWrittenAsZero) {
  // A red without Z leaves the D65-to-D50 adaptation with a negative Z.
  ASSERT_EQ(
      TessoExtSetRGB(h, Colour(0.7, 0.3, 0.0), kGreen, kBlue, kWhite, Colour(0, 0, 0), TessoExtBlackLevelNotReflected),
      TessoErrorNone);
  const XYZ red = Read(TessoGetRedXYZtag, h);
  // X and Y must keep plausible values, which shows that the negative Z was replaced alone and the
  // colorant not zeroed as a whole.
  EXPECT_GT(red[0], 0.3);
  EXPECT_GT(red[1], 0.1);
  EXPECT_EQ(red[2], 0.0);
}

TEST_F(ExtWhite, SetRGBFailsAtTheFirstRefusedColorant) {
  // A known blue set beforehand: finding it unchanged below proves that the call stopped before
  // blue.
  ASSERT_EQ(TessoSetBlueXYZtag(h, 0.125, 0.25, 0.5), TessoErrorNone);
  // The white lies outside the primaries' triangle: red gets a negative
  // amount (all clamped to 0.0), green a Y above 1.
  EXPECT_EQ(TessoExtSetRGB(h, Colour(0.64, 0.33, 0.03), Colour(0.3, 0.6, 0.1), Colour(0.9, 0.05, 0.05), kWhite,
                           Colour(0, 0, 0), TessoExtBlackLevelNotReflected),
            TessoErrorBadValue);
  // Red was written before green was refused and is not rolled back, so a failed call can leave
  // the profile partly changed.
  EXPECT_EQ(Read(TessoGetRedXYZtag, h), (XYZ{0, 0, 0}));
  EXPECT_EQ(TessoGetGreenXYZtag(h, nullptr, nullptr, nullptr), TessoErrorNoTag);
  EXPECT_EQ(Read(TessoGetBlueXYZtag, h), (XYZ{0.125, 0.25, 0.5}));

  // A white of Y = 0 gives non-finite colorants, refused at red.
  TessoDeleteTag(h, Sig("rXYZ"));
  EXPECT_EQ(TessoExtSetRGB(h, kRed, kGreen, kBlue, Colour(1, 0, 1), Colour(0, 0, 0), TessoExtBlackLevelReflected),
            TessoErrorBadValue);
  EXPECT_EQ(TessoGetRedXYZtag(h, nullptr, nullptr, nullptr), TessoErrorNoTag);
  // The handle is looked up by the first setter, after the arithmetic.
  EXPECT_EQ(
      TessoExtSetRGB(kUnknownHandle, kRed, kGreen, kBlue, kWhite, Colour(0, 0, 0), TessoExtBlackLevelNotReflected),
      TessoErrorNoProfile);
  // Unknown handle and unusable white together: BadValue wins, because the colorant is refused
  // before the handle is looked up.
  EXPECT_EQ(TessoExtSetRGB(kUnknownHandle, kRed, kGreen, kBlue, Colour(1, 0, 1), Colour(0, 0, 0),
                           TessoExtBlackLevelNotReflected),
            TessoErrorBadValue);
}

TEST_F(ExtWhite, GetRGBFailures) {
  colour c[3] = {Colour(1, 2, 3), Colour(1, 2, 3), Colour(1, 2, 3)};
  // The handle is unknown as well, so Failed shows that the null outputs are noticed first.
  EXPECT_EQ(TessoExtGetRGB(kUnknownHandle, 0, 0, 0, nullptr, &c[1], &c[2]), TessoErrorFailed);
  EXPECT_EQ(TessoExtGetRGB(kUnknownHandle, 0, 0, 0, &c[0], nullptr, &c[2]), TessoErrorFailed);
  EXPECT_EQ(TessoExtGetRGB(kUnknownHandle, 0, 0, 0, &c[0], &c[1], nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoExtGetRGB(kUnknownHandle, 0, 0, 0, &c[0], &c[1], &c[2]), TessoErrorNoProfile);
  ASSERT_EQ(TessoSetRedXYZtag(h, 0.5, 0.25, 0), TessoErrorNone);
  // Red and blue are there and green is missing, so the failure comes with part of the data
  // readable; the outputs must still all be as before.
  ASSERT_EQ(TessoSetBlueXYZtag(h, 0.125, 0, 0.5), TessoErrorNone);
  EXPECT_EQ(TessoExtGetRGB(h, 0, 0, 0, &c[0], &c[1], &c[2]), TessoErrorNoTag);
  for (const colour& v : c) {
    EXPECT_EQ(v.X, 1.0);
    // Colour fills the reserved fields with 7.0 by default. A successful read would have cleared
    // them.
    EXPECT_EQ(v.reserved1[0], 7.0);
  }
}

TEST_F(ExtWhite, LittleCmsMapsTheWhiteToD50AndEachPrimaryToItsColorant) {
  const colour black = Colour(0.3, 0.3, 0.35);
  ASSERT_EQ(TessoExtSetWhite(h, kWhite, 120), TessoErrorNone);
  ASSERT_EQ(TessoExtSetRGB(h, kRed, kGreen, kBlue, kWhite, black, TessoExtBlackLevelReflected), TessoErrorNone);
  // The rest of a matrix-shaper display profile: linear curves, its header.
  ASSERT_EQ(TessoSetRedTRCtagGamma(h, 1.0), TessoErrorNone);
  ASSERT_EQ(TessoSetGreenTRCtagGamma(h, 1.0), TessoErrorNone);
  ASSERT_EQ(TessoSetBlueTRCtagGamma(h, 1.0), TessoErrorNone);
  ASSERT_EQ(TessoSetVersion(h, 4.2), TessoErrorNone);
  ASSERT_EQ(TessoSetProfClass(h, Sig("mntr")), TessoErrorNone);
  ASSERT_EQ(TessoSetColorSpace(h, Sig("RGB ")), TessoErrorNone);
  ASSERT_EQ(TessoSetPCS(h, Sig("XYZ ")), TessoErrorNone);
  // Taken as stored, rounding included, to serve as the expected output for the three primaries.
  const auto colorants = Colorants(h);

  cmsHPROFILE peer = LcmsOpen(WrittenBytes(h));
  ASSERT_NE(peer, nullptr);
  const auto* wtpt = static_cast<const cmsCIEXYZ*>(cmsReadTag(peer, cmsSigMediaWhitePointTag));
  const auto* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(peer, cmsSigLuminanceTag));
  const auto* chad = static_cast<const double*>(cmsReadTag(peer, cmsSigChromaticAdaptationTag));
  // Fatal, because the three pointers are dereferenced right after it.
  ASSERT_TRUE(wtpt && lumi && chad);
  EXPECT_NEAR(wtpt->X, 0.9642, 1e-4);
  EXPECT_NEAR(wtpt->Y, 1.0, 1e-4);
  EXPECT_NEAR(wtpt->Z, 0.8249, 1e-4);
  EXPECT_EQ(lumi->Y, 120.0);
  // 'chad' takes the measured white, relative to its Y, to D50.
  const double w[3] = {kWhite.X / kWhite.Y, 1.0, kWhite.Z / kWhite.Y};
  const double d50[3] = {0.9642, 1.0, 0.8249};
  for (int r = 0; r < 3; ++r)
    EXPECT_NEAR(chad[3 * r] * w[0] + chad[3 * r + 1] * w[1] + chad[3 * r + 2] * w[2], d50[r], 1e-4);

  cmsHPROFILE xyz = cmsCreateXYZProfile();
  // Relative colorimetric leaves the white at D50 and does not scale it back by the media white,
  // so the results can be compared with the colorants directly.
  cmsHTRANSFORM t = cmsCreateTransform(peer, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_NE(t, nullptr);
  const double inputs[4][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Full white must give D50, the sum of the colorants; each single channel must give its own
  // column.
  const XYZ expected[4] = {{0.9642, 1.0, 0.8249}, colorants[0], colorants[1], colorants[2]};
  for (int i = 0; i < 4; ++i) {
    cmsCIEXYZ out;
    cmsDoTransform(t, inputs[i], &out, 1);
    EXPECT_NEAR(out.X, expected[i][0], 2e-4) << i;
    EXPECT_NEAR(out.Y, expected[i][1], 2e-4) << i;
    EXPECT_NEAR(out.Z, expected[i][2], 2e-4) << i;
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(xyz);
  cmsCloseProfile(peer);
}

}  // namespace
