// Hand-made profile images: a minimal header and a tag directory around
// caller-supplied tag bytes, laid out as the core writes them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"

struct TagBytes {
  const char* sig;
  std::vector<uint8_t> data;
};

// A version 4 display-class RGB/XYZ header (or the given class/space/PCS),
// followed by the tags in order, each 4-aligned.
std::vector<uint8_t> MakeProfileImage(const std::vector<TagBytes>& tags, uint32_t version = 0x04200000,
                                      const char* cls = "mntr", const char* space = "RGB ", const char* pcs = "XYZ ");

// A 'curv' tag with the given 16-bit entries (none: the identity; one: a
// gamma in u8Fixed8Number), padded to 4 bytes as the core writes it.
template <typename Entries>
std::vector<uint8_t> CurvTag(const Entries& entries) {
  Bytes b;
  b.sig("curv").u32(0).u32(uint32_t(entries.size()));
  for (auto e : entries) b.u16(uint32_t(e));
  return b.pad4().vec();
}
inline std::vector<uint8_t> CurvTag(std::initializer_list<uint32_t> entries) {
  return CurvTag<std::initializer_list<uint32_t>>(entries);
}

// A 'para' tag of a function type with its parameters as s15Fixed16Number.
inline std::vector<uint8_t> ParaTag(uint32_t functionType, const std::vector<double>& params) {
  Bytes b;
  b.sig("para").u32(0).u16(functionType).u16(0);
  for (double p : params) b.s15(p);
  return b.vec();
}

// A multiLocalizedUnicodeType tag: 12-byte records of (language, country,
// UTF-16 text), then their texts back to back.
struct MlucRecord {
  const char* language;
  const char* country;
  std::u16string text;
};
inline std::vector<uint8_t> MlucTag(const std::vector<MlucRecord>& records) {
  Bytes b;
  b.sig("mluc").u32(0).u32(uint32_t(records.size())).u32(12);
  uint32_t at = 16 + 12 * uint32_t(records.size());
  for (const MlucRecord& r : records) {
    b.u8(uint8_t(r.language[0])).u8(uint8_t(r.language[1])).u8(uint8_t(r.country[0])).u8(uint8_t(r.country[1]));
    b.u32(uint32_t(2 * r.text.size())).u32(at);
    at += uint32_t(2 * r.text.size());
  }
  for (const MlucRecord& r : records)
    for (char16_t u : r.text) b.u16(u);
  return b.vec();
}
