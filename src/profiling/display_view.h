// A display profile's colours as colour management takes them, shared by
// the display view and the gamut figures.
#pragma once

#include <lcms2.h>

#include <array>

#include "tessokit.h"

namespace tesso::profiling {

// Device white, red, green, blue and black through the profile (relative
// colorimetric, Little CMS), adapted back from D50 by the inverse of
// adaptation (row-major, the display's white to D50) and times scale: X,
// Y, Z, x, y set, the rest 0.0. Throws Failure when a colour leaves XYZ or
// the matrix has no inverse.
std::array<colour, 5> DeviceColours(cmsContext context, cmsHPROFILE profile, const std::array<double, 9>& adaptation,
                                    double scale);

}  // namespace tesso::profiling
