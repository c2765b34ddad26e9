/* The C side of the package's tests: what a C host gets from the library,
 * without the package in between.
 *   c_helper roundtrip IN OUT   TessoOpen IN, TessoGetBytes into OUT
 *                               (exit 3 when the library cannot open IN)
 *   c_helper layout             sizes and offsets of the public records
 *   c_helper bench IN N         N times: the bytes of IN opened, every tag
 *                               entry, description and copyright read,
 *                               closed; prints the seconds per pass */
#define _POSIX_C_SOURCE 199309L /* clock_gettime */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "tessokit.h"

/* Drives the library's C functions directly from the command line, and the chosen mode's return
   value becomes the exit status. The round trip turns a file into a profile handle and back into
   bytes, while the layout mode only prints compile-time numbers. The timing mode loads its input
   once, then creates, reads and closes a handle in each pass. Its text readers share one static
   buffer and its recorded capacity, so Grow must run before the first read, and a later text
   overwrites an earlier one. */
static unsigned char* ReadAll(const char* path, size_t* length) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  size_t room = 1 << 16, n = 0;
  unsigned char* data = malloc(room);
  size_t got;
  while (data && (got = fread(data + n, 1, room - n, f)) > 0) {
    n += got;
    /* Growing as soon as the buffer is full keeps room - n above zero, so a zero from fread means
       no more input, not a full buffer. A file of exactly 65536 bytes grows it to 131072 before
       the last read. */
    if (n == room) data = realloc(data, room *= 2);
  }
  fclose(f);
  *length = n;
  return data;
}

static int RoundTrip(const char* in, const char* out) {
  int32_t h = 0;
  if (TessoOpen(in, &h) != TessoErrorNone) return 3;
  uint32_t room = 1 << 16;
  unsigned char* buf = malloc(room);
  /* Only a buffer-size error repeats the call, with 65536, 131072, 262144 bytes and so on. Another
     result ends the loop and stays in e until the handle is closed. */
  TessoError e;
  while ((e = TessoGetBytes(h, buf, room)) == TessoErrorBufferSize) buf = realloc(buf, room *= 2);
  /* The buffer may be larger than the profile, so the length to write comes from the library, not
     from room. */
  uint32_t size = 0;
  TessoGetSize(h, &size);
  TessoClose(h);
  if (e != TessoErrorNone) return 4;
  FILE* f = fopen(out, "wb");
  if (!f || fwrite(buf, 1, size, f) != size) return 5;
  fclose(f);
  free(buf);
  return 0;
}

#define FIELD(type, member) printf("%s.%s %zu\n", #type, #member, offsetof(type, member))

static int Layout(void) {
  printf("colour %zu\n", sizeof(colour));
  printf("TessoExtTRC %zu\n", sizeof(TessoExtTRC));
  printf("TessoExtTRC10bit %zu\n", sizeof(TessoExtTRC10bit));
  printf("TessoExtDisplayData %zu\n", sizeof(TessoExtDisplayData));
  printf("TessoExtDisplayData10bit %zu\n", sizeof(TessoExtDisplayData10bit));
  printf("TessoSummaryHeader %zu\n", sizeof(TessoSummaryHeader));
  printf("TessoSummaryTagInfo %zu\n", sizeof(TessoSummaryTagInfo));
  printf("TessoDisplayView %zu\n", sizeof(TessoDisplayView));
  FIELD(colour, X);
  FIELD(colour, x);
  FIELD(TessoExtTRC, gamma);
  FIELD(TessoExtTRC, table);
  FIELD(TessoExtTRC, functionType);
  FIELD(TessoExtTRC, params);
  FIELD(TessoExtDisplayData, white);
  FIELD(TessoExtDisplayData, redTRC);
  FIELD(TessoExtDisplayData, blueTRC);
  FIELD(TessoExtDisplayData10bit, blueTRC);
  FIELD(TessoSummaryHeader, dateTime);
  FIELD(TessoSummaryHeader, illuminant);
  FIELD(TessoSummaryHeader, creator);
  FIELD(TessoSummaryHeader, profileID);
  FIELD(TessoDisplayView, whiteLuminance);
  FIELD(TessoDisplayView, white);
  FIELD(TessoDisplayView, black);
  FIELD(TessoDisplayView, effectiveGamma);
  return 0;
}

/* The monotonic clock has an arbitrary zero, so only the difference between two calls is
   meaningful. */
static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* A text as the package reads it: into a shared buffer (4 KiB at first),
 * told its size; a text that needs more gets a buffer of its size. */
static char* text;
static uint32_t room;
/* The first call allocates, since realloc accepts the null text. Pointer and capacity change only
   after success, so a failed growth keeps the old pair valid. */
static int Grow(uint32_t size) {
  char* bigger = realloc(text, size);
  if (!bigger) return 0;
  text = bigger;
  room = size;
  return 1;
}

/* On a buffer-size error, size holds the length needed: with room at 4096 and 5000 reported, the
   buffer grows to 5000 and the call is repeated once. An error that remains yields 0. */
static uint32_t Text(TessoError (*get)(int32_t, char*, uint32_t*), int32_t h) {
  uint32_t size = room;
  TessoError e = get(h, text, &size);
  if (e == TessoErrorBufferSize && Grow(size)) e = get(h, text, &size);
  return e == TessoErrorNone ? (uint32_t)strlen(text) : 0;
}

static uint32_t LocalizedText(TessoError (*byLang)(int32_t, int, int, char*, uint32_t*),
                              TessoError (*byIndex)(int32_t, uint32_t, uint16_t*, uint16_t*, char*, uint32_t*),
                              int32_t h) {
  uint32_t size = room;
  /* The two codes are ASCII pairs, "en" and "US". */
  TessoError e = byLang(h, 0x656E, 0x5553, text, &size);
  if (e == TessoErrorBufferSize && Grow(size)) e = byLang(h, 0x656E, 0x5553, text, &size);
  /* Only a missing-tag result falls back to the entry at index 0; other errors end in 0. */
  if (e == TessoErrorNoTag) {
    /* The earlier call may have changed size, so it is set to the capacity again. */
    size = room;
    e = byIndex(h, 0, NULL, NULL, text, &size);
    if (e == TessoErrorBufferSize && Grow(size)) e = byIndex(h, 0, NULL, NULL, text, &size);
  }
  return e == TessoErrorNone ? (uint32_t)strlen(text) : 0;
}

static int Bench(const char* in, long passes) {
  size_t length = 0;
  unsigned char* data = ReadAll(in, &length);
  if (!data || !Grow(1 << 12)) return 3;
  uint64_t sum = 0;
  /* Timing starts after the file is loaded and the text buffer allocated, so neither counts. */
  const double start = Now();
  for (long i = 0; i < passes; ++i) {
    int32_t h = 0;
    if (TessoCreateWithBytes(data, (uint32_t)length, &h) != TessoErrorNone) return 4;
    uint32_t n = 0, sig, type, offset, size;
    TessoGetNumTag(h, &n);
    for (uint32_t k = 0; k < n; ++k) {
      TessoGetTagInfo(h, (int32_t)k, &sig, &type, &offset, &size);
      sum += sig + type + offset + size;
    }
    /* The signatures are ASCII too: 0x64657363 is "desc" and 0x6D6C7563 is "mluc", the
       multi-language type that selects the localized readers. */
    uint32_t descType = 0;
    if (TessoGetTagTypeByTagSig(h, 0x64657363, &descType) == TessoErrorNone)
      sum += descType == 0x6D6C7563 ? LocalizedText(TessoV4GetDESCtagByLangSized, TessoV4GetDESCtagByIndexSized, h)
                                    : Text(TessoV2GetDESCtagSized, h);
    uint32_t cprtType = 0;
    if (TessoGetTagTypeByTagSig(h, 0x63707274, &cprtType) == TessoErrorNone)
      sum += cprtType == 0x6D6C7563 ? LocalizedText(TessoV4GetCPRTtagByLangSized, TessoV4GetCPRTtagByIndexSized, h)
                                    : Text(TessoV2GetCPRTtagSized, h);
    TessoClose(h);
  }
  const double seconds = (Now() - start) / (double)passes;
  printf("%.9f %llu\n", seconds, (unsigned long long)sum);
  free(text);
  free(data);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "roundtrip") == 0) return RoundTrip(argv[2], argv[3]);
  if (argc == 2 && strcmp(argv[1], "layout") == 0) return Layout();
  if (argc == 4 && strcmp(argv[1], "bench") == 0) return Bench(argv[2], atol(argv[3]));
  fprintf(stderr, "usage: c_helper roundtrip IN OUT | layout | bench IN N\n");
  return 2;
}
