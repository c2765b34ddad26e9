// Tag classes that carry text: 'text' (version 2 copyright and other plain
// texts), 'desc' (the version 2 description with its ASCII, Unicode and
// ScriptCode parts) and 'mluc' (version 4 localised UTF-16 texts).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "IccTag.h"

// The heap a string holds: none while it fits in the string itself.
inline size_t icTextHeapBytes(const std::string& s) {
  return s.capacity() > std::string().capacity() ? icHeapBytes(s.capacity() + 1) : 0;
}

// 'text': a single-byte text ending in one zero byte. Bytes pass through
// unchanged; no code page is involved.
class CIccTagText : public CIccTag {
 public:
  CIccTagText() = default;
  CIccTag* NewCopy() const override { return new CIccTagText(*this); }
  icTagTypeSignature GetType() const override { return icSigTextType; }
  const char* GetClassName() const override { return "CIccTagText"; }
  // Refuses a size below 8 or a short source; the text is the bytes before
  // the first zero byte of the data.
  bool Read(icUInt32Number size, CIccIO* io) override;
  // 8 + length + 1 bytes: the text and exactly one zero byte.
  bool Write(CIccIO* io) const override;
  size_t HeldBytes() const override { return icHeapBytes(sizeof(*this)) + icTextHeapBytes(m_text); }

  // The held text, zero-terminated; owned by the tag, valid until it changes.
  const char* GetText() const { return m_text.c_str(); }
  // Replaces the text with the bytes up to the first zero byte of text
  // (null sets the empty text).
  void SetText(const char* text);

 private:
  std::string m_text;  // without its terminator
};

// 'desc' (textDescriptionType, version 2). Only the ASCII part can be set;
// the language code, the Unicode units and the ScriptCode part are kept as
// read and written back (the Unicode part in the ICC writer's normal form).
class CIccTagTextDescription : public CIccTag {
 public:
  // Bytes of the ScriptCode description: always this many in the tag.
  static constexpr size_t kScriptBytes = 67;

  CIccTagTextDescription() = default;
  CIccTag* NewCopy() const override { return new CIccTagTextDescription(*this); }
  icTagTypeSignature GetType() const override { return icSigTextDescriptionType; }
  const char* GetClassName() const override { return "CIccTagTextDescription"; }
  // Refuses a size below 12, an ASCII count beyond the tag, a ScriptCode
  // count above 67 or beyond the tag, and a short source. A tag that ends
  // after its ASCII or Unicode part, or whose ScriptCode bytes stop at the
  // end of the source, reads the missing parts as empty (zeros).
  bool Read(icUInt32Number size, CIccIO* io) override;
  // 90 + A + 2U bytes. A is length + 1, or length for an ASCII part read
  // without a zero byte; U is 0 unless more than one unit is held.
  bool Write(CIccIO* io) const override;
  size_t HeldBytes() const override {
    return icHeapBytes(sizeof(*this)) + icTextHeapBytes(m_ascii) +
           icHeapBytes(m_unicode.capacity() * sizeof(icUInt16Number));
  }

  // The ASCII text, zero-terminated; owned by the tag, valid until it changes.
  const char* GetText() const { return m_ascii.c_str(); }
  // Sets the ASCII text to the bytes up to the first zero byte of text (null
  // sets the empty text) and its count to length + 1; nothing else changes.
  void SetText(const char* text);

  // The ASCII count the writer records.
  icUInt32Number GetAsciiCount() const { return icUInt32Number(m_ascii.size() + (m_asciiTerminated ? 1 : 0)); }
  icUInt32Number GetUnicodeLanguage() const { return m_unicodeLanguage; }
  // The Unicode units exactly as read (the zero unit included); empty when new.
  const std::vector<icUInt16Number>& GetUnicodeUnits() const { return m_unicode; }
  icUInt16Number GetScriptCode() const { return m_scriptCode; }
  icUInt8Number GetScriptCount() const { return m_scriptCount; }
  // The kScriptBytes ScriptCode bytes (zeros where the source had none).
  const icUInt8Number* GetScriptBytes() const { return m_script; }

 private:
  std::string m_ascii;            // before the first zero byte
  bool m_asciiTerminated = true;  // false: the part was read without a zero byte
  icUInt32Number m_unicodeLanguage = 0;
  std::vector<icUInt16Number> m_unicode;
  icUInt16Number m_scriptCode = 0;
  icUInt8Number m_scriptCount = 0;
  icUInt8Number m_script[kScriptBytes] = {};
};

// One record of an 'mluc' tag: a language and a country code (two ISO
// characters each, the first in the high byte) and a UTF-16 text without a
// terminator.
class CIccLocalizedUnicode {
 public:
  icUInt16Number m_nLanguageCode = 0;
  icUInt16Number m_nCountryCode = 0;
  std::vector<icUInt16Number> m_units;

  // The text's length in UTF-16 units.
  size_t GetLength() const { return m_units.size(); }
  // The units (not zero-terminated); null when the text is empty.
  const icUInt16Number* GetBuf() const { return m_units.empty() ? nullptr : m_units.data(); }
};

// 'mluc' (multiLocalizedUnicodeType, version 4): an ordered list of records;
// language and country together identify a record.
class CIccTagMultiLocalizedUnicode : public CIccTag {
 public:
  CIccTagMultiLocalizedUnicode() = default;
  CIccTag* NewCopy() const override { return new CIccTagMultiLocalizedUnicode(*this); }
  icTagTypeSignature GetType() const override { return icSigMultiLocalizedUnicodeType; }
  const char* GetClassName() const override { return "CIccTagMultiLocalizedUnicode"; }
  // Refuses a size below 16, a record size other than 12, a record or a
  // string beyond the tag, and a short source. An odd string length loses
  // its last byte. Shared strings are held as separate copies.
  bool Read(icUInt32Number size, CIccIO* io) override;
  // 16 + 12r + 2·(all units) bytes: the records, then their strings back to
  // back in record order. Fails when that does not fit in 32-bit offsets.
  bool Write(CIccIO* io) const override;
  size_t HeldBytes() const override;

  size_t GetCount() const { return m_records.size(); }
  // The record at position i in list order; null when i is out of range.
  // Owned by the tag, valid until it changes.
  const CIccLocalizedUnicode* GetRecord(size_t i) const;
  // The first record with this language and country; null when none.
  const CIccLocalizedUnicode* Find(icUInt16Number language, icUInt16Number country) const;

  // Sets the text of the first record with this language and country, or
  // appends a new record; the text is the units before the first zero unit
  // (null: the empty text).
  void SetText(icUInt16Number language, icUInt16Number country, const icUInt16Number* units);
  // Removes the first record with this language and country; false (and the
  // tag unchanged) when there is none.
  bool Remove(icUInt16Number language, icUInt16Number country);

 private:
  std::vector<CIccLocalizedUnicode> m_records;
};
