// The LUT display model: the fitted shaper+matrix model with a correction
// in between its shaper curves and its matrix,
//   PCS = A D(u + c(u)),  u = E(F(d)),
// F the three shaper curves, E each channel's linear light encoded as CIE
// lightness encodes luminance, D its inverse (reaching a little beyond
// 0 ... 1), A the matrix of the colorants (PCS XYZ of D50, the white Y 1)
// and c a smooth field over a grid of the encoded cube, interpolated
// tetrahedrally as colour management interpolates a cLUT. On an additive
// display c is 0 and the model is the shaper+matrix model.
//
// The field is fitted to the patches by regularised least squares on their
// CIELAB difference (Gauss-Newton, linearised at the current prediction):
// a penalty on the differences between neighbouring nodes keeps it smooth, a
// weak one on its values pulls it to 0 where no patch is near. The weight
// of the penalties is chosen by 5-fold cross-validation over the patches
// (deterministic folds: patch i in fold i mod 5), and on a large chart a
// coarser grid too; the 0 field is taken unless the field predicts held-out
// patches clearly better, and always for patches that lie in fewer than
// half of the cube's 27 thirds (ramps, greys and primaries, a dozen
// patches): those give the matrix model. Memory and time grow linearly
// with the patches (their sums go into a sparse system of the grid's size,
// at most 13 points per axis, a finer grid asked for resampled from it).
//
// Written as version 4 (lutAtoBType): A curves E(F(d)) at the shaper's
// steps, the field as a cLUT of corrected encoded values, M curves D, the
// matrix A (with offsets where D goes below no light), B curves identity;
// so with no field the cLUT is an identity and the table gives the
// matrix/TRC tags' colours. Version 2 (lut16): the model sampled into a
// cLUT of power-encoded PCS XYZ, its output tables decoding it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "profiling/chart.h"
#include "profiling/objects.h"

namespace tesso::profiling {

using Rgb = std::array<double, 3>;

// Shaper curves and matrix: device RGB to PCS XYZ. The LUT works on each
// channel's linear light encoded as CIE lightness encodes luminance (0 for
// the channel's own black, 1 at full drive), so that a correction weighs
// alike in the dark and in the light.
struct ShaperMatrix {
  std::array<std::vector<double>, 3> table;     // F_c at even steps over 0 ... 1 (2 entries at least)
  std::array<std::array<double, 3>, 3> matrix;  // rows: PCS X, Y, Z from the three linear channels
  double Linear(int c, double d) const;         // F_c(d), d clamped to 0 ... 1
  Rgb Pcs(const Rgb& d) const;
  // The encoded value of drive d, interpolated between the tables' steps.
  double Encode(int c, double d) const;
  // Linear light of an encoded value (any value: linear below the toe,
  // cubic above it), and its slope.
  double Decode(int c, double u) const;
  double DecodeSlope(int c, double u) const;
  // The lowest encoded value a correction reaches, kLowerMargin below no
  // light's; the highest is 1 + kUpperMargin.
  double Lowest(int c) const;
};

// How far above full drive's encoded value, and below no light's, a
// correction reaches (a channel's light may need to go negative where the
// matrix's gamut is not the display's: on a panel with a white subpixel
// the matrix fitted to it makes saturated colours of light that a channel
// must take back, about a tenth of its full light; the lower margin of 1.0,
// -0.11 of full light, reaches that, where 0.3, -0.03, clipped them).
constexpr double kUpperMargin = 0.6, kLowerMargin = 1.0;

// A field of corrections of the encoded values over a grid x grid x grid
// of their cube, the first channel slowest.
struct CorrectionField {
  uint32_t grid = 0;
  std::vector<Rgb> node;  // empty: no correction
  Rgb At(const Rgb& d) const;
  bool Zero() const { return node.empty(); }
};

// The LUT model: the encoded values corrected, within Lowest ... 1 +
// kUpperMargin.
struct LutModel {
  ShaperMatrix shaper;
  CorrectionField field;
  Rgb Pcs(const Rgb& d) const;
};

// A patch for the LUT fit: drive values and its colour in the PCS frame.
struct PcsPatch {
  Rgb rgb{};
  Rgb pcs{};
};

// The grid for a chart of n patches.
uint32_t ChartGrid(std::size_t patches);

// The field of the given smoothing weight fitted to the patches (only those
// with use[i], when use is not empty) in the given Gauss-Newton passes.
CorrectionField FitCorrection(const ShaperMatrix& shaper, const std::vector<PcsPatch>& patches,
                              const std::vector<char>& use, uint32_t grid, double smoothing, int passes);

// Mean CIEDE2000 of the model over the patches (with use[i]; all when use
// is empty).
double MeanDeltaE(const LutModel& model, const std::vector<PcsPatch>& patches, const std::vector<char>& use);

// The outcome of a LUT fit for the readings of a fitted display.
struct LutChoice {
  uint32_t model = 0;  // TESSO_DISPLAY_MODEL_MATRIX or _LUT
  uint32_t grid = 0;
  LutModel lut;  // relative to its own white (D50 in PCS)
  Rgb white{};   // that white in the patches' scale
  double matrixMean = -1.0, lutMean = -1.0, heldOutMatrix = -1.0, heldOutLut = -1.0, noise = -1.0;
  std::string reason;
};

// Fits the LUT model to the readings on top of the profile just built
// (its colorants and curves, read back through the exports), relative to
// the measured white, and chooses
// the model: displayModel TESSO_DISPLAY_MODEL_LUT takes the LUT,
// TESSO_DISPLAY_MODEL_AUTO the better in held-out error (the shaper+matrix
// refitted on each fold). grid: 0 for the chart's. Throws Failure.
LutChoice ChooseDisplayModel(int32_t profile, uint32_t displayModel, uint32_t grid, const Readings& readings,
                             const FittedDisplay& fitted, bool withBlack, std::size_t tableSize);

// Writes A2B0 of the model (version 0x02xxxxxx: a lut16 of power-encoded
// PCS XYZ on a grid of at least 17 points; else a lutAtoBType: A curves
// identity, the field as a cLUT of corrected drive values, the shaper
// curves as M curves, the matrix, B curves identity) and B2A0-2 through
// the inverse tables; and 'chad' from the white (the patches' scale) the
// table is relative to. Throws Failure.
void WriteLutTags(int32_t profile, uint32_t version, const LutModel& model, const Rgb& white);

// The cLUT points per axis of the A2B0 that WriteLutTags writes.
uint32_t WrittenGrid(uint32_t version, const LutModel& model);

}  // namespace tesso::profiling
