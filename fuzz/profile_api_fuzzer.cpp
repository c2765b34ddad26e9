// Fuzz target: the exported interface over a profile from anywhere.
//
// The bytes are opened with TessoCreateWithBytes (and, through a file, with
// TessoOpen), then every reading export is called over every tag the
// profile has: header fields, the tag directory, texts, XYZ and 'chad',
// TRC, the LUT tags (info, matrices, tables, CLUTs, curves), 'vcgt', and the display
// builder's readers (TessoExtGetDisplayData, its 10-bit twin, and the TRC,
// white and primaries readers they are made of). Variable
// results go into caller buffers of exactly the size the matching count
// asked for, so a reader that writes one value too many is caught. The
// profile is then written into an exact and a short buffer, and the written
// bytes must open again. Last, a few setters change read tags in place
// (CLUT entries and whole CLUTs, a matrix, a table, a text record: each set
// to what it held), so the writers run over read data, and the result must
// open again.
//
// The CLUT exports of both families (InLutType and InLutAtoBType) are
// called on every LUT tag of every type, and must agree. Each call's work is
// bounded by the values the table holds, which the input backs: so is one
// run's.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "explain.h"
#include "fuzz_check.h"
#include "tags/lut_tags.h"
#include "tessokit.h"

namespace {

// A heap array of exactly n items (n may be 0: a valid pointer to nothing),
// so the sanitizer catches a write past the count the caller was given.
template <typename T>
struct Exact {
  // The parameter n hides the member of the same name, so both initializers use the argument. The
  // trailing () value-initializes the items, so the array starts as zeros.
  explicit Exact(size_t n) : n(n), p(new T[n]()) {}
  T* get() { return p.get(); }
  T& operator[](size_t i) { return p[i]; }
  size_t n;
  std::unique_ptr<T[]> p;
};

// Packs four characters big-endian, the first one highest: Sig("curv") is 0x63757276. The array
// reference of size 5 accepts only literals of four characters plus the NUL, so short signatures
// need their blanks, as in "Lab ". The uint8_t casts stop a negative char from spreading its sign
// over the other bytes.
constexpr uint32_t Sig(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// Kept as a whitelist: a new result code must be added here, or R fails the first time a reader
// returns it.
bool IsKnownResult(TessoError e) {
  switch (e) {
    case TessoErrorNone:
    case TessoErrorFailed:
    case TessoErrorNoTag:
    case TessoErrorTagType:
    case TessoErrorBadValue:
    case TessoErrorIndex:
    case TessoErrorBufferSize: return true;
    default: return false;  // TessoErrorNoProfile cannot happen on an open handle; 7 never exists
  }
}

// Every result of a reader on an open profile must be one of the codes.
TessoError R(TessoError e) {
  // Accepts any known code, success or not, and hands it back. Callers wrap a call in R when the
  // input decides the outcome, and compare with one code directly when earlier reads have already
  // settled what must come back.
  FUZZ_CHECK(IsKnownResult(e), "a reader returns one of its result codes");
  return e;
}

// The size of the input: no text or count read from it can exceed it.
size_t g_inputSize = 0;

// ---- header and directory ----

void ReadHeader(int32_t h) {
  using Get32 = TessoError (*)(int32_t, uint32_t*);
  // These exports share one signature, so a table and one loop cover them. A header field with
  // another out type needs its own call below.
  static const Get32 fields[] = {TessoGetCMMType,         TessoGetProfClass, TessoGetColorSpace,   TessoGetPCS,
                                 TessoGetMagic,           TessoGetPlatform,  TessoGetManufacturer, TessoGetModel,
                                 TessoGetRenderingIntent, TessoGetCreator};
  for (Get32 get : fields) {
    uint32_t v;
    FUZZ_CHECK(R(get(h, &v)) == TessoErrorNone, "a header field of an open profile reads");
  }
  double version;
  FUZZ_CHECK(TessoGetVersion(h, &version) == TessoErrorNone, "the version reads");
  TessoDateTime when;
  FUZZ_CHECK(TessoGetDateTime(h, &when) == TessoErrorNone, "the date reads");
  int a, b, c, d;
  FUZZ_CHECK(TessoGetFlags(h, &a, &b) == TessoErrorNone, "the flags read");
  FUZZ_CHECK(TessoGetAttributes(h, &a, &b, &c, &d) == TessoErrorNone, "the attributes read");
  double x, y, z;
  FUZZ_CHECK(TessoGetIlluminantXYZ(h, &x, &y, &z) == TessoErrorNone, "the illuminant reads");
  // The ID is 16 bytes and the export takes no size, so the array has exactly that length.
  Exact<uint8_t> id(16);
  FUZZ_CHECK(TessoGetProfileID(h, id.get()) == TessoErrorNone, "the profile ID reads");
  uint32_t size;
  FUZZ_CHECK(TessoGetSize(h, &size) == TessoErrorNone, "the size reads");
}

// Walks the tag table by index, and reads each entry's type by three routes: with the whole entry,
// by index and by signature. The signatures are appended to sigs in table order, duplicates
// included.
void ReadDirectory(int32_t h, std::vector<uint32_t>& sigs) {
  uint32_t count = 0;
  FUZZ_CHECK(TessoGetNumTag(h, &count) == TessoErrorNone, "the tag count reads");
  // A tag table entry takes 12 bytes, so 10 entries need at least 120 bytes of input. The product
  // is taken in 64 bits because in 32 bits a count of 357913942 would wrap to 8 and pass. The
  // check also keeps the int32_t casts of count below from turning negative.
  FUZZ_CHECK(uint64_t(count) * 12 <= g_inputSize, "every entry was in the input");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t sig, type, offset, size, type2, type3;
    FUZZ_CHECK(TessoGetTagInfo(h, int32_t(i), &sig, &type, &offset, &size) == TessoErrorNone,
               "an entry below the count reads");
    FUZZ_CHECK(TessoGetTagTypeByTagIndex(h, int32_t(i), &type2) == TessoErrorNone && type2 == type,
               "the entry's type reads by index");
    // Unlike type2, type3 is not compared with type: a signature that stands in the table twice
    // does not say which of the two entries is meant.
    FUZZ_CHECK(TessoGetTagTypeByTagSig(h, sig, &type3) == TessoErrorNone, "the entry's type reads by signature");
    char sigText[34], typeText[30], four[5];
    // The exports return the pointer they were given, so the first half of the check shows that
    // the text went into the caller's buffer. The second half keeps the text and its NUL within
    // the array's size.
    FUZZ_CHECK(TessoGetTagSigStr(sig, sigText) == sigText && std::strlen(sigText) < sizeof(sigText),
               "a tag signature has a name");
    FUZZ_CHECK(TessoGetTagTypeStr(type, typeText) == typeText && std::strlen(typeText) < sizeof(typeText),
               "a type has a name");
    FUZZ_CHECK(TessoSigToStr(sig, four) == four && std::strlen(four) < sizeof(four), "a signature has text");
    sigs.push_back(sig);
  }
  // One variable serves for all the outs below, because these calls must be refused and their
  // values are not used.
  uint32_t none;
  FUZZ_CHECK(TessoGetTagInfo(h, int32_t(count), &none, &none, &none, &none) == TessoErrorNoTag,
             "the entry past the table is refused");
  FUZZ_CHECK(TessoGetTagInfo(h, -1, &none, &none, &none, &none) == TessoErrorNoTag, "a negative entry is refused");
  FUZZ_CHECK(TessoGetTagTypeByTagIndex(h, int32_t(count), &none) == TessoErrorNoTag,
             "the type past the table is refused");
}

// ---- texts ----

// A text reader takes no size: the caller sizes the buffer. No text can be
// longer than 1.5 bytes per input byte (UTF-16 to UTF-8), so that is the
// first buffer; the text's length is then known, and the reader must fill an
// exact buffer with the same text.
std::vector<char> g_roomy;  // sized per input, reused by every text read

// The call is run twice, so it must be repeatable and may depend on nothing but the buffer it is
// handed. A failing first call ends the check quietly, since a text tag may be absent or of
// another type.
template <typename Call>
void ReadText(Call call) {
  std::vector<char>& roomy = g_roomy;
  const TessoError e = R(call(roomy.data()));
  if (e != TessoErrorNone) return;
  // The search is bounded by the buffer's size instead of using strlen, so a missing NUL ends in a
  // failed check and not in a read past the end.
  const void* nul = std::memchr(roomy.data(), 0, roomy.size());
  FUZZ_CHECK(nul != nullptr, "a text read ends with a NUL");
  const size_t length = size_t(static_cast<const char*>(nul) - roomy.data());
  // One more than the length leaves room for the NUL: "abc" has length 3 and gets 4 bytes. A
  // reader that writes anything after its terminator runs off this array, though it would go
  // unnoticed in the roomy one.
  Exact<char> exact(length + 1);
  FUZZ_CHECK(call(exact.get()) == TessoErrorNone, "a text reads again");
  FUZZ_CHECK(std::memcmp(exact.get(), roomy.data(), length + 1) == 0, "a text reads the same into its own size");
}

using NumRecords = TessoError (*)(int32_t, uint32_t*);
using RecordByIndex = TessoError (*)(int32_t, uint32_t, uint16_t*, uint16_t*, char*);
using RecordByLang = TessoError (*)(int32_t, int, int, char*);

// Reads a multi-record text by index and, where byLang is given, by language and country too.
// byLang may be null for a tag that has no such export, in which case only the indexed reads run.
void ReadRecords(int32_t h, NumRecords num, RecordByIndex byIndex, RecordByLang byLang) {
  uint32_t count = 0;
  if (R(num(h, &count)) != TessoErrorNone) return;
  // A record in the tag's table takes 12 bytes (language, country, length and offset), which gives
  // the bound. It also limits how long the loop below can run.
  FUZZ_CHECK(uint64_t(count) * 12 <= g_inputSize, "every record was in the input");
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t language = 0, country = 0;
    // A null text asks for the two codes only. They are fetched first because the lookup by
    // language below needs them.
    FUZZ_CHECK(byIndex(h, i, &language, &country, nullptr) == TessoErrorNone, "a record below the count reads");
    ReadText([&](char* text) { return byIndex(h, i, nullptr, nullptr, text); });
    if (byLang) {
      // The text found by language is compared only with a second read of itself, not with the
      // text of record i: two records may carry the same language and country.
      ReadText([&](char* text) { return byLang(h, language, country, text); });
      // The two readers differ here: byIndex accepts a null text, as used above, while byLang must
      // answer TessoErrorFailed.
      FUZZ_CHECK(R(byLang(h, language, country, nullptr)) == TessoErrorFailed, "a null text is refused");
    }
  }
  // With count 0 the loop is skipped and this asks for record 0, so an empty tag is tested as
  // well.
  FUZZ_CHECK(byIndex(h, count, nullptr, nullptr, nullptr) == TessoErrorNoTag, "the record past the count is refused");
}

void ReadTexts(int32_t h) {
  ReadText([&](char* text) { return TessoV2GetDESCtag(h, text); });
  ReadText([&](char* text) { return TessoV2GetCPRTtag(h, text); });
  ReadRecords(h, TessoV4GetNumDESCtag, TessoV4GetDESCtagByIndex, TessoV4GetDESCtagByLang);
  ReadRecords(h, TessoV4GetNumCPRTtag, TessoV4GetCPRTtagByIndex, TessoV4GetCPRTtagByLang);
  // The 'dscm' records are read by index alone, hence the null byLang.
  ReadRecords(h, TessoGetNumDSCMtag, TessoGetDSCMtagByIndex, nullptr);
}

// ---- XYZ and 'chad' ----

void ReadXYZ(int32_t h) {
  using GetXYZ = TessoError (*)(int32_t, double*, double*, double*);
  static const GetXYZ getters[] = {TessoGetRedXYZtag, TessoGetGreenXYZtag, TessoGetBlueXYZtag,
                                   TessoGetWTPTtag,   TessoGetBKPTtag,     TessoGetLUMItag};
  for (GetXYZ get : getters) {
    double x, y, z;
    // Null outs are tried only after a successful read, so that a failure of the second call can
    // only come from the null pointers.
    if (R(get(h, &x, &y, &z)) == TessoErrorNone)
      FUZZ_CHECK(get(h, nullptr, nullptr, nullptr) == TessoErrorNone, "XYZ outs may be null");
  }
  // Nine values make the 3 x 3 matrix. The tag may be missing, so any known code will do.
  Exact<double> matrix(9);
  R(TessoGetCHADtag(h, matrix.get()));
}

// ---- curves (TRC tags, LUT A/M/B curves) ----

// One curve reached by (info, gamma, entry, entries, param, params), however
// the caller names it: a TRC channel or a LUT curve slot.
struct CurveReaders {
  // The members are plain function pointers, which captureless lambdas convert to, so all state
  // has to come through ctx. The pointer is untyped: a table must be paired with the context its
  // lambdas cast to, kTrcReaders with TrcRow and kLutCurveReaders with LutCurveCtx. The compiler
  // cannot catch a mix-up.
  TessoError (*info)(uint32_t* count, uint32_t* type, const void* ctx);
  TessoError (*gamma)(double* gamma, const void* ctx);
  TessoError (*entry)(int32_t index, double* value, const void* ctx);
  TessoError (*entries)(double* values, const void* ctx);
  TessoError (*param)(int32_t index, uint16_t* functionType, double* value, const void* ctx);
  TessoError (*params)(uint16_t* functionType, double* params, const void* ctx);
};

// Learns the form and count from info, then requires each other reader to agree with them. A curve
// that does not read at all is accepted, so callers can also pass channels that do not exist.
void ReadCurve(const CurveReaders& c, const void* ctx) {
  uint32_t count = 0, type = 0;
  if (R(c.info(&count, &type, ctx)) != TessoErrorNone) return;
  FUZZ_CHECK(type == Sig("curv") || type == Sig("para"), "a curve that reads is 'curv' or 'para'");
  // A 'curv' entry takes two bytes. A 'para' parameter takes four, so for that form the bound is
  // looser but still holds. It comes before the arrays below are allocated by count.
  FUZZ_CHECK(uint64_t(count) * 2 <= g_inputSize, "a curve's entries were in the input");
  double v;
  // Whether a curve can be given as a single gamma depends on its contents, so only the result
  // code is checked.
  R(c.gamma(&v, ctx));
  if (type == Sig("curv")) {
    // An empty 'curv' is legal in the ICC format. The guard keeps count - 1 from wrapping, and the
    // next check then asks for entry 0, which must be refused.
    if (count > 0) {
      FUZZ_CHECK(c.entry(0, &v, ctx) == TessoErrorNone, "the first entry reads");
      FUZZ_CHECK(c.entry(int32_t(count - 1), &v, ctx) == TessoErrorNone, "the last entry reads");
    }
    FUZZ_CHECK(c.entry(int32_t(count), &v, ctx) != TessoErrorNone, "the entry past the curve is refused");
    FUZZ_CHECK(c.entry(-1, &v, ctx) != TessoErrorNone, "a negative entry is refused");
    // With count 0 this is a valid pointer to no items, and the reader must succeed without
    // writing.
    Exact<double> all(count);
    FUZZ_CHECK(c.entries(all.get(), ctx) == TessoErrorNone, "all entries read into their count");
    // A 'curv' with a single entry holds a gamma and not a sample, so its value may be above 1,
    // for example 2.2. Hence the exception for count == 1.
    for (size_t i = 0; i < count; ++i)
      FUZZ_CHECK((all[i] >= 0.0 && all[i] <= 1.0) || count == 1, "entries are 0 ... 1");
    FUZZ_CHECK(c.param(0, nullptr, &v, ctx) != TessoErrorNone, "a 'curv' has no parameters");
  } else {
    // For a 'para', count is the number of parameters, and an index outside it must give exactly
    // TessoErrorIndex. The 'curv' checks above accept any failure for a bad index.
    uint16_t functionType = 0;
    for (uint32_t i = 0; i < count; ++i)
      FUZZ_CHECK(c.param(int32_t(i), &functionType, &v, ctx) == TessoErrorNone, "a parameter reads");
    FUZZ_CHECK(c.param(int32_t(count), &functionType, &v, ctx) == TessoErrorIndex,
               "the parameter past the count is refused");
    FUZZ_CHECK(c.param(-1, &functionType, &v, ctx) == TessoErrorIndex, "a negative parameter is refused");
    Exact<double> all(count);
    FUZZ_CHECK(c.params(&functionType, all.get(), ctx) == TessoErrorNone, "all parameters read into their count");
    FUZZ_CHECK(c.params(nullptr, nullptr, ctx) == TessoErrorNone, "parameter outs may be null");
    FUZZ_CHECK(c.entry(0, &v, ctx) != TessoErrorNone, "a 'para' has no entries");
  }
}

// TRC channels: ctx is the channel's row.
struct TrcRow {
  // The member types are taken from the red exports, so a row for green or blue compiles only
  // while all three channels keep the same signatures.
  int32_t h;
  decltype(&TessoGetRedTRCtagInfo) info;
  decltype(&TessoGetRedTRCtagGamma) gamma;
  decltype(&TessoGetRedTRCtagEntry) entry;
  decltype(&TessoGetRedTRCtagEntries) entries;
  decltype(&TessoGetRedTRCtagParam) param;
  decltype(&TessoGetRedTRCtagParams) params;
};

// The entries follow the member order of CurveReaders, because the initialization is positional.
const CurveReaders kTrcReaders = {
    [](uint32_t* n, uint32_t* t, const void* x) {
      auto r = static_cast<const TrcRow*>(x);
      return r->info(r->h, n, t);
    },
    [](double* g, const void* x) {
      auto r = static_cast<const TrcRow*>(x);
      return r->gamma(r->h, g);
    },
    [](int32_t i, double* v, const void* x) {
      auto r = static_cast<const TrcRow*>(x);
      return r->entry(r->h, i, v);
    },
    [](double* v, const void* x) {
      auto r = static_cast<const TrcRow*>(x);
      return r->entries(r->h, v);
    },
    [](int32_t i, uint16_t* f, double* v, const void* x) {
      auto r = static_cast<const TrcRow*>(x);
      return r->param(r->h, i, f, v);
    },
    [](uint16_t* f, double* p, const void* x) {
      auto r = static_cast<const TrcRow*>(x);
      return r->params(r->h, f, p);
    },
};

void ReadTRC(int32_t h) {
// Pastes the channel name into the six export names, so TRC_ROW(Red) starts with
// TessoGetRedTRCtagInfo. It also picks up the local h, so it works only inside this function.
#define TRC_ROW(Channel)                                                                                  \
  TrcRow {                                                                                                \
    h, TessoGet##Channel##TRCtagInfo, TessoGet##Channel##TRCtagGamma, TessoGet##Channel##TRCtagEntry,     \
        TessoGet##Channel##TRCtagEntries, TessoGet##Channel##TRCtagParam, TessoGet##Channel##TRCtagParams \
  }
  const TrcRow rows[] = {TRC_ROW(Red), TRC_ROW(Green), TRC_ROW(Blue)};
#undef TRC_ROW
  // Each row is passed by address and lives until the loop ends, longer than the call that uses
  // it.
  for (const TrcRow& row : rows) ReadCurve(kTrcReaders, &row);
}

// ---- LUT tags ----

// One LUT curve position (A, M or B) of one tag.
struct LutCurveExports {
  // The types come from the A curve of one tag and serve for the M and B curves and the other tags
  // too. A differing signature in any of them stops the build at kLuts.
  decltype(&TessoGetAToB0TagACurveInfoInLutAtoBType) info;
  decltype(&TessoGetAToB0TagACurveGammaInLutAtoBType) gamma;
  decltype(&TessoGetAToB0TagACurveEntryInLutAtoBType) entry;
  decltype(&TessoGetAToB0TagACurveEntriesInLutAtoBType) entries;
  decltype(&TessoGetAToB0TagACurveParamInLutAtoBType) param;
  decltype(&TessoGetAToB0TagACurveParamsInLutAtoBType) params;
  decltype(&TessoSetAToB0TagACurveEntriesInLutAtoBType) setEntries;
  decltype(&TessoSetAToB0TagACurveParamInLutAtoBType) setParam;
};

// Every export of one LUT tag, from the one table of the seven tags.
struct LutExports {
  uint32_t sig;
  decltype(&TessoGetAToB0TagInfo) info;
  // lut8/lut16
  decltype(&TessoGetAToB0TagMatrixInLutType) mftMatrix;
  decltype(&TessoGetAToB0TagNumInputChannelEntriesInLutType) numIn;
  decltype(&TessoGetAToB0TagInputChannelEntryInLutType) inEntry;
  decltype(&TessoGetAToB0TagInputChannelEntriesInLutType) inEntries;
  decltype(&TessoGetAToB0TagNumOutputChannelEntriesInLutType) numOut;
  decltype(&TessoGetAToB0TagOutputChannelEntryInLutType) outEntry;
  decltype(&TessoGetAToB0TagOutputChannelEntriesInLutType) outEntries;
  decltype(&TessoGetAToB0TagCLUTEntryInLutType) mftClutEntry;
  decltype(&TessoGetAToB0TagCLUTEntriesInLutType) mftClutEntries;
  // lutAtoB/lutBtoA
  decltype(&TessoGetAToB0TagMatrixInLutAtoBType) abMatrix;
  decltype(&TessoGetAToB0TagCLUTEntryInLutAtoBType) abClutEntry;
  decltype(&TessoGetAToB0TagCLUTEntriesInLutAtoBType) abClutEntries;
  LutCurveExports a, m, b;
  // setters for the writers' pass
  decltype(&TessoSetAToB0TagMatrixInLutType) setMftMatrix;
  decltype(&TessoSetAToB0TagInputChannelInLutType) setIn;
  decltype(&TessoSetAToB0TagOutputChannelInLutType) setOut;
  decltype(&TessoSetAToB0TagCLUTEntryInLutType) setMftClutEntry;
  decltype(&TessoSetAToB0TagCLUTEntriesInLutType) setMftClutEntries;
  decltype(&TessoSetAToB0TagCLUTEntryInLutAtoBType) setAbClutEntry;
  decltype(&TessoSetAToB0TagCLUTEntriesInLutAtoBType) setAbClutEntries;
  decltype(&TessoSetAToB0TagMatrixInLutAtoBType) setAbMatrix;
};

#define LUT_CURVES(infix, P)                                                                                  \
  {                                                                                                           \
    TessoGet##infix##Tag##P##CurveInfoInLutAtoBType, TessoGet##infix##Tag##P##CurveGammaInLutAtoBType,        \
        TessoGet##infix##Tag##P##CurveEntryInLutAtoBType, TessoGet##infix##Tag##P##CurveEntriesInLutAtoBType, \
        TessoGet##infix##Tag##P##CurveParamInLutAtoBType, TessoGet##infix##Tag##P##CurveParamsInLutAtoBType,  \
        TessoSet##infix##Tag##P##CurveEntriesInLutAtoBType, TessoSet##infix##Tag##P##CurveParamInLutAtoBType  \
  }
#define LUT_ROW(prefix, infix, signature)                          \
  LutExports{signature,                                            \
             TessoGet##infix##TagInfo,                             \
             TessoGet##infix##TagMatrixInLutType,                  \
             TessoGet##infix##TagNumInputChannelEntriesInLutType,  \
             TessoGet##infix##TagInputChannelEntryInLutType,       \
             TessoGet##infix##TagInputChannelEntriesInLutType,     \
             TessoGet##infix##TagNumOutputChannelEntriesInLutType, \
             TessoGet##infix##TagOutputChannelEntryInLutType,      \
             TessoGet##infix##TagOutputChannelEntriesInLutType,    \
             TessoGet##infix##TagCLUTEntryInLutType,               \
             TessoGet##infix##TagCLUTEntriesInLutType,             \
             TessoGet##infix##TagMatrixInLutAtoBType,              \
             TessoGet##infix##TagCLUTEntryInLutAtoBType,           \
             TessoGet##infix##TagCLUTEntriesInLutAtoBType,         \
             LUT_CURVES(infix, A),                                 \
             LUT_CURVES(infix, M),                                 \
             LUT_CURVES(infix, B),                                 \
             TessoSet##infix##TagMatrixInLutType,                  \
             TessoSet##infix##TagInputChannelInLutType,            \
             TessoSet##infix##TagOutputChannelInLutType,           \
             TessoSet##infix##TagCLUTEntryInLutType,               \
             TessoSet##infix##TagCLUTEntriesInLutType,             \
             TessoSet##infix##TagCLUTEntryInLutAtoBType,           \
             TessoSet##infix##TagCLUTEntriesInLutAtoBType,         \
             TessoSet##infix##TagMatrixInLutAtoBType},

// A tag added to TESSO_LUT_TAGS gets its row, and with it all the checks below, without further
// edits, provided its exports follow the naming pattern.
const LutExports kLuts[] = {TESSO_LUT_TAGS(LUT_ROW)};
#undef LUT_ROW
#undef LUT_CURVES

// Names one curve: the profile, the channel and the exports of one position of one tag. The
// pointer e leads into kLuts, which lasts as long as the program.
struct LutCurveCtx {
  int32_t h;
  int32_t channel;
  const LutCurveExports* e;
};

// Same adapter as kTrcReaders, with the channel added as the second argument of each export.
const CurveReaders kLutCurveReaders = {
    [](uint32_t* n, uint32_t* t, const void* x) {
      auto c = static_cast<const LutCurveCtx*>(x);
      return c->e->info(c->h, c->channel, n, t);
    },
    [](double* g, const void* x) {
      auto c = static_cast<const LutCurveCtx*>(x);
      return c->e->gamma(c->h, c->channel, g);
    },
    [](int32_t i, double* v, const void* x) {
      auto c = static_cast<const LutCurveCtx*>(x);
      return c->e->entry(c->h, c->channel, i, v);
    },
    [](double* v, const void* x) {
      auto c = static_cast<const LutCurveCtx*>(x);
      return c->e->entries(c->h, c->channel, v);
    },
    [](int32_t i, uint16_t* f, double* v, const void* x) {
      auto c = static_cast<const LutCurveCtx*>(x);
      return c->e->param(c->h, c->channel, i, f, v);
    },
    [](uint16_t* f, double* p, const void* x) {
      auto c = static_cast<const LutCurveCtx*>(x);
      return c->e->params(c->h, c->channel, f, p);
    },
};

// What later steps need to size their buffers. points is the number of CLUT points in total, so
// the CLUT holds points * nOut values. The counts mean nothing while ok is false.
struct LutShape {
  uint32_t type = 0, nIn = 0, nOut = 0, points = 0;
  bool ok = false;
};

LutShape ReadLutInfo(int32_t h, const LutExports& lut) {
  LutShape s;
  uint32_t type = 0;
  const TessoError e = R(lut.info(h, nullptr, nullptr, nullptr, nullptr, &type));
  if (e != TessoErrorNone) return s;
  s.type = type;
  FUZZ_CHECK(lut.info(h, &s.nIn, nullptr, &s.points, &s.nOut, &type) == TessoErrorNone, "LUT info reads again");
  FUZZ_CHECK(s.nIn <= 255 && s.nOut <= 255, "LUT channel counts are bytes");
  Exact<uint32_t> grid(s.nIn);
  FUZZ_CHECK(lut.info(h, nullptr, grid.get(), nullptr, nullptr, &type) == TessoErrorNone,
             "LUT grid counts read into nIn values");
  // What bounds the work of every CLUT export: each grid point has values,
  // and each value was in the input.
  FUZZ_CHECK(s.points == 0 || s.nOut > 0, "a CLUT's grid points have values");
  FUZZ_CHECK(uint64_t(s.points) * s.nOut <= g_inputSize, "every CLUT value was in the input");
  s.ok = true;
  return s;
}

// The space a CLUT entry is decoded in, and the values an entry takes.
size_t ClutEntryValues(int32_t h, uint32_t sig, uint32_t nOut) {
  // The A2B tags lead to the connection space, so their outputs are in the PCS; the other tags are
  // taken to end in the profile's colour space.
  uint32_t space = 0;
  if (sig == Sig("A2B0") || sig == Sig("A2B1") || sig == Sig("A2B2"))
    TessoGetPCS(h, &space);
  else
    TessoGetColorSpace(h, &space);
  // An entry in Lab or XYZ takes three values even if the table has fewer outputs: nOut 1 in Lab
  // gives 3, nOut 4 in Lab stays 4, and nOut 1 in any other space stays 1.
  return (space == Sig("Lab ") || space == Sig("XYZ ")) && nOut < 3 ? 3 : nOut;
}

// Grid points whose entry is compared with the whole table: every point of
// a small table, evenly spread ones of a larger one (fewer than twice this
// many).
constexpr uint64_t kComparedPoints = 64;

// One family's CLUT getters over the tag; the whole table (empty when the
// tag has no CLUT that reads).
template <typename Entry, typename Entries>
std::vector<double> ReadClut(int32_t h, const LutExports& lut, const LutShape& s, Entry entry, Entries entries) {
  uint32_t space = 0;
  const size_t perEntry = ClutEntryValues(h, lut.sig, s.nOut);
  Exact<double> one(perEntry);
  if (R(entry(h, 0, &space, one.get())) != TessoErrorNone) return {};
  FUZZ_CHECK(s.points > 0, "a CLUT entry reads only when there are points");
  FUZZ_CHECK(entry(h, int32_t(s.points - 1), &space, one.get()) == TessoErrorNone || s.points > INT32_MAX,
             "the last CLUT entry reads");
  if (s.points <= INT32_MAX)
    FUZZ_CHECK(entry(h, int32_t(s.points), &space, one.get()) == TessoErrorIndex, "the point past the CLUT is refused");
  FUZZ_CHECK(entry(h, -1, &space, one.get()) == TessoErrorIndex, "a negative point is refused");
  const uint64_t values = uint64_t(s.points) * s.nOut;
  Exact<double> all{size_t(values)};
  FUZZ_CHECK(entries(h, &space, all.get()) == TessoErrorNone, "the whole CLUT reads into N x nOut values");
  // A point's entry is its values in the whole table: the first three (the
  // PCS triplet, converted alike by both) at least.
  const uint64_t stride = std::max<uint64_t>(1, s.points / kComparedPoints);
  const size_t compared = std::min<size_t>(3, s.nOut);
  for (uint64_t k = 0; k < s.points && k <= INT32_MAX; k += stride) {
    FUZZ_CHECK(entry(h, int32_t(k), &space, one.get()) == TessoErrorNone, "a CLUT entry below N reads");
    FUZZ_CHECK(std::memcmp(one.get(), all.get() + k * s.nOut, compared * sizeof(double)) == 0,
               "a CLUT entry is its values in the whole table");
  }
  return std::vector<double>(all.get(), all.get() + values);
}

void ReadLut(int32_t h, const LutExports& lut) {
  const LutShape s = ReadLutInfo(h, lut);
  if (!s.ok) return;
  Exact<double> matrix(12);
  double v;
  const bool mft = s.type == Sig("mft1") || s.type == Sig("mft2");
  R(lut.mftMatrix(h, matrix.get()));
  R(lut.abMatrix(h, matrix.get()));
  // Channels one past the counts (and -1) must be refused by every reader.
  const int32_t channels = int32_t(std::max(s.nIn, s.nOut)) + 1;
  for (int32_t ch = -1; ch <= channels; ++ch) {
    uint32_t count = 0;
    if (R(lut.numIn(h, ch, &count)) == TessoErrorNone) {
      FUZZ_CHECK(mft && ch >= 0 && uint32_t(ch) < s.nIn, "input tables are per input channel");
      if (count > 0) FUZZ_CHECK(lut.inEntry(h, ch, int32_t(count - 1), &v) == TessoErrorNone, "a table entry reads");
      FUZZ_CHECK(lut.inEntry(h, ch, int32_t(count), &v) == TessoErrorIndex, "the entry past a table is refused");
      Exact<double> all(count);
      FUZZ_CHECK(lut.inEntries(h, ch, all.get()) == TessoErrorNone, "a table reads into its count");
    }
    if (R(lut.numOut(h, ch, &count)) == TessoErrorNone) {
      FUZZ_CHECK(mft && ch >= 0 && uint32_t(ch) < s.nOut, "output tables are per output channel");
      if (count > 0) FUZZ_CHECK(lut.outEntry(h, ch, int32_t(count - 1), &v) == TessoErrorNone, "a table entry reads");
      FUZZ_CHECK(lut.outEntry(h, ch, int32_t(count), &v) == TessoErrorIndex, "the entry past a table is refused");
      Exact<double> all(count);
      FUZZ_CHECK(lut.outEntries(h, ch, all.get()) == TessoErrorNone, "a table reads into its count");
    }
    for (const LutCurveExports* pos : {&lut.a, &lut.m, &lut.b}) {
      const LutCurveCtx ctx{h, ch, pos};
      ReadCurve(kLutCurveReaders, &ctx);
    }
  }
  // Both families serve every LUT type alike.
  const std::vector<double> viaLut = ReadClut(h, lut, s, lut.mftClutEntry, lut.mftClutEntries);
  const std::vector<double> viaAtoB = ReadClut(h, lut, s, lut.abClutEntry, lut.abClutEntries);
  FUZZ_CHECK(viaLut.size() == viaAtoB.size() &&
                 (viaLut.empty() || std::memcmp(viaLut.data(), viaAtoB.data(), viaLut.size() * sizeof(double)) == 0),
             "the two families read the same CLUT");
}

// ---- the display-profile builder's readers ----

bool IsTrcRecordType(int32_t type) {
  return type == TessoExtTRCGamma || type == TessoExtTRCTable || type == TessoExtTRCParametric;
}

// A reader that fails must leave the caller's record as it was.
template <typename Record, typename Call>
TessoError ReadRecord(Record& record, Call call) {
  std::memset(&record, 0x5A, sizeof(record));
  auto before = std::make_unique<Record>(record);
  const TessoError e = R(call(&record));
  if (e != TessoErrorNone)
    FUZZ_CHECK(std::memcmp(&record, before.get(), sizeof(record)) == 0, "a failing record reader writes nothing");
  return e;
}

void ReadDisplay(int32_t h) {
  auto data = std::make_unique<TessoExtDisplayData>();
  // A profile without the tags needed for a display record is no error here. On success, each of
  // the three curves must carry one of the record types, since users of the record choose by that
  // field.
  if (ReadRecord(*data, [h](TessoExtDisplayData* d) { return TessoExtGetDisplayData(h, d); }) == TessoErrorNone)
    for (const TessoExtTRC* trc : {&data->redTRC, &data->greenTRC, &data->blueTRC})
      FUZZ_CHECK(IsTrcRecordType(trc->type), "a curve read back has a known form");
  auto data10 = std::make_unique<TessoExtDisplayData10bit>();
  if (ReadRecord(*data10, [h](TessoExtDisplayData10bit* d) { return TessoExtGetDisplayData10bit(h, d); }) ==
      TessoErrorNone)
    for (const TessoExtTRC10bit* trc : {&data10->redTRC, &data10->greenTRC, &data10->blueTRC})
      FUZZ_CHECK(IsTrcRecordType(trc->type), "a curve read back has a known form");
  FUZZ_CHECK(TessoExtGetDisplayData(h, nullptr) == TessoErrorFailed, "a null record is refused");

  // The curve, white and primaries readers are also called on their own, because one may succeed
  // on a profile for which the whole record fails.
  auto trc = std::make_unique<TessoExtTRC[]>(3);
  R(TessoExtGetTRC(h, &trc[0], &trc[1], &trc[2]));
  auto trc10 = std::make_unique<TessoExtTRC10bit[]>(3);
  R(TessoExtGetTRC10bit(h, &trc10[0], &trc10[1], &trc10[2]));
  colour white, red, green, blue;
  double luminance = 0;
  R(TessoExtGetWhite(h, &white, &luminance));
  // Read once with zeros and once with three different values, so both cases of these arguments
  // are run. Only the result codes are checked.
  R(TessoExtGetRGB(h, 0.0, 0.0, 0.0, &red, &green, &blue));
  R(TessoExtGetRGB(h, 0.1, 0.2, 0.3, &red, &green, &blue));
}

// ---- the video-card gamma table ----

// Reads the 'vcgt' in either form: counts bounded by the input, every value
// sampled within 0 ... 1, the unknown form never evaluated.
void ReadVcgt(int32_t h) {
  int32_t form = -1;
  uint32_t channels = 0, entries = 0, entrySize = 0;
  if (R(TessoGetVCGTtagInfo(h, &form, &channels, &entries, &entrySize)) != TessoErrorNone) return;
  FUZZ_CHECK(form == TessoVCGTFormTable || form == TessoVCGTFormFormula || form == TessoVCGTFormUnknown,
             "a 'vcgt' reads in a known form");
  if (form == TessoVCGTFormTable)
    FUZZ_CHECK((channels == 1 || channels == 3) && entries > 0 && (entrySize == 1 || entrySize == 2) &&
                   uint64_t(channels) * entries * entrySize <= g_inputSize,
               "a 'vcgt' table's entries were in the input");
  Exact<double> few(3);
  const TessoError sampled = R(TessoGetVCGTtagChannel(h, 0, 3, few.get()));
  FUZZ_CHECK((sampled == TessoErrorNone) == (form != TessoVCGTFormUnknown), "exactly the known forms are evaluated");
  if (sampled != TessoErrorNone) return;
  const uint32_t n = form == TessoVCGTFormTable ? entries : 256;
  for (int32_t c = 0; c < 3; ++c) {
    Exact<double> all(n);
    FUZZ_CHECK(TessoGetVCGTtagChannel(h, c, int32_t(n), all.get()) == TessoErrorNone, "each channel samples");
    for (size_t i = 0; i < n; ++i) FUZZ_CHECK(all[i] >= 0.0 && all[i] <= 1.0, "a 'vcgt' value is 0 ... 1");
    double at0, at1, least, most, gamma;
    FUZZ_CHECK(R(TessoGetVCGTtagChannelFigures(h, c, &at0, &at1, &least, &most, &gamma)) == TessoErrorNone,
               "each channel has its figures");
    FUZZ_CHECK(at0 == all[0] && at1 == all[n - 1] && least <= std::min(at0, at1) && most >= std::max(at0, at1) &&
                   least >= 0.0 && most <= 1.0,
               "a 'vcgt' channel's ends lie within its range, within 0 ... 1");
    FUZZ_CHECK(at1 > at0 || std::isnan(gamma), "a flat or falling channel has no effective gamma");
    double g, lo, hi;
    FUZZ_CHECK((R(TessoGetVCGTtagFormula(h, c, &g, &lo, &hi)) == TessoErrorNone) == (form == TessoVCGTFormFormula),
               "a formula reads from the formula form only");
  }
  FUZZ_CHECK(TessoGetVCGTtagChannel(h, 3, 3, few.get()) == TessoErrorIndex, "channel 3 is refused");
  FUZZ_CHECK(TessoGetVCGTtagChannelFigures(h, 3, nullptr, nullptr, nullptr, nullptr, nullptr) == TessoErrorIndex,
             "channel 3 has no figures");
}

// ---- writing ----

// Writes the profile: first into a roomy buffer (doubled until it fits),
// then into a buffer of exactly the size reported, which must give the same
// bytes, and into one a byte short, which must be refused untouched.
// Returns false (with out empty) when the profile cannot be written.
bool WriteAndCheck(int32_t h, std::vector<uint8_t>& out) {
  // Cleared before anything can fail. CheckOpenAgrees relies on this, taking an empty vector to
  // mean that the profile could not be written.
  out.clear();
  std::vector<uint8_t> roomy(2 * g_inputSize + 4096);
  TessoError e;
  // Only TessoErrorBufferSize leads to another round; success and any other failure leave the
  // loop. A size below 2^31 doubles to less than 2^32, so the check inside keeps the uint32_t cast
  // exact.
  while ((e = TessoGetBytes(h, roomy.data(), uint32_t(roomy.size()))) == TessoErrorBufferSize) {
    FUZZ_CHECK(roomy.size() < (size_t(1) << 31), "a profile from a bounded input writes bounded bytes");
    roomy.resize(2 * roomy.size());
  }
  if (e != TessoErrorNone) {
    FUZZ_CHECK(e == TessoErrorFailed, "a profile that cannot be written says TessoErrorFailed");
    return false;
  }
  uint32_t size = 0;
  // Asked only after a successful write, because the size must be that of the bytes just written.
  // The least profile is the 128-byte header plus the 4-byte tag count, 132 bytes, and the length
  // is a multiple of 4. The lower bound also makes size - 1 below a valid length.
  FUZZ_CHECK(TessoGetSize(h, &size) == TessoErrorNone && size >= 132 && size <= roomy.size() && size % 4 == 0,
             "the size after a write is the bytes written");
  Exact<uint8_t> exact(size);
  FUZZ_CHECK(TessoGetBytes(h, exact.get(), size) == TessoErrorNone, "a profile writes into its own size");
  FUZZ_CHECK(std::memcmp(exact.get(), roomy.data(), size) == 0, "a profile writes the same bytes twice");
  Exact<uint8_t> shorter(size - 1);
  // The fill makes a partial write visible: the refusal must come before the first byte is stored,
  // not on reaching the end of the buffer.
  std::memset(shorter.get(), 0xA5, size - 1);
  FUZZ_CHECK(TessoGetBytes(h, shorter.get(), size - 1) == TessoErrorBufferSize, "a buffer one short is refused");
  for (size_t i = 0; i < size - 1; ++i) FUZZ_CHECK(shorter[i] == 0xA5, "a refused buffer is left untouched");
  out.assign(exact.get(), exact.get() + size);
  return true;
}

// Expects bytes that WriteAndCheck produced. It opens them under a second handle, which it closes
// itself, so the caller's profile is not touched.
void CheckReopens(const std::vector<uint8_t>& bytes) {
  int32_t again = 0;
  const TessoError reopened = TessoCreateWithBytes(bytes.data(), uint32_t(bytes.size()), &again);
  // Called before the check below fails, while the bytes are still at hand to be explained.
  if (reopened != TessoErrorNone) ExplainUnreadable(bytes);
  FUZZ_CHECK(reopened == TessoErrorNone, "written bytes open again");
  std::vector<uint8_t> twice;
  FUZZ_CHECK(WriteAndCheck(again, twice), "a profile opened from written bytes writes");
  // Writing, opening and writing again must change nothing. A writer that reorders or pads
  // differently on the second round fails here even though its output opens.
  FUZZ_CHECK(twice == bytes, "written bytes are a fixed point");
  TessoClose(again);
}

// ---- the writers over read data ----

// Sets read values back through the setters (so the tags are written from
// their models, not from their kept source bytes), then writes.
void RewriteThroughSetters(int32_t h) {
  for (const LutExports& lut : kLuts) {
    const LutShape s = ReadLutInfo(h, lut);
    if (!s.ok) continue;
    uint32_t space = 0;
    Exact<double> values(std::max<size_t>(ClutEntryValues(h, lut.sig, s.nOut), 1));
    Exact<double> matrix(12);
    // A CLUT entry and the whole CLUT set to what they read, each through
    // one family: the one the type is named for sets the entry, the other
    // the whole table.
    const bool mft = s.type == Sig("mft1") || s.type == Sig("mft2");
    const auto entryGet = mft ? lut.mftClutEntry : lut.abClutEntry;
    const auto entrySet = mft ? lut.setMftClutEntry : lut.setAbClutEntry;
    const auto allGet = mft ? lut.abClutEntries : lut.mftClutEntries;
    const auto allSet = mft ? lut.setAbClutEntries : lut.setMftClutEntries;
    if (entryGet(h, 0, &space, values.get()) == TessoErrorNone) {
      R(entrySet(h, space, 0, values.get()));
      Exact<double> all{size_t(uint64_t(s.points) * s.nOut)};
      if (allGet(h, &space, all.get()) == TessoErrorNone) R(allSet(h, space, all.get()));
    }
    if (mft) {
      if (lut.mftMatrix(h, matrix.get()) == TessoErrorNone) R(lut.setMftMatrix(h, matrix.get()));
      uint32_t count = 0;
      if (lut.numIn(h, 0, &count) == TessoErrorNone) {
        Exact<double> table(count);
        if (lut.inEntries(h, 0, table.get()) == TessoErrorNone) R(lut.setIn(h, 0, int32_t(count), table.get()));
      }
      if (lut.numOut(h, 0, &count) == TessoErrorNone) {
        Exact<double> table(count);
        if (lut.outEntries(h, 0, table.get()) == TessoErrorNone) R(lut.setOut(h, 0, int32_t(count), table.get()));
      }
    } else {
      if (lut.abMatrix(h, matrix.get()) == TessoErrorNone) R(lut.setAbMatrix(h, matrix.get()));
      for (const LutCurveExports* pos : {&lut.a, &lut.m, &lut.b}) {
        uint32_t count = 0, type = 0;
        if (pos->info(h, 0, &count, &type) != TessoErrorNone) continue;
        if (type == Sig("curv")) {
          Exact<double> all(count);
          if (pos->entries(h, 0, all.get()) == TessoErrorNone) R(pos->setEntries(h, 0, int32_t(count), all.get()));
        } else {
          uint16_t functionType = 0;
          Exact<double> params(std::max<uint32_t>(count, 7));
          if (pos->params(h, 0, &functionType, params.get()) == TessoErrorNone)
            R(pos->setParam(h, 0, functionType, params.get()));
        }
      }
    }
  }
  // The display record read back and written again: the builder's writers
  // over what its readers made of the tags.
  auto data = std::make_unique<TessoExtDisplayData>();
  if (TessoExtGetDisplayData(h, data.get()) == TessoErrorNone)
    R(TessoExtSetDisplayData(h, *data, TessoExtBlackLevelNotReflected, TessoExtBlackLevelNotReflected));
  // A read 'vcgt' table of three 16-bit channels written back as it reads
  // (the same size, so the bounds of the second read still hold).
  int32_t form = -1;
  uint32_t vcgtChannels = 0, entries = 0, entrySize = 0;
  if (TessoGetVCGTtagInfo(h, &form, &vcgtChannels, &entries, &entrySize) == TessoErrorNone &&
      form == TessoVCGTFormTable && vcgtChannels == 3 && entrySize == 2 && entries >= 2) {
    const uint32_t n = entries;
    Exact<double> r(n), g(n), b(n);
    if (TessoGetVCGTtagChannel(h, 0, int32_t(n), r.get()) == TessoErrorNone &&
        TessoGetVCGTtagChannel(h, 1, int32_t(n), g.get()) == TessoErrorNone &&
        TessoGetVCGTtagChannel(h, 2, int32_t(n), b.get()) == TessoErrorNone)
      FUZZ_CHECK(TessoSetVCGTtagTable(h, int32_t(n), r.get(), g.get(), b.get()) == TessoErrorNone,
                 "a 'vcgt' read back is written again");
  }
  // A text record set to its own text rewrites the multi-localized tag.
  uint32_t count = 0;
  if (TessoV4GetNumDESCtag(h, &count) == TessoErrorNone && count > 0) {
    uint16_t language = 0, country = 0;
    if (TessoV4GetDESCtagByIndex(h, 0, &language, &country, g_roomy.data()) == TessoErrorNone)
      R(TessoV4SetDESCtag(h, language, country, g_roomy.data()));
  }
  if (TessoGetNumDSCMtag(h, &count) == TessoErrorNone && count > 0) {
    uint16_t language = 0, country = 0;
    if (TessoGetDSCMtagByIndex(h, count - 1, &language, &country, g_roomy.data()) == TessoErrorNone)
      R(TessoSetDSCMtag(h, language, country, g_roomy.data()));
  }
}

// ---- one profile ----

void ReadEverything(int32_t h) {
  ReadHeader(h);
  std::vector<uint32_t> sigs;
  ReadDirectory(h, sigs);
  ReadTexts(h);
  ReadXYZ(h);
  ReadTRC(h);
  for (const LutExports& lut : kLuts) ReadLut(h, lut);
  ReadDisplay(h);
  ReadVcgt(h);
}

const std::string& InputPath() {
  // Built on the first call and then kept, so each input of a run overwrites the same file. The
  // process ID keeps parallel runs apart, as in /tmp/tesso-api-fuzz-1234.icc. An unset or empty
  // TMPDIR falls back to /tmp.
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/tesso-api-fuzz-" + std::to_string(getpid()) + ".icc";
  }();
  // Registered once, and after path has been constructed. Exit handlers and static destructors run
  // in reverse order, so the file is removed while the string still exists.
  static const bool removedAtExit = std::atexit([] { std::remove(InputPath().c_str()); }) == 0;
  (void)removedAtExit;
  return path;
}

// TessoOpen reads through the file reader: it must agree with the bytes.
void CheckOpenAgrees(const uint8_t* data, size_t size, bool opened, const std::vector<uint8_t>& written) {
  const std::string& path = InputPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  // The close belongs to the condition: buffered bytes may reach the file only then, and TessoOpen
  // must see all of them.
  FUZZ_CHECK(f && std::fwrite(data, 1, size, f) == size && std::fclose(f) == 0, "the input can be written to a file");
  int32_t h = 0;
  const TessoError e = TessoOpen(path.c_str(), &h);
  FUZZ_CHECK((e == TessoErrorNone) == opened, "a file opens exactly when its bytes do");
  if (e != TessoErrorNone) {
    FUZZ_CHECK(e == TessoErrorFailed, "an open that fails says TessoErrorFailed");
    return;
  }
  std::vector<uint8_t> again;
  // An empty written stands for a profile that did not write, so the two routes must succeed or
  // fail together. The next check then compares the bytes themselves.
  FUZZ_CHECK(WriteAndCheck(h, again) == !written.empty(), "a file's profile writes as its bytes' does");
  FUZZ_CHECK(again == written, "a file's profile writes the bytes its bytes' does");
  TessoClose(h);
}

}  // namespace

// libFuzzer calls this many times in one process, so the globals are set anew for each input and
// no handle may stay open at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The exports take lengths as uint32_t, and a longer input would be cut by the cast.
  if (size > UINT32_MAX) return 0;
  g_inputSize = size;
  // Both globals must be set before the first reader runs. 200 bytes of input give 408 characters
  // here, against at most 300 plus a NUL for a text; an empty input still gives 8.
  g_roomy.resize(2 * size + 8);
  int32_t h = 0;
  const TessoError opened = TessoCreateWithBytes(data, uint32_t(size), &h);
  FUZZ_CHECK(opened == TessoErrorNone || opened == TessoErrorFailed, "an open says TessoErrorNone or TessoErrorFailed");
  // Because a handle exists after a failed open too, the close at the end runs in both cases.
  FUZZ_CHECK(h > 0, "a handle is issued even for bytes that are not a profile");
  std::vector<uint8_t> written;
  if (opened == TessoErrorNone) {
    // The order matters: read, write the unchanged profile, and only then run the setters. written
    // then holds the bytes that CheckOpenAgrees needs.
    ReadEverything(h);
    // Nothing was changed: the profile must write, and open again.
    FUZZ_CHECK(WriteAndCheck(h, written), "a profile that opened writes");
    CheckReopens(written);
    RewriteThroughSetters(h);
    ReadEverything(h);
    std::vector<uint8_t> rewritten;
    // Unlike the first write, this one may fail, as the setters have changed the tags. What does
    // get written must still open and repeat itself.
    if (WriteAndCheck(h, rewritten)) CheckReopens(rewritten);
  }
  CheckOpenAgrees(data, size, opened == TessoErrorNone, written);
  FUZZ_CHECK(TessoClose(h) == TessoErrorNone, "the handle closes");
  // Leaves no open profile behind for the next input, whatever handles the checks above have used.
  TessoAllClose();
  return 0;
}
