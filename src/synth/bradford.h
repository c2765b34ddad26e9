// Linear Bradford chromatic adaptation to the D50 white, in single
// precision, as the library uses it when it writes profiles.
#pragma once

#include <array>

#include "IccDefs.h"

namespace tesso {

// Row-major 3x3, acting on column vectors (X, Y, Z).
using Matrix3f = std::array<icFloatNumber, 9>;

// The adaptation from a white (normalised so that Y = 1) to D50.
Matrix3f ComputeBradfordMatrix(icFloatNumber x, icFloatNumber y, icFloatNumber z);

// A white in any scale normalised to Y = 1: each component divided by Y
// taken in single precision, the quotients rounded to single precision.
std::array<icFloatNumber, 3> NormaliseWhite(double x, double y, double z);

}  // namespace tesso
