// A display profile as colour management takes it: its white, primaries,
// black and per-channel tone through Little CMS's relative colorimetric
// device-to-PCS transform, which takes the profile's A2B table when it has
// one (the matrix/TRC tags of such a profile are for readers of those
// alone) and its matrix/TRC tags otherwise.
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "IccProfile.h"
#include "display/matrix.h"
#include "display/white.h"
#include "frame/registry.h"
#include "profiling/display_view.h"
#include "profiling/lcms.h"
#include "profiling/messages.h"
#include "tags/xyz.h"
#include "tessokit.h"

using namespace tesso::profiling;

// The record's layout is part of the interface.
static_assert(sizeof(colour) == 144);
static_assert(offsetof(TessoDisplayView, whiteLuminance) == 16);
static_assert(offsetof(TessoDisplayView, white) == 24);
static_assert(offsetof(TessoDisplayView, black) == 24 + 4 * 144);
static_assert(offsetof(TessoDisplayView, effectiveGamma) == 24 + 5 * 144);
static_assert(sizeof(TessoDisplayView) == 24 + 5 * 144 + 24);

namespace {

// Device values (count triples) to relative XYZ of D50 through the profile.
std::vector<double> ThroughProfile(cmsContext context, cmsHPROFILE p, const std::vector<double>& rgb) {
  const LcmsTransform t = RgbToXyz(context, p);
  std::vector<double> xyz(rgb.size());
  cmsDoTransform(t.get(), rgb.data(), xyz.data(), cmsUInt32Number(rgb.size() / 3));
  for (double v : xyz)
    if (!std::isfinite(v)) throw Failure(TessoErrorFailed, "the profile maps device values outside XYZ");
  return xyz;
}

void SetColour(colour& c, const std::array<double, 9>& inverse, double scale, const double* pcs) {
  c = colour{};
  double v[3];
  for (int r = 0; r < 3; ++r)
    v[r] = scale * (inverse[3 * r] * pcs[0] + inverse[3 * r + 1] * pcs[1] + inverse[3 * r + 2] * pcs[2]);
  c.X = v[0];
  c.Y = v[1];
  c.Z = v[2];
  const double sum = v[0] + v[1] + v[2];
  c.x = sum != 0.0 ? v[0] / sum : 0.0;
  c.y = sum != 0.0 ? v[1] / sum : 0.0;
}

// What the figures are made from, taken under one hold of the profile's
// lock: its bytes, the matrix from the display's white to D50 (as the
// colorants are read back) and the 'lumi' Y (0.0 without it).
struct Source {
  std::vector<uint8_t> bytes;
  std::array<double, 9> adaptation{};
  double luminance = 0.0;
};

Source Read(int32_t handle) {
  Source s;
  tesso::ProfileTarget target(handle);
  CIccProfile* p = target.Get();
  if (!p) throw Failure(TessoErrorNoProfile, "handle " + std::to_string(handle) + " names no profile");
  CIccVectorIO io(s.bytes);
  if (!p->Write(&io)) throw Failure(TessoErrorFailed, "the profile cannot be written");
  s.adaptation = tesso::GetAdaptationMatrix(target);
  double y = 0.0;
  if (tesso::ReadXYZTag(target, icSig("lumi"), nullptr, &y, nullptr) == TessoErrorNone && y > 0.0) s.luminance = y;
  return s;
}

// The profile opened by Little CMS, an RGB display profile.
LcmsProfile OpenDisplay(cmsContext context, const std::vector<uint8_t>& bytes) {
  LcmsProfile p = OpenRgbProfile(context, bytes);
  if (cmsGetDeviceClass(p.get()) != cmsSigDisplayClass) throw Failure(TessoErrorFailed, "not a display profile");
  if (!ColourManagedTable(p.get()) && !cmsIsMatrixShaper(p.get()))
    throw Failure(TessoErrorFailed, "neither a matrix/TRC nor a LUT profile");
  return p;
}

// Each channel's tone at drive i / (n - 1): its Y over its Y at full drive;
// NaN throughout for a channel that gives no light at full drive.
std::array<std::vector<double>, 3> Tone(cmsContext context, cmsHPROFILE p, uint32_t n) {
  std::vector<double> rgb(3 * 3 * std::size_t(n), 0.0);
  for (std::size_t c = 0; c < 3; ++c)
    for (uint32_t i = 0; i < n; ++i) rgb[3 * (c * n + i) + c] = double(i) / double(n - 1);
  const std::vector<double> xyz = ThroughProfile(context, p, rgb);
  std::array<std::vector<double>, 3> out;
  for (std::size_t c = 0; c < 3; ++c) {
    const double full = xyz[3 * (c * n + n - 1) + 1];
    out[c].assign(n, NAN);
    if (full > 0.0)
      for (uint32_t i = 0; i < n; ++i) out[c][i] = xyz[3 * (c * n + i) + 1] / full;
  }
  return out;
}

bool HasMatrixTags(cmsHPROFILE p) {
  for (cmsTagSignature s : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag, cmsSigRedTRCTag,
                            cmsSigGreenTRCTag, cmsSigBlueTRCTag})
    if (!cmsIsTag(p, s)) return false;
  return true;
}

}  // namespace

namespace tesso::profiling {

std::array<colour, 5> DeviceColours(cmsContext context, cmsHPROFILE profile, const std::array<double, 9>& adaptation,
                                    double scale) {
  const double corners[15] = {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const std::vector<double> xyz = ThroughProfile(context, profile, std::vector<double>(corners, corners + 15));
  const std::array<double, 9> inverse = tesso::ExtMatrix(adaptation).Inverse().ToRowMajor();
  for (double v : inverse)
    if (!std::isfinite(v)) throw Failure(TessoErrorFailed, "the profile's adaptation matrix has no inverse");
  std::array<colour, 5> out;
  for (std::size_t i = 0; i < 5; ++i) SetColour(out[i], inverse, scale, &xyz[3 * i]);
  return out;
}

}  // namespace tesso::profiling

TESSO_API TessoError TessoGetDisplayView(int32_t profile, TessoDisplayView* view) {
  return MessageCall([&] {
    if (!view) return SetFailure(TessoErrorFailed, "view must not be null");
    if (view->size != sizeof(TessoDisplayView))
      return SetFailure(TessoErrorBadValue, "view->size must be sizeof(TessoDisplayView)");
    const Source s = Read(profile);  // the lock is released here
    const LcmsContext context = NewLcmsContext();
    const LcmsProfile p = OpenDisplay(context.get(), s.bytes);
    TessoDisplayView v{};
    v.size = sizeof v;
    v.table = ColourManagedTable(p.get());
    v.displayModel = v.table ? TESSO_DISPLAY_MODEL_LUT : TESSO_DISPLAY_MODEL_MATRIX;
    v.matrixTags = HasMatrixTags(p.get()) ? 1 : 0;
    v.whiteLuminance = s.luminance;
    const std::array<colour, 5> colours =
        DeviceColours(context.get(), p.get(), s.adaptation, s.luminance > 0.0 ? s.luminance : 1.0);
    v.white = colours[0];
    v.red = colours[1];
    v.green = colours[2];
    v.blue = colours[3];
    v.black = colours[4];
    // The tone at 0.5 against full drive, as TessoExtEvaluateTRC's gamma.
    const std::array<std::vector<double>, 3> tone = Tone(context.get(), p.get(), 3);
    for (std::size_t c = 0; c < 3; ++c) {
      const double half = tone[c][1];
      v.effectiveGamma[c] = half > 0.0 && half < 1.0 ? std::log(half) / std::log(0.5) : NAN;
    }
    *view = v;
    return TessoErrorNone;
  });
}

TESSO_API TessoError TessoGetDisplayTone(int32_t profile, uint32_t count, double* red, double* green, double* blue) {
  return MessageCall([&] {
    if (count < 2 || count > TESSO_DISPLAY_TONE_MAX_SAMPLES)
      return SetFailure(TessoErrorBadValue, "count must be 2 ... " + std::to_string(TESSO_DISPLAY_TONE_MAX_SAMPLES));
    const std::vector<uint8_t> bytes = ProfileBytes(profile);  // the lock is released here
    const LcmsContext context = NewLcmsContext();
    const LcmsProfile p = OpenDisplay(context.get(), bytes);
    const std::array<std::vector<double>, 3> tone = Tone(context.get(), p.get(), count);
    static const char* const kNames[3] = {"red", "green", "blue"};
    for (std::size_t c = 0; c < 3; ++c)
      if (std::isnan(tone[c][0]))
        return SetFailure(TessoErrorFailed, std::string("the ") + kNames[c] + " channel gives no light at full drive");
    double* const out[3] = {red, green, blue};
    for (std::size_t c = 0; c < 3; ++c)
      if (out[c]) std::copy(tone[c].begin(), tone[c].end(), out[c]);
    return TessoErrorNone;
  });
}
