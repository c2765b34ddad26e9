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

// Signature text: the characters up to the first zero byte when they are
// printable ASCII and only zeros follow, else eight hex digits and 'h'.
// buf must hold 10 bytes; returns buf.
char* icGetSigStr(char* buf, icSignature sig);
// Text to signature: empty text gives '????', 1-3 characters are padded
// with spaces, 4 or more give the first four, exactly 9 are read as the
// "XXXXXXXXh" form (0 if not hexadecimal). Bytes are taken as unsigned.
icSignature icGetSigVal(const char* text);

// The copyright notice of the ICC core: one line of 80 characters.
extern const char icCopyrightNotice[81];
