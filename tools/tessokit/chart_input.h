// Which form a measurement file is in (CGATS text or JSON), decided by the
// tool before it hands the file to the library: `create` fits a CGATS chart
// and builds a JSON document, and a chart's name counts where its content
// does not tell.
#pragma once

#include <string_view>

namespace tool {

// Whether a file reads as CGATS rather than JSON: it does not start with
// '{' or '[', and its first line is a lone identifier (such as "CTI3" or
// "CGATS.17") or some line starts with BEGIN_DATA_FORMAT.
bool LooksLikeCgats(std::string_view text);
// The same, or else, when the content starts neither as JSON does nor as
// CGATS does, a name ending in .ti1, .ti2, .ti3 or .cgats (any case).
bool IsCgatsInput(std::string_view path, std::string_view text);

}  // namespace tool
