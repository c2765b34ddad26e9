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

#include "profiling/cgats.h"
#include "profiling/objects.h"

namespace tesso::profiling {

// Entries per channel a calibration may have (what a 'vcgt' table holds).
constexpr std::size_t kCalibrationMinEntries = 2;
constexpr std::size_t kCalibrationMaxEntries = 65535;

// The first CAL table of a CGATS file (a table named CAL, or one with the
// field RGB_I); nullopt when there is none. Throws InputError naming the
// line of the problem.
std::optional<CalibrationCurves> CalibrationFromCgats(const CgatsFile& file);
// The text of a .cal file; a file without a CAL table is refused. Throws
// InputError (a CGATS syntax error too).
CalibrationCurves ReadCalFile(std::string_view text);
// The optional "calibration" member of a JSON measurement document (as
// ReadJsonDocument gives it): {"red": [...], "green": [...], "blue": [...]}.
// Throws InputError naming the member.
std::optional<CalibrationCurves> CalibrationFromJson(const nlohmann::json& doc);

// A .cal file of the calibration, created at the given time text, as
// ArgyllCMS's dispwin, applycal and iccvcgt -i read it.
std::string CalFileText(const CalibrationCurves& c, const std::string& created);

}  // namespace tesso::profiling
