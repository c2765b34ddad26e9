// `tessokit verify`: how well a profile predicts a chart's measurements.
#pragma once

#include <string>

#include "tessokit.h"

namespace tool {

// Prints the ΔE2000 and ΔE76 statistics and the ten worst patches by the
// method (JSON with asJson: every patch too); returns the exit code.
int RunVerify(const std::string& chart, const std::string& profile, bool asJson,
              TessoVerifyMethod method = TessoVerifyRelative);

}  // namespace tool
