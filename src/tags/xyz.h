// XYZ-valued tags ('rXYZ', 'gXYZ', 'bXYZ', 'wtpt', 'bkpt', 'lumi') and the
// chromatic adaptation tag ('chad'), read and written as doubles. The
// profile builders call these operations directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IccDefs.h"
#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// An XYZ colour in single precision.
struct FloatXYZ {
  icFloatNumber X, Y, Z;
};

// The D50 white of the profile connection space in single precision, as the
// 'wtpt' setters and the single-precision Bradford adaptation use it. The
// header's illuminant (icc/IccProfile.cpp) and the double-precision
// adaptation of display/white.cpp write the same white in their own
// precision.
inline constexpr FloatXYZ kD50{0.9642f, 1.0f, 0.8249f};

// The chromatic adaptation tag: a 3×3 matrix of s15Fixed16 numbers.
inline constexpr icTagSignature kChad = icSig("chad");
inline constexpr size_t kChadElements = 9;

// Reads the first XYZNumber of the 'XYZ ' tag under sig; each out may be
// null and is then skipped. TessoErrorNoProfile, TessoErrorNoTag, or
// TessoErrorTagType for another type or a tag without entries.
TessoError ReadXYZTag(ProfileTarget& target, icTagSignature sig, double* x, double* y, double* z);

// Replaces the tag under sig by a new 'XYZ ' tag of one entry, appended at
// the end of the tag table. Except for 'lumi' the values must lie in
// X -1 ... 2, Y 0 ... 1, Z -1 ... 2 (NaN never does): otherwise
// TessoErrorBadValue, before the handle is looked up. Values beyond the
// s15Fixed16 range are clamped.
TessoError WriteXYZTag(ProfileTarget& target, icTagSignature sig, double x, double y, double z);

// Reads values[0 .. count-1] from the 's15Fixed16 array' ('sf32') tag
// under sig, in element order. values null: TessoErrorFailed. An element at or past
// the tag's end stops the loop with TessoErrorIndex; the elements before it
// have been written.
TessoError ReadFixedArrayTag(ProfileTarget& target, icTagSignature sig, double* values, size_t count);

// Replaces the tag under sig by a new 'sf32' tag of count elements, the
// values clamped to the s15Fixed16 range (no other check). values null:
// TessoErrorFailed.
TessoError WriteFixedArrayTag(ProfileTarget& target, icTagSignature sig, const double* values, size_t count);

}  // namespace tesso
