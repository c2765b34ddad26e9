#include "IccProfile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <set>
#include <unordered_map>

#include "IccByteReader.h"
#include "IccTagFactory.h"
#include "IccUtil.h"
#include "platform/platform.h"

namespace {

constexpr icUInt32Number kDirEntryBytes = 12;
constexpr size_t kHeadBytes = icHeaderSize + 4;  // the header and the tag count

void EncodeHeader(const icHeader& h, uint8_t* b) {
  icPutBE<uint32_t>(b + 0, h.size);
  icPutBE<uint32_t>(b + 4, h.cmmId);
  icPutBE<uint32_t>(b + 8, h.version);
  icPutBE<uint32_t>(b + 12, h.deviceClass);
  icPutBE<uint32_t>(b + 16, h.colorSpace);
  icPutBE<uint32_t>(b + 20, h.pcs);
  const icUInt16Number d[6] = {h.date.year, h.date.month, h.date.day, h.date.hours, h.date.minutes, h.date.seconds};
  for (int i = 0; i < 6; ++i) icPutBE<uint16_t>(b + 24 + 2 * i, d[i]);
  icPutBE<uint32_t>(b + 36, h.magic);
  icPutBE<uint32_t>(b + 40, h.platform);
  icPutBE<uint32_t>(b + 44, h.flags);
  icPutBE<uint32_t>(b + 48, h.manufacturer);
  icPutBE<uint32_t>(b + 52, h.model);
  icPutBE<uint64_t>(b + 56, h.attributes);
  icPutBE<uint32_t>(b + 64, h.renderingIntent);
  icPutBE<uint32_t>(b + 68, uint32_t(h.illuminant.X));
  icPutBE<uint32_t>(b + 72, uint32_t(h.illuminant.Y));
  icPutBE<uint32_t>(b + 76, uint32_t(h.illuminant.Z));
  icPutBE<uint32_t>(b + 80, h.creator);
  std::memcpy(b + 84, h.profileID, 16);
  std::memcpy(b + 100, h.reserved, 28);
}

// The header from the cursor's next 128 bytes.
bool DecodeHeader(CIccByteReader& r, icHeader& h) {
  uint32_t x, y, z;
  icDateTimeNumber& d = h.date;
  if (!(r.U32(&h.size) && r.U32(&h.cmmId) && r.U32(&h.version) && r.U32(&h.deviceClass) && r.U32(&h.colorSpace) &&
        r.U32(&h.pcs) && r.U16(&d.year) && r.U16(&d.month) && r.U16(&d.day) && r.U16(&d.hours) && r.U16(&d.minutes) &&
        r.U16(&d.seconds) && r.U32(&h.magic) && r.U32(&h.platform) && r.U32(&h.flags) && r.U32(&h.manufacturer) &&
        r.U32(&h.model) && r.U64(&h.attributes) && r.U32(&h.renderingIntent) && r.U32(&x) && r.U32(&y) && r.U32(&z) &&
        r.U32(&h.creator) && r.Copy(h.profileID, 16) && r.Copy(h.reserved, 28)))
    return false;
  h.illuminant = {icS15Fixed16Number(x), icS15Fixed16Number(y), icS15Fixed16Number(z)};
  return true;
}

bool IsZeroID(const icUInt8Number id[16]) {
  for (int i = 0; i < 16; ++i)
    if (id[i]) return false;
  return true;
}

const uint8_t kZeros[4] = {0, 0, 0, 0};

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
  std::set<const CIccTag*> distinct;
  for (const IccTagEntry& e : m_tags) distinct.insert(e.tag);
  for (const CIccTag* t : distinct) delete t;
  m_tags.clear();
  std::memset(&m_Header, 0, sizeof(m_Header));
}

void CIccProfile::InitHeader() {
  icHeader& h = m_Header;
  std::memset(&h, 0, sizeof(h));
  h.cmmId = icSigSampleICC;
  h.version = 0x04000000;
  h.pcs = icSigLabData;
  icUtcNow(h.date);  // a clock that cannot be read leaves the date zero
  h.magic = icMagicNumber;
  h.illuminant = {icDtoF(0.9642f), icDtoF(1.0f), icDtoF(0.8249f)};
  h.creator = icSigSampleICC;
}

bool CIccProfile::Read(CIccIO* io) {
  Cleanup();
  const uint64_t start = io->Tell(), end = io->GetLength();
  const uint64_t length = end > start ? end - start : 0;
  bool ok = false;
  try {
    if (const uint8_t* data = io->Data()) {
      ok = ReadTags(data + start, length, length);
    } else {
      // A stream not in memory is read once, as far as the header, the
      // directory and the bytes any tag may use reach (into memory that is
      // not cleared first: every byte of it is read).
      uint8_t head[kHeadBytes];
      if (io->Read8(head, sizeof(head)) != sizeof(head)) return false;
      const uint32_t count = icGetBE32(head + icHeaderSize);
      if (count > kMaxTags || uint64_t(count) * kDirEntryBytes > length - kHeadBytes) return false;
      std::vector<uint8_t> dir(size_t(count) * kDirEntryBytes);
      if (io->Read8(dir.data(), dir.size()) != dir.size()) return false;
      const size_t start = kHeadBytes + dir.size();
      uint64_t reach = start;
      for (uint32_t i = 0; i < count; ++i) {
        const uint64_t off = icGetBE32(dir.data() + kDirEntryBytes * i + 4);
        const uint64_t size = icGetBE32(dir.data() + kDirEntryBytes * i + 8);
        reach = std::max(reach, std::min(length, off + size + kMaxBytesPastTag));
      }
      auto bytes = std::make_unique_for_overwrite<uint8_t[]>(size_t(reach));
      std::memcpy(bytes.get(), head, kHeadBytes);
      if (!dir.empty()) std::memcpy(bytes.get() + kHeadBytes, dir.data(), dir.size());
      const size_t more = size_t(reach) - start;
      if (more && io->Read8(bytes.get() + start, more) != more) return false;
      ok = ReadTags(bytes.get(), reach, length);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) Cleanup();
  return ok;
}

bool CIccProfile::ReadTags(const uint8_t* source, uint64_t length, uint64_t sourceLength) {
  CIccByteReader r(source, size_t(std::min<uint64_t>(length, std::numeric_limits<size_t>::max())));
  uint32_t count;
  if (!DecodeHeader(r, m_Header) || m_Header.magic != icMagicNumber || !r.U32(&count)) return false;
  if (count > kMaxTags || !r.Holds(count, kDirEntryBytes)) return false;

  // The whole directory is checked before any tag is read: every entry
  // starts past the header with its type signature in the source (64-bit
  // arithmetic: no offset plus size wraps).
  m_tags.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    IccTagEntry e{0, 0, 0, nullptr, {}, nullptr};
    r.U32(&e.sig);
    r.U32(&e.offset);
    r.U32(&e.size);
    if (e.offset < icHeaderSize || uint64_t(e.offset) + 4 > length) return false;
    m_tags.push_back(std::move(e));
  }
  // Entries at one offset share one object, read for the first of them
  // (which must have a size): found through the entries sorted by offset.
  std::vector<uint32_t> order(count), first(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [this](uint32_t a, uint32_t b) { return m_tags[a].offset < m_tags[b].offset; });
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t i = order[k];
    first[i] = k > 0 && m_tags[order[k - 1]].offset == m_tags[i].offset ? first[order[k - 1]] : i;
    if (first[i] == i && m_tags[i].size == 0) return false;
  }

  // What the tags hold, against a budget linear in the source, each block
  // as the heap holds it (icHeapBytes).
  const uint64_t budget = kMaxHeldBytesPerSourceByte * sourceLength + kHeldBytesFloor;
  uint64_t held = uint64_t(count) * (sizeof(IccTagEntry) + 2 * sizeof(uint32_t));
  // Kept bytes of n bytes: their block, and for shared ones the block of
  // the vector with its counts.
  const auto keptCost = [](uint64_t n) -> uint64_t {
    const size_t shared =
        n >= CIccTag::kShareKeptFrom ? icHeapBytes(sizeof(std::vector<uint8_t>) + 2 * sizeof(void*)) : 0;
    return icHeapBytes(size_t(n)) + shared;
  };
  for (uint32_t i = 0; i < count; ++i) {
    IccTagEntry& e = m_tags[i];
    if (first[i] != i) {
      e.tag = m_tags[first[i]].tag;
      continue;
    }
    const uint64_t at = e.offset;
    // The tag's recorded bytes as far as the source has them, and the bytes
    // its reader may use past them.
    const uint64_t recorded = std::min<uint64_t>(e.size, length - at);
    const uint64_t span = std::min<uint64_t>(uint64_t(e.size) + kMaxBytesPastTag, length - at);
    std::unique_ptr<CIccTag> tag(CIccSpecTagFactory::CreateTag(icGetBE32(source + at)));
    const uint8_t* bytes = source + at;
    // Kept bytes worth referring to are shared with the tag's reader.
    const bool keeps = !tag->IsVerbatim();
    std::shared_ptr<const std::vector<uint8_t>> kept;
    if (keeps) {
      held += keptCost(recorded);
      if (held > budget) return false;
      if (recorded >= CIccTag::kShareKeptFrom)
        kept = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + recorded);
    }
    uint64_t keep = keeps ? recorded : 0;
    // The tag reads from its recorded bytes alone. Only when they do not
    // hold what it reads by count ('curv', 'desc') does it read again with
    // the bytes past them, and those it used are kept with it: it is written
    // back from its kept bytes, which must read again on their own.
    CIccMemIO io;
    io.AttachTag(bytes, size_t(recorded), kept);
    io.SetAllowance(budget - held);
    if (!tag->Read(e.size, &io)) {
      if (span == recorded) return false;
      tag.reset(CIccSpecTagFactory::CreateTag(icGetBE32(bytes)));
      io.AttachTag(bytes, size_t(span), kept);
      if (!tag->Read(e.size, &io)) return false;
      if (keeps && io.Reach() > recorded) {
        held += keptCost(io.Reach()) - keptCost(recorded);
        if (held > budget) return false;
        keep = io.Reach();
        if (kept) kept = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + keep);
      }
    }
    held += tag->HeldBytes();
    if (held > budget) return false;
    if (kept)
      e.keptShared = std::move(kept);
    else if (keep >= CIccTag::kShareKeptFrom)
      e.keptShared = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + keep);
    else
      e.keptOwn.assign(bytes, bytes + keep);
    e.tag = tag.release();
  }
  return true;
}

bool CIccProfile::Build(Layout& layout) const {
  const uint64_t dirEnd = icHeaderSize + 4 + uint64_t(kDirEntryBytes) * m_tags.size();
  if (dirEnd > UINT32_MAX) return false;
  layout.head.assign(size_t(dirEnd), 0);
  uint8_t* head = layout.head.data();
  EncodeHeader(m_Header, head);
  icPutBE<uint32_t>(head + icHeaderSize, icUInt32Number(m_tags.size()));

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
    if (const std::vector<uint8_t>* kept = m_tags[i].Kept()) {
      piece.data = kept->data();
      piece.size = kept->size();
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
    icPutBE<uint32_t>(d, m_tags[i].sig);
    icPutBE<uint32_t>(d + 4, layout.placed[i].first);
    icPutBE<uint32_t>(d + 8, layout.placed[i].second);
  }
  layout.total = offset;
  icPutBE<uint32_t>(head, icUInt32Number(offset));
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

bool CIccProfile::Erase(std::vector<IccTagEntry>::iterator it) {
  const CIccTag* tag = it->tag;
  IccTagEntry gone = std::move(*it);
  m_tags.erase(it);
  // The first entry that still shares the object holds its kept bytes.
  for (IccTagEntry& e : m_tags) {
    if (e.tag != tag) continue;
    if (!e.Kept()) {
      e.keptOwn = std::move(gone.keptOwn);
      e.keptShared = std::move(gone.keptShared);
    }
    return true;
  }
  return false;
}

const CIccTag* CIccProfile::FindTag(icTagSignature sig) const {
  for (const IccTagEntry& e : m_tags)
    if (e.sig == sig) return e.tag;
  return nullptr;
}

CIccTag* CIccProfile::EditTag(icTagSignature sig) {
  auto it = std::find_if(m_tags.begin(), m_tags.end(), [sig](const IccTagEntry& e) { return e.sig == sig; });
  if (it == m_tags.end()) return nullptr;
  bool shared = false;
  for (const IccTagEntry& e : m_tags)
    if (&e != &*it && e.tag == it->tag) shared = true;
  if (shared) {
    // The other entries keep the object as it is; this signature gets a copy
    // of its own, attached anew: at the end of the table, with offset and
    // size 0 until the next write.
    std::unique_ptr<CIccTag> copy(it->tag->NewCopy());
    Erase(it);
    m_tags.push_back({sig, 0, 0, copy.get(), {}, nullptr});
    return copy.release();
  }
  it->keptOwn = std::vector<uint8_t>();
  it->keptShared.reset();
  // The profile owns its tags; they are const only to everyone else.
  return const_cast<CIccTag*>(it->tag);
}

bool CIccProfile::AttachTag(icTagSignature sig, CIccTag* tag) {
  if (!tag) return false;
  for (const IccTagEntry& e : m_tags)
    if (e.sig == sig) return e.tag == tag;
  m_tags.push_back({sig, 0, 0, tag, {}, nullptr});
  return true;
}

bool CIccProfile::DeleteTag(icTagSignature sig) {
  for (auto it = m_tags.begin(); it != m_tags.end(); ++it) {
    if (it->sig != sig) continue;
    const CIccTag* tag = it->tag;
    if (!Erase(it)) delete tag;
    return true;
  }
  return false;
}
