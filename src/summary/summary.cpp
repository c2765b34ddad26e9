// The profile summary: the header, the tag table, the description and the
// 'dscm' records of a profile file, read straight from the file without the
// ICC core or the handle registry. Only the header, the tag table and the
// 'desc' and 'dscm' tags are read; the file is closed before the summary is
// handed out.
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "IccByteReader.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "platform/platform.h"
#include "summary/text_tags.h"
#include "tessokit.h"

using tesso::summary::ByteReader;
using tesso::summary::TextRecord;
using tesso::summary::TextRecords;
using tesso::summary::V2Description;

// The records' layout is part of the interface.
static_assert(sizeof(TessoSummaryHeader) == 144);
static_assert(offsetof(TessoSummaryHeader, size) == 0);
static_assert(offsetof(TessoSummaryHeader, cmmId) == 4);
static_assert(offsetof(TessoSummaryHeader, version) == 8);
static_assert(offsetof(TessoSummaryHeader, deviceClass) == 12);
static_assert(offsetof(TessoSummaryHeader, colorSpace) == 16);
static_assert(offsetof(TessoSummaryHeader, pcs) == 20);
static_assert(offsetof(TessoSummaryHeader, dateTime) == 24 && sizeof(TessoDateTime) == 12);
static_assert(offsetof(TessoSummaryHeader, magic) == 36);
static_assert(offsetof(TessoSummaryHeader, platform) == 40);
static_assert(offsetof(TessoSummaryHeader, flags) == 44);
static_assert(offsetof(TessoSummaryHeader, manufacturer) == 48);
static_assert(offsetof(TessoSummaryHeader, model) == 52);
static_assert(offsetof(TessoSummaryHeader, attributes) == 56);
static_assert(offsetof(TessoSummaryHeader, renderingIntent) == 64);
static_assert(offsetof(TessoSummaryHeader, illuminant) == 72);
static_assert(offsetof(TessoSummaryHeader, creator) == 96);
static_assert(offsetof(TessoSummaryHeader, profileID) == 100);
static_assert(offsetof(TessoSummaryHeader, reserved) == 116);
static_assert(sizeof(TessoSummaryTagInfo) == 12);
static_assert(offsetof(TessoSummaryTagInfo, signature) == 0);
static_assert(offsetof(TessoSummaryTagInfo, offset) == 4);
static_assert(offsetof(TessoSummaryTagInfo, size) == 8);

struct TessoSummary {
  TessoSummaryHeader header{};
  std::vector<TessoSummaryTagInfo> tags;
  uint32_t descKind = 0;  // 'desc', 'mluc', or 0 without a readable 'desc' tag
  V2Description v2;
  TextRecords desc;  // when descKind is 'mluc'
  TextRecords dscm;
};

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kTagCountBytes = 4;
constexpr size_t kTagEntryBytes = 12;
// Shorter tags cannot hold a type signature and reserved word, and are
// passed over.
constexpr uint32_t kMinTextTagBytes = 8;

constexpr uint32_t kMagic = 0x61637370;     // 'acsp'
constexpr uint32_t kSigDesc = 0x64657363;   // 'desc', also the v2 description type
constexpr uint32_t kSigDscm = 0x6473636D;   // 'dscm'
constexpr uint32_t kTypeMluc = 0x6D6C7563;  // 'mluc'

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool ReadExact(std::FILE* f, void* out, size_t n) { return std::fread(out, 1, n, f) == n; }

// The length of the file in bytes; the position is left at the start.
bool FileLength(std::FILE* f, uint64_t* length) {
  if (!tesso::platform::Seek(f, 0, SEEK_END)) return false;
  const int64_t end = tesso::platform::Tell(f);
  if (end < 0 || !tesso::platform::Seek(f, 0, SEEK_SET)) return false;
  *length = uint64_t(end);
  return true;
}

// The bytes of one tag, read only once the file is known to hold them all.
bool ReadTag(std::FILE* f, uint64_t fileLength, const TessoSummaryTagInfo& entry, std::vector<uint8_t>* out) {
  if (entry.offset > fileLength || entry.size > fileLength - entry.offset) return false;
  if (!tesso::platform::Seek(f, int64_t(entry.offset), SEEK_SET)) return false;
  out->resize(entry.size);
  return ReadExact(f, out->data(), out->size());
}

bool DecodeHeader(const uint8_t* bytes, TessoSummaryHeader* h) {
  ByteReader r(bytes, kHeaderBytes);
  TessoDateTime& t = h->dateTime;
  return r.U32(&h->size) && r.U32(&h->cmmId) && r.U32(&h->version) && r.U32(&h->deviceClass) && r.U32(&h->colorSpace) &&
         r.U32(&h->pcs) && r.U16(&t.year) && r.U16(&t.month) && r.U16(&t.day) && r.U16(&t.hours) && r.U16(&t.minutes) &&
         r.U16(&t.seconds) && r.U32(&h->magic) && r.U32(&h->platform) && r.U32(&h->flags) && r.U32(&h->manufacturer) &&
         r.U32(&h->model) && r.U32(&h->attributes[0]) && r.U32(&h->attributes[1]) && r.U32(&h->renderingIntent) &&
         r.S15Fixed16(&h->illuminant[0]) && r.S15Fixed16(&h->illuminant[1]) && r.S15Fixed16(&h->illuminant[2]) &&
         r.U32(&h->creator) && r.Copy(h->profileID, sizeof(h->profileID)) && r.Copy(h->reserved, sizeof(h->reserved));
}

// Reads a summary from the file, or null on any failure.
std::unique_ptr<TessoSummary> ReadSummary(const char* path) {
  File file(tesso::platform::OpenFile(path, "rb"));
  if (!file) return nullptr;
  std::FILE* f = file.get();
  uint64_t length;
  if (!FileLength(f, &length)) return nullptr;

  uint8_t start[kHeaderBytes + kTagCountBytes];
  if (!ReadExact(f, start, kHeaderBytes) || !ReadExact(f, start + kHeaderBytes, kTagCountBytes)) return nullptr;
  auto s = std::make_unique<TessoSummary>();
  uint32_t count;
  if (!ByteReader(start + kHeaderBytes, kTagCountBytes).U32(&count) || !DecodeHeader(start, &s->header) ||
      s->header.magic != kMagic)
    return nullptr;

  // The table must lie within the file before it is given room.
  if (length < sizeof(start) || uint64_t(count) * kTagEntryBytes > length - sizeof(start)) return nullptr;
  s->tags.reserve(count);
  std::optional<TessoSummaryTagInfo> desc, dscm;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t raw[kTagEntryBytes];
    if (!ReadExact(f, raw, sizeof(raw))) return nullptr;
    TessoSummaryTagInfo e;
    ByteReader r(raw, sizeof(raw));
    if (!r.U32(&e.signature) || !r.U32(&e.offset) || !r.U32(&e.size)) return nullptr;
    s->tags.push_back(e);
    // A later entry under the same signature replaces an earlier one.
    if (e.signature == kSigDesc) desc = e;
    if (e.signature == kSigDscm) dscm = e;
  }

  std::vector<uint8_t> tag;
  uint32_t type;
  if (desc && desc->size >= kMinTextTagBytes) {
    if (!ReadTag(f, length, *desc, &tag) || !ByteReader(tag.data(), tag.size()).U32(&type)) return nullptr;
    if (type == kSigDesc) {
      if (tesso::summary::ParseTextDescription(tag.data(), tag.size(), &s->v2)) return nullptr;
    } else if (type == kTypeMluc) {
      if (tesso::summary::ParseMultiLocalized(std::move(tag), &s->desc)) return nullptr;
    } else {
      return nullptr;
    }
    s->descKind = type;
  }
  // Unlike 'desc', a 'dscm' entry at offset 0 stands for no tag.
  if (dscm && dscm->size >= kMinTextTagBytes && dscm->offset != 0) {
    if (!ReadTag(f, length, *dscm, &tag) || !ByteReader(tag.data(), tag.size()).U32(&type) || type != kTypeMluc)
      return nullptr;
    if (tesso::summary::ParseMultiLocalized(std::move(tag), &s->dscm)) return nullptr;
  }
  return s;
}

// The by-index read shared by the description and 'dscm' records.
TessoError RecordByIndex(const TextRecords& records, uint32_t index, uint16_t* language, uint16_t* country,
                         char* buffer, uint32_t* bufferSize) {
  if (index >= records.size()) return TessoErrorIndex;
  const TextRecord& rec = records[index];
  if (language) *language = rec.language;
  if (country) *country = rec.country;
  const uint32_t needed = records.TextLength(rec) + 1;
  if (!buffer) {
    if (bufferSize) *bufferSize = needed;
    return TessoErrorNone;
  }
  // A buffer of unknown size cannot be written.
  if (!bufferSize) return TessoErrorFailed;
  if (*bufferSize < needed) return TessoErrorBufferSize;
  records.CopyText(rec, buffer);
  buffer[needed - 1] = '\0';
  return TessoErrorNone;
}

}  // namespace

extern "C" {

TESSO_API TessoError TessoSummaryCreate(const char* path, TessoSummary** summary) {
  if (!path || !summary) return TessoErrorFailed;
  return tesso::Guard([&] {
    std::unique_ptr<TessoSummary> s = ReadSummary(path);
    if (!s) return TessoErrorFailed;
    *summary = s.release();
    return TessoErrorNone;
  });
}

TESSO_API void TessoSummaryRelease(TessoSummary* summary) { delete summary; }

TESSO_API TessoSummaryHeader TessoSummaryGetHeader(const TessoSummary* summary) {
  if (!summary) return TessoSummaryHeader{};
  return summary->header;
}

TESSO_API TessoError TessoSummaryGetTagInfo(const TessoSummary* summary, TessoSummaryTagInfo* entries,
                                            uint32_t* count) {
  if (!summary) return TessoErrorFailed;
  const std::vector<TessoSummaryTagInfo>& tags = summary->tags;
  if (!count) return entries || !tags.empty() ? TessoErrorFailed : TessoErrorNone;
  if (!entries) {
    *count = uint32_t(tags.size());
    return TessoErrorNone;
  }
  if (*count < tags.size()) return TessoErrorBufferSize;
  for (size_t i = 0; i < tags.size(); ++i) entries[i] = tags[i];
  return TessoErrorNone;
}

TESSO_API const char* TessoSummaryGetV2Desc(const TessoSummary* summary) {
  if (!summary || summary->descKind != kSigDesc) return nullptr;
  return summary->v2.ascii.c_str();
}

TESSO_API int32_t TessoSummaryGetV4DescNum(const TessoSummary* summary) {
  if (!summary || summary->descKind != kTypeMluc) return 0;
  return int32_t(summary->desc.size());
}

TESSO_API TessoError TessoSummaryGetV4DescByIndex(const TessoSummary* summary, uint32_t index, uint16_t* language,
                                                  uint16_t* country, char* buffer, uint32_t* bufferSize) {
  if (!summary || summary->descKind != kTypeMluc) return TessoErrorFailed;
  return RecordByIndex(summary->desc, index, language, country, buffer, bufferSize);
}

TESSO_API int32_t TessoSummaryGetDscmNum(const TessoSummary* summary) {
  if (!summary) return 0;
  return int32_t(summary->dscm.size());
}

TESSO_API TessoError TessoSummaryGetDscmByIndex(const TessoSummary* summary, uint32_t index, uint16_t* language,
                                                uint16_t* country, char* buffer, uint32_t* bufferSize) {
  if (!summary) return TessoErrorFailed;
  return RecordByIndex(summary->dscm, index, language, country, buffer, bufferSize);
}

}  // extern "C"
