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

#ifdef __cplusplus
}
#endif

#endif /* TESSOKIT_H */
