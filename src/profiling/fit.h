// The display model fitted to a chart's patches: XYZ = M f(rgb), with M the
// 3x3 matrix whose columns are the primaries at full drive and f one
// monotone shaper curve per channel, f_c(1) = 1. Each curve is
// o_c + (1 - o_c) s_c(x)^g_c: s_c a monotone cubic through K + 1 evenly
// spaced knots (s_c(0) = 0, s_c(1) = 1, its increments the exponentials of
// free parameters), g_c a power. Below the first knot the curve is its
// value there times (x K)^t_c, t_c the toe's own power: t_c = g_c continues
// a power curve, t_c = 1 is a linear toe (an sRGB curve's). K follows the
// patches (four per interval) and each channel's levels (two per
// interval), 4 to 16. The offsets o = M^-1 black, clipped to the positive
// cone, make zero drive give the measured black with its colour; full drive
// gives the white M 1 whatever the black.
//
// All patches are fitted jointly by Levenberg-Marquardt (Eigen) on the
// CIELAB difference relative to the fitted white, its lightness, chroma and
// hue parts weighted as CIEDE2000 weighs them, with Huber weights, a
// penalty on the curvature of the increments and one drawing each toe's
// power to its curve's, scaled to the noise a robust pass finds (clean
// readings are followed closely, noisy ones smoothed). The start: power
// curves of 2.2 and the least-squares matrix.
//
// Whether the three curves differ is told by the data: the chart is
// fitted with the three alike (one shape and power), alike in shape with
// their own powers, and each its own, each from the last; then a larger
// model is taken where it predicts better, by two-fold cross-validation
// over the patches (its held-out loss less by two standard errors), or
// where the smaller one leaves twice the noise. The smoothing's strength
// (a factor of 1 to 6 on the noise's penalty) is chosen for that model by
// the same halves: the one of least held-out loss. The same patches give
// the same result, bit for bit.
//
// Levenberg-Marquardt works on the sums J^T J and J^T r of the patches'
// rows, gathered patch by patch, so memory does not grow with the patches
// but for a few numbers each, and time grows linearly. A chart of more than
// 4,096 patches (a profile is no better for more) is fitted on an even
// sample of 4,096 of them, each standing for its share of the chart; then
// one more robust pass over every patch refines that, its steps bounded so
// that the fit takes a few seconds at most at any size the reader takes.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tesso::profiling {

struct FitPatch {
  std::array<double, 3> rgb{};  // drive values, 0 ... 1
  std::array<double, 3> xyz{};  // measured, any scale
};

// How far the three curves were found to differ: alike (one shape and
// power), alike in shape but each with its own powers, or each its own.
enum class FitCurves { Alike, OwnPowers, Own };

struct FitResult {
  std::array<double, 3> white{};                   // M 1, in the patches' scale
  std::array<std::array<double, 3>, 3> primary{};  // the columns of M
  std::array<double, 3> black{};                   // M o
  std::array<double, 3> offset{};                  // o
  std::array<std::vector<double>, 3> table;        // f_c at tableSize even steps
  FitCurves curves = FitCurves::Own;
};

// The fewest patches the model is fitted to.
constexpr std::size_t kFitMinPatches = 8;

// What keeps a chart from being fitted: too few patches, patches whose
// drive values do not vary the channels apart (greys only), or a fit that
// found no finite model.
enum class FitProblem { None, TooFewPatches, ChannelsNotSeparated, NoFit };

// Fits the model. black: the measured black (zero drive) in the patches'
// scale; withBlack false fits offsets of 0 (zero drive gives no light).
// Returns the problem, if any, and leaves result unchanged then.
FitProblem FitDisplay(const std::vector<FitPatch>& patches, const std::array<double, 3>& black, bool withBlack,
                      std::size_t tableSize, FitResult& result);

}  // namespace tesso::profiling
