// `tessokit verify`: how well a profile predicts a chart's measurements.
#pragma once

#include <string>

namespace tool {

// Prints the ΔE2000 and ΔE76 statistics and the ten worst patches (JSON
// with asJson); returns the exit code.
int RunVerify(const std::string& chart, const std::string& profile, bool asJson);

}  // namespace tool
