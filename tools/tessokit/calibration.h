// A display's calibration: the three curves a video card's lookup table is
// loaded with, as a profile's 'vcgt' holds them. They come from the CAL
// table of an ArgyllCMS .cal file or of a .ti3 measured through one (fields
// RGB_I RGB_R RGB_G RGB_B, one set per evenly spaced input), or from the
// "calibration" member of a JSON measurement file, and go back out as a
// .cal file.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cgats.h"

namespace tool {

// Entries per channel a calibration may have (what a 'vcgt' table holds).
constexpr std::size_t kCalibrationMinEntries = 2;
constexpr std::size_t kCalibrationMaxEntries = 65535;

struct Calibration {
  // Red, green, blue: outputs 0 ... 1 at the inputs i / (entries - 1); all
  // three of one length.
  std::array<std::vector<double>, 3> curves;
  std::size_t Entries() const { return curves[0].size(); }
};

// The first CAL table of a CGATS file (a table named CAL, or one with the
// field RGB_I); nullopt when there is none. Throws InputError naming the
// line of the problem.
std::optional<Calibration> CalibrationFromCgats(const CgatsFile& file);
// The text of a .cal file; a file without a CAL table is refused. Throws
// InputError (a CGATS syntax error too).
Calibration ReadCalFile(std::string_view text);
// The optional "calibration" member of a JSON measurement document (as
// ReadJsonDocument gives it): {"red": [...], "green": [...], "blue": [...]}.
// Throws InputError naming the member.
std::optional<Calibration> CalibrationFromJson(const nlohmann::json& doc);

// A .cal file of the calibration, created at the given time text, as
// ArgyllCMS's dispwin, applycal and iccvcgt -i read it.
std::string CalFileText(const Calibration& c, const std::string& created);

}  // namespace tool
