// How well a profile predicts readings: each patch's drive values through
// the profile with Little CMS, as a colour-managed application takes them,
// against what was measured, in CIEDE2000 and CIE76.
//
// Relative colorimetric: the readings relative to their own white (the mean
// of the full-drive patches, else the brightest patch), adapted to D50 by
// Bradford, against the profile's relative prediction.
//
// Absolute colorimetric, the method of ArgyllCMS profcheck: the readings
// scaled so that their brightest patch has Y 1 (not the white patch: a
// noisy white is not the display's white), in CIELAB of the ICC's D50;
// against the profile's relative prediction taken back to the display's
// own white, by the inverse of 'chad' when the profile has one, else by
// Bradford from D50 to 'wtpt'.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "display/matrix.h"
#include "profiling/handles.h"
#include "profiling/lcms.h"
#include "profiling/messages.h"
#include "tessokit.h"

namespace tesso::profiling {
namespace {

// The PCS illuminant as an ICC profile stores it (s15Fixed16), which
// profcheck's CIELAB takes as its white.
constexpr cmsCIEXYZ kIccD50{0xF6D6 / 65536.0, 1.0, 0xD32D / 65536.0};

TessoVerifyStats StatsOf(std::vector<double> v) {
  TessoVerifyStats s{};
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  for (double x : v) s.mean += x;
  s.mean /= double(v.size());
  const std::size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
  s.p95 = v[std::size_t(std::ceil(0.95 * double(n))) - 1];
  s.max = v.back();
  return s;
}

// The white of the relative method (WhiteOf).
cmsCIEXYZ ReadingsWhite(const Readings& r) {
  const std::array<double, 3> w = WhiteOf(r.patches);
  return {w[0], w[1], w[2]};
}

cmsCIEXYZ BrightestPatch(const Readings& r) {
  cmsCIEXYZ white{0, 0, 0};
  for (const Patch& p : r.patches)
    if (p.xyz[1] > white.Y) white = {p.xyz[0], p.xyz[1], p.xyz[2]};
  return white;
}

// Takes the profile's relative XYZ (white Y 1) to absolute: by the inverse
// of its 'chad', else by Bradford from D50 to its 'wtpt' (none: D50).
class ToAbsolute {
 public:
  explicit ToAbsolute(cmsHPROFILE p) {
    if (const auto* chad = static_cast<const double*>(cmsReadTag(p, cmsSigChromaticAdaptationTag))) {
      std::array<double, 9> m;
      std::copy(chad, chad + 9, m.begin());
      const std::array<double, 9> inverse = ExtMatrix(m).Inverse().ToRowMajor();
      std::copy(inverse.begin(), inverse.end(), inverse_);
      useChad_ = true;
      for (double v : inverse_)
        if (!std::isfinite(v)) throw Failure(TessoErrorFailed, "the profile's 'chad' has no inverse");
    } else if (const auto* w = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, cmsSigMediaWhitePointTag))) {
      if (!(w->Y > 0.0 && std::isfinite(w->X) && std::isfinite(w->Y) && std::isfinite(w->Z)))
        throw Failure(TessoErrorFailed, "the profile's 'wtpt' is no white");
      white_ = *w;
    }
  }
  cmsCIEXYZ operator()(const cmsCIEXYZ& v) const {
    if (useChad_)
      return {inverse_[0] * v.X + inverse_[1] * v.Y + inverse_[2] * v.Z,
              inverse_[3] * v.X + inverse_[4] * v.Y + inverse_[5] * v.Z,
              inverse_[6] * v.X + inverse_[7] * v.Y + inverse_[8] * v.Z};
    cmsCIEXYZ out;
    cmsAdaptToIlluminant(&out, cmsD50_XYZ(), &white_, &v);
    return out;
  }

 private:
  bool useChad_ = false;
  double inverse_[9] = {};
  cmsCIEXYZ white_ = *cmsD50_XYZ();
};

bool Finite(const cmsCIELab& l) { return std::isfinite(l.L) && std::isfinite(l.a) && std::isfinite(l.b); }

}  // namespace
}  // namespace tesso::profiling

using namespace tesso::profiling;

TESSO_API TessoError TessoVerify(int32_t profile, int32_t readings, TessoVerifyMethod method,
                                 TessoVerifySummary* summary, TessoVerifyPatch* patches, uint32_t count) {
  return MessageCall([&] {
    if (!summary) return SetFailure(TessoErrorFailed, "summary must not be null");
    if (method != TessoVerifyRelative && method != TessoVerifyAbsolute)
      return SetFailure(TessoErrorBadValue,
                        "method " + std::to_string(int(method)) + ": neither relative (0) nor absolute (1)");
    const auto r = TheReadings(readings);
    const std::size_t n = r->patches.size();
    if (n == 0) return SetFailure(TessoErrorBadValue, "the readings hold no patches");
    if (patches && count < n)
      return SetFailure(TessoErrorBufferSize,
                        "room for " + std::to_string(count) + " patches; the readings hold " + std::to_string(n));
    const bool absolute = method == TessoVerifyAbsolute;
    const cmsCIEXYZ white = absolute ? BrightestPatch(*r) : ReadingsWhite(*r);
    if (!(white.Y > 0.0)) return SetFailure(TessoErrorBadValue, "the white has Y = 0");

    const std::vector<uint8_t> bytes = ProfileBytes(profile);  // the lock is released here
    const LcmsContext context = NewLcmsContext();
    const LcmsProfile p = OpenRgbProfile(context.get(), bytes);
    std::vector<double> rgb;
    rgb.reserve(n * 3);
    for (const Patch& q : r->patches) rgb.insert(rgb.end(), q.rgb.begin(), q.rgb.end());
    std::vector<cmsCIELab> predicted(n);
    if (absolute) {
      const ToAbsolute toAbsolute(p.get());
      const LcmsTransform t = RgbToXyz(context.get(), p.get());
      std::vector<cmsCIEXYZ> relative(n);
      cmsDoTransform(t.get(), rgb.data(), relative.data(), cmsUInt32Number(n));
      for (std::size_t i = 0; i < n; ++i) {
        const cmsCIEXYZ v = toAbsolute(relative[i]);
        cmsXYZ2Lab(&kIccD50, &predicted[i], &v);
      }
    } else {
      const LcmsTransform t = RgbToLab(context.get(), p.get());
      cmsDoTransform(t.get(), rgb.data(), predicted.data(), cmsUInt32Number(n));
    }

    const cmsCIEXYZ normalWhite{white.X / white.Y, 1.0, white.Z / white.Y};
    std::vector<double> e2000(n), e76(n);
    for (std::size_t i = 0; i < n; ++i) {
      const Patch& q = r->patches[i];
      if (!Finite(predicted[i]))
        return SetFailure(TessoErrorFailed, "the profile maps patch " + std::to_string(i) + " outside CIELAB");
      const cmsCIEXYZ v{q.xyz[0] / white.Y, q.xyz[1] / white.Y, q.xyz[2] / white.Y};
      cmsCIELab measured;
      if (absolute) {
        cmsXYZ2Lab(&kIccD50, &measured, &v);
      } else {
        cmsCIEXYZ adapted;
        cmsAdaptToIlluminant(&adapted, &normalWhite, cmsD50_XYZ(), &v);
        cmsXYZ2Lab(cmsD50_XYZ(), &measured, &adapted);
      }
      e2000[i] = cmsCIE2000DeltaE(&measured, &predicted[i], 1.0, 1.0, 1.0);
      e76[i] = cmsDeltaE(&measured, &predicted[i]);
      if (patches) {
        TessoVerifyPatch& out = patches[i];
        out.index = uint32_t(i);
        out.place = q.place;
        for (int c = 0; c < 3; ++c) out.rgb[c] = q.rgb[c];
        out.measuredLab[0] = measured.L;
        out.measuredLab[1] = measured.a;
        out.measuredLab[2] = measured.b;
        out.predictedLab[0] = predicted[i].L;
        out.predictedLab[1] = predicted[i].a;
        out.predictedLab[2] = predicted[i].b;
        out.deltaE2000 = e2000[i];
        out.deltaE76 = e76[i];
      }
    }
    TessoVerifySummary s{};
    s.patches = uint32_t(n);
    s.method = int32_t(method);
    s.white[0] = white.X;
    s.white[1] = white.Y;
    s.white[2] = white.Z;
    s.deltaE2000 = StatsOf(std::move(e2000));
    s.deltaE76 = StatsOf(std::move(e76));
    *summary = s;
    return TessoErrorNone;
  });
}
