#include "IccTagText.h"

#include <algorithm>
#include <cstring>

namespace {

// Strings that several 'mluc' records share (or that overlap) are held as
// separate copies. Their total may reach this many times the tag's size, or
// kMlucSharedCopyFloor bytes for a small tag, whichever is more: so that a
// tag cannot make the reader copy one string into a huge allocation (the
// memory a profile holds stays a small multiple of its file's size).
constexpr uint64_t kMlucSharedCopyPerTagByte = 4;
constexpr uint64_t kMlucSharedCopyFloor = uint64_t(64) << 10;

// Bytes of a tag of the given size left after offset `at` (0 once past it).
uint64_t LeftInTag(uint64_t size, uint64_t at) { return at < size ? size - at : 0; }

}  // namespace

// ---- 'text' ----

bool CIccTagText::Read(icUInt32Number size, CIccIO* io) {
  icTagTypeSignature type;
  if (size < 8 || !ReadTypeAndReserved(io, type)) return false;
  uint64_t n = uint64_t(size) - 8;
  if (!icSourceHolds(io, n, 1)) return false;
  std::string data(size_t(n), '\0');
  if (n && io->Read8(data.data(), data.size()) != data.size()) return false;
  size_t zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  m_text = std::move(data);
  return true;
}

bool CIccTagText::Write(CIccIO* io) const {
  if (!WriteTypeAndReserved(io)) return false;
  // The text and its terminator in one transfer (c_str() holds both).
  size_t n = m_text.size() + 1;
  return io->Write8(m_text.c_str(), n) == n;
}

void CIccTagText::SetText(const char* text) { m_text = text ? text : ""; }

// ---- 'desc' ----

bool CIccTagTextDescription::Read(icUInt32Number size, CIccIO* io) {
  icTagTypeSignature type;
  icUInt32Number asciiCount;
  if (size < 12 || !ReadTypeAndReserved(io, type) || !io->Read32(asciiCount)) return false;
  if (12 + uint64_t(asciiCount) > size) return false;
  if (!icSourceHolds(io, asciiCount, 1)) return false;

  // ASCII part: the text before the first zero byte. A part without any
  // zero byte is kept as it is (written back without a terminator); a count
  // of 0 reads as the empty, terminated text.
  std::string ascii(asciiCount, '\0');
  if (asciiCount && io->Read8(ascii.data(), ascii.size()) != ascii.size()) return false;
  size_t zero = ascii.find('\0');
  bool terminated = zero != std::string::npos || asciiCount == 0;
  if (zero != std::string::npos) ascii.resize(zero);
  uint64_t at = 12 + uint64_t(asciiCount);

  // Unicode part, then ScriptCode part. A field the tag does not wholly
  // hold ends the tag there: it and every later field read as empty. The
  // Unicode units and the 67 ScriptCode bytes need only be in the source
  // (they may lie past the tag's recorded end); a source that ends inside
  // the ScriptCode bytes must still hold the counted ones.
  icUInt32Number language = 0, unicodeCount = 0;
  std::vector<icUInt16Number> unicode;
  icUInt16Number scriptCode = 0;
  icUInt8Number scriptCount = 0;
  icUInt8Number script[kScriptBytes] = {};
  bool more = LeftInTag(size, at) >= 4;
  if (more) {
    if (!io->Read32(language)) return false;
    at += 4;
    more = LeftInTag(size, at) >= 4;
  }
  if (more) {
    if (!io->Read32(unicodeCount)) return false;
    at += 4;
    if (!icSourceHolds(io, unicodeCount, 2)) return false;
    unicode.resize(unicodeCount);
    if (io->Read16(unicode.data(), unicode.size()) != unicode.size()) return false;
    at += 2 * uint64_t(unicodeCount);
    more = LeftInTag(size, at) >= 3;
  }
  if (more) {
    if (!io->Read16(scriptCode) || !io->Read8(scriptCount)) return false;
    if (scriptCount > kScriptBytes || scriptCount > LeftInTag(size, at + 3)) return false;
    size_t n = size_t(std::min<uint64_t>(kScriptBytes, io->Remaining()));
    if (n < scriptCount) return false;
    if (n && io->Read8(script, n) != n) return false;
  }

  m_ascii = std::move(ascii);
  m_asciiTerminated = terminated;
  m_unicodeLanguage = language;
  m_unicode = std::move(unicode);
  m_scriptCode = scriptCode;
  m_scriptCount = scriptCount;
  std::memcpy(m_script, script, kScriptBytes);
  return true;
}

bool CIccTagTextDescription::Write(CIccIO* io) const {
  if (m_ascii.size() >= 0xFFFFFFFFu) return false;
  if (!WriteTypeAndReserved(io) || !io->Write32(GetAsciiCount())) return false;
  if (!m_ascii.empty() && io->Write8(m_ascii.data(), m_ascii.size()) != m_ascii.size()) return false;
  if (m_asciiTerminated && !io->Write8(icUInt8Number(0))) return false;
  if (!io->Write32(m_unicodeLanguage)) return false;

  // The ICC writer's form of the Unicode part: a zero unit at index i with
  // at least two units after it ends the text at i + 2 units (the zero and
  // one more), and a single unit is written as no Unicode at all.
  size_t units = m_unicode.size();
  for (size_t i = 0; i + 3 <= m_unicode.size(); ++i) {
    if (m_unicode[i] == 0) {
      units = i + 2;
      break;
    }
  }
  if (units <= 1) units = 0;
  if (!io->Write32(icUInt32Number(units)) || io->Write16(m_unicode.data(), units) != units) return false;

  return io->Write16(m_scriptCode) && io->Write8(m_scriptCount) && io->Write8(m_script, kScriptBytes) == kScriptBytes;
}

void CIccTagTextDescription::SetText(const char* text) {
  m_ascii = text ? text : "";
  m_asciiTerminated = true;
}

// ---- 'mluc' ----

bool CIccTagMultiLocalizedUnicode::Read(icUInt32Number size, CIccIO* io) {
  const uint64_t start = io->Tell(), sourceLeft = io->Remaining();
  icTagTypeSignature type;
  icUInt32Number count, recordSize;
  if (size < 16 || !ReadTypeAndReserved(io, type) || !io->Read32(count) || !io->Read32(recordSize)) return false;
  if (recordSize != 12) return false;
  if (16 + 12 * uint64_t(count) > size) return false;
  if (!icSourceHolds(io, count, 12)) return false;

  // Each record: language and country (one word), length, offset.
  std::vector<icUInt32Number> dir(size_t(count) * 3);
  if (io->Read32(dir.data(), dir.size()) != dir.size()) return false;

  // The records and their texts also stay within what the stream allows,
  // each counted as the heap holds it: a record of one unit costs its entry
  // in the array and a block of its own, far more than its 12 + 2 bytes.
  const uint64_t allowance = io->Allowance();
  uint64_t cost = icHeapBytes(size_t(count) * sizeof(CIccLocalizedUnicode));
  if (cost > allowance) return false;
  std::vector<CIccLocalizedUnicode> records(count);
  // The cap counts the tag's bytes that the source holds, as the bytes it is
  // written back from will.
  const uint64_t held = std::min<uint64_t>(size, sourceLeft);
  const uint64_t copyCap = std::max<uint64_t>(kMlucSharedCopyPerTagByte * held, kMlucSharedCopyFloor);
  uint64_t copied = 0;
  for (size_t j = 0; j < records.size(); ++j) {
    CIccLocalizedUnicode& rec = records[j];
    rec.m_nLanguageCode = icUInt16Number(dir[3 * j] >> 16);
    rec.m_nCountryCode = icUInt16Number(dir[3 * j] & 0xFFFF);
    uint64_t length = dir[3 * j + 1], offset = dir[3 * j + 2];
    // Within the tag, and within the source: a tag whose recorded size runs
    // past the source reads as it will from the bytes it is written back
    // from.
    if (offset + length > size || offset + length > sourceLeft) return false;
    uint64_t units = length / 2;  // an odd last byte is ignored
    if (units == 0) continue;
    copied += 2 * units;
    cost += icHeapBytes(size_t(2 * units));
    if (copied > copyCap || cost > allowance) return false;
    if (!io->Seek(int64_t(start + offset), icSeekSet)) return false;
    if (!icSourceHolds(io, units, 2)) return false;
    rec.m_units.resize(size_t(units));
    if (io->Read16(rec.m_units.data(), rec.m_units.size()) != rec.m_units.size()) return false;
  }
  m_records = std::move(records);
  return true;
}

bool CIccTagMultiLocalizedUnicode::Write(CIccIO* io) const {
  const uint64_t r = m_records.size();
  uint64_t total = 16 + 12 * r;
  for (const CIccLocalizedUnicode& rec : m_records) total += 2 * uint64_t(rec.GetLength());
  if (total > 0xFFFFFFFFu) return false;

  if (!WriteTypeAndReserved(io) || !io->Write32(icUInt32Number(r)) || !io->Write32(12)) return false;
  uint64_t offset = 16 + 12 * r;
  for (const CIccLocalizedUnicode& rec : m_records) {
    icUInt32Number length = icUInt32Number(2 * rec.GetLength());
    icUInt32Number entry[3] = {(icUInt32Number(rec.m_nLanguageCode) << 16) | rec.m_nCountryCode, length,
                               icUInt32Number(offset)};
    if (io->Write32(entry, 3) != 3) return false;
    offset += length;
  }
  for (const CIccLocalizedUnicode& rec : m_records) {
    if (io->Write16(rec.m_units.data(), rec.m_units.size()) != rec.m_units.size()) return false;
  }
  return true;
}

size_t CIccTagMultiLocalizedUnicode::HeldBytes() const {
  size_t n = icHeapBytes(sizeof(*this)) + icHeapBytes(m_records.capacity() * sizeof(CIccLocalizedUnicode));
  for (const CIccLocalizedUnicode& rec : m_records) n += icHeapBytes(rec.m_units.capacity() * sizeof(icUInt16Number));
  return n;
}

const CIccLocalizedUnicode* CIccTagMultiLocalizedUnicode::GetRecord(size_t i) const {
  return i < m_records.size() ? &m_records[i] : nullptr;
}

const CIccLocalizedUnicode* CIccTagMultiLocalizedUnicode::Find(icUInt16Number language, icUInt16Number country) const {
  for (const CIccLocalizedUnicode& rec : m_records)
    if (rec.m_nLanguageCode == language && rec.m_nCountryCode == country) return &rec;
  return nullptr;
}

void CIccTagMultiLocalizedUnicode::SetText(icUInt16Number language, icUInt16Number country,
                                           const icUInt16Number* units) {
  size_t n = 0;
  if (units)
    while (units[n]) ++n;
  std::vector<icUInt16Number> text(units, units + n);
  for (CIccLocalizedUnicode& rec : m_records) {
    if (rec.m_nLanguageCode == language && rec.m_nCountryCode == country) {
      rec.m_units = std::move(text);
      return;
    }
  }
  CIccLocalizedUnicode rec;
  rec.m_nLanguageCode = language;
  rec.m_nCountryCode = country;
  rec.m_units = std::move(text);
  m_records.push_back(std::move(rec));
}

bool CIccTagMultiLocalizedUnicode::Remove(icUInt16Number language, icUInt16Number country) {
  auto it = std::find_if(m_records.begin(), m_records.end(), [&](const CIccLocalizedUnicode& rec) {
    return rec.m_nLanguageCode == language && rec.m_nCountryCode == country;
  });
  if (it == m_records.end()) return false;
  m_records.erase(it);
  return true;
}
