// The tag directory of an open profile, and signature text.
#include "frame/directory.h"

#include <cstring>

#include "IccProfile.h"
#include "IccTagFactory.h"
#include "IccUtil.h"
#include "frame/find_tag.h"
#include "frame/registry.h"
#include "tessokit.h"

using tesso::FindProfile;
using tesso::ProfileRef;

namespace {

// The entry at a position of the tag table, or null outside it.
const IccTagEntry* EntryAt(const CIccProfile& profile, int32_t index) {
  const auto& entries = profile.TagEntries();
  // With three entries, positions 0 to 2 pass while 3 and -1 give null. The sign is tested before
  // the cast, so the unsigned comparison only ever sees a real position.
  if (index < 0 || uint64_t(index) >= entries.size()) return nullptr;
  return &entries[size_t(index)];
}

// A null pointer means the caller doesn't want that value, so it is skipped rather than reported.
void Put(uint32_t* out, uint32_t v) {
  if (out) *out = v;
}

bool Printable(unsigned c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

namespace tesso {

TessoError GetTagType(ProfileTarget& target, icTagSignature sig, uint32_t* type) {
  if (!type) return TessoErrorFailed;
  const CIccTag* tag = nullptr;
  // TagKind<CIccTag> accepts every type, so a tag that is found always converts and the wrongType
  // argument is never the result. On an error *type stays unwritten.
  if (TessoError e = FindTagAs(target, sig, TessoErrorNone, tag)) return e;  // any type
  *type = tag->GetType();
  return TessoErrorNone;
}

}  // namespace tesso

extern "C" {

TESSO_API TessoError TessoGetNumTag(int32_t profile, uint32_t* count) {
  if (!count) return TessoErrorFailed;
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  *count = uint32_t(p->TagEntries().size());
  return TessoErrorNone;
}

TESSO_API TessoError TessoGetTagInfo(int32_t profile, int32_t index, uint32_t* sig, uint32_t* type, uint32_t* offset,
                                     uint32_t* size) {
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  // The entry points into the profile's own table, so it may be used only while p holds the
  // profile.
  const IccTagEntry* e = EntryAt(*p, index);
  if (!e) return TessoErrorNoTag;
  Put(sig, e->sig);
  Put(type, e->tag->GetType());
  Put(offset, e->offset);
  Put(size, e->size);
  return TessoErrorNone;
}

// Unlike the lookup by signature, a null type is accepted here: the call then only tells whether
// the position exists.
TESSO_API TessoError TessoGetTagTypeByTagIndex(int32_t profile, int32_t index, uint32_t* type) {
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  const IccTagEntry* e = EntryAt(*p, index);
  if (!e) return TessoErrorNoTag;
  Put(type, e->tag->GetType());
  return TessoErrorNone;
}

TESSO_API TessoError TessoGetTagTypeByTagSig(int32_t profile, uint32_t sig, uint32_t* type) {
  tesso::ProfileTarget target(profile);
  return tesso::GetTagType(target, sig, type);
}

TESSO_API TessoError TessoDeleteTag(int32_t profile, uint32_t sig) {
  ProfileRef p = FindProfile(profile);
  if (!p) return TessoErrorNoProfile;
  p->DeleteTag(sig);  // an absent signature is not an error
  return TessoErrorNone;
}

// The buffer needs three bytes. 0x4142 gives "AB", 0x4100 gives "A" and 0 gives an empty string,
// while 0x0041, a zero before a character, gives "00".
TESSO_API char* TessoUINT16ToStr(uint16_t value, char* buffer) {
  if (!buffer) return nullptr;
  const unsigned hi = value >> 8, lo = value & 0xFF;
  // Signature-text rule over two bytes: printable up to the first zero,
  // nothing but zeros after it.
  const bool valid = hi == 0 ? lo == 0 : Printable(hi) && (lo == 0 || Printable(lo));
  if (!valid) {
    std::memcpy(buffer, "00", 3);
  } else {
    buffer[0] = char(hi);
    buffer[1] = char(lo);
    buffer[2] = '\0';
  }
  return buffer;
}

TESSO_API uint16_t TessoStrToUINT16(const char* text) {
  // Read as unsigned, so a byte of 0x80 or more is not sign-extended into the high half of the
  // result.
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  // Text shorter than two characters gives 0, and t[1] is not read when t[0] already ends the
  // string. "AB" gives 0x4142. The text must not be null.
  if (t[0] == 0 || t[1] == 0) return 0;
  return uint16_t((t[0] << 8) | t[1]);
}

TESSO_API char* TessoSigToStr(uint32_t sig, char* buffer) {
  if (!buffer) return nullptr;
  char text[10];
  icGetSigStr(text, sig);
  // At most the first four characters, zero-filled.
  size_t i = 0;
  for (; i < 4 && text[i]; ++i) buffer[i] = text[i];
  // Continues from where the copy stopped, so five bytes are always written and the last is always
  // the terminator.
  for (; i < 5; ++i) buffer[i] = '\0';
  return buffer;
}

TESSO_API uint32_t TessoStrToSig(const char* text) {
  // At most four characters reach the parser, so its nine-character
  // hexadecimal form never applies.
  char first[5] = {0, 0, 0, 0, 0};
  // Stops at the terminator, so short text is never read past its end, and first[4] stays zero.
  for (size_t i = 0; i < 4 && text[i]; ++i) first[i] = text[i];
  return icGetSigVal(first);
}

TESSO_API char* TessoGetTagTypeStr(uint32_t type, char* buffer) {
  if (!buffer) return nullptr;
  // A known type gives its name, any other its signature characters. No length is passed, so the
  // buffer must hold the longest name with its terminator, and at least the five bytes
  // TessoSigToStr writes.
  if (const char* name = CIccSpecTagFactory::GetTagTypeSigName(type)) {
    std::strcpy(buffer, name);
    return buffer;
  }
  return TessoSigToStr(type, buffer);
}

TESSO_API char* TessoGetTagSigStr(uint32_t sig, char* buffer) {
  if (!buffer) return nullptr;
  if (const char* name = CIccSpecTagFactory::GetTagSigName(sig)) {
    std::strcpy(buffer, name);
    return buffer;
  }
  return TessoSigToStr(sig, buffer);
}

TESSO_API char* TessoGetIccCopyright(char* buffer) {
  if (!buffer) return nullptr;
  std::memcpy(buffer, icCopyrightNotice, sizeof(icCopyrightNotice));
  return buffer;
}

}  // extern "C"
