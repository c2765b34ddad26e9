// The black level of a display measurement: the channel levels and the
// black ratio, their independence of scale, and the optional outs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "colours.h"
#include "tessokit.h"

namespace {

// Checks TessoExtCalcBlackLevel, which takes measured primaries, white and black and returns three
// channel levels and a black ratio through pointers. Most tests go through one helper that expects
// success and hands the four results back together. They compare these with tabulated numbers,
// with a baseline call on changed inputs, or with hand-worked formulas. The null-pointer test
// calls the function directly, since it must choose which outs to pass.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN defaults make an out that was never written fail both EXPECT_NEAR and EXPECT_EQ, where a
// zero could pass for a real level.
struct Levels {
  double red = kNaN, green = kNaN, blue = kNaN, ratio = kNaN;
};
Levels Calc(const colour& red, const colour& green, const colour& blue, const colour& white, const colour& black) {
  Levels l;
  EXPECT_EQ(TessoExtCalcBlackLevel(red, green, blue, white, black, &l.red, &l.green, &l.blue, &l.ratio),
            TessoErrorNone);
  return l;
}

TEST(ExtBlack, LevelsOfTheMeasuredBlack) {
  struct Case {
    colour black;
    Levels expected;
  };
  // The ratio is black Y over white Y: 0.3 / 100 = 0.003. Negative black comes out as zero, not as
  // negative levels.
  const Case cases[] = {
      {Colour(0, 0, 0), {0, 0, 0, 0}},
      {Colour(-0.1, -0.1, -0.1), {0, 0, 0, 0}},
      {Scaled(kWhite, 0.003), {0.002490, 0.002490, 0.002490, 0.003}},
      {Colour(0.3, 0.3, 0.35), {0.002793, 0.002379, 0.002701, 0.003}},
  };
  for (const Case& c : cases) {
    const Levels l = Calc(kRed, kGreen, kBlue, kWhite, c.black);
    // The expected levels are rounded to six decimals, hence a looser tolerance than for the
    // ratio.
    EXPECT_NEAR(l.red, c.expected.red, 5e-7) << c.black.X;
    EXPECT_NEAR(l.green, c.expected.green, 5e-7) << c.black.X;
    EXPECT_NEAR(l.blue, c.expected.blue, 5e-7) << c.black.X;
    EXPECT_NEAR(l.ratio, c.expected.ratio, 1e-15) << c.black.X;
  }
}

TEST(ExtBlack, IndependentOfScaleAndOfTheUnreadFields) {
  const colour black = Colour(0.3, 0.3, 0.35);
  const Levels base = Calc(kRed, kGreen, kBlue, kWhite, black);
  for (double k : {0.01, 7.0, 1000.0}) {
    // All five colours take the same factor; scaling the black alone would change the ratio.
    const Levels l = Calc(Scaled(kRed, k), Scaled(kGreen, k), Scaled(kBlue, k), Scaled(kWhite, k), Scaled(black, k));
    EXPECT_NEAR(l.red, base.red, 1e-15) << k;
    EXPECT_NEAR(l.green, base.green, 1e-15) << k;
    EXPECT_NEAR(l.blue, base.blue, 1e-15) << k;
    EXPECT_NEAR(l.ratio, base.ratio, 1e-15) << k;
  }
  auto marked = [](const colour& c) { return Colour(c.X, c.Y, c.Z, -99.0); };
  const Levels l = Calc(marked(kRed), marked(kGreen), marked(kBlue), marked(kWhite), marked(black));
  // Exact equality holds here because X, Y and Z are untouched, while scaling above may round.
  EXPECT_EQ(l.red, base.red);
  EXPECT_EQ(l.green, base.green);
  EXPECT_EQ(l.blue, base.blue);
  EXPECT_EQ(l.ratio, base.ratio);
}

TEST(ExtBlack, NullOutsAreSkipped) {
  const colour black = Colour(0.3, 0.3, 0.35);
  const Levels all = Calc(kRed, kGreen, kBlue, kWhite, black);
  const double expected[4] = {all.red, all.green, all.blue, all.ratio};
  for (unsigned mask = 0; mask < 16; ++mask) {
    double v[4] = {kNaN, kNaN, kNaN, kNaN};
    double* outs[4];
    // Bit i of the mask requests out i: mask 5 passes red and blue and leaves green and ratio
    // null.
    for (int i = 0; i < 4; ++i) outs[i] = (mask >> i & 1) ? &v[i] : nullptr;
    ASSERT_EQ(TessoExtCalcBlackLevel(kRed, kGreen, kBlue, kWhite, black, outs[0], outs[1], outs[2], outs[3]),
              TessoErrorNone);
    for (int i = 0; i < 4; ++i) {
      if (mask >> i & 1)
        EXPECT_EQ(v[i], expected[i]) << mask << " " << i;
      else
        EXPECT_TRUE(std::isnan(v[i])) << mask << " " << i;
    }
  }
}

TEST(ExtBlack, DegenerateMeasurementsAreNotReported) {
  // Two equal primaries: the matrix stands in for its own inverse, scaled
  // to its largest row sum (the first row's, 100.53).
  const Levels singular = Calc(kRed, kRed, kBlue, kWhite, Colour(0.3, 0.3, 0.35));
  // The black divided by the white's Y of 100.
  const double b[3] = {0.003, 0.003, 0.0035};
  EXPECT_NEAR(singular.red, (41.24 * b[0] + 41.24 * b[1] + 18.05 * b[2]) / 100.53, 1e-15);
  EXPECT_NEAR(singular.green, (21.26 * b[0] + 21.26 * b[1] + 7.22 * b[2]) / 100.53, 1e-15);
  EXPECT_NEAR(singular.blue, (1.93 * b[0] + 1.93 * b[1] + 95.05 * b[2]) / 100.53, 1e-15);
  // A white of Y = 0 gives non-finite results, still with success.
  const Levels dark = Calc(kRed, kGreen, kBlue, Colour(1, 0, 1), Colour(0.3, 0.3, 0.35));
  EXPECT_FALSE(std::isfinite(dark.ratio));
  EXPECT_FALSE(std::isfinite(dark.red));
}

}  // namespace
