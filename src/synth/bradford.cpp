/*
 * Builds a 3x3 matrix that carries XYZ values seen under a given white to D50, and applies it to
 * measured readings. Both exports first pass the white through NormaliseWhite and then to
 * ComputeBradfordMatrix; one hands out the matrix, the other multiplies a scaled, black-corrected
 * reading by it. Matrix arithmetic stays in icFloatNumber and widens to double only when stored
 * for the caller.
 */
#include "synth/bradford.h"

#include "tags/xyz.h"
#include "tessokit.h"

namespace tesso {
namespace {

// Bradford cone-response matrix, and its inverse held as constants (rounded
// to six significant digits, so N x M is the identity to about 1e-6).
constexpr Matrix3f kBradford = {0.8951f,  0.2664f,  -0.1614f,  //
                                -0.7502f, 1.7135f,  0.0367f,   //
                                0.0389f,  -0.0685f, 1.0296f};
constexpr Matrix3f kBradfordInverse = {0.986993f,    -0.147054f, 0.159963f,   //
                                       0.432305f,    0.51836f,   0.0492912f,  //
                                       -0.00852866f, 0.0400428f, 0.968487f};

icFloatNumber Row(const Matrix3f& m, int r, icFloatNumber x, icFloatNumber y, icFloatNumber z) {
  return m[3 * r] * x + m[3 * r + 1] * y + m[3 * r + 2] * z;
}

}  // namespace

Matrix3f ComputeBradfordMatrix(icFloatNumber x, icFloatNumber y, icFloatNumber z) {
  Matrix3f g;
  for (int r = 0; r < 3; ++r) {
    // The gain is the D50 response over the source white's response in one cone channel. A source
    // equal to D50 gives 1 in all three rows, so the result is then the identity up to rounding.
    const icFloatNumber gain = Row(kBradford, r, kD50.X, kD50.Y, kD50.Z) / Row(kBradford, r, x, y, z);
    // Scaling row r by its gain equals multiplying by a diagonal matrix on the left, so no
    // diagonal matrix is formed.
    for (int c = 0; c < 3; ++c) g[3 * r + c] = kBradford[3 * r + c] * gain;
  }
  Matrix3f t;
  // g[j], g[3 + j] and g[6 + j] are column j of g, so this is the inverse times g.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[3 * i + j] = kBradfordInverse[3 * i] * g[j] + kBradfordInverse[3 * i + 1] * g[3 + j] +
                     kBradfordInverse[3 * i + 2] * g[6 + j];
  return t;
}

std::array<icFloatNumber, 3> NormaliseWhite(double x, double y, double z) {
  const double yf = icFloatNumber(y);
  return {icFloatNumber(x / yf), icFloatNumber(y / yf), icFloatNumber(z / yf)};
}

}  // namespace tesso

extern "C" {

TESSO_API TessoError TessoGetChromaticAdaptationTransformsByBradford(double x, double y, double z, double* matrix) {
  if (!matrix) return TessoErrorFailed;
  const auto w = tesso::NormaliseWhite(x, y, z);
  const tesso::Matrix3f t = tesso::ComputeBradfordMatrix(w[0], w[1], w[2]);
  // The caller's array needs room for nine doubles, filled row by row.
  for (int i = 0; i < 9; ++i) matrix[i] = t[i];
  return TessoErrorNone;
}

TESSO_API TessoError TessoMeasuredXYZToAdaptedXYZByBradford(double x, double y, double z, double xk, double yk,
                                                            double zk, double xw, double yw, double zw, double* outX,
                                                            double* outY, double* outZ) {
  const auto w = tesso::NormaliseWhite(xw, yw, zw);
  const tesso::Matrix3f t = tesso::ComputeBradfordMatrix(w[0], w[1], w[2]);
  // The reading is divided by the white's Y to match the matrix, which was built for a white of Y
  // = 1. With yw = 200, yk = 0.5 and y = 100.5, d[1] is 0.5. The black is subtracted from the
  // reading only, not from the white.
  const icFloatNumber scale = icFloatNumber(yw);
  const icFloatNumber d[3] = {(icFloatNumber(x) - icFloatNumber(xk)) / scale,
                              (icFloatNumber(y) - icFloatNumber(yk)) / scale,
                              (icFloatNumber(z) - icFloatNumber(zk)) / scale};
  double* outs[3] = {outX, outY, outZ};
  // A null output is skipped, so a caller can ask for a single component.
  for (int r = 0; r < 3; ++r)
    if (outs[r]) *outs[r] = t[3 * r] * d[0] + t[3 * r + 1] * d[1] + t[3 * r + 2] * d[2];
  return TessoErrorNone;
}

}  // extern "C"
