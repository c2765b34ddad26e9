// Which form a measurement file is in (CGATS text or JSON), decided before
// it is handed to the library; and the chart patches `verify` reads, from
// the library's readings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Whether a file reads as CGATS rather than JSON: it does not start with
// '{' or '[', and its first line is a lone identifier (such as "CTI3" or
// "CGATS.17") or some line starts with BEGIN_DATA_FORMAT.
bool LooksLikeCgats(std::string_view text);
// The same, or else, when the content starts neither as JSON does nor as
// CGATS does, a name ending in .ti1, .ti2, .ti3 or .cgats (any case).
bool IsCgatsInput(std::string_view path, std::string_view text);

// A measurement file the library refused; the message is the library's
// (the place and the reason).
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
using CgatsError = InputError;

// One patch of a chart: drive values in 0 ... 100, measured XYZ, and its
// line in a CGATS file (its index in a JSON patch list).
struct ChartPatch {
  std::array<double, 3> rgb{}, xyz{};
  std::size_t line = 0;
};

// A chart read by the library (TessoReadingsFromText): its patches, the
// warnings of the reading, and why the library refused it ("" when not).
struct CgatsFile {
  std::vector<ChartPatch> patches;
  std::vector<std::string> warnings;
  std::string refused;
};
// Reads the chart: the warnings are told before the refusal.
CgatsFile ParseCgats(std::string_view text);
// The patches; throws InputError when the chart was refused.
std::vector<ChartPatch> ChartPatches(const CgatsFile& file);
std::vector<ChartPatch> JsonChartPatches(const std::string& text);

}  // namespace tool
