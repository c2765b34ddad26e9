// UTF-8 and UTF-16 conversions of the localised texts. The host's multibyte
// encoding is UTF-8 on this platform; the conversions depend on no locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesso {

// The Unicode replacement character, for what cannot be converted.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes UTF-8 strictly and encodes it as UTF-16 (no terminator added).
// Supplementary characters become surrogate pairs. An ill-formed sequence
// becomes one U+FFFD per maximal subpart: an overlong form, a surrogate
// encoded in UTF-8, a code point above U+10FFFF, a stray continuation byte,
// a byte that never starts a sequence (C0, C1, F5 to FF) and a sequence cut
// short each give U+FFFD, and decoding resumes at the byte that broke it.
std::vector<uint16_t> Utf8ToUtf16(std::string_view text);

// Encodes UTF-16 units as UTF-8. A surrogate pair becomes one four-byte
// character; an unpaired surrogate becomes U+FFFD (EF BF BD). Zero units are
// converted like any other (to zero bytes).
std::string Utf16ToUtf8(const uint16_t* units, size_t count);

}  // namespace tesso
