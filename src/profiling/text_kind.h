// Which form a measurement file's text is in: CGATS (a .ti3, .ti1, .cal)
// or JSON (a measurement document, a patch list). Hosts and the tool ask
// before they choose what to make of a file: a CGATS chart is fitted, a
// JSON document built from.
#pragma once

#include <string_view>

namespace tesso::profiling {

// Whether the text reads as CGATS rather than JSON: it does not start with
// '{' or '[', and its first line is a lone identifier (such as "CTI3" or
// "CGATS.17") or some line starts with BEGIN_DATA_FORMAT.
bool LooksLikeCgats(std::string_view text);
// The same, or else, when the content starts neither as JSON does nor as
// CGATS does, a name ending in .ti1, .ti2, .ti3 or .cgats (any case).
bool IsCgatsText(std::string_view name, std::string_view text);

}  // namespace tesso::profiling
