// The objects of the profiling layer that the registry holds beside
// profiles: readings (a display's measured patches) and calibrations (the
// three curves of a video card's gamma table). Both are immutable once
// registered, so threads share them without a lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/registry.h"

namespace tesso::profiling {

// Three curves, outputs 0 ... 1 at the inputs i / (entries - 1); all three
// of one length, 2 ... 65535.
struct CalibrationCurves {
  std::array<std::vector<double>, 3> curves;
  std::size_t Entries() const { return curves[0].size(); }
};

struct Calibration final : RegisteredObject {
  CalibrationCurves curves;
};

struct Patch {
  std::array<double, 3> rgb{};  // drive values, 0 ... 1
  std::array<double, 3> xyz{};  // as measured (a .ti3's scale: white Y = 100)
  uint32_t place = 0;           // its line in CGATS text, or its index
  std::string id;               // "" for none
};

struct Readings final : RegisteredObject {
  std::vector<Patch> patches;
  double whiteLuminance = 0.0;  // cd/m²; 0.0 unknown
  bool cgats = false;           // read from CGATS text: the places are lines
  std::optional<CalibrationCurves> calibration;
  // What a .ti3 gives that only a fit refuses (the readings themselves are
  // of use to a verification): a DEVICE_CLASS that is not DISPLAY, a
  // LUMINANCE_XYZ_CDM2 that cannot be read, a CAL table that cannot be
  // read (refused when it is used); "" for none.
  std::string deviceFault, luminanceFault, calibrationFault;
  // Where the white's luminance comes from, for messages; "" for the
  // white's Y.
  std::string luminancePlace;
};

}  // namespace tesso::profiling
