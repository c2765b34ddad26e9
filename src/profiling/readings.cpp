// Readings and calibrations built from a host's arrays, and read back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "profiling/chart.h"
#include "profiling/handles.h"
#include "profiling/messages.h"
#include "profiling/objects.h"
#include "tags/text.h"
#include "tessokit.h"

namespace tesso::profiling {
namespace {

// Ten significant digits keep messages short: 0.1 + 0.2 prints as 0.3. Sign, point and exponent
// included, the result stays well under 40 bytes.
std::string Number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

}  // namespace

// Throws instead of returning null, so callers use the result unchecked. The shared pointer they
// hold keeps the object alive while they read it, whatever happens to the handle meanwhile.
std::shared_ptr<const Readings> TheReadings(int32_t handle) {
  auto r = FindObject<Readings>(handle);
  if (!r) throw Failure(TessoErrorNoProfile, "handle " + std::to_string(handle) + " names no readings");
  return r;
}

std::shared_ptr<const Calibration> TheCalibration(int32_t handle) {
  auto c = FindObject<Calibration>(handle);
  if (!c) throw Failure(TessoErrorNoProfile, "handle " + std::to_string(handle) + " names no calibration");
  return c;
}

// The last step of each call that makes an object. *handle is written only once registration has
// succeeded, so a failure leaves the caller's variable as it was.
TessoError Register(std::shared_ptr<const RegisteredObject> object, int32_t* handle) {
  const int32_t h = RegisterObject(std::move(object));
  if (!h) return SetFailure(TessoErrorFailed, "every handle has been issued");
  *handle = h;
  return TessoErrorNone;
}

// Writes text into the caller's room as every Sized reader does.
TessoError SizedText(const std::string& s, char* text, uint32_t* size) {
  if (!size) return SetFailure(TessoErrorFailed, "size is null");
  const TessoError e = CopySized(s, text, size);
  // The message reads *size after CopySized, when it holds the room needed rather than the room
  // offered.
  if (e == TessoErrorBufferSize) return SetFailure(e, "the text needs " + std::to_string(*size) + " bytes");
  if (e != TessoErrorNone) return SetFailure(e, "the text is too long");
  return e;
}

std::array<double, 3> WhiteOf(const std::vector<Patch>& patches) {
  std::array<double, 3> white{0, 0, 0};
  std::size_t whites = 0;
  for (const Patch& p : patches)
    if (p.rgb[0] >= 1.0 - 1e-6 && p.rgb[1] >= 1.0 - 1e-6 && p.rgb[2] >= 1.0 - 1e-6) {
      for (int c = 0; c < 3; ++c) white[c] += p.xyz[c];
      ++whites;
    }
  if (whites) {
    for (double& v : white) v /= double(whites);
  } else {
    // white is still zero here, so a patch needs a Y above 0 to be taken, and the first of equals
    // wins.
    for (const Patch& p : patches)
      if (p.xyz[1] > white[1]) white = p.xyz;
  }
  return white;
}

}  // namespace tesso::profiling

using namespace tesso::profiling;

// Checks and converts the host's arrays into a new Readings, registered only at the end, so a
// refused value leaves no object behind. rgb and xyz each hold 3 * count numbers, patch by patch;
// ids may be null, as may its single entries. whiteLuminance is ignored when the XYZ are absolute,
// since the white patch then supplies it.
TESSO_API TessoError TessoReadingsCreate(uint32_t count, const double* rgb, const double* xyz, const char* const* ids,
                                         uint32_t flags, double whiteLuminance, int32_t* readings) {
  return MessageCall([&] {
    if (!rgb || !xyz || !readings) return SetFailure(TessoErrorFailed, "rgb, xyz and readings must not be null");
    if (count == 0 || count > TESSO_READINGS_MAX_PATCHES)
      return SetFailure(TessoErrorBadValue, std::to_string(count) + " patches; readings hold 1 to " +
                                                std::to_string(TESSO_READINGS_MAX_PATCHES));
    if (flags & ~uint32_t(TESSO_READINGS_RGB_PERCENT | TESSO_READINGS_XYZ_ABSOLUTE))
      return SetFailure(TessoErrorBadValue, "unknown flags " + std::to_string(flags));
    const double top = (flags & TESSO_READINGS_RGB_PERCENT) ? 100.0 : 1.0;
    const bool absolute = flags & TESSO_READINGS_XYZ_ABSOLUTE;
    if (!absolute && !(std::isfinite(whiteLuminance) && whiteLuminance >= 0.0))
      return SetFailure(TessoErrorBadValue,
                        "white luminance " + Number(whiteLuminance) + ": not a finite number of 0 or more");
    auto r = std::make_shared<Readings>();
    r->patches.resize(count);
    bool lit = false;
    for (uint32_t i = 0; i < count; ++i) {
      Patch& p = r->patches[i];
      for (int c = 0; c < 3; ++c) {
        const double v = rgb[3 * std::size_t(i) + c];
        // The negated range also refuses NaN, which fails both comparisons. With percent input top
        // is 100, and a value of 50 is stored as 0.5.
        if (!(v >= 0.0 && v <= top))
          return SetFailure(TessoErrorBadValue, "patch " + std::to_string(i) + ": device value " + Number(v) +
                                                    " not in 0 ... " + Number(top));
        p.rgb[c] = v / top;
        const double x = xyz[3 * std::size_t(i) + c];
        // Only finiteness is asked of XYZ: zero and negative values pass.
        if (!std::isfinite(x))
          return SetFailure(TessoErrorBadValue,
                            "patch " + std::to_string(i) + ": XYZ value " + Number(x) + " is not a finite number");
        p.xyz[c] = x;
      }
      if (p.xyz[1] > 0.0) lit = true;
      p.place = i;
      if (ids && ids[i]) {
        p.id = ids[i];
        if (!IsUtf8(p.id))
          return SetFailure(TessoErrorBadValue, "patch " + std::to_string(i) + ": its id is not valid UTF-8 text");
      }
    }
    if (!lit) return SetFailure(TessoErrorBadValue, "no patch has a Y above 0");
    if (absolute) {
      // The white's Y is the luminance, and the XYZ are kept in a .ti3's scale (white Y = 100).
      const double y = WhiteOf(r->patches)[1];
      // lit is not enough here: full-drive patches take precedence in WhiteOf, so their mean can
      // have Y 0 although another patch has light.
      if (!(y > 0.0)) return SetFailure(TessoErrorBadValue, "the white has Y = 0");
      r->whiteLuminance = y;
      // y was read before any patch changes, so all share one factor. With a white of Y 250 the
      // luminance is 250, and a patch of Y 50 becomes 50 * 100 / 250 = 20.
      for (Patch& p : r->patches)
        for (double& v : p.xyz) v *= 100.0 / y;
    } else {
      r->whiteLuminance = whiteLuminance;
    }
    return Register(std::move(r), readings);
  });
}

TESSO_API TessoError TessoReadingsGetInfo(int32_t readings, uint32_t* count, double* whiteLuminance, int32_t* cgats) {
  return MessageCall([&] {
    const auto r = TheReadings(readings);
    if (count) *count = uint32_t(r->patches.size());
    if (whiteLuminance) *whiteLuminance = r->whiteLuminance;
    if (cgats) *cgats = r->cgats ? 1 : 0;
    return TessoErrorNone;
  });
}

TESSO_API TessoError TessoReadingsGetPatches(int32_t readings, uint32_t first, uint32_t count, double* rgb, double* xyz,
                                             uint32_t* places) {
  return MessageCall([&] {
    const auto r = TheReadings(readings);
    // Testing first before subtracting keeps the unsigned difference from wrapping, as a sum of
    // first and count could. Of 10 patches, first 8 with count 3 fails because 3 > 2, while first
    // 10 with count 0 passes and copies nothing.
    if (first > r->patches.size() || count > r->patches.size() - first)
      return SetFailure(TessoErrorIndex, "patches " + std::to_string(first) + " + " + std::to_string(count) +
                                             " past the " + std::to_string(r->patches.size()) + " patches");
    // The output arrays begin with the patch asked for, not with patch 0, and a null array is
    // skipped. rgb comes back in 0 ... 1 even if it was given in percent.
    for (uint32_t i = 0; i < count; ++i) {
      const Patch& p = r->patches[first + i];
      for (int c = 0; c < 3; ++c) {
        if (rgb) rgb[3 * std::size_t(i) + c] = p.rgb[c];
        if (xyz) xyz[3 * std::size_t(i) + c] = p.xyz[c];
      }
      if (places) places[i] = p.place;
    }
    return TessoErrorNone;
  });
}

TESSO_API TessoError TessoReadingsGetPatchId(int32_t readings, uint32_t index, char* text, uint32_t* size) {
  return MessageCall([&] {
    if (!size) return SetFailure(TessoErrorFailed, "size is null");
    const auto r = TheReadings(readings);
    if (index >= r->patches.size())
      return SetFailure(TessoErrorIndex, "patch " + std::to_string(index) + " of " + std::to_string(r->patches.size()));
    return SizedText(r->patches[index].id, text, size);
  });
}

TESSO_API TessoError TessoReadingsGetCalibration(int32_t readings, int32_t* calibration) {
  return MessageCall([&] {
    if (!calibration) return SetFailure(TessoErrorFailed, "calibration is null");
    const auto r = TheReadings(readings);
    // Having no calibration is a success with handle 0, not an error.
    if (!r->calibration) {
      *calibration = 0;
      return TessoErrorNone;
    }
    // Each call registers a new object with its own copy of the curves, so asking twice uses two
    // handles.
    auto c = std::make_shared<Calibration>();
    c->curves = *r->calibration;
    return Register(std::move(c), calibration);
  });
}

// One entry count covers all three channels, so the curves have equal length. Entries must lie in
// 0 ... 1 but need not rise.
TESSO_API TessoError TessoCalibrationCreate(uint32_t entries, const double* red, const double* green,
                                            const double* blue, int32_t* calibration) {
  return MessageCall([&] {
    if (!red || !green || !blue || !calibration)
      return SetFailure(TessoErrorFailed, "red, green, blue and calibration must not be null");
    if (entries < TESSO_CALIBRATION_MIN_ENTRIES || entries > TESSO_CALIBRATION_MAX_ENTRIES)
      return SetFailure(TessoErrorBadValue, std::to_string(entries) + " entries; a calibration has 2 to 65535");
    auto c = std::make_shared<Calibration>();
    const double* in[3] = {red, green, blue};
    static const char* const kNames[3] = {"red", "green", "blue"};
    for (int ch = 0; ch < 3; ++ch) {
      c->curves.curves[ch].assign(in[ch], in[ch] + entries);
      for (uint32_t i = 0; i < entries; ++i)
        if (!(in[ch][i] >= 0.0 && in[ch][i] <= 1.0))
          return SetFailure(TessoErrorBadValue, std::string(kNames[ch]) + " entry " + std::to_string(i) + ": " +
                                                    Number(in[ch][i]) + " not in 0 ... 1");
    }
    return Register(std::move(c), calibration);
  });
}

TESSO_API TessoError TessoCalibrationGetEntries(int32_t calibration, uint32_t* entries) {
  return MessageCall([&] {
    if (!entries) return SetFailure(TessoErrorFailed, "entries is null");
    *entries = uint32_t(TheCalibration(calibration)->curves.Entries());
    return TessoErrorNone;
  });
}

// Takes no array length: each array given must have room for as many numbers as
// TessoCalibrationGetEntries reports. A null array skips its channel.
TESSO_API TessoError TessoCalibrationGetCurves(int32_t calibration, double* red, double* green, double* blue) {
  return MessageCall([&] {
    const auto c = TheCalibration(calibration);
    double* out[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch)
      if (out[ch]) std::copy(c->curves.curves[ch].begin(), c->curves.curves[ch].end(), out[ch]);
    return TessoErrorNone;
  });
}
