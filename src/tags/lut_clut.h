// CLUT values of the LUT tags ('A2B0' ... 'B2A2', 'gamt'), for all four LUT
// types ('mft1', 'mft2', 'mAB ', 'mBA '), read and written as doubles. Both
// export families ("InLutType" and "InLutAtoBType") call these operations;
// the exports come from tags/lut_clut_ops.def.
//
// Grid points are numbered in row-major order, the last input channel
// varying fastest: k = ((i0 × g1 + i1) × g2 + i2) ... + i(nIn-1). The values
// of point k are its nOut consecutive values; a whole table is N × nOut
// values, point after point.
//
// Space 'Lab ' and 'XYZ ' select the PCS encodings of the tag type; any
// other space means device values, passed through (held values widened,
// caller's values narrowed to single precision). f is a held value:
//   'Lab '  lut16:        L* = f × 65535 × 100 / 65280,
//                         a*, b* = f × 65535 × 255 / 65280 - 128
//           lut8, AB:     L* = f × 100, a*, b* = f × 255 - 128
//   'XYZ '  lut16, AB:    X, Y, Z = f × 65535 / 32768
//           lut8:         no conversion
// Converted values are the first three channels of a grid point (L*, a*,
// b* or X, Y, Z; fewer when the tag has fewer outputs); channels after the
// third are passed through. The setters invert the formulas from the
// caller's values narrowed to single precision.
//
// After the handle and the tag are found (TessoErrorNoProfile,
// TessoErrorNoTag), a tag of another type gives TessoErrorNoTag to the
// getters and TessoErrorFailed to the setters; a null values pointer
// TessoErrorFailed; a tag without a CLUT TessoErrorNoTag. The setters
// change the CLUT in place (a tag object another signature shares is first
// copied for this signature alone).
#pragma once

#include <cstdint>

#include "IccDefs.h"
#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// The values of grid point index: with space 'Lab ', or 'XYZ ' on any type
// but lut8, the first three (or nOut, if fewer) converted; otherwise all
// nOut unchanged. space (non-null, tested after the lookup) := the
// header's PCS for the A2B tags, its colour space of data for the B2A tags
// and 'gamt'; it is written even when a later check fails. index outside
// 0 ... N-1: TessoErrorIndex.
TessoError GetLutTagCLUTEntry(ProfileTarget& target, icTagSignature sig, int32_t index, uint32_t* space,
                              double* values);
// All N × nOut values in index order, each point converted as by
// GetLutTagCLUTEntry but with every channel written. space as there.
TessoError GetLutTagCLUTEntries(ProfileTarget& target, icTagSignature sig, uint32_t* space, double* values);

// Sets the values of grid point index from values, by tag type:
//   lut16  'Lab ' with nOut 3: three values encoded; 'XYZ ': all nOut
//          values encoded; otherwise nOut values unchanged;
//   lut8   'Lab ' with nOut 3: three values encoded; otherwise nOut values
//          unchanged;
//   AB     'Lab ' or 'XYZ ': the first three channels (or nOut, if fewer)
//          encoded, other channels kept; otherwise nOut values unchanged.
// index outside 0 ... N-1: TessoErrorIndex.
TessoError SetLutTagCLUTEntry(ProfileTarget& target, icTagSignature sig, uint32_t space, int32_t index,
                              const double* values);
// Sets all N × nOut values from values, each point encoded as
// GetLutTagCLUTEntries decodes it.
TessoError SetLutTagCLUTEntries(ProfileTarget& target, icTagSignature sig, uint32_t space, const double* values);

}  // namespace tesso
