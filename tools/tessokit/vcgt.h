// The profile's 'vcgt' in the tool: its section of `tessokit show` and the
// `tessokit calibration` subcommand.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tessokit.h"

namespace tool {

// The 'vcgt' of an open profile as the "vcgt" member of `show --json`: null
// without one; else its form, counts and per channel range and effective
// gamma (and, with curves, the values: a table's entries, or a formula at
// 256 inputs).
nlohmann::ordered_json VcgtJson(int32_t profile, bool curves);
// The text section of `show` from that member; nothing for null.
void PrintVcgt(const nlohmann::ordered_json& vcgt);

}  // namespace tool
