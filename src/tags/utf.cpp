#include "tags/utf.h"

namespace tesso {

namespace {

void AppendUtf16(std::vector<uint16_t>& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(uint16_t(cp));
  } else {
    cp -= 0x10000;
    out.push_back(uint16_t(0xD800 + (cp >> 10)));
    out.push_back(uint16_t(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

std::vector<uint16_t> Utf8ToUtf16(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  std::vector<uint16_t> out;
  out.reserve(n);  // never more units than bytes
  size_t i = 0;
  while (i < n) {
    const unsigned lead = s[i++];
    if (lead < 0x80) {
      out.push_back(uint16_t(lead));
      continue;
    }
    // The well-formed byte sequences of Unicode (its table 3-7): the range
    // the second byte must lie in depends on the lead byte, which is what
    // rules out overlong forms, encoded surrogates and code points above
    // U+10FFFF; every later byte is 80 to BF.
    size_t more;
    char32_t cp;
    unsigned lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0)
        lo = 0xA0;  // below: overlong
      else if (lead == 0xED)
        hi = 0x9F;  // above: a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      cp = lead & 0x07;
      if (lead == 0xF0)
        lo = 0x90;  // below: overlong
      else if (lead == 0xF4)
        hi = 0x8F;  // above: beyond U+10FFFF
    } else {
      out.push_back(uint16_t(kReplacementCharacter));  // 80-C1, F5-FF
      continue;
    }
    bool whole = true;
    for (; more; --more) {
      if (i >= n || s[i] < lo || s[i] > hi) {
        whole = false;
        break;
      }
      cp = (cp << 6) | (s[i++] & 0x3F);
      lo = 0x80;
      hi = 0xBF;
    }
    // A broken sequence is one maximal subpart: the byte that broke it is
    // not consumed and starts the next round.
    AppendUtf16(out, whole ? cp : kReplacementCharacter);
  }
  return out;
}

std::string Utf16ToUtf8(const uint16_t* units, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    bool paired;
    const char32_t cp = DecodeUtf16(units[i], i + 1 < count ? int32_t(units[i + 1]) : -1, &paired);
    if (paired) ++i;
    char bytes[4];
    out.append(bytes, EncodeUtf8(cp, bytes));
  }
  return out;
}

}  // namespace tesso
