/*
 * TessoKit: monitor colour management.
 *
 * The library keeps any number of ICC profiles open at once, each named by
 * an integer handle, and offers a flat C interface to create, open, edit,
 * summarise and save them. Almost every function returns a TessoError.
 *
 * Threads: any function may be called from any thread. Calls on different
 * profiles run at the same time; calls on the same profile take turns (each
 * profile has a lock, held for one call; TessoSave holds it only while it
 * makes the profile's image, not while it writes the file, so a save
 * blocked on its file never holds up another call, a close or the
 * process's exit). TessoClose and TessoAllClose wait
 * for a call in progress on the profile before destroying it; a call that
 * comes after gives TessoErrorNoProfile. A handle issued after TessoAllClose
 * may name a new profile, so a host that closes all while other threads
 * still use old handles must order that itself. The profile summary
 * (TessoSummary*) and the Bradford functions hold no lock; one summary may
 * be read by many threads at once, and released by one when all are done.
 * Ownership: the library owns every open profile; the caller owns every
 * buffer and record it passes in.
 */
#ifndef TESSOKIT_H
#define TESSOKIT_H

#include <stdint.h>

#if defined(_WIN32) && defined(TESSOKIT_BUILDING)
#define TESSO_API __declspec(dllexport)
#elif defined(_WIN32)
#define TESSO_API __declspec(dllimport)
#elif defined(TESSOKIT_BUILDING)
#define TESSO_API __attribute__((visibility("default")))
#else
#define TESSO_API
#endif

/* Enums are 32-bit signed; in C++ they get that as their fixed underlying
 * type, so any value a C caller passes is a valid value. */
#ifdef __cplusplus
#define TESSO_ENUM_BASE : int32_t
#else
#define TESSO_ENUM_BASE
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result code of every function that reports success or failure. */
typedef enum TessoError TESSO_ENUM_BASE {
  TessoErrorNone = 0,       /* success */
  TessoErrorFailed = 1,     /* null pointer argument, or the operation failed */
  TessoErrorNoProfile = 2,  /* no open profile under the handle */
  TessoErrorNoTag = 3,      /* no such tag, or a tag index out of range */
  TessoErrorTagType = 4,    /* the tag has another type than the one read */
  TessoErrorBadValue = 5,   /* an argument outside the accepted values */
  TessoErrorIndex = 6,      /* an element index out of range */
  TessoErrorBufferSize = 8  /* a caller's buffer is too small */
} TessoError;

/* ---- Library version and profile lifetime ----
 * Handles are issued 1, 2, 3, ... and never reused until TessoAllClose. */

/* 0x01030001: version 1.3.0.1, one byte per component. */
TESSO_API uint32_t TessoLibVersion(void);
/* A new, empty profile with a default header. profile: non-null out. */
TESSO_API TessoError TessoCreate(int32_t* profile);
/* Opens an ICC file. path: non-null, in the host's multibyte encoding. */
TESSO_API TessoError TessoOpen(const char* path, int32_t* profile);
/* Reads a profile from the caller's bytes (not kept). A handle is issued
 * even when the bytes are null or not a profile; close it as any other. */
TESSO_API TessoError TessoCreateWithBytes(const uint8_t* bytes, uint32_t length, int32_t* profile);
/* Writes the profile to a file. A regular file is written to a temporary
 * file beside it (".NAME.tesso-XXXXXX.tmp", shortened for a long NAME) and
 * replaced only when the whole profile was written; on failure it is left
 * as it was. The temporaries that earlier saves to the same file left when
 * they were killed are removed (never one a save still writes). Where the
 * folder takes no new file, an existing writable file is rewritten in
 * place from the complete image (only an I/O error can then leave it
 * partial). A file nobody may write is never replaced. What is not a
 * regular file (a pipe, a FIFO, a device) is written directly; a FIFO
 * without a reader makes the call wait for one. A dangling symbolic link
 * gets the file it names. */
TESSO_API TessoError TessoSave(int32_t profile, const char* path);
/* Writes the profile into the caller's buffer of the given length; a buffer
 * too short for the profile gives TessoErrorBufferSize and nothing is
 * written, and TessoGetSize then reports the length needed. */
TESSO_API TessoError TessoGetBytes(int32_t profile, uint8_t* buffer, uint32_t length);
/* The header's profile size: the source's claim for an opened profile, 0
 * for a new one, the number of bytes written after a save or TessoGetBytes,
 * the number needed after TessoGetBytes gave TessoErrorBufferSize. */
TESSO_API TessoError TessoGetSize(int32_t profile, uint32_t* size);
/* Closes the profile once a call in progress on it, on another thread, has
 * returned (a TessoSave once it has made the profile's image: its file is
 * written without the profile); the handle is dead at once. */
TESSO_API TessoError TessoClose(int32_t profile);
/* Closes every open profile (each once a call in progress on it has
 * returned) and restarts the handle numbering at 1. */
TESSO_API TessoError TessoAllClose(void);

/* ---- Header fields ----
 * Each reads or writes one field of the profile's 128-byte header in
 * memory; nothing reaches a file before TessoSave or TessoGetBytes.
 * Signatures are four-character codes with the first character in the most
 * significant byte ('mntr' is 0x6D6E7472). */

/* ---- Raw header fields (generated by scripts/gen-header; do not edit) ---- */

/* -- Raw 32-bit fields: src/frame/header.cpp, from the list src/frame/header_fields.def -- */

/* Raw 32-bit fields, passed through unchecked. value: non-null out. Magic is the profile file
 * signature, 'acsp' (0x61637370); it has no setter. */
TESSO_API TessoError TessoGetCMMType(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetProfClass(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetColorSpace(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetPCS(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetMagic(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetPlatform(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetManufacturer(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetModel(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetRenderingIntent(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetCreator(int32_t profile, uint32_t* value);

/* Any 32-bit value is stored as given. */
TESSO_API TessoError TessoSetCMMType(int32_t profile, uint32_t value);
TESSO_API TessoError TessoSetProfClass(int32_t profile, uint32_t value);
TESSO_API TessoError TessoSetColorSpace(int32_t profile, uint32_t value);
TESSO_API TessoError TessoSetPCS(int32_t profile, uint32_t value);
TESSO_API TessoError TessoSetPlatform(int32_t profile, uint32_t value);
TESSO_API TessoError TessoSetManufacturer(int32_t profile, uint32_t value);
TESSO_API TessoError TessoSetModel(int32_t profile, uint32_t value);
TESSO_API TessoError TessoSetRenderingIntent(int32_t profile, uint32_t value);
TESSO_API TessoError TessoSetCreator(int32_t profile, uint32_t value);
/* ---- end of Raw header fields ---- */

/* The version as major + minor/10 + fix/100, rounded to single precision
 * (0x02100000 reads 2.0999999046325684). version: non-null out. */
TESSO_API TessoError TessoGetVersion(int32_t profile, double* version);
/* Accepts exactly 2.0, 2.1, 2.2, 4.0 and 4.2; anything else (NaN too) gives
 * TessoErrorBadValue and leaves the field. No tag is converted. */
TESSO_API TessoError TessoSetVersion(int32_t profile, double version);

/* The header's creation date and time, unvalidated. */
typedef struct TessoDateTime {
  uint16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hours;
  uint16_t minutes;
  uint16_t seconds;
} TessoDateTime;

/* dateTime: non-null out. */
TESSO_API TessoError TessoGetDateTime(int32_t profile, TessoDateTime* dateTime);
TESSO_API TessoError TessoSetDateTime(int32_t profile, TessoDateTime dateTime);
/* Stores the current UTC time of the system clock, to the second. */
TESSO_API TessoError TessoSetCurrentDateTime(int32_t profile);

/* Flags bit 0 (embedded) and bit 1 (not independent), as 0 or 1. Either out
 * may be null and is then skipped. */
TESSO_API TessoError TessoGetFlags(int32_t profile, int* embedded, int* notIndependent);
/* Replaces the whole flags field: 1 for a non-zero embedded, plus 2 for a
 * non-zero notIndependent; every other bit becomes 0. */
TESSO_API TessoError TessoSetFlags(int32_t profile, int embedded, int notIndependent);
/* Device attributes bits 0 to 3 (transparency, matte, negative polarity,
 * black-and-white), as 0 or 1. Any out may be null and is then skipped. */
TESSO_API TessoError TessoGetAttributes(int32_t profile, int* transparency, int* matte,
                                        int* negative, int* blackAndWhite);
/* Sets the least significant 32 bits of the attributes from the four
 * arguments (non-zero sets the bit); the vendor's most significant 32 bits
 * are kept. */
TESSO_API TessoError TessoSetAttributes(int32_t profile, int transparency, int matte,
                                        int negative, int blackAndWhite);
/* The PCS illuminant in single precision, widened (D50 reads 0.964202880859375,
 * 1.0, 0.8249053955078125). Any out may be null and is then skipped. */
TESSO_API TessoError TessoGetIlluminantXYZ(int32_t profile, double* x, double* y, double* z);
/* Copies the 16 bytes of the profile ID as held (never computed here; a new
 * profile has zeros). id: non-null, 16 bytes, owned by the caller. */
TESSO_API TessoError TessoGetProfileID(int32_t profile, uint8_t* id);

/* ---- Tag directory ----
 * Entries are counted from 0 in table order: an opened profile's own order,
 * then tags in order of attachment. Two entries may share one tag's data. */

/* count: non-null out; every entry counts, shared ones too. */
TESSO_API TessoError TessoGetNumTag(int32_t profile, uint32_t* count);
/* The entry at index: signature, tag type, offset and size of the last save
 * or TessoGetBytes (0 and 0 for a tag attached since). Each out may be null
 * and is then skipped. An index outside the table gives TessoErrorNoTag. */
TESSO_API TessoError TessoGetTagInfo(int32_t profile, int32_t index, uint32_t* sig,
                                     uint32_t* type, uint32_t* offset, uint32_t* size);
/* The tag type of the entry at index. type may be null. */
TESSO_API TessoError TessoGetTagTypeByTagIndex(int32_t profile, int32_t index, uint32_t* type);
/* The tag type of the tag under sig. type: non-null out. */
TESSO_API TessoError TessoGetTagTypeByTagSig(int32_t profile, uint32_t sig, uint32_t* type);
/* Removes the entry; its data goes when no other entry shares it. An absent
 * signature is not an error. */
TESSO_API TessoError TessoDeleteTag(int32_t profile, uint32_t sig);

/* ---- Signature text ----
 * No handle and no state. The caller's buffer must be at least the size
 * given; a null buffer returns null. Texts are null-terminated. */

/* A two-character code ("en" is 0x656E) as text, or "00" when a byte is not
 * printable. buffer: 3 bytes. */
TESSO_API char* TessoUINT16ToStr(uint16_t value, char* buffer);
/* The first two characters of text as a two-character code; a shorter text
 * gives 0. text: non-null. */
TESSO_API uint16_t TessoStrToUINT16(const char* text);
/* A signature as text of at most four characters; a signature that is not
 * printable text gives the first four of its hexadecimal digits.
 * buffer: 5 bytes. */
TESSO_API char* TessoSigToStr(uint32_t sig, char* buffer);
/* The first four characters of text, padded with spaces ("XYZ" is 'XYZ ');
 * the empty text gives '????' (0x3F3F3F3F). Bytes from 0x80 up are taken as
 * unsigned. text: non-null. */
TESSO_API uint32_t TessoStrToSig(const char* text);
/* The name of a tag type ("curveType"), or its signature text when it has
 * none. buffer: 30 bytes. */
TESSO_API char* TessoGetTagTypeStr(uint32_t type, char* buffer);
/* The name of a tag signature ("redTRCTag"), or its signature text when it
 * has none. buffer: 34 bytes. */
TESSO_API char* TessoGetTagSigStr(uint32_t sig, char* buffer);
/* The ICC copyright notice of the profile core, 80 characters.
 * buffer: 81 bytes. */
TESSO_API char* TessoGetIccCopyright(char* buffer);

/* ---- Profile summary ----
 * A light reader of a profile file: its header, tag table, description and
 * 'dscm' records, read straight from the file without opening the profile
 * (no handle, no shared state). Only the header, the tag table and the
 * 'desc' and 'dscm' tags are read, and the file is closed before
 * TessoSummaryCreate returns. A summary never changes; the caller owns it
 * from TessoSummaryCreate until TessoSummaryRelease, and pointers returned
 * into it stay valid until then. A null summary gives TessoErrorFailed, or
 * null, 0 or a zeroed header where the function has no result code. */

/* The 128-byte ICC header in host order; 144 bytes, returned by value. */
typedef struct TessoSummaryHeader {
  uint32_t size;            /*   0: header bytes 0-3 */
  uint32_t cmmId;           /*   4 */
  uint32_t version;         /*   8: raw, 0x04200000 is 4.2 */
  uint32_t deviceClass;     /*  12 */
  uint32_t colorSpace;      /*  16 */
  uint32_t pcs;             /*  20 */
  TessoDateTime dateTime;   /*  24: header bytes 24-35 */
  uint32_t magic;           /*  36: 'acsp' */
  uint32_t platform;        /*  40 */
  uint32_t flags;           /*  44 */
  uint32_t manufacturer;    /*  48 */
  uint32_t model;           /*  52 */
  uint32_t attributes[2];   /*  56: [0] high word (bytes 56-59), [1] low word (60-63) */
  uint32_t renderingIntent; /*  64 */
                            /*  68: 4 bytes of alignment padding */
  double illuminant[3];     /*  72: X, Y, Z, the s15Fixed16Numbers exactly */
  uint32_t creator;         /*  96 */
  uint8_t profileID[16];    /* 100: as stored */
  uint8_t reserved[28];     /* 116: header bytes 100-127, as stored */
} TessoSummaryHeader;

/* One entry of the file's tag table, in host order. */
typedef struct TessoSummaryTagInfo {
  uint32_t signature;
  uint32_t offset; /* from the start of the file */
  uint32_t size;
} TessoSummaryTagInfo;

/* Opaque; made by TessoSummaryCreate, destroyed by TessoSummaryRelease. */
typedef struct TessoSummary TessoSummary;

/* Reads the file at path (host multibyte encoding) into a new summary,
 * stored in *summary. Any failure (unreadable or short file, no 'acsp',
 * a tag table cut short, a 'desc' or 'dscm' tag outside the file, of
 * another type or malformed) gives TessoErrorFailed and stores nothing.
 * path, summary: non-null. */
TESSO_API TessoError TessoSummaryCreate(const char* path, TessoSummary** summary);
/* Destroys the summary and everything it holds; null is ignored. */
TESSO_API void TessoSummaryRelease(TessoSummary* summary);
TESSO_API TessoSummaryHeader TessoSummaryGetHeader(const TessoSummary* summary);
/* count: non-null. With entries null, *count receives the number of tag
 * table entries. Otherwise *count is the room in entries (caller's array):
 * fewer than the entries gives TessoErrorBufferSize and copies nothing;
 * else every entry is copied in file order and *count is left as it is. */
TESSO_API TessoError TessoSummaryGetTagInfo(const TessoSummary* summary, TessoSummaryTagInfo* entries,
                                            uint32_t* count);
/* The ASCII text of a version 2 ('desc' type) description, up to its first
 * NUL, owned by the summary; null for any other description or none. */
TESSO_API const char* TessoSummaryGetV2Desc(const TessoSummary* summary);
/* The number of records of a multi-localized ('mluc') description, else 0. */
TESSO_API int32_t TessoSummaryGetV4DescNum(const TessoSummary* summary);
/* One record of the multi-localized description, in UTF-8 (U+FFFD for an
 * unpaired surrogate, cut at the first NUL; empty when its string lies
 * outside the tag). language and country ("en" is 0x656E) may be null and
 * are stored before the text is looked at. With buffer null, *bufferSize
 * (if non-null) receives the text length plus 1. Otherwise bufferSize is
 * required and *bufferSize is the room in buffer (caller's): too little
 * gives TessoErrorBufferSize and copies nothing; else the text and a NUL
 * are copied. TessoErrorFailed when the description is not multi-localized;
 * TessoErrorIndex for an index not below the record count. */
TESSO_API TessoError TessoSummaryGetV4DescByIndex(const TessoSummary* summary, uint32_t index,
                                                  uint16_t* language, uint16_t* country, char* buffer,
                                                  uint32_t* bufferSize);
/* The number of records of the 'dscm' tag; 0 without one. */
TESSO_API int32_t TessoSummaryGetDscmNum(const TessoSummary* summary);
/* One 'dscm' record, by the rules of TessoSummaryGetV4DescByIndex. */
TESSO_API TessoError TessoSummaryGetDscmByIndex(const TessoSummary* summary, uint32_t index,
                                                uint16_t* language, uint16_t* country, char* buffer,
                                                uint32_t* bufferSize);

/* ---- Text tags ----
 * The profile description ('desc'), the copyright ('cprt') and the
 * localised descriptions ('dscm'). Texts are NUL-terminated byte strings,
 * owned by the caller.
 * V2: 'desc' as textDescriptionType (only its single-byte part is read or
 * written) and 'cprt' as textType; the bytes pass through unchanged.
 * V4 and DSCM: multiLocalizedUnicodeType records, each a language and a
 * country code ("en" is 0x656E, "US" 0x5553; only the low 16 bits of an int
 * code count) and a UTF-16 text. Texts cross as UTF-8: on writing, an
 * ill-formed sequence becomes U+FFFD; on reading, an unpaired surrogate
 * becomes U+FFFD and the text ends at its first zero unit.
 * The plain readers take no buffer size: the caller's buffer must hold the
 * text and its NUL. Each has a Sized form that is told the room in the
 * buffer (*size) and never writes past it: a null buffer asks for the size,
 * too little room gives TessoErrorBufferSize and writes nothing; once the
 * text is found, *size receives its length plus 1 (a text too long for a
 * 32-bit size gives TessoErrorFailed). A setter replaces the whole tag, which
 * moves to the end of the tag table; a tag of another type under the
 * signature is replaced by one of the setter's form (its texts are lost). */

/* ---- Text tag families (generated by scripts/gen-header; do not edit) ---- */

/* -- Version 2, version 4 and 'dscm' texts: src/tags/text.cpp, from the list src/tags/text.def -- */

/* text: non-null out. TessoErrorTagType when the tag has another form. */
TESSO_API TessoError TessoV2GetDESCtag(int32_t profile, char* text);
TESSO_API TessoError TessoV2GetCPRTtag(int32_t profile, char* text);

/* The same with the caller's room checked, as every Sized reader does it.
 * size: non-null; in, the room in text (not read when text is null); out,
 * the text's length plus 1 (its NUL). A null text asks for that size; too
 * little room gives TessoErrorBufferSize and writes nothing to text. */
TESSO_API TessoError TessoV2GetDESCtagSized(int32_t profile, char* text, uint32_t* size);
TESSO_API TessoError TessoV2GetCPRTtagSized(int32_t profile, char* text, uint32_t* size);

/* text: non-null. */
TESSO_API TessoError TessoV2SetDESCtag(int32_t profile, const char* text);
TESSO_API TessoError TessoV2SetCPRTtag(int32_t profile, const char* text);

/* The number of records. count: non-null out. TessoErrorNoTag when the tag
 * is absent or not multiLocalizedUnicodeType (a V2 form counts as absent). */
TESSO_API TessoError TessoV4GetNumDESCtag(int32_t profile, uint32_t* count);
TESSO_API TessoError TessoV4GetNumCPRTtag(int32_t profile, uint32_t* count);
TESSO_API TessoError TessoGetNumDSCMtag(int32_t profile, uint32_t* count);

/* The record at index, in record order. language, country and text may each
 * be null and are then skipped. An index not below the count gives
 * TessoErrorNoTag. */
TESSO_API TessoError TessoV4GetDESCtagByIndex(int32_t profile, uint32_t index, uint16_t* language, uint16_t* country, char* text);
TESSO_API TessoError TessoV4GetCPRTtagByIndex(int32_t profile, uint32_t index, uint16_t* language, uint16_t* country, char* text);
TESSO_API TessoError TessoGetDSCMtagByIndex(int32_t profile, uint32_t index, uint16_t* language, uint16_t* country, char* text);

/* The same with the room in text checked, as TessoV2GetDESCtagSized;
 * language and country (each may be null) are stored before the size
 * check. */
TESSO_API TessoError TessoV4GetDESCtagByIndexSized(int32_t profile, uint32_t index, uint16_t* language, uint16_t* country, char* text, uint32_t* size);
TESSO_API TessoError TessoV4GetCPRTtagByIndexSized(int32_t profile, uint32_t index, uint16_t* language, uint16_t* country, char* text, uint32_t* size);
TESSO_API TessoError TessoGetDSCMtagByIndexSized(int32_t profile, uint32_t index, uint16_t* language, uint16_t* country, char* text, uint32_t* size);

/* The first record with exactly this language and country (no fallback);
 * none gives TessoErrorNoTag. text: non-null out. */
TESSO_API TessoError TessoV4GetDESCtagByLang(int32_t profile, int language, int country, char* text);
TESSO_API TessoError TessoV4GetCPRTtagByLang(int32_t profile, int language, int country, char* text);

/* The same with the room in text checked, as TessoV2GetDESCtagSized. */
TESSO_API TessoError TessoV4GetDESCtagByLangSized(int32_t profile, int language, int country, char* text, uint32_t* size);
TESSO_API TessoError TessoV4GetCPRTtagByLangSized(int32_t profile, int language, int country, char* text, uint32_t* size);

/* Replaces the text of the record with this language and country, or
 * appends a new record. text: non-null. */
TESSO_API TessoError TessoV4SetDESCtag(int32_t profile, int language, int country, const char* text);
TESSO_API TessoError TessoV4SetCPRTtag(int32_t profile, int language, int country, const char* text);
TESSO_API TessoError TessoSetDSCMtag(int32_t profile, int language, int country, const char* text);

/* Removes the first record with this language and country; no such record
 * is not an error. The tag stays, also with no records left. */
TESSO_API TessoError TessoV4DeleteDESCtag(int32_t profile, int language, int country);
TESSO_API TessoError TessoV4DeleteCPRTtag(int32_t profile, int language, int country);
/* ---- end of Text tag families ---- */

/* ---- Default display profiles ----
 * A complete placeholder RGB display profile of the library's maker (header,
 * description, copyright, colorants, gamma 2.2 curves, white point, identity
 * 'chad', luminance), version 2.2 or 4.2, registered under a new handle.
 * profile: non-null out. */
TESSO_API TessoError TessoV2CreateTaviProfile(int32_t* profile);
TESSO_API TessoError TessoV4CreateTaviProfile(int32_t* profile);

/* ---- Video-card gamma table ----
 * Replaces any 'vcgt' tag by a linear one (table form, three channels of
 * 256 entries, 0, 257, ..., 65535). */
TESSO_API TessoError TessoSetVCGTTagLiner(int32_t profile);

/* The forms of a 'vcgt' tag. A table holds 1 channel (serving all three)
 * or 3 (red, green, blue) of 1 ... 65535 entries of 1 or 2 bytes over
 * evenly spaced inputs (a one-entry table is constant); a formula gives per channel
 * min + (max - min) * x^gamma. Any other content is the unknown form: kept
 * and saved as it came, never evaluated. */
typedef enum TessoVCGTForm TESSO_ENUM_BASE {
  TessoVCGTFormTable = 0,
  TessoVCGTFormFormula = 1,
  TessoVCGTFormUnknown = 2
} TessoVCGTForm;

/* The readers: TessoErrorNoTag without a 'vcgt' tag, TessoErrorTagType
 * when the tag under 'vcgt' has another type. */

/* The form (a TessoVCGTForm), the channels (1 or 3 for a table, 3 for a
 * formula), the entries per channel and the bytes per entry (1 or 2) of a
 * table (0 for a formula). The unknown form gives 0 for all three counts.
 * Each out may be null. */
TESSO_API TessoError TessoGetVCGTtagInfo(int32_t profile, int32_t* form, uint32_t* channels, uint32_t* entries,
                                         uint32_t* entrySize);
/* Channel 0, 1 or 2 (red, green, blue; else TessoErrorIndex) at count
 * (at least 1, else TessoErrorBadValue) evenly spaced inputs 0 ... 1 (one
 * input, 0, for count 1), each output in 0.0 ... 1.0: a table by linear
 * interpolation (with count equal to its entries, the entries themselves,
 * as value / 255 or value / 65535), a formula as min + (max - min) * x^gamma
 * clamped to 0 ... 1. The unknown form gives TessoErrorTagType. values:
 * non-null, caller's array of count doubles. */
TESSO_API TessoError TessoGetVCGTtagChannel(int32_t profile, int32_t channel, int32_t count, double* values);
/* The formula of channel 0, 1 or 2 (else TessoErrorIndex), as the tag
 * holds it (s15Fixed16Number in single precision); TessoErrorTagType for a
 * table or the unknown form. Each out may be null. */
TESSO_API TessoError TessoGetVCGTtagFormula(int32_t profile, int32_t channel, double* gamma, double* minimum,
                                            double* maximum);
/* The figures of channel 0, 1 or 2 (red, green, blue; else TessoErrorIndex)
 * of a table or a formula (the unknown form gives TessoErrorTagType), from
 * its values v(x) as TessoGetVCGTtagChannel gives them (a table linear
 * between its entries, a formula clamped to 0 ... 1): atZero v(0), atOne
 * v(1), minimum and maximum the least and greatest value (of a table's
 * entries; of a formula, of its two ends), and effectiveGamma the g for which
 * the channel, taken relative to its ends, is 0.5^g at 0.5:
 * log((v(0.5) - v(0)) / (v(1) - v(0))) / log(0.5), a formula's own gamma
 * whatever its minimum and maximum. A channel without one, flat or falling
 * (v(1) <= v(0)) or with v(0.5) not strictly between v(0) and v(1), gives
 * NaN there (and still TessoErrorNone). Each out may be null. */
TESSO_API TessoError TessoGetVCGTtagChannelFigures(int32_t profile, int32_t channel, double* atZero, double* atOne,
                                                   double* minimum, double* maximum, double* effectiveGamma);
/* Replaces any 'vcgt' tag by a table of three channels of entries (2 ...
 * 65535, else TessoErrorBadValue) 16-bit values, value i of each channel the
 * output at input i / (entries - 1): round(v * 65535). Every value must lie
 * in 0.0 ... 1.0 (a NaN or one outside gives TessoErrorBadValue, and nothing
 * changes). red, green, blue: non-null, caller's arrays of entries doubles,
 * read-only. */
TESSO_API TessoError TessoSetVCGTtagTable(int32_t profile, int32_t entries, const double* red, const double* green,
                                          const double* blue);

/* ---- Bradford chromatic adaptation to D50 ----
 * Stateless; no profile handle. */

/* The 3x3 adaptation matrix (row-major, acting on column vectors) from the
 * white (x, y, z), in any scale, to D50. matrix: non-null, nine doubles. */
TESSO_API TessoError TessoGetChromaticAdaptationTransformsByBradford(double x, double y, double z,
                                                                      double* matrix);
/* Adapts a measured colour (x, y, z), less the measured black (xk, yk, zk),
 * relative to the measured white (xw, yw, zw) whose luminance maps to 1.
 * Each out may be null and is then skipped. Always TessoErrorNone. */
TESSO_API TessoError TessoMeasuredXYZToAdaptedXYZByBradford(double x, double y, double z, double xk, double yk,
                                                            double zk, double xw, double yw, double zw,
                                                            double* outX, double* outY, double* outZ);

/* ---- Tone reproduction curve tags ('rTRC', 'gTRC', 'bTRC') ----
 * Ten functions per channel, alike but for the tag. A TRC tag is a 'curv'
 * (0 entries: identity; 1 entry: a gamma, saved to the nearest 1/256, so
 * 2.2 reads back as 563/256 after saving; 2 or more: outputs 0.0 ... 1.0 over
 * evenly spaced inputs) or a 'para' (ICC function type 0 ... 4 with 1, 3, 4,
 * 5 or 7 parameters g, a, b, c, d, e, f, each saved as an s15Fixed16Number).
 * Call Info first for the type and the count, then size the caller's
 * buffers by it. Readers of a 'curv' answer TessoErrorNoTag for a 'para'
 * and the other way round. Setters replace the whole tag, which moves to the
 * end of the tag table; a failing setter changes nothing. */

/* ---- TRC tag families (generated by scripts/gen-header; do not edit) ---- */

/* -- Ten operations per channel: src/tags/trc.cpp, from the list src/tags/trc.def -- */

/* tagType: non-null out. count: the entry count of a 'curv' (then
 * required) or the parameter count of a 'para' (may be null). Another tag
 * type gives TessoErrorFailed after tagType is written. */
TESSO_API TessoError TessoGetRedTRCtagInfo(int32_t profile, uint32_t* count, uint32_t* tagType);
TESSO_API TessoError TessoGetGreenTRCtagInfo(int32_t profile, uint32_t* count, uint32_t* tagType);
TESSO_API TessoError TessoGetBlueTRCtagInfo(int32_t profile, uint32_t* count, uint32_t* tagType);

/* The gamma of a one-entry 'curv'; TessoErrorNoTag for any other tag.
 * gamma: non-null out. */
TESSO_API TessoError TessoGetRedTRCtagGamma(int32_t profile, double* gamma);
TESSO_API TessoError TessoGetGreenTRCtagGamma(int32_t profile, double* gamma);
TESSO_API TessoError TessoGetBlueTRCtagGamma(int32_t profile, double* gamma);

/* Entry index of a 'curv' (the gamma for a one-entry curve); an index
 * outside the entries gives TessoErrorNoTag. value: non-null out. */
TESSO_API TessoError TessoGetRedTRCtagEntry(int32_t profile, int32_t index, double* value);
TESSO_API TessoError TessoGetGreenTRCtagEntry(int32_t profile, int32_t index, double* value);
TESSO_API TessoError TessoGetBlueTRCtagEntry(int32_t profile, int32_t index, double* value);

/* All entries of a 'curv' (none for the identity). values: non-null,
 * caller's array of count doubles. */
TESSO_API TessoError TessoGetRedTRCtagEntries(int32_t profile, double* values);
TESSO_API TessoError TessoGetGreenTRCtagEntries(int32_t profile, double* values);
TESSO_API TessoError TessoGetBlueTRCtagEntries(int32_t profile, double* values);

/* Parameter index of a 'para' and its function type; an index outside the
 * parameters gives TessoErrorIndex. Either out may be null. */
TESSO_API TessoError TessoGetRedTRCtagParam(int32_t profile, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetGreenTRCtagParam(int32_t profile, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetBlueTRCtagParam(int32_t profile, int32_t index, uint16_t* functionType, double* value);

/* The function type and all parameters of a 'para'. Either out may be null;
 * params: caller's array of count doubles (at most 7 for the function types
 * this library writes). */
TESSO_API TessoError TessoGetRedTRCtagParams(int32_t profile, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetGreenTRCtagParams(int32_t profile, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetBlueTRCtagParams(int32_t profile, uint16_t* functionType, double* params);

/* Replaces the tag by the identity 'curv'. */
TESSO_API TessoError TessoSetRedTRCtagIdentity(int32_t profile);
TESSO_API TessoError TessoSetGreenTRCtagIdentity(int32_t profile);
TESSO_API TessoError TessoSetBlueTRCtagIdentity(int32_t profile);

/* Replaces the tag by a one-entry 'curv'. The gamma must lie in
 * 0 ... 255.99609375, what the file can hold (else TessoErrorBadValue). */
TESSO_API TessoError TessoSetRedTRCtagGamma(int32_t profile, double gamma);
TESSO_API TessoError TessoSetGreenTRCtagGamma(int32_t profile, double gamma);
TESSO_API TessoError TessoSetBlueTRCtagGamma(int32_t profile, double gamma);

/* Replaces the tag by a 'curv' of count entries: count 0 is the identity,
 * count 1 the gamma values[0] (as the gamma setter), else every value must
 * lie in 0.0 ... 1.0. A negative count or a value refused gives
 * TessoErrorBadValue. values: caller's count doubles, read-only; not read
 * (may be null) when count is 0. */
TESSO_API TessoError TessoSetRedTRCtagEntries(int32_t profile, int32_t count, const double* values);
TESSO_API TessoError TessoSetGreenTRCtagEntries(int32_t profile, int32_t count, const double* values);
TESSO_API TessoError TessoSetBlueTRCtagEntries(int32_t profile, int32_t count, const double* values);

/* Replaces the tag by a 'para' of functionType (0 ... 4, else
 * TessoErrorBadValue) with its parameters from params (non-null, caller's,
 * read-only), clamped to -32768 ... 32767 and rounded to the nearest
 * s15Fixed16Number; a NaN gives TessoErrorBadValue. */
TESSO_API TessoError TessoSetRedTRCtagParam(int32_t profile, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetGreenTRCtagParam(int32_t profile, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetBlueTRCtagParam(int32_t profile, uint16_t functionType, const double* params);
/* ---- end of TRC tag families ---- */

/* ---- XYZ tags and the chromatic adaptation tag ----
 * The colorants ('rXYZ', 'gXYZ', 'bXYZ'), the media white and black points
 * ('wtpt', 'bkpt') and the luminance ('lumi', Y in cd/m2) as one XYZNumber
 * each, and 'chad' as nine s15Fixed16 numbers. Stored numbers read back as
 * single precision, widened: 0.9505 is stored as 62292 and reads
 * 0.95050048828125. Values beyond -32768 ... 32767 are clamped when stored.
 * A setter replaces the tag whatever its type and moves it to the end of
 * the tag table; another signature sharing the old data keeps it. */

/* ---- XYZ tag families (generated by scripts/gen-header; do not edit) ---- */

/* -- The XYZ tags: src/tags/xyz.cpp, from the list src/tags/xyz.def -- */

/* The first XYZNumber of the tag; each out may be null and is then skipped.
 * TessoErrorTagType when the tag is not of the XYZ type. */
TESSO_API TessoError TessoGetRedXYZtag(int32_t profile, double* x, double* y, double* z);
TESSO_API TessoError TessoGetGreenXYZtag(int32_t profile, double* x, double* y, double* z);
TESSO_API TessoError TessoGetBlueXYZtag(int32_t profile, double* x, double* y, double* z);
TESSO_API TessoError TessoGetWTPTtag(int32_t profile, double* x, double* y, double* z);
TESSO_API TessoError TessoGetBKPTtag(int32_t profile, double* x, double* y, double* z);
TESSO_API TessoError TessoGetLUMItag(int32_t profile, double* x, double* y, double* z);

/* Writes a one-entry XYZ tag. The luminance ('lumi') takes any value (NaN
 * is stored as 0); the others accept X -1 ... 2, Y 0 ... 1, Z -1 ... 2,
 * bounds included (NaN is not): anything else gives TessoErrorBadValue,
 * even before the handle is looked up, and the profile is left as it was. */
TESSO_API TessoError TessoSetRedXYZtag(int32_t profile, double x, double y, double z);
TESSO_API TessoError TessoSetGreenXYZtag(int32_t profile, double x, double y, double z);
TESSO_API TessoError TessoSetBlueXYZtag(int32_t profile, double x, double y, double z);
TESSO_API TessoError TessoSetWTPTtag(int32_t profile, double x, double y, double z);
TESSO_API TessoError TessoSetBKPTtag(int32_t profile, double x, double y, double z);
TESSO_API TessoError TessoSetLUMItag(int32_t profile, double x, double y, double z);
/* ---- end of XYZ tag families ---- */
/* 'wtpt' set to D50: 0.9642, 1.0, 0.8249 (stored 0xF6D6, 0x10000, 0xD32D). */
TESSO_API TessoError TessoSetWTPTtagD50(int32_t profile);
/* The 3x3 matrix row by row into matrix (non-null, nine doubles, the
 * caller's). TessoErrorTagType when 'chad' is not an s15Fixed16 array; a
 * tag of fewer than nine elements fills those it has and gives
 * TessoErrorIndex. */
TESSO_API TessoError TessoGetCHADtag(int32_t profile, double* matrix);
/* Writes the nine values of matrix (non-null, row by row) unchecked. */
TESSO_API TessoError TessoSetCHADtag(int32_t profile, const double* matrix);

/* ---- Display measurement records ----
 * Plain records, copied whole into and out of the display-profile builder
 * (the TessoExt functions); they hold no pointers and own nothing. Reals are
 * doubles, integers and enums signed 32-bit; the layout is part of the
 * interface. Tristimulus values are CIE 1931 XYZ; curve inputs and outputs
 * are normalised to 0.0 ... 1.0. */

#if defined(__GNUC__)
#define TESSO_ANONYMOUS __extension__ /* unnamed members: C11, a GNU extension in C99 and C++ */
#else
#define TESSO_ANONYMOUS
#endif

/* One colour. The library reads only X, Y, Z; it writes X, Y, Z, x, y. */
typedef struct colour {
  double reserved1[7];
  double X, Y, Z;
  double x, y; /* chromaticity, written by the library, never read */
  double reserved2[6];
} colour;

/* The three forms of a tone reproduction curve. */
typedef enum TessoExtTRCType TESSO_ENUM_BASE {
  TessoExtTRCGamma = 1,     /* output = input ^ gamma */
  TessoExtTRCTable = 2,     /* table[i] is the output for input i / (entries - 1) */
  TessoExtTRCParametric = 3 /* an ICC parametricCurveType function */
} TessoExtTRCType;

/* One channel's curve with a 256-entry table; one form at a time. */
typedef struct TessoExtTRC {
  int32_t type; /* a TessoExtTRCType */
  TESSO_ANONYMOUS union {
    double gamma;
    double table[256];
    TESSO_ANONYMOUS struct {
      int32_t functionType; /* 0 ... 4 */
      double params[7];     /* g, a, b, c, d, e, f; unused ones 0.0 */
    };
  };
} TessoExtTRC;

/* The same with a 1024-entry table. */
typedef struct TessoExtTRC10bit {
  int32_t type;
  TESSO_ANONYMOUS union {
    double gamma;
    double table[1024];
    TESSO_ANONYMOUS struct {
      int32_t functionType;
      double params[7];
    };
  };
} TessoExtTRC10bit;

/* Everything measured on a display. */
typedef struct TessoExtDisplayData {
  double whiteLuminance; /* cd/m^2; not above 0.0: none given */
  colour white, black, red, green, blue;
  TessoExtTRC redTRC, greenTRC, blueTRC;
} TessoExtDisplayData;

typedef struct TessoExtDisplayData10bit {
  double whiteLuminance;
  colour white, black, red, green, blue;
  TessoExtTRC10bit redTRC, greenTRC, blueTRC;
} TessoExtDisplayData10bit;

/* Whether the measured black level is applied (any non-zero value is). */
typedef enum TessoExtBlackLevelReflection TESSO_ENUM_BASE {
  TessoExtBlackLevelNotReflected = 0,
  TessoExtBlackLevelReflected = 1
} TessoExtBlackLevelReflection;

/* ---- LUT tags (generated by scripts/gen-header; do not edit) ---- */
/* The seven LUT tags: AToB0, AToB1, AToB2, BToA0, BToA1, BToA2, Gamut. */

/* -- Info and new tags of every LUT type; lut8/lut16 matrix and tables: src/tags/lut_mft.cpp, from the list src/tags/lut_mft_ops.def -- */

/* Info: tagType (non-null) := the tag's type. For 'mft1', 'mft2', 'mAB ' and 'mBA ' each other
 * out that is not null gets: nIn; gridPoints[0 ... nIn-1], the grid count of each input dimension
 * (room for nIn values; pass null to learn nIn first); numPoints N, their product; nOut. A
 * lutAtoB/lutBtoA tag without a CLUT reports grid counts 0 and N = 0. A tag of another type gives
 * TessoErrorFailed, with tagType written. */
TESSO_API TessoError TessoGetAToB0TagInfo(int32_t profile, uint32_t* nIn, uint32_t* gridPoints, uint32_t* numPoints, uint32_t* nOut, uint32_t* tagType);
TESSO_API TessoError TessoGetAToB1TagInfo(int32_t profile, uint32_t* nIn, uint32_t* gridPoints, uint32_t* numPoints, uint32_t* nOut, uint32_t* tagType);
TESSO_API TessoError TessoGetAToB2TagInfo(int32_t profile, uint32_t* nIn, uint32_t* gridPoints, uint32_t* numPoints, uint32_t* nOut, uint32_t* tagType);
TESSO_API TessoError TessoGetBToA0TagInfo(int32_t profile, uint32_t* nIn, uint32_t* gridPoints, uint32_t* numPoints, uint32_t* nOut, uint32_t* tagType);
TESSO_API TessoError TessoGetBToA1TagInfo(int32_t profile, uint32_t* nIn, uint32_t* gridPoints, uint32_t* numPoints, uint32_t* nOut, uint32_t* tagType);
TESSO_API TessoError TessoGetBToA2TagInfo(int32_t profile, uint32_t* nIn, uint32_t* gridPoints, uint32_t* numPoints, uint32_t* nOut, uint32_t* tagType);
TESSO_API TessoError TessoGetGamutTagInfo(int32_t profile, uint32_t* nIn, uint32_t* gridPoints, uint32_t* numPoints, uint32_t* nOut, uint32_t* tagType);

/* Basic: removes the tag (in every case but TessoErrorNoProfile), then makes a new one of tagType:
 * 'mft2'/'mft1': lut16/lut8 of g points per dimension, g the low 8 bits of gridPoints[0]
 * (non-null), with the identity matrix, identity tables (2 entries for lut16, 256 for lut8) and
 * a zero CLUT; precision is ignored;
 * 'mAB '/'mBA ': a lutAtoB tag under the A2B tags, a lutBtoA tag under the B2A tags (the signature
 * decides), with a zero CLUT of gridPoints[0 ... nIn-1] points (no CLUT when gridPoints is null)
 * whose values take precision (1 or 2) bytes in the file, and no curves or matrix; under 'gamt'
 * nothing is made.
 * TessoErrorBadValue: nIn outside 1 ... 16, nOut outside 1 ... 255, a grid count (low 8 bits) below 2, more
 * than 2^24 CLUT values, or (lutAtoB/lutBtoA) a precision other than 1 or 2. TessoErrorFailed:
 * another tagType, or the tag could not be made. */
TESSO_API TessoError TessoSetAToB0TagBasic(int32_t profile, int32_t nIn, const uint32_t* gridPoints, int32_t nOut, uint32_t tagType, uint32_t precision);
TESSO_API TessoError TessoSetAToB1TagBasic(int32_t profile, int32_t nIn, const uint32_t* gridPoints, int32_t nOut, uint32_t tagType, uint32_t precision);
TESSO_API TessoError TessoSetAToB2TagBasic(int32_t profile, int32_t nIn, const uint32_t* gridPoints, int32_t nOut, uint32_t tagType, uint32_t precision);
TESSO_API TessoError TessoSetBToA0TagBasic(int32_t profile, int32_t nIn, const uint32_t* gridPoints, int32_t nOut, uint32_t tagType, uint32_t precision);
TESSO_API TessoError TessoSetBToA1TagBasic(int32_t profile, int32_t nIn, const uint32_t* gridPoints, int32_t nOut, uint32_t tagType, uint32_t precision);
TESSO_API TessoError TessoSetBToA2TagBasic(int32_t profile, int32_t nIn, const uint32_t* gridPoints, int32_t nOut, uint32_t tagType, uint32_t precision);
TESSO_API TessoError TessoSetGamutTagBasic(int32_t profile, int32_t nIn, const uint32_t* gridPoints, int32_t nOut, uint32_t tagType, uint32_t precision);

/* lut8/lut16 matrix: e00 ... e22 row-major, 9 doubles (the caller's). Get: each the stored
 * s15Fixed16 / 65536 in single precision. TessoErrorNoTag for a tag of another type; then a null
 * matrix gives TessoErrorFailed. */
TESSO_API TessoError TessoGetAToB0TagMatrixInLutType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetAToB1TagMatrixInLutType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetAToB2TagMatrixInLutType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetBToA0TagMatrixInLutType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetBToA1TagMatrixInLutType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetBToA2TagMatrixInLutType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetGamutTagMatrixInLutType(int32_t profile, double* matrix);

/* Set: stored as s15Fixed16 (clamped to -32768 ... 32767, nearest), in place. TessoErrorFailed
 * for a tag of another type or a null matrix, TessoErrorBadValue for a NaN. */
TESSO_API TessoError TessoSetAToB0TagMatrixInLutType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetAToB1TagMatrixInLutType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetAToB2TagMatrixInLutType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetBToA0TagMatrixInLutType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetBToA1TagMatrixInLutType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetBToA2TagMatrixInLutType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetGamutTagMatrixInLutType(int32_t profile, const double* matrix);

/* lut8/lut16 input tables, one per input channel, entries normalised to 0 ... 1. A channel outside
 * 0 ... nIn-1 gives TessoErrorIndex; a tag without a table for the channel TessoErrorNoTag.
 * Number of entries. count: non-null out. TessoErrorNoTag for a tag of another type. */
TESSO_API TessoError TessoGetAToB0TagNumInputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetAToB1TagNumInputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetAToB2TagNumInputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetBToA0TagNumInputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetBToA1TagNumInputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetBToA2TagNumInputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetGamutTagNumInputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);

/* One entry. value: non-null out. TessoErrorNoTag for a tag of another type; an index outside the
 * table TessoErrorIndex. */
TESSO_API TessoError TessoGetAToB0TagInputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetAToB1TagInputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetAToB2TagInputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA0TagInputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA1TagInputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA2TagInputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetGamutTagInputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);

/* All entries. values: non-null, room for the number of entries. TessoErrorFailed for a tag of
 * another type. */
TESSO_API TessoError TessoGetAToB0TagInputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetAToB1TagInputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetAToB2TagInputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA0TagInputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA1TagInputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA2TagInputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetGamutTagInputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);

/* Replaces the channel's table by count entries: values non-null, count doubles, held in single
 * precision (not range-checked; the file clips them to 0 ... 1). count must be 256 for lut8 and
 * 2 ... 4096 for lut16 (else TessoErrorBadValue); all tables of a set need one length before the
 * profile can be saved. TessoErrorFailed for a tag of another type. */
TESSO_API TessoError TessoSetAToB0TagInputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetAToB1TagInputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetAToB2TagInputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA0TagInputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA1TagInputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA2TagInputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetGamutTagInputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);

/* lut8/lut16 output tables, one per output channel: as the input tables, with a channel in
 * 0 ... nOut-1.
 * Number of entries. count: non-null out. TessoErrorNoTag for a tag of another type. */
TESSO_API TessoError TessoGetAToB0TagNumOutputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetAToB1TagNumOutputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetAToB2TagNumOutputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetBToA0TagNumOutputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetBToA1TagNumOutputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetBToA2TagNumOutputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);
TESSO_API TessoError TessoGetGamutTagNumOutputChannelEntriesInLutType(int32_t profile, int32_t channel, uint32_t* count);

/* One entry. value: non-null out. TessoErrorFailed for a tag of another type; an index outside the
 * table TessoErrorIndex. */
TESSO_API TessoError TessoGetAToB0TagOutputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetAToB1TagOutputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetAToB2TagOutputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA0TagOutputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA1TagOutputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA2TagOutputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetGamutTagOutputChannelEntryInLutType(int32_t profile, int32_t channel, int32_t index, double* value);

/* All entries. values: non-null, room for the number of entries. TessoErrorFailed for a tag of
 * another type. */
TESSO_API TessoError TessoGetAToB0TagOutputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetAToB1TagOutputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetAToB2TagOutputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA0TagOutputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA1TagOutputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA2TagOutputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetGamutTagOutputChannelEntriesInLutType(int32_t profile, int32_t channel, double* values);

/* Replaces the channel's table, as for the input tables. */
TESSO_API TessoError TessoSetAToB0TagOutputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetAToB1TagOutputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetAToB2TagOutputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA0TagOutputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA1TagOutputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA2TagOutputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetGamutTagOutputChannelInLutType(int32_t profile, int32_t channel, int32_t count, const double* values);

/* -- CLUT entries, both families: src/tags/lut_clut.cpp, from the list src/tags/lut_clut_ops.def -- */

/* One grid point. index: 0 ... N-1 in row-major order, the last input channel fastest (else
 * TessoErrorIndex). space: non-null out, := the header's PCS for the A2B tags, its colour space of
 * data for the B2A tags and 'gamt' (written even when a later check fails). values: non-null, nOut
 * doubles, or 3 for 'Lab ' and 'XYZ '. Under 'Lab ', and 'XYZ ' except for lut8, the first three
 * channels decoded from the tag type's PCS encoding (L*, a*, b* or X, Y, Z; nOut of them when
 * fewer); otherwise the nOut values normalised to 0 ... 1. TessoErrorNoTag for a tag of another
 * type or without a CLUT. */
TESSO_API TessoError TessoGetAToB0TagCLUTEntryInLutType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetAToB1TagCLUTEntryInLutType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetAToB2TagCLUTEntryInLutType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA0TagCLUTEntryInLutType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA1TagCLUTEntryInLutType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA2TagCLUTEntryInLutType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetGamutTagCLUTEntryInLutType(int32_t profile, int32_t index, uint32_t* space, double* values);

TESSO_API TessoError TessoGetAToB0TagCLUTEntryInLutAtoBType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetAToB1TagCLUTEntryInLutAtoBType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetAToB2TagCLUTEntryInLutAtoBType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA0TagCLUTEntryInLutAtoBType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA1TagCLUTEntryInLutAtoBType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA2TagCLUTEntryInLutAtoBType(int32_t profile, int32_t index, uint32_t* space, double* values);
TESSO_API TessoError TessoGetGamutTagCLUTEntryInLutAtoBType(int32_t profile, int32_t index, uint32_t* space, double* values);

/* The whole table: values N × nOut doubles (N and nOut from Info), point after point, each point
 * decoded as by the entry getter and its channels after the third unchanged. */
TESSO_API TessoError TessoGetAToB0TagCLUTEntriesInLutType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetAToB1TagCLUTEntriesInLutType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetAToB2TagCLUTEntriesInLutType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA0TagCLUTEntriesInLutType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA1TagCLUTEntriesInLutType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA2TagCLUTEntriesInLutType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetGamutTagCLUTEntriesInLutType(int32_t profile, uint32_t* space, double* values);

TESSO_API TessoError TessoGetAToB0TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetAToB1TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetAToB2TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA0TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA1TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetBToA2TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t* space, double* values);
TESSO_API TessoError TessoGetGamutTagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t* space, double* values);

/* Sets one grid point from values (non-null), in place:
 * lut16: 'Lab ' with nOut 3 encodes three values, 'XYZ ' encodes all nOut;
 * lut8: 'Lab ' with nOut 3 encodes three values;
 * lutAtoB/lutBtoA: 'Lab ' and 'XYZ ' encode the first three channels (nOut when fewer) and keep
 * the others;
 * any other case stores the nOut values unchanged, in single precision.
 * TessoErrorFailed for a tag of another type, TessoErrorNoTag for a tag without a CLUT. */
TESSO_API TessoError TessoSetAToB0TagCLUTEntryInLutType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetAToB1TagCLUTEntryInLutType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetAToB2TagCLUTEntryInLutType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetBToA0TagCLUTEntryInLutType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetBToA1TagCLUTEntryInLutType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetBToA2TagCLUTEntryInLutType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetGamutTagCLUTEntryInLutType(int32_t profile, uint32_t space, int32_t index, const double* values);

TESSO_API TessoError TessoSetAToB0TagCLUTEntryInLutAtoBType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetAToB1TagCLUTEntryInLutAtoBType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetAToB2TagCLUTEntryInLutAtoBType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetBToA0TagCLUTEntryInLutAtoBType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetBToA1TagCLUTEntryInLutAtoBType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetBToA2TagCLUTEntryInLutAtoBType(int32_t profile, uint32_t space, int32_t index, const double* values);
TESSO_API TessoError TessoSetGamutTagCLUTEntryInLutAtoBType(int32_t profile, uint32_t space, int32_t index, const double* values);

/* Sets the whole table from N × nOut values (non-null), each point encoded as the whole-table
 * getter decodes it. */
TESSO_API TessoError TessoSetAToB0TagCLUTEntriesInLutType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetAToB1TagCLUTEntriesInLutType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetAToB2TagCLUTEntriesInLutType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetBToA0TagCLUTEntriesInLutType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetBToA1TagCLUTEntriesInLutType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetBToA2TagCLUTEntriesInLutType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetGamutTagCLUTEntriesInLutType(int32_t profile, uint32_t space, const double* values);

TESSO_API TessoError TessoSetAToB0TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetAToB1TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetAToB2TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetBToA0TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetBToA1TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetBToA2TagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t space, const double* values);
TESSO_API TessoError TessoSetGamutTagCLUTEntriesInLutAtoBType(int32_t profile, uint32_t space, const double* values);

/* -- lutAtoB/lutBtoA matrix and A, M, B curves: src/tags/lut_ab.cpp, from the list src/tags/lut_ab_ops.def -- */

/* lutAtoB/lutBtoA matrix: e00 ... e22 row-major, then the offsets e03, e13, e23. matrix: non-null,
 * 12 doubles (the caller's). Get: TessoErrorNoTag for a tag of another type, TessoErrorTagType
 * when the tag has no matrix. */
TESSO_API TessoError TessoGetAToB0TagMatrixInLutAtoBType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetAToB1TagMatrixInLutAtoBType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetAToB2TagMatrixInLutAtoBType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetBToA0TagMatrixInLutAtoBType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetBToA1TagMatrixInLutAtoBType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetBToA2TagMatrixInLutAtoBType(int32_t profile, double* matrix);
TESSO_API TessoError TessoGetGamutTagMatrixInLutAtoBType(int32_t profile, double* matrix);

/* Set: replaces the twelve values, making the matrix when absent; TessoErrorFailed for a tag of
 * another type, TessoErrorBadValue for a NaN. Values are clamped to -32768 ... 32767. */
TESSO_API TessoError TessoSetAToB0TagMatrixInLutAtoBType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetAToB1TagMatrixInLutAtoBType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetAToB2TagMatrixInLutAtoBType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetBToA0TagMatrixInLutAtoBType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetBToA1TagMatrixInLutAtoBType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetBToA2TagMatrixInLutAtoBType(int32_t profile, const double* matrix);
TESSO_API TessoError TessoSetGamutTagMatrixInLutAtoBType(int32_t profile, const double* matrix);

/* A curves: one slot per channel, nIn of them in 'mAB ' (A2B tags), nOut in 'mBA ' (B2A tags,
 * 'gamt').
 * Readers: a tag of another type gives TessoErrorNoTag, a channel out of range TessoErrorIndex, an
 * empty slot or absent position TessoErrorTagType.
 * Info: curveType (non-null) := 'curv' or 'para'; count (may be null) := entries or parameters. */
TESSO_API TessoError TessoGetAToB0TagACurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetAToB1TagACurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetAToB2TagACurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetBToA0TagACurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetBToA1TagACurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetBToA2TagACurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetGamutTagACurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);

/* The gamma of a one-entry 'curv' or of a 'para' of function type 0; TessoErrorNoTag for other
 * curves. gamma: non-null. */
TESSO_API TessoError TessoGetAToB0TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetAToB1TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetAToB2TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetBToA0TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetBToA1TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetBToA2TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetGamutTagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);

/* One entry of a 'curv' (a one-entry curve gives its gamma); index out of range: TessoErrorIndex.
 * value: non-null. */
TESSO_API TessoError TessoGetAToB0TagACurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetAToB1TagACurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetAToB2TagACurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA0TagACurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA1TagACurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA2TagACurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetGamutTagACurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);

/* All entries of a 'curv'. values: non-null, count doubles (count from Info); nothing is written
 * for the identity. */
TESSO_API TessoError TessoGetAToB0TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetAToB1TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetAToB2TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA0TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA1TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA2TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetGamutTagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);

/* One parameter of a 'para' and its function type; either out may be null. index out of range:
 * TessoErrorIndex. */
TESSO_API TessoError TessoGetAToB0TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetAToB1TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetAToB2TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetBToA0TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetBToA1TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetBToA2TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetGamutTagACurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);

/* All parameters of a 'para' (count doubles, at most 7 for the types the library writes) and its
 * function type; either out may be null. */
TESSO_API TessoError TessoGetAToB0TagACurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetAToB1TagACurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetAToB2TagACurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetBToA0TagACurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetBToA1TagACurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetBToA2TagACurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetGamutTagACurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);

/* Setters put a new curve into the slot (the position is made when absent). Value checks come
 * before the handle; a tag of another type gives TessoErrorFailed, a channel out of range
 * TessoErrorIndex.
 * Identity: a 'curv' of no entries. */
TESSO_API TessoError TessoSetAToB0TagACurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetAToB1TagACurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetAToB2TagACurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetBToA0TagACurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetBToA1TagACurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetBToA2TagACurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetGamutTagACurveIdentityInLutAtoBType(int32_t profile, int32_t channel);

/* A one-entry 'curv'; gamma 0 ... 65535/256, else TessoErrorBadValue. */
TESSO_API TessoError TessoSetAToB0TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetAToB1TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetAToB2TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetBToA0TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetBToA1TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetBToA2TagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetGamutTagACurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);

/* A 'curv' of count entries: 0 identity, 1 a gamma, else values in 0.0 ... 1.0 (TessoErrorBadValue
 * otherwise, also for count < 0). values: read when count > 0. */
TESSO_API TessoError TessoSetAToB0TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetAToB1TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetAToB2TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA0TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA1TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA2TagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetGamutTagACurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);

/* A 'para' of function type 0 ... 4 (else TessoErrorBadValue) with its 1, 3, 4, 5 or 7 parameters.
 * params: non-null. */
TESSO_API TessoError TessoSetAToB0TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetAToB1TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetAToB2TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetBToA0TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetBToA1TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetBToA2TagACurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetGamutTagACurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);

/* M curves: as the A curves; nOut slots in 'mAB ', nIn in 'mBA '.
 * Info: curveType (non-null) := 'curv' or 'para'; count (may be null) := entries or parameters. */
TESSO_API TessoError TessoGetAToB0TagMCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetAToB1TagMCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetAToB2TagMCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetBToA0TagMCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetBToA1TagMCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetBToA2TagMCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetGamutTagMCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);

/* The gamma of a one-entry 'curv' or of a 'para' of function type 0; TessoErrorNoTag for other
 * curves. gamma: non-null. */
TESSO_API TessoError TessoGetAToB0TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetAToB1TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetAToB2TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetBToA0TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetBToA1TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetBToA2TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetGamutTagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);

/* One entry of a 'curv' (a one-entry curve gives its gamma); index out of range: TessoErrorIndex.
 * value: non-null. */
TESSO_API TessoError TessoGetAToB0TagMCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetAToB1TagMCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetAToB2TagMCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA0TagMCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA1TagMCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA2TagMCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetGamutTagMCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);

/* All entries of a 'curv'. values: non-null, count doubles (count from Info); nothing is written
 * for the identity. */
TESSO_API TessoError TessoGetAToB0TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetAToB1TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetAToB2TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA0TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA1TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA2TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetGamutTagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);

/* One parameter of a 'para' and its function type; either out may be null. index out of range:
 * TessoErrorIndex. */
TESSO_API TessoError TessoGetAToB0TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetAToB1TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetAToB2TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetBToA0TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetBToA1TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetBToA2TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetGamutTagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);

/* All parameters of a 'para' (count doubles, at most 7 for the types the library writes) and its
 * function type; either out may be null. */
TESSO_API TessoError TessoGetAToB0TagMCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetAToB1TagMCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetAToB2TagMCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetBToA0TagMCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetBToA1TagMCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetBToA2TagMCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetGamutTagMCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);

/* Identity: a 'curv' of no entries. */
TESSO_API TessoError TessoSetAToB0TagMCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetAToB1TagMCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetAToB2TagMCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetBToA0TagMCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetBToA1TagMCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetBToA2TagMCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetGamutTagMCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);

/* A one-entry 'curv'; gamma 0 ... 65535/256, else TessoErrorBadValue. */
TESSO_API TessoError TessoSetAToB0TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetAToB1TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetAToB2TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetBToA0TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetBToA1TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetBToA2TagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetGamutTagMCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);

/* A 'curv' of count entries: 0 identity, 1 a gamma, else values in 0.0 ... 1.0 (TessoErrorBadValue
 * otherwise, also for count < 0). values: read when count > 0. */
TESSO_API TessoError TessoSetAToB0TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetAToB1TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetAToB2TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA0TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA1TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA2TagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetGamutTagMCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);

/* A 'para' of function type 0 ... 4 (else TessoErrorBadValue) with its 1, 3, 4, 5 or 7 parameters.
 * params: non-null. */
TESSO_API TessoError TessoSetAToB0TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetAToB1TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetAToB2TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetBToA0TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetBToA1TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetBToA2TagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetGamutTagMCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);

/* B curves: as the A curves; nOut slots in 'mAB ', nIn in 'mBA '.
 * Info: curveType (non-null) := 'curv' or 'para'; count (may be null) := entries or parameters. */
TESSO_API TessoError TessoGetAToB0TagBCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetAToB1TagBCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetAToB2TagBCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetBToA0TagBCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetBToA1TagBCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetBToA2TagBCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);
TESSO_API TessoError TessoGetGamutTagBCurveInfoInLutAtoBType(int32_t profile, int32_t channel, uint32_t* count, uint32_t* curveType);

/* The gamma of a one-entry 'curv' or of a 'para' of function type 0; TessoErrorNoTag for other
 * curves. gamma: non-null. */
TESSO_API TessoError TessoGetAToB0TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetAToB1TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetAToB2TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetBToA0TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetBToA1TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetBToA2TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);
TESSO_API TessoError TessoGetGamutTagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double* gamma);

/* One entry of a 'curv' (a one-entry curve gives its gamma); index out of range: TessoErrorIndex.
 * value: non-null. */
TESSO_API TessoError TessoGetAToB0TagBCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetAToB1TagBCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetAToB2TagBCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA0TagBCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA1TagBCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetBToA2TagBCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);
TESSO_API TessoError TessoGetGamutTagBCurveEntryInLutAtoBType(int32_t profile, int32_t channel, int32_t index, double* value);

/* All entries of a 'curv'. values: non-null, count doubles (count from Info); nothing is written
 * for the identity. */
TESSO_API TessoError TessoGetAToB0TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetAToB1TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetAToB2TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA0TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA1TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetBToA2TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);
TESSO_API TessoError TessoGetGamutTagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, double* values);

/* One parameter of a 'para' and its function type; either out may be null. index out of range:
 * TessoErrorIndex. */
TESSO_API TessoError TessoGetAToB0TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetAToB1TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetAToB2TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetBToA0TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetBToA1TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetBToA2TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);
TESSO_API TessoError TessoGetGamutTagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, int32_t index, uint16_t* functionType, double* value);

/* All parameters of a 'para' (count doubles, at most 7 for the types the library writes) and its
 * function type; either out may be null. */
TESSO_API TessoError TessoGetAToB0TagBCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetAToB1TagBCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetAToB2TagBCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetBToA0TagBCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetBToA1TagBCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetBToA2TagBCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);
TESSO_API TessoError TessoGetGamutTagBCurveParamsInLutAtoBType(int32_t profile, int32_t channel, uint16_t* functionType, double* params);

/* Identity: a 'curv' of no entries. */
TESSO_API TessoError TessoSetAToB0TagBCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetAToB1TagBCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetAToB2TagBCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetBToA0TagBCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetBToA1TagBCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetBToA2TagBCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);
TESSO_API TessoError TessoSetGamutTagBCurveIdentityInLutAtoBType(int32_t profile, int32_t channel);

/* A one-entry 'curv'; gamma 0 ... 65535/256, else TessoErrorBadValue. */
TESSO_API TessoError TessoSetAToB0TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetAToB1TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetAToB2TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetBToA0TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetBToA1TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetBToA2TagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);
TESSO_API TessoError TessoSetGamutTagBCurveGammaInLutAtoBType(int32_t profile, int32_t channel, double gamma);

/* A 'curv' of count entries: 0 identity, 1 a gamma, else values in 0.0 ... 1.0 (TessoErrorBadValue
 * otherwise, also for count < 0). values: read when count > 0. */
TESSO_API TessoError TessoSetAToB0TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetAToB1TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetAToB2TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA0TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA1TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetBToA2TagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);
TESSO_API TessoError TessoSetGamutTagBCurveEntriesInLutAtoBType(int32_t profile, int32_t channel, int32_t count, const double* values);

/* A 'para' of function type 0 ... 4 (else TessoErrorBadValue) with its 1, 3, 4, 5 or 7 parameters.
 * params: non-null. */
TESSO_API TessoError TessoSetAToB0TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetAToB1TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetAToB2TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetBToA0TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetBToA1TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetBToA2TagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
TESSO_API TessoError TessoSetGamutTagBCurveParamInLutAtoBType(int32_t profile, int32_t channel, uint16_t functionType, const double* params);
/* ---- end of LUT tags ---- */

/* ---- Display-profile builder: white point, primaries, black level ----
 * Colours are taken by value; only their X, Y, Z are read. The white is
 * kept as 'wtpt' = D50, 'chad' = the Bradford matrix from the measured
 * white to D50 and 'lumi' = its luminance; the colorants 'rXYZ', 'gXYZ',
 * 'bXYZ' hold the primaries adapted to D50, adding up to D50. A failing
 * step returns its code at once; the tags written before it stay. */

/* Writes 'chad', 'wtpt' (D50) and, when whiteLuminance > 0.0, 'lumi'
 * (0, whiteLuminance, 0); otherwise an existing 'lumi' is left alone. */
TESSO_API TessoError TessoExtSetWhite(int32_t profile, colour white, double whiteLuminance);
/* Writes 'rXYZ', 'gXYZ', 'bXYZ' from the measured primaries, scaled to mix
 * to the white. When primaries is non-zero, the light that the two other
 * channels emit at zero drive (the black ratio black.Y / white.Y, 0.0 when
 * negative) is taken out of each primary; black is read only then. Negative
 * colorant components are written as 0.0. */
TESSO_API TessoError TessoExtSetRGB(int32_t profile, colour red, colour green, colour blue, colour white,
                                    colour black, TessoExtBlackLevelReflection primaries);
/* From the measured colours: the amounts of the three primaries that mix
 * to the black (relative to the white, each 0.0 when negative) and the black
 * ratio black.Y / white.Y (0.0 when negative). Each out may be null and is
 * then skipped. Touches no profile; always TessoErrorNone. */
TESSO_API TessoError TessoExtCalcBlackLevel(colour red, colour green, colour blue, colour white, colour black,
                                            double* redLevel, double* greenLevel, double* blueLevel,
                                            double* blackRatio);

/* ---- Display-profile builder: tone curves ----
 * One record per channel, red, green, blue, for the tags 'rTRC', 'gTRC',
 * 'bTRC'. The readers and the 10-bit setter (1024-entry tables) have C++
 * linkage: they are in the block at the end. A black level L is a fraction
 * of full output (0.0: no offset). */

/* Replaces the three tags, in channel order, by the records taken by value,
 * each lifted by its own black level: a table (type 2) becomes a 'curv' of
 * table[i] x (1 - L) + L, a parametric curve (type 3) a 'para' that starts
 * at L, and a gamma (type 1) a one-entry 'curv', never lifted. A record
 * type other than 1, 2, 3, a function type outside 0 ... 4, a gamma outside
 * 0 ... 255.99609375 or a lifted table value outside 0.0 ... 1.0 gives
 * TessoErrorBadValue; the channels before the failing one stay written,
 * the failing one and those after it are left as they were. */
TESSO_API TessoError TessoExtSetTRC(int32_t profile, TessoExtTRC red, TessoExtTRC green, TessoExtTRC blue,
                                    double redBlack, double greenBlack, double blueBlack);

/* ---- Display-profile builder: description and header ---- */

/* Sets the version and the texts of a display profile: version 0x02020000
 * gives version 2.2 with a textDescriptionType 'desc' and a textType
 * 'cprt'; 0x04020000 gives version 4.2 with multi-localized tags, 'desc' in
 * en-US and ja-JP, 'cprt' in en-US. Any other version gives
 * TessoErrorBadValue, checked even before the handle. description:
 * non-null (else TessoErrorFailed, after the version has been set).
 * copyright: null for "Copyright (C) <year> TAVI Corporation. All rights
 * reserved.", the year of the local calendar. The first failing step
 * returns its code; the steps before it stay. */
TESSO_API TessoError TessoExtSetDesc(int32_t profile, uint32_t version, const char* description,
                                     const char* copyright);
/* Makes the header that of an RGB display profile of the maker: CMM and
 * platform 'MSFT', class 'mntr', colour space 'RGB ', PCS 'XYZ ', the
 * current UTC date and time, flags 0, manufacturer and creator 'Tavi',
 * model 0, the low 32 bits of the attributes 0 (the vendor's half kept),
 * rendering intent perceptual. Version, illuminant and profile ID are left
 * as they are. */
TESSO_API TessoError TessoExtSetHeader(int32_t profile);

/* ---- Display-profile builder: whole measurement records ----
 * The 10-bit setter is in the C++ block at the end. */

/* Writes the record into the profile, in this order: the white ('chad',
 * 'wtpt', and 'lumi' when whiteLuminance > 0.0), the primaries ('rXYZ',
 * 'gXYZ', 'bXYZ'; the black taken out of them when primaries is non-zero),
 * the three tone curves ('rTRC', 'gTRC', 'bTRC'; when curves is non-zero
 * each is lifted by the black ratio black.Y / white.Y, as by
 * TessoExtSetTRC). The first failing step returns its code; the tags
 * written before it stay. */
TESSO_API TessoError TessoExtSetDisplayData(int32_t profile, TessoExtDisplayData data,
                                            TessoExtBlackLevelReflection primaries,
                                            TessoExtBlackLevelReflection curves);
/* Reads a whole record back: the tone curves (as TessoExtGetTRC), the
 * primaries with each curve's output at zero drive put back (as
 * TessoExtGetRGB), the white and its luminance (as TessoExtGetWhite); the
 * black comes back as zeros. data: non-null, the caller's, written only
 * when every step succeeded (so a failure leaves it as it was). */
TESSO_API TessoError TessoExtGetDisplayData(int32_t profile, TessoExtDisplayData* data);
/* TessoExtGetDisplayData with 1024-entry tables. */
TESSO_API TessoError TessoExtGetDisplayData10bit(int32_t profile, TessoExtDisplayData10bit* data);
/* A complete display profile in one call: a new profile, then
 * TessoExtSetDesc (version, description, copyright), TessoExtSetHeader,
 * TessoExtSetDisplayData (data, primaries, curves) and a linear 'vcgt'
 * (TessoSetVCGTTagLiner).
 * Returns the new profile's handle, open until the caller closes it, or 0
 * when any step failed (the half-built profile is then closed). */
TESSO_API int32_t TessoExtCreateDisplayProfile(uint32_t version, const char* description, const char* copyright,
                                               TessoExtDisplayData data, TessoExtBlackLevelReflection primaries,
                                               TessoExtBlackLevelReflection curves);

/* ==== Profiling: readings, calibrations, fits, verification, gamut ====
 * src/profiling/. A display's measurements go in, a finished profile, its
 * verification and its gamut figures come out.
 *
 * Readings (a set of measured patches) and calibrations (three video-card
 * curves) are named by handles from the same registry, and the same
 * numbering, as profiles. They do not change once made, so any number of
 * threads may use one at once. TessoClose (and TessoAllClose) releases
 * them; a call that uses one while another thread closes it still works on
 * it. A profile function given such a handle gives TessoErrorNoProfile, and
 * a function of this block given a profile where it wants readings (or the
 * other way round) gives TessoErrorNoProfile too.
 *
 * Messages: every function of this block, and TessoOpen, TessoCreateWithBytes
 * and TessoSave, sets the calling thread's last message when it fails (the
 * place and the reason, e.g. "line 30: 6 values, but the format has 7
 * fields") and clears it when it succeeds; what it noticed but accepted
 * goes to the thread's warnings. */

/* The calling thread's message of its last failed call ("" when the last
 * call that sets it succeeded). Valid until the thread's next call into the
 * library; never null. */
TESSO_API const char* TessoGetLastErrorMessage(void);
/* What the thread's last call that sets messages noticed and accepted, one
 * warning a line, each ending in '\n' ("" for none). Valid as above. */
TESSO_API const char* TessoGetLastWarnings(void);

/* -- Which form a measurement file is in -- */

#define TESSO_TEXT_JSON 1  /* a measurement document or a JSON patch list */
#define TESSO_TEXT_CGATS 2 /* CGATS text: a .ti3, a .ti1, a .cal */

/* The form of a measurement file's text, by its content: JSON when it
 * starts with '{' or '['; CGATS when its first line is a lone identifier
 * (such as "CTI3" or "CGATS.17") or a line starts with BEGIN_DATA_FORMAT.
 * Where the content tells neither, by its name (null for none): one ending
 * in .ti1, .ti2, .ti3 or .cgats (any case) is CGATS, else JSON. So a host
 * knows whether to fit the file (TessoReadingsFromText,
 * TessoFitDisplayProfile) or build from it (TessoCreateProfileFromDocument).
 * text: length bytes, non-null unless length is 0. kind: non-null out. */
TESSO_API TessoError TessoGetMeasurementTextKind(const char* text, uint32_t length, const char* name, int32_t* kind);

/* -- Readings -- */

/* Flags of TessoReadingsCreate. */
#define TESSO_READINGS_RGB_PERCENT 0x1u /* device values in 0 ... 100 (as a .ti3), not 0 ... 1 */
#define TESSO_READINGS_XYZ_ABSOLUTE 0x2u /* XYZ in cd/m²: the white's Y is its luminance */

/* The most patches a set of readings may hold. */
#define TESSO_READINGS_MAX_PATCHES 1048576u

/* New readings from the caller's arrays (read-only, copied): count patches
 * (1 ... TESSO_READINGS_MAX_PATCHES), rgb and xyz count triples each.
 * ids: null, or count texts (UTF-8, each may be null for none). Device
 * values outside 0 ... 1 (0 ... 100 with TESSO_READINGS_RGB_PERCENT), XYZ
 * that are not finite, no patch with a Y above 0, or an id that is not
 * valid UTF-8 give TessoErrorBadValue. XYZ may be slightly negative, as an
 * instrument's noise makes a black's (and a .ti3 keeps them). whiteLuminance: the white's luminance in cd/m² for
 * relative XYZ, 0.0 for unknown (ignored with TESSO_READINGS_XYZ_ABSOLUTE).
 * readings: non-null out. */
TESSO_API TessoError TessoReadingsCreate(uint32_t count, const double* rgb, const double* xyz, const char* const* ids,
                                         uint32_t flags, double whiteLuminance, int32_t* readings);
/* New readings from a measurement file held in memory: CGATS text (an
 * ArgyllCMS .ti3 with RGB_ and XYZ_ fields, and its CAL table when it has
 * one) or a JSON patch list ({"patches": [{"rgb": [r, g, b], "xyz": [X, Y,
 * Z]}, ...]}, drive values 0 ... 1): JSON when its first byte but blanks is
 * '{' or '[', else CGATS. At most 16 MiB. A chart that was never
 * measured (a CTI1 or CTI2 table, a table without XYZ fields) is refused
 * (TessoErrorBadValue) with its reason; so is text that is not valid UTF-8
 * where the format requires it (JSON strings, a .ti3's SAMPLE_ID or
 * SAMPLE_LOC, which become the patches' ids). The XYZ are kept as
 * measured (a reading's noise may make one negative); a .ti3's drive
 * values 0 ... 100 become 0 ... 1. The readings may hold no patches (a fit
 * then says what it misses). What a fit alone refuses (a DEVICE_CLASS that
 * is not DISPLAY, a LUMINANCE_XYZ_CDM2 or CAL table that cannot be read)
 * is kept and told by the fit. A NUMBER_OF_FIELDS that disagrees with the
 * format is a warning. text: non-null; length bytes. */
TESSO_API TessoError TessoReadingsFromText(const char* text, uint32_t length, int32_t* readings);
/* count: patches; whiteLuminance: cd/m², 0.0 unknown; cgats: 1 when read
 * from CGATS text (the patches' places are lines), else 0 (indices).
 * Each out may be null. */
TESSO_API TessoError TessoReadingsGetInfo(int32_t readings, uint32_t* count, double* whiteLuminance, int32_t* cgats);
/* Patches first ... first + count - 1: device values 0 ... 1 and XYZ as
 * stored (a .ti3's: white Y = 100), each an array of 3 count doubles, and
 * each patch's place (a CGATS line, or an index from 0); each out may be
 * null. A range past the patches gives TessoErrorIndex. */
TESSO_API TessoError TessoReadingsGetPatches(int32_t readings, uint32_t first, uint32_t count, double* rgb, double* xyz,
                                             uint32_t* places);
/* A patch's id ("" for none), sized as TessoV2GetDESCtagSized. */
TESSO_API TessoError TessoReadingsGetPatchId(int32_t readings, uint32_t index, char* text, uint32_t* size);
/* The calibration the readings were measured through (a .ti3's CAL
 * table) as a new calibration handle; 0 in *calibration when there is
 * none. calibration: non-null out. */
TESSO_API TessoError TessoReadingsGetCalibration(int32_t readings, int32_t* calibration);

/* -- Calibrations: the three curves a video card's gamma table holds -- */

/* Entries per channel a calibration may have. */
#define TESSO_CALIBRATION_MIN_ENTRIES 2u
#define TESSO_CALIBRATION_MAX_ENTRIES 65535u

/* A new calibration of entries values per channel, output v[i] at input
 * i / (entries - 1), each in 0.0 ... 1.0 (else TessoErrorBadValue).
 * red, green, blue: non-null, read-only. */
TESSO_API TessoError TessoCalibrationCreate(uint32_t entries, const double* red, const double* green, const double* blue,
                                            int32_t* calibration);
/* A new calibration from the text of an ArgyllCMS .cal file (its CAL
 * table); at most 16 MiB. */
TESSO_API TessoError TessoCalibrationFromText(const char* text, uint32_t length, int32_t* calibration);
/* A new calibration from the profile's 'vcgt': a table at its own entries
 * (256 for a one-entry table), a formula at 256 inputs. TessoErrorNoTag
 * without one, TessoErrorTagType for one of unknown form. */
TESSO_API TessoError TessoCalibrationFromProfile(int32_t profile, int32_t* calibration);
/* entries: non-null out. */
TESSO_API TessoError TessoCalibrationGetEntries(int32_t calibration, uint32_t* entries);
/* The curves into the caller's arrays of entries doubles; each may be null. */
TESSO_API TessoError TessoCalibrationGetCurves(int32_t calibration, double* red, double* green, double* blue);
/* The calibration as the text of an ArgyllCMS .cal file, created now (local
 * time, so two calls may differ in their CREATED line, never in length
 * before the year 10000), as dispwin, applycal and iccvcgt -i read it;
 * sized as TessoV2GetDESCtagSized. */
TESSO_API TessoError TessoCalibrationGetText(int32_t calibration, char* text, uint32_t* size);
/* Replaces the profile's 'vcgt' by the calibration's table. */
TESSO_API TessoError TessoSetVCGTtagFromCalibration(int32_t profile, int32_t calibration);

/* -- Making profiles -- */

/* Flags of TessoProfileOptions. */
#define TESSO_PROFILE_BLACK_IN_PRIMARIES 0x1u /* document: the black taken out of the primaries */
#define TESSO_PROFILE_BLACK_IN_CURVES 0x2u    /* document: the curves lifted by the black */
#define TESSO_PROFILE_NO_BLACK 0x4u           /* fit: zero drive gives no light */
#define TESSO_PROFILE_NO_CALIBRATION 0x8u     /* a linear 'vcgt' whatever the input carries */

/* The display models a fit makes (TessoProfileOptions.displayModel). */
#define TESSO_DISPLAY_MODEL_DEFAULT 0u /* the library's choice: TESSO_DISPLAY_MODEL_MATRIX */
#define TESSO_DISPLAY_MODEL_MATRIX 1u  /* shaper curves and the matrix of the primaries (matrix/TRC tags) */
#define TESSO_DISPLAY_MODEL_LUT 2u     /* the matrix/TRC tags, and A2B0 with B2A0-2 tables that correct what the
                                          matrix cannot describe (a panel whose channels do not add up) */
#define TESSO_DISPLAY_MODEL_AUTO 3u    /* the one of the two that predicts held-out patches better */

/* The fewest and most cLUT grid points per axis of a LUT profile. */
#define TESSO_PROFILE_MIN_GRID 5u
#define TESSO_PROFILE_MAX_GRID 33u

/* How a profile is made. Set size to sizeof(TessoProfileOptions) (another
 * size, an unknown flag, version or model, or a calibration together with
 * TESSO_PROFILE_NO_CALIBRATION give TessoErrorBadValue) and every member
 * you do not use to 0 (a memset does): 0 means the default. A size of
 * TESSO_PROFILE_OPTIONS_SIZE_1, the struct without the members from
 * displayModel on, is read as that and the rest left at the defaults. */
typedef struct TessoProfileOptions {
  uint32_t size;
  uint32_t version;         /* 0x02020000 or 0x04020000 (the default) */
  const char* description;  /* UTF-8; null: "Display" */
  const char* copyright;    /* UTF-8; null: the library's default text */
  uint32_t manufacturer;    /* the header's device manufacturer; 0: none */
  uint32_t model;           /* the header's device model; 0: none */
  uint32_t tableSize;       /* fit: entries of each curve table, 256 (the default) or 1024; a document's keep theirs */
  uint32_t flags;           /* TESSO_PROFILE_... */
  int32_t calibration;      /* a calibration for the 'vcgt'; 0: the input's own, else linear */
  uint32_t displayModel;    /* fit: TESSO_DISPLAY_MODEL_... */
  uint32_t gridPoints;      /* fit, LUT: cLUT points per axis, TESSO_PROFILE_MIN_GRID ... _MAX_GRID; 0: from the chart */
} TessoProfileOptions;

/* The size of the first form of TessoProfileOptions (through calibration). */
#define TESSO_PROFILE_OPTIONS_SIZE_1 48u

/* What a fit made and why (TessoFitDisplayProfileWithReport). Set size to
 * sizeof(TessoFitReport). Figures not computed are -1. */
typedef struct TessoFitReport {
  uint32_t size;
  uint32_t displayModel;  /* made: TESSO_DISPLAY_MODEL_MATRIX or TESSO_DISPLAY_MODEL_LUT */
  uint32_t gridPoints;    /* the LUT's cLUT points per axis; 0 for a matrix profile */
  uint32_t patches;       /* fitted */
  double matrixMean;      /* mean ΔE2000 of the shaper+matrix model over the patches */
  double lutMean;         /* the LUT model's */
  double heldOutMatrix;   /* cross-validated mean ΔE2000 over held-out patches (auto) */
  double heldOutLut;
  double noise;           /* the readings' noise as the fit measured it, ΔE2000 */
  char reason[256];       /* UTF-8, one sentence: which model, and why */
} TessoFitReport;

/* A display profile from the measurement document (JSON text: white,
 * black, primaries, one tone curve per channel; docs/measurements.md),
 * every value checked, the first failure naming its place (e.g.
 * "trc.green.table: 255 entries, expected 256 or 1024"). options: null for
 * the defaults; a displayModel other than _DEFAULT and _MATRIX, or a
 * gridPoints, gives TessoErrorBadValue (a document describes a matrix/TRC
 * display). profile: non-null out, a new handle. */
TESSO_API TessoError TessoCreateProfileFromDocument(const char* text, uint32_t length,
                                                    const TessoProfileOptions* options, int32_t* profile);
/* A display profile fitted to the readings: per-channel shaper curves and
 * the matrix of the primaries, the black with its colour, and with the LUT
 * model (options.displayModel: _LUT, or _AUTO's choice) A2B0 and B2A0-2
 * tables that correct what the matrix cannot. Needs a white, a
 * black and 8 patches in all whose channels vary apart. options: null for
 * the defaults. profile: non-null out, a new handle. */
TESSO_API TessoError TessoFitDisplayProfile(int32_t readings, const TessoProfileOptions* options, int32_t* profile);
/* TessoFitDisplayProfile, and what it made and why into *report (non-null,
 * size set; written only on success). */
TESSO_API TessoError TessoFitDisplayProfileWithReport(int32_t readings, const TessoProfileOptions* options,
                                                      TessoFitReport* report, int32_t* profile);

/* -- Verification: how well a profile predicts readings -- */

typedef enum TessoVerifyMethod TESSO_ENUM_BASE {
  /* Relative colorimetric: the readings scaled to their own white (the
   * mean of the full-drive patches, else the brightest patch: Y 1),
   * adapted from it to D50 by Bradford, in CIELAB of D50; against the
   * profile's relative colorimetric device-to-PCS prediction (Little CMS,
   * unoptimised). */
  TessoVerifyRelative = 0,
  /* Absolute colorimetric, as ArgyllCMS profcheck: the readings scaled so
   * that their brightest patch has Y 1 (the white patch of a noisy chart is
   * not the display's white), not adapted, in CIELAB of the ICC's D50;
   * against the profile's relative colorimetric prediction taken to the
   * display's own white: by the inverse of the profile's 'chad', else by
   * Bradford from D50 to its 'wtpt'. */
  TessoVerifyAbsolute = 1
} TessoVerifyMethod;

typedef struct TessoVerifyStats {
  double mean, median, p95, max; /* p95: nearest rank */
} TessoVerifyStats;

typedef struct TessoVerifySummary {
  uint32_t patches;
  int32_t method;          /* TessoVerifyMethod */
  double white[3];         /* XYZ of the white the readings are scaled to (see the method), as stored */
  TessoVerifyStats deltaE2000, deltaE76;
} TessoVerifySummary;

typedef struct TessoVerifyPatch {
  uint32_t index;          /* in the readings */
  uint32_t place;          /* its line or index, as TessoReadingsGetPatches */
  double rgb[3];           /* device values 0 ... 1 */
  double measuredLab[3];   /* L*, a*, b* (D50) */
  double predictedLab[3];
  double deltaE2000, deltaE76;
} TessoVerifyPatch;

/* Every patch of the readings through the RGB profile. summary: non-null
 * out. patches: null, or room for count results (count at least the
 * patches, else TessoErrorBufferSize), in the readings' order. A method
 * of neither kind: TessoErrorBadValue; a profile Little CMS cannot read,
 * or not an RGB one: TessoErrorFailed with the reason. */
TESSO_API TessoError TessoVerify(int32_t profile, int32_t readings, TessoVerifyMethod method,
                                 TessoVerifySummary* summary, TessoVerifyPatch* patches, uint32_t count);

/* -- Gamut figures of an RGB display profile (docs/gamut.md) -- */

#define TESSO_GAMUT_REFERENCES 4

typedef struct TessoGamutCoverage {
  char reference[16];      /* "sRGB", "AdobeRGB", "DCI-P3-D65", "Rec2020" */
  char name[32];           /* "sRGB", "Adobe RGB (1998)", "DCI-P3 (D65)", "Rec. 2020" */
  double referenceVolume;  /* CIELAB cubic units */
  double covered;          /* the fraction of the reference's volume inside the profile's gamut */
  double xyAreaRatio;      /* the primaries' xy triangle area against the reference's; NaN without primaries */
  double xyCovered;        /* fraction of the reference's triangle covered; NaN without primaries */
} TessoGamutCoverage;

typedef struct TessoGamut {
  int32_t matrix;          /* 1 a matrix/TRC profile, 0 a LUT profile */
  double volume;           /* CIELAB cubic units, relative colorimetric, D50 */
  TessoGamutCoverage coverage[TESSO_GAMUT_REFERENCES];
} TessoGamut;

/* The profile's gamut volume and its coverage of the four references. The
 * primaries of the xy figures: a matrix/TRC profile's as TessoExtGetRGB
 * gives them, a LUT profile's as TessoGetDisplayView (through its table).
 * Not an RGB display profile, or one that cannot take RGB to CIELAB:
 * TessoErrorFailed with the reason. gamut: non-null out. */
TESSO_API TessoError TessoGetGamut(int32_t profile, TessoGamut* gamut);
/* The method's name, as `tessokit show` prints it. Never null. */
TESSO_API const char* TessoGetGamutMethod(void);
/* The XYZ (D50, relative colorimetric, white Y 1) of device red, green,
 * blue and white through the profile: xyz, non-null, 12 doubles. */
TESSO_API TessoError TessoGetDeviceCorners(int32_t profile, double* xyz);

/* -- A display profile as colour management takes it -- */

/* The figures of an RGB display profile through the model a colour-managed
 * application uses: Little CMS's relative colorimetric device-to-PCS
 * transform, which takes the profile's 'D2B1', else 'A2B1', else 'A2B0'
 * table (a LUT profile; matrix/TRC tags beside the table are then not
 * used) and its matrix/TRC tags when it has none of those. Colours are
 * device white, red, green, blue and black through the profile, adapted
 * back from D50 as TessoExtGetRGB adapts the colorants (by the inverse of
 * 'chad', else of the Bradford matrix from 'wtpt' to D50), times the
 * 'lumi' Y when present: X, Y, Z, x, y set, the rest of each colour 0.0. */
typedef struct TessoDisplayView {
  uint32_t size;             /* set to sizeof(TessoDisplayView) */
  uint32_t displayModel;     /* TESSO_DISPLAY_MODEL_LUT (through table) or TESSO_DISPLAY_MODEL_MATRIX */
  uint32_t table;            /* the tag taken: 'D2B1', 'A2B1' or 'A2B0'; 0 for the matrix/TRC tags */
  int32_t matrixTags;        /* 1 when the profile has colorant and TRC tags, else 0 */
  double whiteLuminance;     /* the 'lumi' Y in cd/m2, 0.0 without one */
  colour white, red, green, blue, black;
  double effectiveGamma[3];  /* red, green, blue: g for which 0.5^g is the tone at 0.5 (as
                                TessoGetDisplayTone), NaN when that is not strictly between 0 and 1 */
} TessoDisplayView;

/* The most samples TessoGetDisplayTone gives per channel. */
#define TESSO_DISPLAY_TONE_MAX_SAMPLES 65535u

/* The figures above into *view (non-null, size set; written only on
 * success). Not an RGB display profile, or neither a matrix/TRC nor a LUT
 * one, or one that maps a corner outside XYZ: TessoErrorFailed with the
 * reason. */
TESSO_API TessoError TessoGetDisplayView(int32_t profile, TessoDisplayView* view);
/* Each channel's tone through the same model: the PCS Y of the channel
 * alone at drive i / (count - 1) over its Y at full drive, for i = 0 ...
 * count - 1 (count 2 ... TESSO_DISPLAY_TONE_MAX_SAMPLES, else
 * TessoErrorBadValue). For a matrix/TRC profile whose curves end at 1,
 * the curves themselves. red, green, blue: null or room for count doubles.
 * A channel without light at full drive: TessoErrorFailed. */
TESSO_API TessoError TessoGetDisplayTone(int32_t profile, uint32_t count, double* red, double* green, double* blue);

/* -- Figures of tone curves -- */

/* The record's output at x (0 ... 1; a table interpolated linearly between
 * its entries, a parametric curve as ICC readers evaluate it) and its
 * effective gamma: g for which 0.5^g is its output at 0.5 (NaN when that
 * output is not strictly between 0 and 1). trc: non-null; each out may be
 * null. An unknown type or an x outside 0 ... 1: TessoErrorBadValue. */
TESSO_API TessoError TessoExtEvaluateTRC(const TessoExtTRC* trc, double x, double* output, double* effectiveGamma);
TESSO_API TessoError TessoExtEvaluateTRC10bit(const TessoExtTRC10bit* trc, double x, double* output,
                                             double* effectiveGamma);

/* -- Files -- */

/* Writes bytes to path as TessoSave writes a profile: a regular file is
 * replaced only once the new one is complete (a failure leaves it whole),
 * keeping its permission bits; a read-only file is never replaced; a pipe
 * or device is written directly. bytes: non-null unless length is 0. */
TESSO_API TessoError TessoWriteFile(const char* path, const uint8_t* bytes, uint32_t length);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
/* ---- Display-profile builder: functions with C++ linkage ----
 * These six are exported under their C++ (Itanium-mangled) names, as the
 * hosts of this interface expect; they can only be called from C++. */

/* The white: with 'chad', the 'wtpt' adapted back by its inverse, else
 * 'wtpt' itself; times the 'lumi' Y when present. whiteLuminance := the
 * 'lumi' Y, or 0.0 without 'lumi'. Writes X, Y, Z, x, y of white and leaves
 * its other fields. white, whiteLuminance: non-null. No 'wtpt':
 * TessoErrorNoTag. */
TESSO_API TessoError TessoExtGetWhite(int32_t profile, colour* white, double* whiteLuminance);
/* The primaries from the colorants, adapted back from D50 and with the
 * light of the two other channels at zero drive (redBlack, greenBlack,
 * blueBlack: each channel's relative output at zero drive) put back; times
 * the 'lumi' Y when present. Each colour is overwritten whole (X, Y, Z, x,
 * y, the rest 0.0). red, green, blue: non-null. A missing colorant:
 * TessoErrorNoTag. */
TESSO_API TessoError TessoExtGetRGB(int32_t profile, double redBlack, double greenBlack, double blueBlack,
                                    colour* red, colour* green, colour* blue);

/* Fills the three records (non-null, the caller's) from 'rTRC', 'gTRC',
 * 'bTRC': a 'para' as type 3 (functionType, params; unused ones 0.0), a
 * one-entry 'curv' as type 1 (gamma), a longer 'curv' as type 2, resampled
 * to 256 entries (the nearest entry of a longer table, linear between the
 * entries of a shorter one). Only the fields of the form read are written.
 * Every tag is checked before any record is written: a missing tag gives
 * TessoErrorNoTag, a tag of another type TessoErrorFailed. Then a record is
 * written once its own tag passed: a table must have a power-of-two length
 * from 64 up, a non-zero maximum as its last entry and its minimum as its
 * first, and a 'para' at most seven parameters, else TessoErrorFailed (the
 * records before it stay written); an identity 'curv' (no entries) gives
 * TessoErrorNoTag. */
TESSO_API TessoError TessoExtGetTRC(int32_t profile, TessoExtTRC* red, TessoExtTRC* green, TessoExtTRC* blue);
/* TessoExtGetTRC with 1024-entry tables. */
TESSO_API TessoError TessoExtGetTRC10bit(int32_t profile, TessoExtTRC10bit* red, TessoExtTRC10bit* green,
                                         TessoExtTRC10bit* blue);
/* TessoExtSetTRC with 1024-entry tables. */
TESSO_API TessoError TessoExtSetTRC10bit(int32_t profile, TessoExtTRC10bit red, TessoExtTRC10bit green,
                                         TessoExtTRC10bit blue, double redBlack, double greenBlack,
                                         double blueBlack);
/* TessoExtSetDisplayData with 1024-entry tables. */
TESSO_API TessoError TessoExtSetDisplayData10bit(int32_t profile, TessoExtDisplayData10bit data,
                                                 TessoExtBlackLevelReflection primaries,
                                                 TessoExtBlackLevelReflection curves);
#endif


#endif /* TESSOKIT_H */
