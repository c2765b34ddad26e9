// Texts in the host's multibyte encoding on Windows: the active ANSI code
// page, through MultiByteToWideChar and WideCharToMultiByte; a program whose
// manifest makes UTF-8 its code page gets the library's UTF-8 codecs, the
// same as on other systems.
#include <windows.h>

#include <climits>

#include "platform/platform.h"
#include "tags/utf.h"

namespace tesso::platform {

std::vector<uint16_t> MultibyteToUtf16(std::string_view text) {
  if (MultibyteIsUtf8()) return Utf8ToUtf16(text);
  std::vector<uint16_t> out;
  if (text.empty() || text.size() > size_t(INT_MAX)) return out;
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  if (n <= 0) return out;
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), w.data(), n);
  out.assign(w.begin(), w.end());
  return out;
}

std::string Utf16ToMultibyte(const uint16_t* units, size_t count) {
  if (MultibyteIsUtf8()) return Utf16ToUtf8(units, count);
  if (count == 0 || count > size_t(INT_MAX)) return {};
  const std::wstring w(units, units + count);
  const int n =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace tesso::platform
