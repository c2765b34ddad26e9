#include "IccUtil.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "IccByteReader.h"
#include "platform/platform.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// n / 255 and n / 65535 divided in single precision equal the quotient in
// double rounded to single: the binary expansion of n / (2^k - 1) repeats the
// k bits of n, so it never lies within a double's rounding error of a point
// halfway between two singles, and rounding twice gives the correctly rounded
// quotient. (Every value is checked against the scalar forms in the tests.)
// Single-precision division keeps these loops vectorisable.
void icU8toFArray(const icUInt8Number* in, icFloatNumber* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = icFloatNumber(in[i]) / 255.0f;
}

void icU16BEtoFArray(const icUInt8Number* in, icFloatNumber* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    out[i] = icFloatNumber(int(icGetBE16(in + 2 * i))) / 65535.0f;
  }
}

// As icFtoU8 / icFtoU16, written without branches so the loops vectorise:
// (0 < d ? d : 0) clips below and sends NaN to 0 as Clip01 does, and the
// clipped value is at least 0, so truncating the conversion is std::trunc.
namespace {
inline double Clip01Fast(icFloatNumber v) {
  const double d = v;
  const double low = 0.0 < d ? d : 0.0;
  return low < 1.0 ? low : 1.0;
}
}  // namespace

void icFtoU8Array(const icFloatNumber* in, icUInt8Number* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = icUInt8Number(int(Clip01Fast(in[i]) * 255.0 + 0.5));
}

void icFtoU16BEArray(const icFloatNumber* in, icUInt8Number* out, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // Eight values at a time: clipped in single precision (exact for 0 and 1;
  // max with a NaN first gives 0), scaled and rounded in double, packed to
  // 16 bits (offset by 0x8000 for the signed pack) and byte-swapped.
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128d scale = _mm_set1_pd(65535.0), half = _mm_set1_pd(0.5);
  const __m128i bias32 = _mm_set1_epi32(0x8000), bias16 = _mm_set1_epi16(-0x8000);
  auto four = [&](const icFloatNumber* p) {
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(p), zero), one);
    const __m128i lo = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(v), scale), half));
    const __m128i hi = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), scale), half));
    return _mm_sub_epi32(_mm_unpacklo_epi64(lo, hi), bias32);
  };
  for (; i + 8 <= n; i += 8) {
    __m128i w = _mm_xor_si128(_mm_packs_epi32(four(in + i), four(in + i + 4)), bias16);
    w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), w);
  }
#endif
  for (; i < n; ++i) {
    const int v = int(Clip01Fast(in[i]) * 65535.0 + 0.5);
    out[2 * i] = icUInt8Number(v >> 8);
    out[2 * i + 1] = icUInt8Number(v);
  }
}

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
      if (c >= '0' && c <= '9')
        d = unsigned(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = unsigned(c - 'A' + 10);
      else
        return 0;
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

bool icUtcNow(icDateTimeNumber& out) {
  const std::time_t now = std::time(nullptr);
  std::tm utc;
  if (now == std::time_t(-1) || !tesso::platform::BreakDownUtc(now, &utc)) return false;
  out =
      icDateTimeNumber{icUInt16Number(utc.tm_year + 1900), icUInt16Number(utc.tm_mon + 1), icUInt16Number(utc.tm_mday),
                       icUInt16Number(utc.tm_hour),        icUInt16Number(utc.tm_min),     icUInt16Number(utc.tm_sec)};
  return true;
}

const char icCopyrightNotice[81] = "Copyright (c) 2003-2008 The International Color Consortium. All rights reserved.";
