// White point, primaries and black level of the display-profile builder.
// The profile keeps the measured white as 'wtpt' = D50, 'chad' = the
// Bradford matrix from the white to D50 and 'lumi' = the white's luminance;
// the colorants 'rXYZ', 'gXYZ', 'bXYZ' hold the primaries adapted to D50,
// corrected so that they add up to it. Tags are read and written through
// the XYZ and 'chad' operations; the operations that take a target raise an
// ExtFailure (display/ext.h) at the first failing step, leaving the tags
// written before it. The exports TessoExtSetWhite, TessoExtGetWhite,
// TessoExtSetRGB, TessoExtGetRGB and TessoExtCalcBlackLevel wrap them.
#pragma once

#include <array>
#include <cstdint>

#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// The profile's adaptation matrix (row-major, from the display's white to
// D50): its 'chad' when all nine elements can be read; else the Bradford
// matrix, in double precision, from its 'wtpt' as read to D50; else (no
// readable 'wtpt', or no such profile) the identity. Never fails.
std::array<double, 9> GetAdaptationMatrix(ProfileTarget& target);

// Writes 'chad' (the single-precision Bradford matrix of the white,
// normalised to Y = 1), 'wtpt' = D50 and, when whiteLuminance > 0.0,
// 'lumi' = (0, whiteLuminance, 0); otherwise 'lumi' is left as it is.
void WriteExtWhite(ProfileTarget& target, const colour& white, double whiteLuminance);

// Reads the white back into X, Y, Z, x, y of *white (its other fields kept):
// 'wtpt' adapted by the inverse of 'chad' (when 'chad' is readable), times
// the 'lumi' Y (when readable). *whiteLuminance := the 'lumi' Y, or 0.0.
// Both pointers non-null; they are written only when everything was read.
// No 'wtpt': TessoErrorNoTag.
void ReadExtWhite(ProfileTarget& target, colour* white, double* whiteLuminance);

// Whether a black-level switch is on: any non-zero value is. A C host may
// pass any 32-bit value, not only the named 0 and 1; in C++ the enum's fixed
// int32_t base holds every such value, and the switch is read as its raw 32
// bits so the test does not depend on that base being there.
bool IsReflected(const TessoExtBlackLevelReflection& switchValue);

// Writes 'rXYZ', 'gXYZ', 'bXYZ', in that order: the measured primaries
// scaled to mix to the white (raised by 1 + 2k), the light the two other
// channels emit at zero drive taken out (k = black.Y / white.Y, 0.0 when
// negative, if reflectBlack; else k = 0.0 and black is not read), adapted
// to D50 in single precision, negative components written as 0.0 (kept
// as they are while an ExactColorants lives on the thread).
void WriteExtPrimaries(ProfileTarget& target, const colour& red, const colour& green, const colour& blue,
                       const colour& white, const colour& black, bool reflectBlack);

// While one lives, WriteExtPrimaries on its thread writes the adapted
// colorants exact, negative components kept (s15Fixed16 holds them): the
// profiling layer's builds, which go through the exports that clamp them.
class ExactColorants {
 public:
  ExactColorants();
  ~ExactColorants();
  ExactColorants(const ExactColorants&) = delete;
  ExactColorants& operator=(const ExactColorants&) = delete;

 private:
  bool outer_;
};

// Reads the primaries back: the colorants adapted back by the inverse of
// GetAdaptationMatrix, each with the others' light at zero drive (the
// channels' relative outputs at zero drive redBlack, greenBlack, blueBlack)
// put back, times the 'lumi' Y (1.0 without 'lumi'). Each colour is
// overwritten whole (X, Y, Z, x, y, every other field 0.0), all three only
// when everything was read. Pointers non-null. A missing colorant:
// TessoErrorNoTag.
void ReadExtPrimaries(ProfileTarget& target, double redBlack, double greenBlack, double blueBlack, colour* red,
                      colour* green, colour* blue);

// The black level of a measurement: the amounts of the three primaries that
// mix to the black, relative to the white and independent of the scale of
// the colours (each 0.0 when negative), and the black ratio
// black.Y / white.Y (0.0 when negative). Touches no profile.
struct ExtBlackLevel {
  double red;
  double green;
  double blue;
  double ratio;
};
ExtBlackLevel CalcExtBlackLevel(const colour& red, const colour& green, const colour& blue, const colour& white,
                                const colour& black);

}  // namespace tesso
