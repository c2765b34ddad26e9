/*
 * TessoKit: monitor colour management.
 *
 * The library keeps any number of ICC profiles open at once, each named by
 * an integer handle, and offers a flat C interface to create, open, edit,
 * summarise and save them. Almost every function returns a TessoError.
 *
 * Threads: the library holds no locks; call it from one thread at a time.
 * Ownership: the library owns every open profile; the caller owns every
 * buffer and record it passes in.
 */
#ifndef TESSOKIT_H
#define TESSOKIT_H

#include <stdint.h>

#if defined(TESSOKIT_BUILDING)
#define TESSO_API __attribute__((visibility("default")))
#else
#define TESSO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result code of every function that reports success or failure. */
typedef enum TessoError {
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
/* Writes the profile to a file. The file is replaced only when the whole
 * profile was written; on failure it is left as it was. */
TESSO_API TessoError TessoSave(int32_t profile, const char* path);
/* Writes the profile into the caller's buffer of the given length; a buffer
 * too short for the profile gives TessoErrorBufferSize and nothing is
 * written. Call TessoGetSize after a first write to learn the length. */
TESSO_API TessoError TessoGetBytes(int32_t profile, uint8_t* buffer, uint32_t length);
/* The header's profile size: the source's claim for an opened profile, 0
 * for a new one, the number of bytes written after a save or TessoGetBytes. */
TESSO_API TessoError TessoGetSize(int32_t profile, uint32_t* size);
TESSO_API TessoError TessoClose(int32_t profile);
/* Closes every open profile and restarts the handle numbering at 1. */
TESSO_API TessoError TessoAllClose(void);

/* ---- Header fields ----
 * Each reads or writes one field of the profile's 128-byte header in
 * memory; nothing reaches a file before TessoSave or TessoGetBytes.
 * Signatures are four-character codes with the first character in the most
 * significant byte ('mntr' is 0x6D6E7472). */

/* Raw 32-bit fields, passed through unchecked. value: non-null out. */
TESSO_API TessoError TessoGetCMMType(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetProfClass(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetColorSpace(int32_t profile, uint32_t* value);
TESSO_API TessoError TessoGetPCS(int32_t profile, uint32_t* value);
/* The profile file signature, 'acsp' (0x61637370); it has no setter. */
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

#ifdef __cplusplus
}
#endif

#endif /* TESSOKIT_H */
