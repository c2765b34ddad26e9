/*
 * Turns a display's measured white and primaries into the profile's adaptation, white, luminance
 * and colorant tags, and those tags back into colours. Both writers derive the Bradford adaptation
 * from the white passed to them, so they can run in either order but need the same white for the
 * tags to agree. The readers undo the adaptation found in the profile and multiply by 'lumi';
 * without that tag their results stay relative. Failures travel as ExtFailure to the exports,
 * where ExtBoundary makes them error codes, and nothing here takes back tags already written.
 */
#include "display/white.h"

#include <cstring>

#include "IccDefs.h"
#include "display/ext.h"
#include "display/matrix.h"
#include "synth/bradford.h"
#include "tags/xyz.h"

namespace tesso {
namespace {

// The Bradford cone-response matrix and D50, in double precision: the
// adaptation of a profile that carries its white in 'wtpt' and no 'chad'.
const std::array<double, 9> kBradford = {0.8951,  0.2664,  -0.1614,  //
                                         -0.7502, 1.7135,  0.0367,   //
                                         0.0389,  -0.0685, 1.0296};
constexpr double kD50X = 0.9642, kD50Y = 1.0, kD50Z = 0.8249;
// The colorant tags of red, green and blue.
constexpr icTagSignature kColorantTags[3] = {icSig("rXYZ"), icSig("gXYZ"), icSig("bXYZ")};

// Sets X, Y, Z and the chromaticity x, y of a colour.
void SetColour(colour& out, double x, double y, double z) {
  out.X = x;
  out.Y = y;
  out.Z = z;
  // For D50 the sum is 2.7891, giving x = 0.3457 and y = 0.3585. An all-zero colour divides zero
  // by zero, so its chromaticity is NaN.
  const double sum = x + y + z;
  out.x = x / sum;
  out.y = y / sum;
}

// 'chad' when all nine elements can be read.
bool ReadChad(ProfileTarget& target, std::array<double, 9>& chad) {
  return ReadFixedArrayTag(target, kChad, chad.data(), kChadElements) == TessoErrorNone;
}

// The Y of 'lumi', when it can be read.
bool ReadLuminance(ProfileTarget& target, double& luminance) {
  return ReadXYZTag(target, icSig("lumi"), nullptr, &luminance, nullptr) == TessoErrorNone;
}

// The 3x3 matrix whose columns are the (X, Y, Z) of the three colours.
ExtMatrix ColumnsOf(const colour& a, const colour& b, const colour& c) {
  // The constructor takes rows, so the colours are laid out transposed here; multiplying by a
  // column of amounts then yields their mixture.
  return ExtMatrix({a.X, b.X, c.X,  //
                    a.Y, b.Y, c.Y,  //
                    a.Z, b.Z, c.Z});
}

// Black as a fraction of white: Y 0.5 against 100 gives 0.005. A negative ratio counts as no
// black.
double BlackRatio(const colour& white, const colour& black) {
  const double ratio = black.Y / white.Y;
  return ratio < 0.0 ? 0.0 : ratio;
}

}  // namespace

std::array<double, 9> GetAdaptationMatrix(ProfileTarget& target) {
  std::array<double, 9> chad;
  // 'chad' must win over 'wtpt': WriteExtWhite stores D50 itself in 'wtpt', from which the
  // fallback below would derive almost no adaptation.
  if (ReadChad(target, chad)) return chad;
  double x, y, z;
  if (ReadXYZTag(target, icSig("wtpt"), &x, &y, &z) != TessoErrorNone) return ExtMatrix::Identity(3).ToRowMajor();
  const ExtMatrix cone(kBradford);
  const ExtMatrix d50 = cone * ExtMatrix::Column(kD50X, kD50Y, kD50Z);
  const ExtMatrix source = cone * ExtMatrix::Column(x, y, z);
  // One gain per cone response, D50 over the profile's white, so that the product below maps that
  // white onto D50.
  const ExtMatrix gains = ExtMatrix::Diagonal(
      {d50.At(0, 0) / source.At(0, 0), d50.At(1, 0) / source.At(1, 0), d50.At(2, 0) / source.At(2, 0)});
  return (cone.Inverse() * gains * cone).ToRowMajor();
}

void WriteExtWhite(ProfileTarget& target, const colour& white, double whiteLuminance) {
  const auto w = NormaliseWhite(white.X, white.Y, white.Z);
  const Matrix3f bradford = ComputeBradfordMatrix(w[0], w[1], w[2]);
  double chad[9];
  for (int i = 0; i < 9; ++i) chad[i] = bradford[size_t(i)];
  ExtCheck(WriteFixedArrayTag(target, kChad, chad, kChadElements));
  // The media white is always D50; the measured white survives only through 'chad', whose inverse
  // ReadExtWhite applies to get it back.
  ExtCheck(WriteXYZTag(target, icSig("wtpt"), double(kD50.X), double(kD50.Y), double(kD50.Z)));
  // Zero, a negative value or NaN skips the write, and a 'lumi' already in the profile stays as it
  // was.
  if (whiteLuminance > 0.0) ExtCheck(WriteXYZTag(target, icSig("lumi"), 0.0, whiteLuminance, 0.0));
}

void ReadExtWhite(ProfileTarget& target, colour* white, double* whiteLuminance) {
  if (!white || !whiteLuminance) throw ExtFailure{TessoErrorFailed};
  std::array<double, 9> chad;
  const bool adapted = ReadChad(target, chad);
  double luminance = 0.0;
  const bool luminous = ReadLuminance(target, luminance);
  // Without 'lumi' the white keeps its relative scale, and the reported luminance of 0.0 tells the
  // caller so.
  const double scale = luminous ? luminance : 1.0;
  double x, y, z;
  ExtCheck(ReadXYZTag(target, icSig("wtpt"), &x, &y, &z));
  ExtMatrix w = ExtMatrix::Column(x, y, z);
  if (adapted) w = ExtMatrix(chad).Inverse() * w;
  SetColour(*white, w.At(0, 0) * scale, w.At(1, 0) * scale, w.At(2, 0) * scale);
  *whiteLuminance = luminous ? luminance : 0.0;
}

bool IsReflected(const TessoExtBlackLevelReflection& switchValue) {
  // The switch is read through its bytes, so any nonzero value counts as on, whether or not the
  // type names it.
  static_assert(sizeof(TessoExtBlackLevelReflection) == sizeof(int32_t));
  int32_t raw;
  std::memcpy(&raw, &switchValue, sizeof raw);
  return raw != 0;
}

namespace {
// Per thread, so a scope opened on one thread does not change the colorants written on another.
thread_local bool exactColorants = false;
}  // namespace

// Saving the previous state lets scopes nest: when an inner one ends, the outer one still applies.
ExactColorants::ExactColorants() : outer_(exactColorants) { exactColorants = true; }
ExactColorants::~ExactColorants() { exactColorants = outer_; }

void WriteExtPrimaries(ProfileTarget& target, const colour& red, const colour& green, const colour& blue,
                       const colour& white, const colour& black, bool reflectBlack) {
  const double k = reflectBlack ? BlackRatio(white, black) : 0.0;
  // The amounts of the measured primaries that mix to the white raised by
  // the black contribution, then the light the two other channels emit at
  // zero drive taken out of each primary.
  const ExtMatrix measured = ColumnsOf(red, green, blue);
  // Each row of black3 below also sums to 1 + 2k, so removing the black cancels this raise and the
  // corrected primaries add up to the white again. With k = 0.005 both are 1.01.
  const double raise = 1.0 + 2.0 * k;
  const ExtMatrix amounts = measured.Inverse() * ExtMatrix::Column(white.X * raise, white.Y * raise, white.Z * raise);
  const ExtMatrix scaled = measured * ExtMatrix::Diagonal({amounts.At(0, 0), amounts.At(1, 0), amounts.At(2, 0)});
  const ExtMatrix black3({1.0, k, k,  //
                          k, 1.0, k,  //
                          k, k, 1.0});
  // A measured primary is its own light plus k times each of the other two, which is scaled =
  // corrected * black3; the inverse on the right solves for the corrected columns.
  const ExtMatrix corrected = scaled * black3.Inverse();

  // Adaptation to D50 in single precision, relative to the white's Y.
  const auto w = NormaliseWhite(white.X, white.Y, white.Z);
  const Matrix3f bradford = ComputeBradfordMatrix(w[0], w[1], w[2]);
  // Dividing by the white's Y leaves the colorants relative; the absolute level is kept in 'lumi'
  // alone.
  const icFloatNumber whiteY = icFloatNumber(white.Y);
  for (int c = 0; c < 3; ++c) {
    const icFloatNumber v[3] = {icFloatNumber(corrected.At(0, c)) / whiteY, icFloatNumber(corrected.At(1, c)) / whiteY,
                                icFloatNumber(corrected.At(2, c)) / whiteY};
    double xyz[3];
    for (int r = 0; r < 3; ++r) {
      const icFloatNumber adapted =
          bradford[size_t(3 * r)] * v[0] + bradford[size_t(3 * r + 1)] * v[1] + bradford[size_t(3 * r + 2)] * v[2];
      // A saturated primary can adapt to a slightly negative component, say -0.002, which is
      // stored as 0.0 unless an ExactColorants scope is active on this thread. Clamping means the
      // three colorants may no longer sum exactly to the adapted white.
      xyz[r] = adapted < 0.0f && !exactColorants ? 0.0 : double(adapted);
    }
    ExtCheck(WriteXYZTag(target, kColorantTags[c], xyz[0], xyz[1], xyz[2]));
  }
}

void ReadExtPrimaries(ProfileTarget& target, double redBlack, double greenBlack, double blueBlack, colour* red,
                      colour* green, colour* blue) {
  if (!red || !green || !blue) throw ExtFailure{TessoErrorFailed};
  double colorants[3][3];
  for (int c = 0; c < 3; ++c)
    ExtCheck(ReadXYZTag(target, kColorantTags[c], &colorants[c][0], &colorants[c][1], &colorants[c][2]));
  // A profile with neither a readable 'chad' nor 'wtpt' raises nothing here: the matrix is then
  // the identity and the colorants are used as stored.
  const ExtMatrix unadapt = ExtMatrix(GetAdaptationMatrix(target)).Inverse();
  double luminance = 1.0;
  // Set again so that the result does not depend on what a failed read left in the variable.
  if (!ReadLuminance(target, luminance)) luminance = 1.0;

  const ExtMatrix n[3] = {unadapt * ExtMatrix::Column(colorants[0][0], colorants[0][1], colorants[0][2]),
                          unadapt * ExtMatrix::Column(colorants[1][0], colorants[1][1], colorants[1][2]),
                          unadapt * ExtMatrix::Column(colorants[2][0], colorants[2][1], colorants[2][2])};
  // Each primary with the light of the two other channels at zero drive.
  const double weights[3][3] = {{1.0, greenBlack, blueBlack},  //
                                {redBlack, 1.0, blueBlack},    //
                                {redBlack, greenBlack, 1.0}};
  // Results are collected here and handed over at the end, so a failed tag read leaves the
  // caller's three colours untouched.
  colour out[3] = {};
  for (int p = 0; p < 3; ++p) {
    double xyz[3];
    for (int r = 0; r < 3; ++r)
      xyz[r] =
          luminance * (weights[p][0] * n[0].At(r, 0) + weights[p][1] * n[1].At(r, 0) + weights[p][2] * n[2].At(r, 0));
    // With greenBlack 0.01 and blueBlack 0.02, red becomes luminance * (R + 0.01 G + 0.02 B), the
    // reverse of the black removal in WriteExtPrimaries.
    SetColour(out[p], xyz[0], xyz[1], xyz[2]);
  }
  *red = out[0];
  *green = out[1];
  *blue = out[2];
}

}  // namespace tesso

extern "C" {

TESSO_API TessoError TessoExtSetWhite(int32_t profile, colour white, double whiteLuminance) {
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { tesso::WriteExtWhite(target, white, whiteLuminance); });
}

// The white only steers the computation and is not stored; TessoExtSetWhite has to record it for
// TessoExtGetRGB to undo the same adaptation.
TESSO_API TessoError TessoExtSetRGB(int32_t profile, colour red, colour green, colour blue, colour white, colour black,
                                    TessoExtBlackLevelReflection primaries) {
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary(
      [&] { tesso::WriteExtPrimaries(target, red, green, blue, white, black, tesso::IsReflected(primaries)); });
}

}  // extern "C"

// Exported under their C++ names.
TESSO_API TessoError TessoExtGetWhite(int32_t profile, colour* white, double* whiteLuminance) {
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { tesso::ReadExtWhite(target, white, whiteLuminance); });
}

// The black levels come from the caller, not from the profile; passing 0.0 for all three returns
// the primaries without any black light added.
TESSO_API TessoError TessoExtGetRGB(int32_t profile, double redBlack, double greenBlack, double blueBlack, colour* red,
                                    colour* green, colour* blue) {
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary(
      [&] { tesso::ReadExtPrimaries(target, redBlack, greenBlack, blueBlack, red, green, blue); });
}
