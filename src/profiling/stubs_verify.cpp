// Placeholders of the exports not built yet; each goes when its real one comes.
#include "profiling/messages.h"
#include "tessokit.h"

using tesso::profiling::SetFailure;
namespace {
TessoError NotYet() { return SetFailure(TessoErrorFailed, "not built yet"); }
}  // namespace

TESSO_API TessoError TessoGetGamut(int32_t, TessoGamut*) { return NotYet(); }
TESSO_API const char* TessoGetGamutMethod(void) { return ""; }
TESSO_API TessoError TessoGetDeviceCorners(int32_t, double*) { return NotYet(); }
TESSO_API TessoError TessoExtEvaluateTRC(const TessoExtTRC*, double, double*, double*) { return NotYet(); }
TESSO_API TessoError TessoExtEvaluateTRC10bit(const TessoExtTRC10bit*, double, double*, double*) { return NotYet(); }
