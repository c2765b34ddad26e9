// The gamut section of `tessokit show` (gamut_show.cpp).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tessokit.h"

namespace tool {

// Volume and coverage of an RGB display profile as the library computes
// them (TessoGetGamut): null for any other profile, {"error": ...} when
// they cannot be computed. h: the profile opened by the library, or 0 when
// it could not open it (openError: why).
nlohmann::ordered_json GamutSection(const TessoSummaryHeader& header, int32_t h, const std::string& openError);
// The section as text, after the display data; nothing for null.
void PrintGamutSection(const nlohmann::ordered_json& gamut);

}  // namespace tool
