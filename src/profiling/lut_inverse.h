// The inverse tables of a LUT display profile: B2A0, B2A1 and B2A2, PCS
// XYZ (relative colorimetric: the display's white at D50, Y 1) to device
// RGB, made from the display's forward function by inverting it at every
// grid point.
//
// The grid: input curves take X / Xn, Y / Yn and Z / Zn (the 16-bit PCS
// encoding, 1.0 = 0x8000, clipped at D50's X, Y, Z) to their CIE
// lightness over 100, so that CIELAB is linear over each grid cell. The
// table holds each channel's light (its ramp's colour, with the others
// off, relative to full drive), from -1/6 to 7/6, and the output curves
// (lut16 output tables, lutBtoA A curves) turn lights into device values,
// clipping to 0 ... 1.
//
// A grid point inside the gamut holds the device values that show it.
// Colours the display cannot show are clipped towards the neutral axis:
// lightness clamped between the black's and the white's, then the colour
// moved along the straight line in CIELAB towards the black-white axis
// at that lightness (keeping its hue about the axis) to the gamut's
// surface. Grid points within half a grid cell (its CIELAB diagonal) of
// the surface hold instead the lights of the nearest colour shown plus
// the linear step to theirs, so that the table stays smooth across the
// surface and colours shown near it come back accurately; between half
// a cell and a cell out the two are blended smoothly. The table then
// holds the values that fit these best (least squares weighted by how
// much the colour moves with each light) at the grid points and, under
// tetrahedral interpolation, at the colours shown at six points within
// each cell. The three intents hold the same colorimetric table: no
// perceptual mapping is made.
//
// Round trips PCS -> device -> PCS through Little CMS, colours shown
// (ΔE2000, mean): an additive display 0.13 at 17 points, 0.03 at 33; a
// panel with a white subpixel 0.34 at 17, 0.18 at 25, 0.11 at 33; one
// whose channels leak into each other 0.14 at 17. A 33-point grid takes
// about 0.45 s on one core with a cheap forward function (some 50 calls
// per grid point).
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
// tags, else lutBtoAType), gridPoints per axis (5 ... 33; a display that
// does not add up needs 25 or more for round trips within 0.2). The
// table is computed before any tag is touched. Throws Failure
// (TessoErrorBadValue for a grid out of range, a forward function that
// gives a value that is not a number, or a white no lighter than the
// black).
void WriteInverseTags(int32_t profile, uint32_t version, const ForwardFunction& forward, uint32_t gridPoints);

}  // namespace tesso::profiling
