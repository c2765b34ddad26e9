// Parsers of the summary's two text tag types, and the UTF-16 to UTF-8
// conversion of record texts.
#include "summary/text_tags.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "tags/utf.h"

namespace tesso::summary {

namespace {

// A record's text in the host's multibyte encoding where that is not UTF-8,
// up to its first 0 unit.
std::string RecordInCodePage(ByteReader in, size_t units) {
  std::vector<uint16_t> text;
  uint16_t unit;
  for (size_t i = 0; i < units && in.U16(&unit) && unit != 0; ++i) text.push_back(unit);
  return platform::Utf16ToMultibyte(text.data(), text.size());
}

}  // namespace

size_t Utf16BeToUtf8(ByteReader in, size_t units, char* out) {
  size_t produced = 0;
  for (size_t i = 0; i < units; ++i) {
    uint16_t unit;
    if (!in.U16(&unit) || unit == 0) break;
    // The unit after it, for a surrogate pair; taken only when paired.
    ByteReader ahead = in;
    uint16_t low;
    const int32_t next = i + 1 < units && ahead.U16(&low) ? int32_t(low) : -1;
    bool paired;
    const char32_t cp = DecodeUtf16(unit, next, &paired);
    if (paired) {
      in = ahead;
      ++i;
    }
    produced += EncodeUtf8(cp, out ? out + produced : nullptr);
  }
  return produced;
}

const char* ParseTextDescription(const uint8_t* tag, size_t size, V2Description* out) {
  if (size < kTagPreambleBytes) return kInvalidData;
  ByteReader r(tag + kTagPreambleBytes, size - kTagPreambleBytes);
  V2Description d;

  uint32_t asciiCount;
  const uint8_t* ascii;
  if (!r.U32(&asciiCount) || !r.View(asciiCount, &ascii)) return kNotEnoughBytes;
  d.ascii.assign(reinterpret_cast<const char*>(ascii), asciiCount);

  uint32_t unicodeCount;
  if (!r.U32(&d.unicodeLanguage) || !r.U32(&unicodeCount)) return kNotEnoughBytes;
  if (unicodeCount != 0) {
    // The units run to their terminating 0; the count bounds nothing else.
    uint16_t unit;
    do {
      if (!r.U16(&unit)) return kNotEnoughBytes;
      ++d.unicodeUnits;
    } while (unit != 0);
  }

  const uint8_t* script;
  if (!r.U16(&d.scriptCode) || !r.U8(&d.scriptCount) || !r.View(d.scriptCount, &script)) return kNotEnoughBytes;
  *out = std::move(d);
  return nullptr;
}

const char* ParseMultiLocalized(std::vector<uint8_t> tag, TextRecords* out) {
  if (tag.size() < kTagPreambleBytes) return kInvalidData;
  ByteReader r(tag.data() + kTagPreambleBytes, tag.size() - kTagPreambleBytes);

  uint32_t count, recordSize;
  if (!r.U32(&count) || !r.U32(&recordSize)) return kNotEnoughBytes;
  if (recordSize != kLocalizedRecordBytes) return kInvalidRecord;
  if (uint64_t(count) * kLocalizedRecordBytes > r.Remaining()) return kNotEnoughBytes;

  std::vector<TextRecord> records;
  records.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    TextRecord rec;
    if (!r.U16(&rec.language) || !r.U16(&rec.country) || !r.U32(&rec.length) || !r.U32(&rec.offset))
      return kNotEnoughBytes;
    // A string outside the tag leaves the text empty; that is no failure.
    if (uint64_t(rec.offset) + rec.length <= tag.size()) {
      if (rec.length / 2 > kMaxRecordUnits) return kInvalidRecord;
      rec.units = rec.length / 2;  // an odd last byte is no unit
    }
    records.push_back(rec);
  }
  out->tag_ = std::move(tag);
  out->records_ = std::move(records);
  return nullptr;
}

uint32_t TextRecords::TextLength(const TextRecord& record) const {
  ByteReader in(tag_.data(), tag_.size());
  if (!in.Seek(record.offset)) return 0;
  if (!platform::MultibyteIsUtf8()) return uint32_t(RecordInCodePage(in, record.units).size());
  // At most 3 bytes a unit, and units <= kMaxRecordUnits: fits 32 bits.
  return uint32_t(Utf16BeToUtf8(in, record.units, nullptr));
}

void TextRecords::CopyText(const TextRecord& record, char* out) const {
  ByteReader in(tag_.data(), tag_.size());
  if (!in.Seek(record.offset)) return;
  if (!platform::MultibyteIsUtf8()) {
    const std::string text = RecordInCodePage(in, record.units);
    std::memcpy(out, text.data(), text.size());
    return;
  }
  Utf16BeToUtf8(in, record.units, out);
}

}  // namespace tesso::summary
