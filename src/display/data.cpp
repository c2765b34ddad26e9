// The top of the display-profile builder: a whole measurement record
// written into a profile (white, primaries, tone curves with the black level
// as asked) and read back out, and the one-call display profile. One
// implementation serves the 8-bit and the 10-bit record; they differ only in
// their TRC records.
#include <cstring>
#include <memory>

#include "display/desc.h"
#include "display/ext.h"
#include "display/trc.h"
#include "display/white.h"
#include "frame/registry.h"
#include "synth/vcgt.h"
#include "tessokit.h"

namespace {

using tesso::ExtCheck;

template <typename Data>
void SetDisplayData(tesso::ProfileTarget& target, const Data& data, TessoExtBlackLevelReflection primaries,
                    TessoExtBlackLevelReflection curves) {
  // Only the black ratio is used, and only for the curves; the computation
  // reports nothing.
  double redLevel = 0.0, greenLevel = 0.0, blueLevel = 0.0, blackRatio = 0.0;
  TessoExtCalcBlackLevel(data.red, data.green, data.blue, data.white, data.black, &redLevel, &greenLevel, &blueLevel,
                         &blackRatio);
  tesso::WriteExtWhite(target, data.white, data.whiteLuminance);
  tesso::WriteExtPrimaries(target, data.red, data.green, data.blue, data.white, data.black,
                           tesso::IsReflected(primaries));
  const double L = curves != TessoExtBlackLevelNotReflected ? blackRatio : 0.0;
  tesso::WriteExtTRC(target, data.redTRC, data.greenTRC, data.blueTRC, L, L, L);
}

// Fills a zeroed record and hands it to the caller only when every step
// succeeded; its black is never filled.
template <typename Data>
void GetDisplayData(tesso::ProfileTarget& target, Data* out) {
  auto data = std::make_unique<Data>();
  std::memset(static_cast<void*>(data.get()), 0, sizeof(Data));
  tesso::ReadExtTRC(target, &data->redTRC, &data->greenTRC, &data->blueTRC);
  // Each channel's output at zero drive.
  const double r0 = tesso::EvaluateExtTRC(data->redTRC, 0.0);
  const double g0 = tesso::EvaluateExtTRC(data->greenTRC, 0.0);
  const double b0 = tesso::EvaluateExtTRC(data->blueTRC, 0.0);
  tesso::ReadExtPrimaries(target, r0, g0, b0, &data->red, &data->green, &data->blue);
  tesso::ReadExtWhite(target, &data->white, &data->whiteLuminance);
  std::memcpy(static_cast<void*>(out), data.get(), sizeof(Data));
}

}  // namespace

extern "C" {

TESSO_API TessoError TessoExtSetDisplayData(int32_t profile, TessoExtDisplayData data,
                                            TessoExtBlackLevelReflection primaries,
                                            TessoExtBlackLevelReflection curves) {
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { SetDisplayData(target, data, primaries, curves); });
}

TESSO_API TessoError TessoExtGetDisplayData(int32_t profile, TessoExtDisplayData* data) {
  if (!data) return TessoErrorFailed;
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { GetDisplayData(target, data); });
}

TESSO_API TessoError TessoExtGetDisplayData10bit(int32_t profile, TessoExtDisplayData10bit* data) {
  if (!data) return TessoErrorFailed;
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { GetDisplayData(target, data); });
}

TESSO_API int32_t TessoExtCreateDisplayProfile(uint32_t version, const char* description, const char* copyright,
                                               TessoExtDisplayData data, TessoExtBlackLevelReflection primaries,
                                               TessoExtBlackLevelReflection curves) {
  int32_t h = 0;
  const TessoError result = tesso::ExtBoundary([&] {
    ExtCheck(TessoCreate(&h));
    // One lookup; the new profile stays locked until every step is done.
    tesso::ProfileTarget target(h);
    tesso::SetExtDesc(target, version, description, copyright);
    tesso::SetExtHeader(target);
    SetDisplayData(target, data, primaries, curves);
    ExtCheck(tesso::SetLinearVcgt(target));
  });
  if (result == TessoErrorNone) return h;
  // The half-built profile goes (its lock was released with the target);
  // the failure's code is not passed on.
  if (h != 0) TessoClose(h);
  return 0;
}

}  // extern "C"

// C++ linkage: exported under its mangled name.
TESSO_API TessoError TessoExtSetDisplayData10bit(int32_t profile, TessoExtDisplayData10bit data,
                                                 TessoExtBlackLevelReflection primaries,
                                                 TessoExtBlackLevelReflection curves) {
  tesso::ProfileTarget target(profile);
  return tesso::ExtBoundary([&] { SetDisplayData(target, data, primaries, curves); });
}
