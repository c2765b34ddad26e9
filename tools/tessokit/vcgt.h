// The profile's 'vcgt' in the tool: its section of `tessokit show`, the
// `tessokit calibration` subcommand, and putting a calibration into a
// profile being made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "calibration.h"
#include "tessokit.h"

namespace tool {

// The 'vcgt' of an open profile as the "vcgt" member of `show --json`: null
// without one; else its form, counts and per channel range and effective
// gamma (and, with curves, the values: a table's entries, or a formula at
// 256 inputs).
nlohmann::ordered_json VcgtJson(int32_t profile, bool curves);
// The text section of `show` from that member; nothing for null.
void PrintVcgt(const nlohmann::ordered_json& vcgt);

// The profile's 'vcgt' as a calibration: a table at its own entries (256
// for a one-entry table), a formula at 256 inputs. nullopt with why set
// when it has none, or one of a form that cannot be read.
std::optional<Calibration> ProfileCalibration(int32_t profile, std::string& why);
// Replaces the profile's 'vcgt' by the calibration's table.
TessoError SetCalibration(int32_t profile, const Calibration& c);

}  // namespace tool
