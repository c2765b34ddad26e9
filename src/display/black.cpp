/*
 * Works out how much of each primary adds up to a measured black, and the black-to-white luminance
 * ratio. The primaries form the columns of a matrix whose scaled inverse turns the black's XYZ
 * into three channel levels. The export runs this inside ExtBoundary, so a raised ExtFailure comes
 * back as its code.
 */
#include "display/ext.h"
#include "display/matrix.h"
#include "display/white.h"

namespace tesso {

ExtBlackLevel CalcExtBlackLevel(const colour& red, const colour& green, const colour& blue, const colour& white,
                                const colour& black) {
  const ExtMatrix measured({red.X, green.X, blue.X,  //
                            red.Y, green.Y, blue.Y,  //
                            red.Z, green.Z, blue.Z});
  // Scaled to a largest row sum of 1, the inverse no longer depends on the
  // scale in which the primaries are given.
  const ExtMatrix unmix = measured.Inverse().ScaledToRowSum(1.0);
  const ExtMatrix levels = unmix * ExtMatrix::Column(black.X / white.Y, black.Y / white.Y, black.Z / white.Y);
  // Unmixing can give a slightly negative share when black lies outside the primaries' gamut; such
  // a level becomes 0.
  const auto positive = [](double v) { return v < 0.0 ? 0.0 : v; };
  return {positive(levels.At(0, 0)), positive(levels.At(1, 0)), positive(levels.At(2, 0)), positive(black.Y / white.Y)};
}

}  // namespace tesso

extern "C" {

TESSO_API TessoError TessoExtCalcBlackLevel(colour red, colour green, colour blue, colour white, colour black,
                                            double* redLevel, double* greenLevel, double* blueLevel,
                                            double* blackRatio) {
  return tesso::ExtBoundary([&] {
    const tesso::ExtBlackLevel level = tesso::CalcExtBlackLevel(red, green, blue, white, black);
    // A null pointer skips that result, and nothing is written if the calculation raised.
    if (redLevel) *redLevel = level.red;
    if (greenLevel) *greenLevel = level.green;
    if (blueLevel) *blueLevel = level.blue;
    if (blackRatio) *blackRatio = level.ratio;
  });
}

}  // extern "C"
