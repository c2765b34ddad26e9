// Basic ICC numbers, signatures and the header record of the ICC core.
#pragma once

#include <cstdint>

typedef uint8_t icUInt8Number;
typedef uint16_t icUInt16Number;
typedef uint32_t icUInt32Number;
typedef uint64_t icUInt64Number;
typedef int32_t icS15Fixed16Number;
typedef uint32_t icU16Fixed16Number;
typedef float icFloatNumber;

typedef uint32_t icSignature;
typedef uint32_t icTagSignature;
typedef uint32_t icTagTypeSignature;

// A four-character code, first character in the most significant byte.
constexpr icSignature icSig(const char (&s)[5]) {
  return (icSignature(uint8_t(s[0])) << 24) | (icSignature(uint8_t(s[1])) << 16) | (icSignature(uint8_t(s[2])) << 8) |
         icSignature(uint8_t(s[3]));
}

// Tag types the core models, and the few others it names in code.
constexpr icTagTypeSignature icSigXYZType = icSig("XYZ ");
constexpr icTagTypeSignature icSigS15Fixed16ArrayType = icSig("sf32");
constexpr icTagTypeSignature icSigTextType = icSig("text");
constexpr icTagTypeSignature icSigTextDescriptionType = icSig("desc");
constexpr icTagTypeSignature icSigMultiLocalizedUnicodeType = icSig("mluc");
constexpr icTagTypeSignature icSigCurveType = icSig("curv");
constexpr icTagTypeSignature icSigParametricCurveType = icSig("para");
constexpr icTagTypeSignature icSigLut8Type = icSig("mft1");
constexpr icTagTypeSignature icSigLut16Type = icSig("mft2");
constexpr icTagTypeSignature icSigLutAtoBType = icSig("mAB ");
constexpr icTagTypeSignature icSigLutBtoAType = icSig("mBA ");
constexpr icTagTypeSignature icSigVcgtType = icSig("vcgt");
// What a tag object without a type of its own reports.
constexpr icTagTypeSignature icMaxEnumType = 0xFFFFFFFFu;

constexpr icSignature icMagicNumber = icSig("acsp");
constexpr icSignature icSigLabData = icSig("Lab ");
constexpr icSignature icSigXYZData = icSig("XYZ ");
constexpr icSignature icSigSampleICC = icSig("SICC");

struct icDateTimeNumber {
  icUInt16Number year, month, day, hours, minutes, seconds;
};

struct icXYZNumber {
  icS15Fixed16Number X, Y, Z;
};

// The 128-byte profile header, held as native numbers.
struct icHeader {
  icUInt32Number size;
  icSignature cmmId;
  icUInt32Number version;
  icSignature deviceClass;
  icSignature colorSpace;
  icSignature pcs;
  icDateTimeNumber date;
  icSignature magic;
  icSignature platform;
  icUInt32Number flags;
  icSignature manufacturer;
  icUInt32Number model;
  icUInt64Number attributes;
  icUInt32Number renderingIntent;
  icXYZNumber illuminant;
  icSignature creator;
  icUInt8Number profileID[16];
  icUInt8Number reserved[28];
};

constexpr icUInt32Number icHeaderSize = 128;
