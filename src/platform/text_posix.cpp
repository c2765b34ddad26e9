// Texts in the host's multibyte encoding on POSIX systems: UTF-8.
#include "platform/platform.h"
#include "tags/utf.h"

namespace tesso::platform {

std::vector<uint16_t> MultibyteToUtf16(std::string_view text) { return Utf8ToUtf16(text); }

std::string Utf16ToMultibyte(const uint16_t* units, size_t count) { return Utf16ToUtf8(units, count); }

}  // namespace tesso::platform
