#include "IccUtil.h"

#include <cmath>
#include <cstring>

icS15Fixed16Number icDtoF(icFloatNumber num) {
  if (std::isnan(num)) return 0;
  if (num < -32768.0f) num = -32768.0f;
  if (num > 32767.0f) num = 32767.0f;
  double x = double(num) * 65536.0;
  double r = x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
  // 32767.0 * 65536 + 0.5 stays below 2^31; -32768 * 65536 is exactly -2^31.
  return icS15Fixed16Number(r);
}

icFloatNumber icFtoD(icS15Fixed16Number num) { return icFloatNumber(double(num) / 65536.0); }
icFloatNumber icUFtoD(icU16Fixed16Number num) { return icFloatNumber(double(num) / 65536.0); }

icFloatNumber icU8toF(icUInt8Number n) { return icFloatNumber(double(n) / 255.0); }
icFloatNumber icU16toF(icUInt16Number n) { return icFloatNumber(double(n) / 65535.0); }

namespace {
double Clip01(icFloatNumber v) {
  double d = v;
  if (!(d > 0.0)) return 0.0;  // also NaN
  return d < 1.0 ? d : 1.0;
}
}  // namespace

icUInt8Number icFtoU8(icFloatNumber v) { return icUInt8Number(std::trunc(Clip01(v) * 255.0 + 0.5)); }
icUInt16Number icFtoU16(icFloatNumber v) { return icUInt16Number(std::trunc(Clip01(v) * 65535.0 + 0.5)); }

char* icGetSigStr(char* buf, icSignature sig) {
  char text[5] = {0, 0, 0, 0, 0};
  bool valid = true, ended = false;
  for (int i = 0; i < 4; ++i) {
    unsigned c = (sig >> (24 - 8 * i)) & 0xFF;
    if (ended) {
      if (c != 0) valid = false;
    } else if (c == 0) {
      ended = true;
    } else if (c < 0x20 || c > 0x7E) {
      valid = false;
    } else {
      text[i] = char(c);
    }
  }
  if (valid) {
    std::memcpy(buf, text, 5);
  } else {
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i) buf[i] = hex[(sig >> (28 - 4 * i)) & 0xF];
    buf[8] = 'h';
    buf[9] = '\0';
  }
  return buf;
}

icSignature icGetSigVal(const char* text) {
  size_t len = std::strlen(text);
  if (len == 0) return icSig("????");
  if (len == 9) {
    icSignature v = 0;
    for (size_t i = 0; i < 8; ++i) {
      char c = text[i];
      unsigned d;
      if (c >= '0' && c <= '9') d = unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
      else return 0;
      v = (v << 4) | d;
    }
    return v;
  }
  icSignature v = 0;
  for (size_t i = 0; i < 4; ++i) {
    unsigned c = i < len ? unsigned(static_cast<unsigned char>(text[i])) : 0x20u;
    v = (v << 8) | c;
  }
  return v;
}

const char icCopyrightNotice[81] =
    "Copyright (c) 2003-2008 The International Color Consortium. All rights reserved.";
