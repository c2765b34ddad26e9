// Display measurements from a CGATS chart, as ArgyllCMS's dispread writes
// them in a .ti3: drive values RGB_R, RGB_G, RGB_B in 0 ... 100 with the
// measured XYZ_X, XYZ_Y, XYZ_Z (normalised to Y = 100 for the white), and
// the white's absolute luminance in LUMINANCE_XYZ_CDM2.
//
// Every patch of a set of readings is fitted to one display model (fit.h):
// per-channel monotone shaper curves and the matrix of the primaries, with
// the black's colour at zero drive. The measurements it gives carry the
// fitted white and primaries and curve tables that already hold the black,
// so the builder is to apply no black of its own (both black switches off).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "profiling/cgats.h"
#include "profiling/fit.h"
#include "profiling/measurements.h"
#include "profiling/objects.h"

namespace tesso::profiling {

// The readings of the first table with RGB and XYZ fields, its CAL table
// and its luminance. Throws InputError, its message naming the line where
// the file gives the problem. A chart that was never measured (a CTI1 or
// CTI2 table, whose XYZ are only expected colours) is refused, and so is a
// file without such a table, saying what it holds where its identifier
// tells.
std::shared_ptr<Readings> ReadingsFromCgats(const CgatsFile& file);

// The fitted model, the measured black it was fitted with and the
// measured white (the mean of the full-drive patches), in the patches'
// scale, for a model made on top of it.
struct FittedDisplay {
  FitResult result;
  std::array<double, 3> black{}, white{};
};

// The measurements of the model fitted to the readings, with curve tables
// of tableSize (256 or 1024) entries. withBlack false: zero drive gives no
// light. fitted, when not null, gets the model itself. Throws InputError.
Measurements MeasurementsFromReadings(const Readings& readings, std::size_t tableSize, bool withBlack = true,
                                      FittedDisplay* fitted = nullptr);

// ParseCgats, ReadingsFromCgats, then MeasurementsFromReadings. Throws
// InputError (CgatsError for the syntax).
Measurements ReadTi3(std::string_view text, std::size_t tableSize, bool withBlack = true);

// The number in a CGATS field (a leading '+' allowed); anything else, or a
// number that is not finite, throws InputError naming the line and field.
double CgatsNumber(std::string_view text, const char* field, std::size_t line);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF): a patch's id must be.
bool IsUtf8(std::string_view s);

}  // namespace tesso::profiling
