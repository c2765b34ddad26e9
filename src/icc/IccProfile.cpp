#include "IccProfile.h"

#include <md5.h>

#include <cstring>
#include <ctime>
#include <set>
#include <unordered_map>

#include "IccTagFactory.h"
#include "IccUtil.h"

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

// The ICC profile ID: MD5 over the whole profile with the flags, the
// rendering intent and the ID itself counted as zero.
void ComputeProfileID(const std::vector<uint8_t>& image, icUInt8Number id[16]) {
  uint8_t head[icHeaderSize];
  std::memcpy(head, image.data(), icHeaderSize);
  std::memset(head + 44, 0, 4);
  std::memset(head + 64, 0, 4);
  std::memset(head + 84, 0, 16);
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, head, icHeaderSize);
  MD5Update(&ctx, image.data() + icHeaderSize, image.size() - icHeaderSize);
  MD5Final(id, &ctx);
}

}  // namespace

struct CIccProfile::Layout {
  std::vector<std::pair<icUInt32Number, icUInt32Number>> placed;  // per entry
  icUInt8Number id[16];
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
  gmtime_r(&now, &utc);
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
  for (size_t i = 0; i < m_tags.size(); ++i) {
    IccTagEntry& e = m_tags[i];
    if (e.tag) continue;  // shares an object loaded for an earlier entry
    if (e.offset < icHeaderSize || e.size == 0) return fail();
    const uint64_t at = start + e.offset;
    icUInt32Number type;
    if (!io->Seek(int64_t(at), icSeekSet) || !io->Read32(type)) return fail();
    CIccTag* tag = CIccSpecTagFactory::CreateTag(type);
    if (!io->Seek(int64_t(at), icSeekSet) || !tag->Read(e.size, io)) {
      delete tag;
      return fail();
    }
    if (!tag->IsVerbatim()) {
      // Keep what the directory says the tag holds, as far as the source has it.
      uint64_t end = at + e.size;
      if (end > length) end = length;
      std::vector<uint8_t> src(size_t(end - at));
      if (!io->Seek(int64_t(at), icSeekSet) || io->Read8(src.data(), src.size()) != src.size()) {
        delete tag;
        return fail();
      }
      tag->KeepSourceBytes(std::move(src));
    }
    for (size_t j = i; j < m_tags.size(); ++j)
      if (m_tags[j].offset == e.offset && !m_tags[j].tag) m_tags[j].tag = tag;
  }
  return true;
}

bool CIccProfile::Build(std::vector<uint8_t>& out, Layout& layout) const {
  out.clear();
  const uint64_t dirEnd = icHeaderSize + 4 + uint64_t(kDirEntryBytes) * m_tags.size();
  if (dirEnd > UINT32_MAX) return false;
  out.resize(size_t(dirEnd), 0);
  EncodeHeader(m_Header, out.data());
  Put32(out.data() + icHeaderSize, icUInt32Number(m_tags.size()));

  CIccVectorIO io(out);
  if (!io.Seek(0, icSeekEnd)) return false;
  std::unordered_map<const CIccTag*, std::pair<icUInt32Number, icUInt32Number>> written;
  layout.placed.assign(m_tags.size(), {0, 0});
  for (size_t i = 0; i < m_tags.size(); ++i) {
    const CIccTag* tag = m_tags[i].tag;
    auto found = written.find(tag);
    if (found != written.end()) {
      layout.placed[i] = found->second;
      continue;
    }
    const uint64_t offset = out.size();
    if (!tag->WriteTag(&io)) return false;
    const uint64_t size = out.size() - offset;
    if (!io.Align32() || out.size() > UINT32_MAX) return false;
    layout.placed[i] = {icUInt32Number(offset), icUInt32Number(size)};
    written.emplace(tag, layout.placed[i]);
  }
  for (size_t i = 0; i < m_tags.size(); ++i) {
    uint8_t* d = out.data() + icHeaderSize + 4 + kDirEntryBytes * i;
    Put32(d, m_tags[i].sig);
    Put32(d + 4, layout.placed[i].first);
    Put32(d + 8, layout.placed[i].second);
  }
  Put32(out.data(), icUInt32Number(out.size()));
  std::memcpy(layout.id, m_Header.profileID, 16);
  if (!IsZeroID(m_Header.profileID)) {
    ComputeProfileID(out, layout.id);
    std::memcpy(out.data() + 84, layout.id, 16);
  }
  return true;
}

bool CIccProfile::Serialize(std::vector<uint8_t>& out) const {
  Layout layout;
  return Build(out, layout);
}

bool CIccProfile::Write(CIccIO* io) {
  std::vector<uint8_t> image;
  Layout layout;
  if (!Build(image, layout)) return false;
  if (io->Write8(image.data(), image.size()) != image.size()) return false;
  m_Header.size = icUInt32Number(image.size());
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
