// Number conversions and signature text of the ICC core.
#pragma once

#include <cstddef>

#include "IccDefs.h"

// double -> s15Fixed16: narrowed to single precision, clamped to
// -32768 ... 32767, nearest integer with halves away from zero; NaN gives 0.
icS15Fixed16Number icDtoF(icFloatNumber num);
// s15Fixed16 -> single precision: n / 65536 rounded once.
icFloatNumber icFtoD(icS15Fixed16Number num);
// u16Fixed16 -> single precision, likewise.
icFloatNumber icUFtoD(icU16Fixed16Number num);

// Table values normalised to 0 ... 1 (read) and back (write, clipped).
icFloatNumber icU8toF(icUInt8Number n);
icFloatNumber icU16toF(icUInt16Number n);
icUInt8Number icFtoU8(icFloatNumber v);
icUInt16Number icFtoU16(icFloatNumber v);

// The same over arrays, for tables and CLUTs: n values as a file stores them
// (1 byte each, or 2 bytes big-endian) to normalised values, each exactly
// what icU8toF / icU16toF give, and back (as icFtoU8 / icFtoU16).
void icU8toFArray(const icUInt8Number* in, icFloatNumber* out, size_t n);
void icU16BEtoFArray(const icUInt8Number* in, icFloatNumber* out, size_t n);
void icFtoU8Array(const icFloatNumber* in, icUInt8Number* out, size_t n);
void icFtoU16BEArray(const icFloatNumber* in, icUInt8Number* out, size_t n);

// Signature text: the characters up to the first zero byte when they are
// printable ASCII and only zeros follow, else eight hex digits and 'h'.
// buf must hold 10 bytes; returns buf.
char* icGetSigStr(char* buf, icSignature sig);
// Text to signature: empty text gives '????', 1-3 characters are padded
// with spaces, 4 or more give the first four, exactly 9 are read as the
// "XXXXXXXXh" form (0 if not hexadecimal). Bytes are taken as unsigned.
icSignature icGetSigVal(const char* text);

// The system clock's current time in UTC, to the second, as a header stores
// it. False (out untouched) when the clock cannot be read or lies outside
// the calendar the conversion covers.
bool icUtcNow(icDateTimeNumber& out);

// The copyright notice of the ICC core: one line of 80 characters.
extern const char icCopyrightNotice[81];
