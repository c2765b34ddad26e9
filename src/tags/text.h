// The text tags: the version 2 single-byte forms ('desc' as
// textDescriptionType, 'cprt' and other texts as textType) and the
// multi-localized UTF-16 form of version 4 ('desc', 'cprt', 'dscm').
//
// These are the operations behind the exported text families; the
// default-profile and display-profile builders call them directly on the
// profile they hold. Each takes the tag signature and follows the
// library's order of checks (a null required pointer TessoErrorFailed, an
// unknown handle TessoErrorNoProfile, then the tag's own checks). Texts
// cross as NUL-terminated UTF-8 (the host's multibyte encoding); a V2 text's
// bytes pass through unchanged. A setter replaces the whole tag (delete,
// then attach a new object), so the tag moves to the end of the tag table.
#pragma once

#include <cstdint>
#include <string_view>

#include "IccDefs.h"
#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// Hands a text out as every Sized reader does: *size gets the text's length
// plus 1; the text and its terminator go into buffer only when *size was at
// least that (else TessoErrorBufferSize). A null buffer only asks for the
// size. A text whose size a 32-bit count cannot hold gives TessoErrorFailed.
TessoError CopySized(std::string_view text, char* buffer, uint32_t* size);

// The tag type of a signature's version 2 text form: textDescriptionType for
// the description tags ('desc', 'dmnd', 'dmdd', 'vued'), textType otherwise.
icTagTypeSignature V2TextType(icTagSignature sig);

// Copies the tag's single-byte text and its terminator into buffer (room
// for the text's length + 1: the caller's duty). buffer null:
// TessoErrorFailed; tag absent: TessoErrorNoTag; not of the signature's
// version 2 form: TessoErrorTagType.
TessoError GetV2Text(ProfileTarget& target, icTagSignature sig, char* buffer);
// The Sized readers: each as its reader above, but told the room in the
// caller's buffer. size non-null (else TessoErrorFailed, before the
// lookup); in, the room in buffer; out, the text's length plus 1. A null
// buffer only asks for that size; too little room gives
// TessoErrorBufferSize and leaves buffer untouched.
TessoError GetV2TextSized(ProfileTarget& target, icTagSignature sig, char* buffer, uint32_t* size);
// Sets the single-byte text of the signature's version 2 form to text's
// bytes. A tag of that form keeps its other parts (a textDescriptionType's
// Unicode and ScriptCode parts); a tag of any other type, or none, gives
// way to a new one. text null: TessoErrorFailed.
TessoError SetV2Text(ProfileTarget& target, icTagSignature sig, const char* text);

// The number of records of a multiLocalizedUnicodeType tag. count null:
// TessoErrorFailed; tag absent or of another type: TessoErrorNoTag.
TessoError GetLocalizedCount(ProfileTarget& target, icTagSignature sig, uint32_t* count);
// The record at index in record order: its language and country codes and
// its text, converted to UTF-8 up to its first zero unit and terminated.
// Every out may be null and is then skipped. Tag absent or of another
// type, or index not below the record count: TessoErrorNoTag.
TessoError GetLocalizedByIndex(ProfileTarget& target, icTagSignature sig, uint32_t index, uint16_t* language,
                               uint16_t* country, char* buffer);
// As GetLocalizedByIndex, by the rule of the Sized readers; language and
// country are stored before the room is looked at.
TessoError GetLocalizedByIndexSized(ProfileTarget& target, icTagSignature sig, uint32_t index, uint16_t* language,
                                    uint16_t* country, char* buffer, uint32_t* size);
// The text of the first record whose language and country (low 16 bits of
// each) both match; no fallback. buffer null: TessoErrorFailed; tag absent or
// of another type, or no such record: TessoErrorNoTag.
TessoError GetLocalizedByLanguage(ProfileTarget& target, icTagSignature sig, int language, int country, char* buffer);
// As GetLocalizedByLanguage, by the rule of the Sized readers.
TessoError GetLocalizedByLanguageSized(ProfileTarget& target, icTagSignature sig, int language, int country,
                                       char* buffer, uint32_t* size);
// Converts text to UTF-16 and replaces the text of the record with this
// language and country, or appends a new record. A tag of another type (the
// version 2 form, say) gives way to a new, empty multiLocalizedUnicodeType
// tag first. text null: TessoErrorFailed.
TessoError SetLocalized(ProfileTarget& target, icTagSignature sig, int language, int country, const char* text);
// Removes the first record with this language and country, if any (no match
// is not an error); the tag stays, also with no records. Tag absent or of
// another type: TessoErrorNoTag.
TessoError DeleteLocalized(ProfileTarget& target, icTagSignature sig, int language, int country);

}  // namespace tesso
