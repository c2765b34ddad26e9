// Display measurements from a CGATS chart, as ArgyllCMS's dispread writes
// them in a .ti3: drive values RGB_R, RGB_G, RGB_B in 0 ... 100 with the
// measured XYZ_X, XYZ_Y, XYZ_Z (normalised to Y = 100 for the white), and
// the white's absolute luminance in LUMINANCE_XYZ_CDM2.
//
// Every patch is fitted to one display model (fit.h): per-channel monotone
// shaper curves and the matrix of the primaries, with the black's colour at
// zero drive. The measurements it gives carry the fitted white and
// primaries and curve tables that already hold the black, so the library
// is to apply no black of its own (both black switches off).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cgats.h"
#include "measurements.h"

namespace tool {

// The measurements of the first table with RGB and XYZ fields, with curve
// tables of tableSize (256 or 1024) entries. withBlack false: zero drive
// gives no light. Throws InputError, its message naming the line where the
// file gives the problem. A chart that was never measured (a CTI1 or CTI2
// table, whose XYZ are only expected colours) is refused, and so is a file
// without such a table, saying what it holds where its identifier tells.
Measurements MeasurementsFromCgats(const CgatsFile& file, std::size_t tableSize, bool withBlack = true);

// The patches of the first table with RGB and XYZ fields, refused as
// above. Throws InputError.
std::vector<ChartPatch> ChartPatches(const CgatsFile& file);

// The number in a CGATS field (a leading '+' allowed); anything else, or a
// number that is not finite, throws InputError naming the line and field.
double CgatsNumber(const std::string& text, const char* field, std::size_t line);

// ParseCgats, then MeasurementsFromCgats. Throws InputError.
Measurements ReadTi3(std::string_view text, std::size_t tableSize, bool withBlack = true);

}  // namespace tool
