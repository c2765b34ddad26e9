// Display measurements from a CGATS chart, as ArgyllCMS's dispread writes
// them in a .ti3: drive values RGB_R, RGB_G, RGB_B in 0 ... 100 with the
// measured XYZ_X, XYZ_Y, XYZ_Z (normalised to Y = 100 for the white), and
// the white's absolute luminance in LUMINANCE_XYZ_CDM2.
//
// The white, black and primaries are the averages of the patches at full,
// zero and single-channel full drive. Each channel's curve is the amount of
// its primary in the patches of its single-channel ramp (the least-squares
// projection of XYZ - black onto primary - black), or, when the chart has
// no such ramps, the amount of the white in the grey ramp, one curve for
// all three. The ramp is made monotonic when it departs from that by no
// more than measurement noise, and interpolated with monotonic cubic
// Hermite pieces (slopes that meet Fritsch and Carlson's conditions) to a
// table.
#pragma once

#include <cstddef>
#include <string_view>

#include "cgats.h"
#include "measurements.h"

namespace tool {

// The least number of distinct drive levels between 0 and 100 a ramp needs.
constexpr std::size_t kTi3MinRampSteps = 3;
// How far (in output, full drive = 1) a ramp may step back for the steps to
// be averaged into a monotonic curve rather than refused.
constexpr double kTi3RepairTolerance = 0.01;

// The measurements of the first table with RGB and XYZ fields, with curve
// tables of tableSize (256 or 1024) entries. Throws InputError, its message
// naming the line where the file gives the problem.
Measurements MeasurementsFromCgats(const CgatsFile& file, std::size_t tableSize);

// ParseCgats, then MeasurementsFromCgats. Throws InputError.
Measurements ReadTi3(std::string_view text, std::size_t tableSize);

}  // namespace tool
