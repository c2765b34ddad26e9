// The text tag families: version 2 single-byte texts and version 4 (and
// 'dscm') multi-localized texts: the operations that take the tag
// signature, and their exports expanded from the list tags/text.def.
#include "tags/text.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IccProfile.h"
#include "IccTagText.h"
#include "frame/family.h"
#include "frame/find_tag.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "frame/replace_tag.h"
#include "platform/platform.h"
#include "tags/utf.h"

namespace tesso {

namespace {

// Only the low 16 bits of a language or country argument count.
icUInt16Number Code(int value) { return icUInt16Number(unsigned(value) & 0xFFFF); }

// A record's text in the host's multibyte encoding. The text ends at its
// first zero unit, as a C string would.
std::string RecordText(const CIccLocalizedUnicode& record) {
  const icUInt16Number* units = record.GetBuf();
  size_t n = 0;
  while (n < record.GetLength() && units[n] != 0) ++n;
  return platform::Utf16ToMultibyte(units, n);
}

// A record's text and its terminator, into the caller's buffer (room for
// them: the caller's duty).
void CopyRecordText(const CIccLocalizedUnicode& record, char* buffer) {
  const std::string text = RecordText(record);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// The single-byte text of a tag of the given version 2 form; null when the
// tag is of another type.
const char* V2TextOf(const CIccTag* tag, icTagTypeSignature type) {
  if (type == icSigTextDescriptionType) {
    const auto* desc = TagAs<CIccTagTextDescription>(tag);
    return desc ? desc->GetText() : nullptr;
  }
  const auto* plain = TagAs<CIccTagText>(tag);
  return plain ? plain->GetText() : nullptr;
}

// A copy of the tag of type Tag under sig to edit, or a new, empty one when
// the signature holds none of that type.
template <typename Tag>
std::unique_ptr<Tag> CopyOrNew(const CIccProfile& profile, icTagSignature sig) {
  const Tag* old = FindTagAs<Tag>(profile, sig);
  return old ? std::make_unique<Tag>(*old) : std::make_unique<Tag>();
}

}  // namespace

// The rule of the Sized readers: *size gets the text's length plus 1; the
// text and its terminator go into buffer only when *size was at least that.
// A null buffer only asks for the size. A text whose size a 32-bit count
// cannot hold cannot be handed over at all.
TessoError CopySized(std::string_view text, char* buffer, uint32_t* size) {
  if (text.size() >= UINT32_MAX) return TessoErrorFailed;
  const uint32_t needed = uint32_t(text.size() + 1);
  const uint32_t room = buffer ? *size : 0;
  *size = needed;
  if (!buffer) return TessoErrorNone;
  if (room < needed) return TessoErrorBufferSize;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return TessoErrorNone;
}

icTagTypeSignature V2TextType(icTagSignature sig) {
  switch (sig) {
    case icSig("desc"):  // profileDescriptionTag
    case icSig("dmnd"):  // deviceMfgDescTag
    case icSig("dmdd"):  // deviceModelDescTag
    case icSig("vued"):  // viewingCondDescTag
      return icSigTextDescriptionType;
    default: return icSigTextType;
  }
}

TessoError GetV2Text(ProfileTarget& target, icTagSignature sig, char* buffer) {
  if (!buffer) return TessoErrorFailed;
  const CIccTag* tag = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNone, tag)) return e;
  const char* text = V2TextOf(tag, V2TextType(sig));
  if (!text) return TessoErrorTagType;
  std::memcpy(buffer, text, std::strlen(text) + 1);
  return TessoErrorNone;
}

TessoError GetV2TextSized(ProfileTarget& target, icTagSignature sig, char* buffer, uint32_t* size) {
  if (!size) return TessoErrorFailed;
  const CIccTag* tag = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNone, tag)) return e;
  const char* text = V2TextOf(tag, V2TextType(sig));
  if (!text) return TessoErrorTagType;
  return CopySized(text, buffer, size);
}

TessoError SetV2Text(ProfileTarget& target, icTagSignature sig, const char* text) {
  if (!text) return TessoErrorFailed;
  return Guard([&] {
    CIccProfile* profile = target.Get();
    if (!profile) return TessoErrorNoProfile;
    const icTagTypeSignature type = V2TextType(sig);
    if (type == icSigTextDescriptionType) {
      auto tag = CopyOrNew<CIccTagTextDescription>(*profile, sig);
      tag->SetText(text);  // the Unicode and ScriptCode parts stay
      return ReplaceTag(*profile, sig, std::move(tag));
    }
    auto tag = CopyOrNew<CIccTagText>(*profile, sig);
    tag->SetText(text);
    return ReplaceTag(*profile, sig, std::move(tag));
  });
}

TessoError GetLocalizedCount(ProfileTarget& target, icTagSignature sig, uint32_t* count) {
  if (!count) return TessoErrorFailed;
  const CIccTagMultiLocalizedUnicode* tag = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, tag)) return e;
  *count = uint32_t(tag->GetCount());  // the reader's 32-bit count bounds it
  return TessoErrorNone;
}

namespace {

// The record at index of the localised tag, its language and country
// given out (each output optional); then use(record) gives the result.
template <typename Use>
TessoError WithRecordAt(ProfileTarget& target, icTagSignature sig, uint32_t index, uint16_t* language,
                        uint16_t* country, const Use& use) {
  return Guard([&] {
    const CIccTagMultiLocalizedUnicode* tag = nullptr;
    if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, tag)) return e;
    const CIccLocalizedUnicode* record = tag->GetRecord(index);
    if (!record) return TessoErrorNoTag;
    if (language) *language = record->m_nLanguageCode;
    if (country) *country = record->m_nCountryCode;
    return use(*record);
  });
}

}  // namespace

TessoError GetLocalizedByIndex(ProfileTarget& target, icTagSignature sig, uint32_t index, uint16_t* language,
                               uint16_t* country, char* buffer) {
  return WithRecordAt(target, sig, index, language, country, [&](const CIccLocalizedUnicode& record) {
    if (buffer) CopyRecordText(record, buffer);
    return TessoErrorNone;
  });
}

TessoError GetLocalizedByIndexSized(ProfileTarget& target, icTagSignature sig, uint32_t index, uint16_t* language,
                                    uint16_t* country, char* buffer, uint32_t* size) {
  if (!size) return TessoErrorFailed;
  return WithRecordAt(target, sig, index, language, country,
                      [&](const CIccLocalizedUnicode& record) { return CopySized(RecordText(record), buffer, size); });
}

TessoError GetLocalizedByLanguage(ProfileTarget& target, icTagSignature sig, int language, int country, char* buffer) {
  if (!buffer) return TessoErrorFailed;
  return Guard([&] {
    const CIccTagMultiLocalizedUnicode* tag = nullptr;
    if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, tag)) return e;
    const CIccLocalizedUnicode* record = tag->Find(Code(language), Code(country));
    if (!record) return TessoErrorNoTag;
    CopyRecordText(*record, buffer);
    return TessoErrorNone;
  });
}

TessoError GetLocalizedByLanguageSized(ProfileTarget& target, icTagSignature sig, int language, int country,
                                       char* buffer, uint32_t* size) {
  if (!size) return TessoErrorFailed;
  return Guard([&] {
    const CIccTagMultiLocalizedUnicode* tag = nullptr;
    if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, tag)) return e;
    const CIccLocalizedUnicode* record = tag->Find(Code(language), Code(country));
    if (!record) return TessoErrorNoTag;
    return CopySized(RecordText(*record), buffer, size);
  });
}

TessoError SetLocalized(ProfileTarget& target, icTagSignature sig, int language, int country, const char* text) {
  if (!text) return TessoErrorFailed;
  return Guard([&] {
    CIccProfile* profile = target.Get();
    if (!profile) return TessoErrorNoProfile;
    std::vector<uint16_t> units = platform::MultibyteToUtf16(text);
    units.push_back(0);  // the record's text is the units before it
    auto tag = CopyOrNew<CIccTagMultiLocalizedUnicode>(*profile, sig);
    tag->SetText(Code(language), Code(country), units.data());
    return ReplaceTag(*profile, sig, std::move(tag));
  });
}

TessoError DeleteLocalized(ProfileTarget& target, icTagSignature sig, int language, int country) {
  return Guard([&] {
    const CIccTagMultiLocalizedUnicode* old = nullptr;
    if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, old)) return e;
    if (!old->Find(Code(language), Code(country))) return TessoErrorNone;  // nothing to remove
    auto tag = std::make_unique<CIccTagMultiLocalizedUnicode>(*old);
    tag->Remove(Code(language), Code(country));
    return ReplaceTag(*target.Get(), sig, std::move(tag));
  });
}

}  // namespace tesso

// ---- Exports, from the list ----

extern "C" {
#define TESSO_OP TESSO_OP_EXPORTS
#include "tags/text.def"
#undef TESSO_OP
}  // extern "C"
