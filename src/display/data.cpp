// The top of the display-profile builder: a whole measurement record
// written into a profile (white, primaries, tone curves with the black level
// as asked) and read back out, and the one-call display profile. One
// implementation serves the 8-bit and the 10-bit record; they differ only in
// their TRC records.
#include <cstring>
#include <memory>

#include "display/ext.h"
#include "display/trc.h"
#include "tessokit.h"

namespace {

using tesso::ExtCheck;

template <typename Data>
void SetDisplayData(int32_t handle, const Data& data, TessoExtBlackLevelReflection primaries,
                    TessoExtBlackLevelReflection curves) {
  // Only the black ratio is used, and only for the curves; the computation
  // reports nothing.
  double redLevel = 0.0, greenLevel = 0.0, blueLevel = 0.0, blackRatio = 0.0;
  TessoExtCalcBlackLevel(data.red, data.green, data.blue, data.white, data.black, &redLevel, &greenLevel,
                         &blueLevel, &blackRatio);
  ExtCheck(TessoExtSetWhite(handle, data.white, data.whiteLuminance));
  ExtCheck(TessoExtSetRGB(handle, data.red, data.green, data.blue, data.white, data.black, primaries));
  const double L = curves != TessoExtBlackLevelNotReflected ? blackRatio : 0.0;
  tesso::WriteExtTRC(handle, data.redTRC, data.greenTRC, data.blueTRC, L, L, L);
}

// Fills a zeroed record and hands it to the caller only when every step
// succeeded; its black is never filled.
template <typename Data>
void GetDisplayData(int32_t handle, Data* out) {
  auto data = std::make_unique<Data>();
  std::memset(static_cast<void*>(data.get()), 0, sizeof(Data));
  tesso::ReadExtTRC(handle, &data->redTRC, &data->greenTRC, &data->blueTRC);
  // Each channel's output at zero drive.
  const double r0 = tesso::EvaluateExtTRC(data->redTRC, 0.0);
  const double g0 = tesso::EvaluateExtTRC(data->greenTRC, 0.0);
  const double b0 = tesso::EvaluateExtTRC(data->blueTRC, 0.0);
  ExtCheck(TessoExtGetRGB(handle, r0, g0, b0, &data->red, &data->green, &data->blue));
  ExtCheck(TessoExtGetWhite(handle, &data->white, &data->whiteLuminance));
  std::memcpy(static_cast<void*>(out), data.get(), sizeof(Data));
}

}  // namespace

extern "C" {

TESSO_API TessoError TessoExtSetDisplayData(int32_t profile, TessoExtDisplayData data,
                                            TessoExtBlackLevelReflection primaries,
                                            TessoExtBlackLevelReflection curves) {
  return tesso::ExtBoundary([&] { SetDisplayData(profile, data, primaries, curves); });
}

TESSO_API TessoError TessoExtGetDisplayData(int32_t profile, TessoExtDisplayData* data) {
  if (!data) return TessoErrorFailed;
  return tesso::ExtBoundary([&] { GetDisplayData(profile, data); });
}

TESSO_API TessoError TessoExtGetDisplayData10bit(int32_t profile, TessoExtDisplayData10bit* data) {
  if (!data) return TessoErrorFailed;
  return tesso::ExtBoundary([&] { GetDisplayData(profile, data); });
}

TESSO_API int32_t TessoExtCreateDisplayProfile(uint32_t version, const char* description, const char* copyright,
                                               TessoExtDisplayData data, TessoExtBlackLevelReflection primaries,
                                               TessoExtBlackLevelReflection curves) {
  int32_t h = 0;
  const TessoError result = tesso::ExtBoundary([&] {
    ExtCheck(TessoCreate(&h));
    ExtCheck(TessoExtSetDesc(h, version, description, copyright));
    ExtCheck(TessoExtSetHeader(h));
    SetDisplayData(h, data, primaries, curves);
    ExtCheck(TessoSetVCGTTagLiner(h));
  });
  if (result == TessoErrorNone) return h;
  // The half-built profile goes; the failure's code is not passed on.
  if (h != 0) TessoClose(h);
  return 0;
}

}  // extern "C"

// C++ linkage: exported under its mangled name.
TESSO_API TessoError TessoExtSetDisplayData10bit(int32_t profile, TessoExtDisplayData10bit data,
                                                 TessoExtBlackLevelReflection primaries,
                                                 TessoExtBlackLevelReflection curves) {
  return tesso::ExtBoundary([&] { SetDisplayData(profile, data, primaries, curves); });
}
