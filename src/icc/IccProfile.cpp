#include "IccProfile.h"


#include <algorithm>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>

#include "IccTagFactory.h"
#include "IccUtil.h"
#include "platform/platform.h"

namespace {

constexpr icUInt32Number kDirEntryBytes = 12;

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }

void EncodeHeader(const icHeader& h, uint8_t* b) {
  Put32(b + 0, h.size);
  Put32(b + 4, h.cmmId);
  Put32(b + 8, h.version);
  Put32(b + 12, h.deviceClass);
  Put32(b + 16, h.colorSpace);
  Put32(b + 20, h.pcs);
  const icUInt16Number d[6] = {h.date.year, h.date.month, h.date.day, h.date.hours, h.date.minutes, h.date.seconds};
  for (int i = 0; i < 6; ++i) Put16(b + 24 + 2 * i, d[i]);
  Put32(b + 36, h.magic);
  Put32(b + 40, h.platform);
  Put32(b + 44, h.flags);
  Put32(b + 48, h.manufacturer);
  Put32(b + 52, h.model);
  Put32(b + 56, uint32_t(h.attributes >> 32));
  Put32(b + 60, uint32_t(h.attributes));
  Put32(b + 64, h.renderingIntent);
  Put32(b + 68, uint32_t(h.illuminant.X));
  Put32(b + 72, uint32_t(h.illuminant.Y));
  Put32(b + 76, uint32_t(h.illuminant.Z));
  Put32(b + 80, h.creator);
  std::memcpy(b + 84, h.profileID, 16);
  std::memcpy(b + 100, h.reserved, 28);
}

void DecodeHeader(const uint8_t* b, icHeader& h) {
  h.size = Be32(b + 0);
  h.cmmId = Be32(b + 4);
  h.version = Be32(b + 8);
  h.deviceClass = Be32(b + 12);
  h.colorSpace = Be32(b + 16);
  h.pcs = Be32(b + 20);
  h.date = {Be16(b + 24), Be16(b + 26), Be16(b + 28), Be16(b + 30), Be16(b + 32), Be16(b + 34)};
  h.magic = Be32(b + 36);
  h.platform = Be32(b + 40);
  h.flags = Be32(b + 44);
  h.manufacturer = Be32(b + 48);
  h.model = Be32(b + 52);
  h.attributes = (uint64_t(Be32(b + 56)) << 32) | Be32(b + 60);
  h.renderingIntent = Be32(b + 64);
  h.illuminant = {icS15Fixed16Number(Be32(b + 68)), icS15Fixed16Number(Be32(b + 72)), icS15Fixed16Number(Be32(b + 76))};
  h.creator = Be32(b + 80);
  std::memcpy(h.profileID, b + 84, 16);
  std::memcpy(h.reserved, b + 100, 28);
}

bool IsZeroID(const icUInt8Number id[16]) {
  for (int i = 0; i < 16; ++i)
    if (id[i]) return false;
  return true;
}

const uint8_t kZeros[4] = {0, 0, 0, 0};

// The source as a tag's reader sees it, remembering the furthest byte a read
// reached. A reader may use bytes past the tag's recorded size (a 'curv'
// table or a 'desc' Unicode part is read by its own count, as ICC readers
// always have); the tag must keep those too, or the bytes it is written back
// from would no longer read.
class ReachIO : public CIccIO {
 public:
  explicit ReachIO(CIccIO* io) : m_io(io) {}
  using CIccIO::Read8;
  using CIccIO::Write8;
  size_t Read8(void* buf, size_t n) override {
    size_t got = m_io->Read8(buf, n);
    if (got && m_io->Tell() > m_reach) m_reach = m_io->Tell();
    return got;
  }
  bool ReadBytes(std::vector<uint8_t>& out, size_t n) override {
    bool ok = m_io->ReadBytes(out, n);
    if (n && m_io->Tell() > m_reach) m_reach = m_io->Tell();
    return ok;
  }
  size_t Write8(const void*, size_t) override { return 0; }
  uint64_t GetLength() const override { return m_io->GetLength(); }
  uint64_t Tell() const override { return m_io->Tell(); }
  bool Seek(int64_t offset, icSeekVal origin) override { return m_io->Seek(offset, origin); }
  uint64_t Reach() const { return m_reach; }

 private:
  CIccIO* m_io;
  uint64_t m_reach = 0;
};

// The source's bytes from at to end.
bool KeepBytes(CIccIO* io, uint64_t at, uint64_t end, std::vector<uint8_t>& out) {
  return io->Seek(int64_t(at), icSeekSet) && io->ReadBytes(out, size_t(end - at));
}

// Whether a tag of the type reads from these bytes alone, as it will once
// written back from them.
bool ReadsAlone(icTagTypeSignature type, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<CIccTag> tag(CIccSpecTagFactory::CreateTag(type));
  CIccMemIO io;
  io.Attach(bytes.data(), bytes.size());
  return bytes.size() <= UINT32_MAX && tag->Read(icUInt32Number(bytes.size()), &io);
}

}  // namespace

// A profile image as the writer lays it out, without copying the tags' kept
// bytes: the head (header, count, directory), then each distinct tag's bytes
// (kept, or written from its model into `fresh`) and its padding.
struct CIccProfile::Layout {
  struct Piece {
    const uint8_t* data;
    size_t size, pad;
  };
  std::vector<std::pair<icUInt32Number, icUInt32Number>> placed;  // per entry
  icUInt8Number id[16];
  std::vector<uint8_t> head;
  std::vector<Piece> pieces;
  std::list<std::vector<uint8_t>> fresh;
  uint64_t total = 0;

  // The ICC profile ID: MD5 over the whole image with the flags, the
  // rendering intent and the ID itself counted as zero.
  void ComputeProfileID() {
    uint8_t h[icHeaderSize];
    std::memcpy(h, head.data(), icHeaderSize);
    std::memset(h + 44, 0, 4);
    std::memset(h + 64, 0, 4);
    std::memset(h + 84, 0, 16);
    tesso::platform::Md5 md5;
    md5.Update(h, icHeaderSize);
    md5.Update(head.data() + icHeaderSize, head.size() - icHeaderSize);
    for (const Piece& p : pieces) {
      if (p.size) md5.Update(p.data, p.size);
      if (p.pad) md5.Update(kZeros, p.pad);
    }
    md5.Final(id);
  }

  // Writes the image piece by piece; false on a short write.
  bool Emit(CIccIO* io) const {
    if (io->Write8(head.data(), head.size()) != head.size()) return false;
    for (const Piece& p : pieces) {
      if (p.size && io->Write8(p.data, p.size) != p.size) return false;
      if (p.pad && io->Write8(kZeros, p.pad) != p.pad) return false;
    }
    return true;
  }
};

CIccProfile::CIccProfile() { std::memset(&m_Header, 0, sizeof(m_Header)); }

CIccProfile::~CIccProfile() { Cleanup(); }

void CIccProfile::Cleanup() {
  std::set<CIccTag*> distinct;
  for (const IccTagEntry& e : m_tags) distinct.insert(e.tag);
  for (CIccTag* t : distinct) delete t;
  m_tags.clear();
  std::memset(&m_Header, 0, sizeof(m_Header));
}

void CIccProfile::InitHeader() {
  icHeader& h = m_Header;
  std::memset(&h, 0, sizeof(h));
  h.cmmId = icSigSampleICC;
  h.version = 0x04000000;
  h.pcs = icSigLabData;
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  tesso::platform::BreakDownUtc(now, &utc);
  h.date = {icUInt16Number(utc.tm_year + 1900), icUInt16Number(utc.tm_mon + 1), icUInt16Number(utc.tm_mday),
            icUInt16Number(utc.tm_hour), icUInt16Number(utc.tm_min), icUInt16Number(utc.tm_sec)};
  h.magic = icMagicNumber;
  h.illuminant = {icDtoF(0.9642f), icDtoF(1.0f), icDtoF(0.8249f)};
  h.creator = icSigSampleICC;
}

bool CIccProfile::ReadHeader(CIccIO* io) {
  uint8_t b[icHeaderSize];
  if (io->Read8(b, sizeof(b)) != sizeof(b)) return false;
  DecodeHeader(b, m_Header);
  return m_Header.magic == icMagicNumber;
}

bool CIccProfile::Read(CIccIO* io) {
  Cleanup();
  auto fail = [this] {
    Cleanup();
    return false;
  };
  const uint64_t start = io->Tell();
  if (!ReadHeader(io)) return fail();

  icUInt32Number count;
  if (!io->Read32(count)) return fail();
  if (!icSourceHolds(io, count, kDirEntryBytes)) return fail();
  std::vector<icUInt32Number> dir(size_t(count) * 3);
  if (io->Read32(dir.data(), dir.size()) != dir.size()) return fail();
  m_tags.reserve(count);
  for (size_t i = 0; i < count; ++i) m_tags.push_back({dir[3 * i], dir[3 * i + 1], dir[3 * i + 2], nullptr});

  const uint64_t length = io->GetLength();
  // Tags of a well-formed profile do not overlap (entries that share an
  // offset share one object), so the bytes they span add up to less than
  // the source. Overlapping tags may cover each byte a few times, but never
  // without bound: a small file of many overlapping entries must not make
  // the reader hold a quadratic amount of memory.
  const uint64_t maxHeld = kMaxTagBytesPerSourceByte * length;
  uint64_t held = 0;
  for (size_t i = 0; i < m_tags.size(); ++i) {
    IccTagEntry& e = m_tags[i];
    if (e.tag) continue;  // shares an object loaded for an earlier entry
    if (e.offset < icHeaderSize || e.size == 0) return fail();
    const uint64_t at = start + e.offset;
    icUInt32Number type;
    if (!io->Seek(int64_t(at), icSeekSet) || !io->Read32(type)) return fail();
    held += std::min<uint64_t>(at + e.size, length) - at;
    if (held > maxHeld) return fail();
    CIccTag* tag = CIccSpecTagFactory::CreateTag(type);
    // The bytes the directory says the tag holds, as far as the source has
    // them, are kept before the tag reads itself, so that its large blocks
    // of values can stay in them instead of being copied again.
    const uint64_t end = std::min<uint64_t>(at + e.size, length);
    if (!tag->IsVerbatim()) {
      std::vector<uint8_t> src;
      if (!KeepBytes(io, at, std::max(end, at), src)) {
        delete tag;
        return fail();
      }
      tag->KeepSourceBytes(std::move(src));
    }
    ReachIO reach(io);
    if (!io->Seek(int64_t(at), icSeekSet) || !tag->Read(e.size, &reach)) {
      delete tag;
      return fail();
    }
    if (!tag->IsVerbatim()) {
      // Keep what the directory says the tag holds, as far as the source has
      // it. The tag is written back from these bytes, so they must read
      // alone: when the reader used bytes past them, keep through the last
      // byte it used; a tag that still does not read from its own bytes (its
      // recorded size runs past the source, and it needs that size) fails
      // the read, so every profile read can be written and read again.
      if ((reach.Reach() > end || at + e.size > length) && !ReadsAlone(type, tag->SourceBytes())) {
        std::vector<uint8_t> src;
        if (!(reach.Reach() > end && KeepBytes(io, at, reach.Reach(), src) && ReadsAlone(type, src))) {
          delete tag;
          return fail();
        }
        tag->KeepSourceBytes(std::move(src));
      }
    }
    for (size_t j = i; j < m_tags.size(); ++j)
      if (m_tags[j].offset == e.offset && !m_tags[j].tag) m_tags[j].tag = tag;
  }
  return true;
}

bool CIccProfile::Build(Layout& layout) const {
  const uint64_t dirEnd = icHeaderSize + 4 + uint64_t(kDirEntryBytes) * m_tags.size();
  if (dirEnd > UINT32_MAX) return false;
  layout.head.assign(size_t(dirEnd), 0);
  uint8_t* head = layout.head.data();
  EncodeHeader(m_Header, head);
  Put32(head + icHeaderSize, icUInt32Number(m_tags.size()));

  std::unordered_map<const CIccTag*, std::pair<icUInt32Number, icUInt32Number>> written;
  layout.placed.assign(m_tags.size(), {0, 0});
  uint64_t offset = dirEnd;
  for (size_t i = 0; i < m_tags.size(); ++i) {
    const CIccTag* tag = m_tags[i].tag;
    auto found = written.find(tag);
    if (found != written.end()) {
      layout.placed[i] = found->second;
      continue;
    }
    Layout::Piece piece;
    if (tag->HasSourceBytes()) {
      piece.data = tag->SourceBytes().data();
      piece.size = tag->SourceBytes().size();
    } else {
      std::vector<uint8_t>& bytes = layout.fresh.emplace_back();
      CIccVectorIO io(bytes);
      if (!tag->Write(&io)) return false;
      piece.data = bytes.data();
      piece.size = bytes.size();
    }
    // Every tag starts on a 4-byte boundary; the padding is not its size.
    piece.pad = (4 - piece.size % 4) % 4;
    if (piece.size > UINT32_MAX || UINT32_MAX - offset < piece.size + piece.pad) return false;
    layout.placed[i] = {icUInt32Number(offset), icUInt32Number(piece.size)};
    written.emplace(tag, layout.placed[i]);
    layout.pieces.push_back(piece);
    offset += piece.size + piece.pad;
  }
  for (size_t i = 0; i < m_tags.size(); ++i) {
    uint8_t* d = head + icHeaderSize + 4 + kDirEntryBytes * i;
    Put32(d, m_tags[i].sig);
    Put32(d + 4, layout.placed[i].first);
    Put32(d + 8, layout.placed[i].second);
  }
  layout.total = offset;
  Put32(head, icUInt32Number(offset));
  std::memcpy(layout.id, m_Header.profileID, 16);
  if (!IsZeroID(m_Header.profileID)) {
    layout.ComputeProfileID();
    std::memcpy(head + 84, layout.id, 16);
  }
  return true;
}

bool CIccProfile::Serialize(std::vector<uint8_t>& out) const {
  Layout layout;
  out.clear();
  if (!Build(layout)) return false;
  out.reserve(size_t(layout.total));
  CIccVectorIO io(out);
  return layout.Emit(&io);
}

bool CIccProfile::Write(CIccIO* io) {
  Layout layout;
  if (!Build(layout)) return false;
  if (io->Fits(layout.total)) {
    if (!layout.Emit(io)) return false;
  } else {
    // A sink that cannot take the whole image is offered it in one piece,
    // so it refuses it whole (a memory sink then writes nothing).
    std::vector<uint8_t> image;
    image.reserve(size_t(layout.total));
    CIccVectorIO vio(image);
    if (!layout.Emit(&vio)) return false;
    if (io->Write8(image.data(), image.size()) != image.size()) {
      m_Header.size = icUInt32Number(layout.total);  // the length the sink would need
      return false;
    }
  }
  m_Header.size = icUInt32Number(layout.total);
  std::memcpy(m_Header.profileID, layout.id, 16);
  for (size_t i = 0; i < m_tags.size(); ++i) {
    m_tags[i].offset = layout.placed[i].first;
    m_tags[i].size = layout.placed[i].second;
  }
  return true;
}

CIccTag* CIccProfile::FindTag(icTagSignature sig) const {
  for (const IccTagEntry& e : m_tags)
    if (e.sig == sig) return e.tag;
  return nullptr;
}

bool CIccProfile::AttachTag(icTagSignature sig, CIccTag* tag) {
  if (!tag) return false;
  for (const IccTagEntry& e : m_tags)
    if (e.sig == sig) return e.tag == tag;
  m_tags.push_back({sig, 0, 0, tag});
  return true;
}

bool CIccProfile::DeleteTag(icTagSignature sig) {
  for (auto it = m_tags.begin(); it != m_tags.end(); ++it) {
    if (it->sig != sig) continue;
    CIccTag* tag = it->tag;
    m_tags.erase(it);
    for (const IccTagEntry& e : m_tags)
      if (e.tag == tag) return true;
    delete tag;
    return true;
  }
  return false;
}
