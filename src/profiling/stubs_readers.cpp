// Placeholders of the exports not built yet; each goes when its real one comes.
#include "profiling/messages.h"
#include "tessokit.h"

using tesso::profiling::SetFailure;
namespace {
// Shared by the exports below, which pass on its result directly. The message is recorded through
// SetFailure and no argument is looked at, so output handles, text and sizes keep whatever the
// caller had in them, and a caller must go by the returned error.
TessoError NotYet() { return SetFailure(TessoErrorFailed, "not built yet"); }
}  // namespace

TESSO_API TessoError TessoReadingsFromText(const char*, uint32_t, int32_t*) { return NotYet(); }
TESSO_API TessoError TessoCalibrationFromText(const char*, uint32_t, int32_t*) { return NotYet(); }
TESSO_API TessoError TessoCalibrationFromProfile(int32_t, int32_t*) { return NotYet(); }
TESSO_API TessoError TessoCalibrationGetText(int32_t, char*, uint32_t*) { return NotYet(); }
TESSO_API TessoError TessoSetVCGTtagFromCalibration(int32_t, int32_t) { return NotYet(); }
TESSO_API TessoError TessoCreateProfileFromDocument(const char*, uint32_t, const TessoProfileOptions*, int32_t*) {
  return NotYet();
}
TESSO_API TessoError TessoFitDisplayProfile(int32_t, const TessoProfileOptions*, int32_t*) { return NotYet(); }
