// The inverse tables of a LUT display profile: B2A0, B2A1 and B2A2, PCS
// XYZ (relative colorimetric: the display's white at D50, Y 1) to device
// RGB, made from the display's forward function by inverting it at every
// grid point. Colours the display cannot show are clipped towards the
// neutral axis: kept at their lightness and hue, brought in in chroma to
// the gamut's surface (lightness first clamped between the black's and
// the white's). The three intents hold the same colorimetric table: no
// perceptual mapping is made.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace tesso::profiling {

// Device RGB 0 ... 1 to PCS XYZ, relative colorimetric, as the profile's
// A2B0 gives it (or the model it was made from). Must be cheap: the
// inverse evaluates it some millions of times. Safe to call from several
// threads at once.
using ForwardFunction = std::function<std::array<double, 3>(const std::array<double, 3>& rgb)>;

// Writes B2A0, B2A1 and B2A2 of the forward function into the profile
// (a handle of the caller's, through the exports; version 0x02xxxxxx: lut16
// tags, else lutBtoAType), gridPoints per axis (5 ... 33). Throws Failure.
void WriteInverseTags(int32_t profile, uint32_t version, const ForwardFunction& forward, uint32_t gridPoints);

}  // namespace tesso::profiling
