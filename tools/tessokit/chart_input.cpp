/*
 * Tells CGATS text from JSON by content first and by file name second, and turns a chart into
 * patches through the library. ParseCgats copies the library's readings into plain vectors and
 * closes the handle, so a CgatsFile owns its data. A refusal travels as text in that struct and
 * becomes an exception in ChartPatches, which leaves a caller time to report the warnings first.
 */
#include <cstring>
#include <string>

#include "cgats.h"
#include "tessokit.h"

namespace tool {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool LooksLikeCgats(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || text[start] == '{' || text[start] == '[') return false;
  // The first line a lone identifier, as a CGATS file starts ...
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = text.size();
  std::string_view first = text.substr(start, end - start);
  while (!first.empty() && IsBlank(first.back())) first.remove_suffix(1);
  // The bare JSON words are excluded because they would pass as identifiers. "CGATS.17" passes,
  // while "CTI3 x" fails on its inner space.
  bool identifier = !first.empty() && ((first[0] >= 'A' && first[0] <= 'Z') || (first[0] >= 'a' && first[0] <= 'z')) &&
                    first != "true" && first != "false" && first != "null";
  for (char c : first) {
    const bool word =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    identifier = identifier && word;
  }
  if (identifier) return true;
  // ... or a format section somewhere.
  for (std::size_t at = text.find("BEGIN_DATA_FORMAT"); at != std::string_view::npos;
       at = text.find("BEGIN_DATA_FORMAT", at + 1)) {
    // Walks back to the line's start: only blanks may precede the keyword, so a mention of it
    // inside other text does not count.
    std::size_t lineStart = at;
    while (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r') --lineStart;
    if (text.substr(lineStart, at - lineStart).find_first_not_of(" \t") == std::string_view::npos) return true;
  }
  return false;
}

bool IsCgatsInput(std::string_view path, std::string_view text) {
  if (LooksLikeCgats(text)) return true;
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && (text[start] == '{' || text[start] == '[')) return false;
  const std::size_t dot = path.rfind('.');
  // A dot before a later slash belongs to a directory: "run.ti3/data" has no extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "ti1" || ext == "ti2" || ext == "ti3" || ext == "cgats";
}

CgatsFile ParseCgats(std::string_view text) {
  int32_t h = 0;
  const TessoError e = TessoReadingsFromText(text.data(), uint32_t(text.size()), &h);
  CgatsFile file;
  // Collected before the result is checked, so a refused chart keeps its warnings too.
  std::string warnings = TessoGetLastWarnings();
  for (std::size_t at = 0, end; (end = warnings.find('\n', at)) != std::string::npos; at = end + 1)
    file.warnings.push_back(warnings.substr(at, end - at));
  if (e != TessoErrorNone) {
    file.refused = TessoGetLastErrorMessage();
    return file;
  }
  uint32_t count = 0;
  TessoReadingsGetInfo(h, &count, nullptr, nullptr);
  // Widened before multiplying, as three times a large count could wrap in 32 bits.
  std::vector<double> rgb(3 * std::size_t(count)), xyz(3 * std::size_t(count));
  std::vector<uint32_t> places(count);
  if (count) TessoReadingsGetPatches(h, 0, count, rgb.data(), xyz.data(), places.data());
  TessoClose(h);
  file.patches.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    ChartPatch& p = file.patches[i];
    for (int c = 0; c < 3; ++c) {
      // Drive values arrive as fractions and are kept as percentages, 0.5 becoming 50; XYZ is
      // copied unscaled.
      p.rgb[c] = rgb[3 * std::size_t(i) + c] * 100.0;
      p.xyz[c] = xyz[3 * std::size_t(i) + c];
    }
    p.line = places[i];
  }
  return file;
}

std::vector<ChartPatch> ChartPatches(const CgatsFile& file) {
  if (!file.refused.empty()) throw InputError(file.refused);
  return file.patches;
}

// ParseCgats passes the text on without naming its form, so JSON takes the same path.
std::vector<ChartPatch> JsonChartPatches(const std::string& text) { return ChartPatches(ParseCgats(text)); }

}  // namespace tool
