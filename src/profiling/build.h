// The display profile of a set of measurements, as the exports that make
// one (TessoCreateProfileFromDocument, TessoFitDisplayProfile) build it.
#pragma once

#include <cstdint>

#include "profiling/measurements.h"
#include "profiling/objects.h"
#include "tessokit.h"

namespace tesso::profiling {

// TessoProfileOptions checked, the defaults put in (the display model
// given, if any, in modelGiven: a document takes no model).
struct ProfileSettings {
  uint32_t version = 0x04020000;
  const char* description = "Display";
  const char* copyright = nullptr;  // the library's default text
  uint32_t manufacturer = 0, model = 0;
  uint32_t tableSize = 256;
  uint32_t flags = 0;
  int32_t calibration = 0;
  uint32_t displayModel = TESSO_DISPLAY_MODEL_MATRIX;  // never TESSO_DISPLAY_MODEL_DEFAULT
  uint32_t gridPoints = 0;                             // 0: from the chart
  bool modelGiven = false;                             // displayModel or gridPoints set by the caller
};

// The options (null: the defaults) checked; throws Failure.
ProfileSettings Settings(const TessoProfileOptions* options);

// A new profile under its handle, closed when the holder is destroyed
// before Release.
class NewProfile {
 public:
  NewProfile() = default;
  NewProfile(NewProfile&&) = delete;  // nor copied
  ~NewProfile();
  int32_t Get() const { return handle_; }
  void Set(int32_t handle) { handle_ = handle; }
  int32_t Release() {
    const int32_t h = handle_;
    handle_ = 0;
    return h;
  }

 private:
  int32_t handle_ = 0;
};

// Builds the profile of the measurements (with 256-entry tables, or none,
// the one-call builder; 1024-entry tables through the 10-bit record, step
// by step) into out, the black in the primaries and in the curves as asked;
// then the 'vcgt' of calibration when there is one, and the header's
// device manufacturer and model. Takes no profile's lock but that of the
// new one while it is built. Throws Failure.
void BuildProfile(const ProfileSettings& s, const Measurements& m, bool blackInPrimaries, bool blackInCurves,
                  const CalibrationCurves* calibration, NewProfile& out);

}  // namespace tesso::profiling
