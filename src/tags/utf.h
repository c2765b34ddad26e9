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

// One character of UTF-16: the code point that unit starts, taking next
// (the unit after it, or -1 when there is none) along when the two make a
// surrogate pair; an unpaired surrogate is U+FFFD. *paired := whether next
// was taken.
inline char32_t DecodeUtf16(uint16_t unit, int32_t next, bool* paired) {
  *paired = false;
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
    *paired = true;
    return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(next) - 0xDC00);
  }
  return kReplacementCharacter;
}

// Writes the UTF-8 form of cp (at most U+10FFFF, not a surrogate) into out,
// which has room for 4 bytes (null only measures); returns its length.
inline size_t EncodeUtf8(char32_t cp, char* out) {
  char b[4];
  size_t n;
  if (cp < 0x80) {
    b[0] = char(cp);
    n = 1;
  } else if (cp < 0x800) {
    b[0] = char(0xC0 | (cp >> 6));
    b[1] = char(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    b[0] = char(0xE0 | (cp >> 12));
    b[1] = char(0x80 | ((cp >> 6) & 0x3F));
    b[2] = char(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    b[0] = char(0xF0 | (cp >> 18));
    b[1] = char(0x80 | ((cp >> 12) & 0x3F));
    b[2] = char(0x80 | ((cp >> 6) & 0x3F));
    b[3] = char(0x80 | (cp & 0x3F));
    n = 4;
  }
  if (out)
    for (size_t i = 0; i < n; ++i) out[i] = b[i];
  return n;
}

// Encodes UTF-16 units as UTF-8. A surrogate pair becomes one four-byte
// character; an unpaired surrogate becomes U+FFFD (EF BF BD). Zero units are
// converted like any other (to zero bytes).
std::string Utf16ToUtf8(const uint16_t* units, size_t count);

}  // namespace tesso
