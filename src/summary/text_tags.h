// The two text tag types a summary reads: the version 2 description
// (textDescriptionType) and the multi-localized text
// (multiLocalizedUnicodeType), parsed from a tag's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "IccByteReader.h"

namespace tesso::summary {

// The summary reads through the core's cursor.
using ByteReader = CIccByteReader;

// Why a parse failed. These stay inside the library: a caller only ever
// sees TessoErrorFailed.
inline constexpr char kNotEnoughBytes[] = "Do not have enough bytes";
inline constexpr char kInvalidData[] = "Invalid data";
inline constexpr char kInvalidRecord[] = "Invalid record";

// The type signature and reserved word that open every tag.
inline constexpr size_t kTagPreambleBytes = 8;
// The one record size a multi-localized text may declare.
inline constexpr uint32_t kLocalizedRecordBytes = 12;
// The longest record string, in UTF-16 units, whose UTF-8 form (at most 3
// bytes a unit) plus a terminating NUL still has a 32-bit size.
inline constexpr uint32_t kMaxRecordUnits = (UINT32_MAX - 1) / 3;

struct V2Description {
  // All the bytes the ASCII count names; read up to the first NUL.
  std::string ascii;
  uint32_t unicodeLanguage = 0;
  uint32_t unicodeUnits = 0;  // units read, the terminating 0 included
  uint16_t scriptCode = 0;
  uint8_t scriptCount = 0;
};

struct TextRecord {
  uint16_t language = 0;  // ISO 639, first letter in the high byte
  uint16_t country = 0;   // ISO 3166, likewise
  uint32_t length = 0;    // of the string in the tag, in bytes
  uint32_t offset = 0;    // of the string from the start of the tag
  uint32_t units = 0;     // UTF-16 units of the text; 0 when it lies outside the tag
};

// The records of one multi-localized tag. The tag's bytes are kept and each
// text is converted when it is asked for, so the memory a summary holds
// stays that of the tag however many records share one string.
class TextRecords {
 public:
  size_t size() const { return records_.size(); }
  const TextRecord& operator[](size_t i) const { return records_[i]; }

  // The length of a record's text in UTF-8, up to its first NUL.
  uint32_t TextLength(const TextRecord& record) const;
  // Writes exactly TextLength(record) bytes, without a terminating NUL.
  void CopyText(const TextRecord& record, char* out) const;

  // Takes the bytes of a whole tag, type signature included.
  friend const char* ParseMultiLocalized(std::vector<uint8_t> tag, TextRecords* out);

 private:
  std::vector<uint8_t> tag_;
  std::vector<TextRecord> records_;
};

// Each returns null on success or the reason of the failure; tag holds the
// whole tag, type signature included.
const char* ParseTextDescription(const uint8_t* tag, size_t size, V2Description* out);
const char* ParseMultiLocalized(std::vector<uint8_t> tag, TextRecords* out);

// Converts up to units big-endian UTF-16 units from in to UTF-8, stopping
// at the first 0 unit (or where in ends). An unpaired surrogate becomes
// U+FFFD. With out null it only measures. Returns the bytes produced.
size_t Utf16BeToUtf8(ByteReader in, size_t units, char* out);

}  // namespace tesso::summary
