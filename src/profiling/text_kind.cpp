/*
 * Tells CGATS text from JSON by a few cheap signs, without parsing either. The exported call
 * passes name and text to IsCgatsText, which tries the content first through LooksLikeCgats and
 * turns to the name's extension only if that fails. Whatever is not recognised as CGATS is
 * reported as JSON, including an empty text with no name.
 */
#include <cstring>
#include <string>

#include "profiling/text_kind.h"

#include "profiling/messages.h"
#include "tessokit.h"

namespace tesso::profiling {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool LooksLikeCgats(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  // The npos test must come first: empty or all-blank text has no character at start to look at.
  if (start == std::string_view::npos || text[start] == '{' || text[start] == '[') return false;
  // The first line a lone identifier, as a CGATS file starts ...
  std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) end = text.size();
  std::string_view first = text.substr(start, end - start);
  while (!first.empty() && IsBlank(first.back())) first.remove_suffix(1);
  // true, false and null are complete JSON texts that would otherwise pass as identifiers.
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
    std::size_t lineStart = at;
    while (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r') --lineStart;
    // Only blanks may precede the keyword on its line: an indented one counts, one after "# " does
    // not, and the search goes on.
    if (text.substr(lineStart, at - lineStart).find_first_not_of(" \t") == std::string_view::npos) return true;
  }
  return false;
}

bool IsCgatsText(std::string_view path, std::string_view text) {
  if (LooksLikeCgats(text)) return true;
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && (text[start] == '{' || text[start] == '[')) return false;
  const std::size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder: "runs.ti3/data" has no
  // extension.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "ti1" || ext == "ti2" || ext == "ti3" || ext == "cgats";
}

}  // namespace tesso::profiling

TESSO_API TessoError TessoGetMeasurementTextKind(const char* text, uint32_t length, const char* name, int32_t* kind) {
  using namespace tesso::profiling;
  return MessageCall([&] {
    // A null text is accepted with length 0 and read as empty.
    if ((!text && length) || !kind) return SetFailure(TessoErrorFailed, "text and kind must not be null");
    *kind = IsCgatsText(name ? std::string_view(name) : std::string_view(), std::string_view(text, length))
                ? TESSO_TEXT_CGATS
                : TESSO_TEXT_JSON;
    return TessoErrorNone;
  });
}
