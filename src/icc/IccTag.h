// The base tag class of the ICC core.
//
// A tag read from a source keeps that source's bytes until something changes
// it, and is written back from them verbatim: opening and saving a profile
// loses nothing the tag carried. Every mutating member of a tag class calls
// Modified(), which drops the kept bytes; reading members are const and keep
// them. Sub-objects (curves, CLUT, matrix) are only reachable for editing
// through members that call Modified() on the owning tag.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "IccDefs.h"
#include "IccIO.h"

// The kept bytes of a tag being read and the stream position of their first
// byte: where a reader may find the bytes at the stream's position without
// copying them.
struct icSourceView {
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // null: no kept bytes
  icUInt64Number start = 0;

  // The offset within bytes of the n bytes at stream position pos, when they
  // all lie there.
  bool Covers(icUInt64Number pos, icUInt64Number n, size_t& offset) const {
    if (!bytes || pos < start) return false;
    const icUInt64Number rel = pos - start, size = bytes->size();
    if (rel > size || n > size - rel) return false;
    offset = size_t(rel);
    return true;
  }
};

class CIccTag {
 public:
  CIccTag() = default;
  virtual ~CIccTag() = default;

  // An independent deep copy (kept source bytes included).
  virtual CIccTag* NewCopy() const;
  virtual icTagTypeSignature GetType() const { return icMaxEnumType; }
  virtual const char* GetClassName() const { return "CIccTag"; }
  // True for the LUT (multi-block) types.
  virtual bool IsMBBType() const { return false; }
  // True for a class whose Write() already reproduces its source verbatim,
  // so the profile reader need not keep a second copy of the bytes.
  virtual bool IsVerbatim() const { return false; }

  // Reads the tag from the source positioned at its type signature; size
  // counts from the type signature on. The base class refuses.
  virtual bool Read(icUInt32Number size, CIccIO* io);
  // Writes the whole tag from its type signature on; false when the sink
  // refuses bytes or the tag cannot be written. The base class refuses.
  virtual bool Write(CIccIO* io) const;

  // What the profile writer calls: the kept source bytes when there are
  // any, else Write().
  bool WriteTag(CIccIO* io) const;

  bool HasSourceBytes() const { return !SourceBytes().empty(); }
  // The kept bytes; empty when there are none.
  const std::vector<uint8_t>& SourceBytes() const;
  // The profile reader keeps a tag's bytes before the tag reads itself, so
  // that Read can leave large blocks of values in them (see SharedSource).
  void KeepSourceBytes(std::vector<uint8_t> bytes);
  // Drops the kept source bytes: the tag is written from its model from now
  // on. Sub-objects that still refer to them keep them alive.
  void Modified() { m_source = std::vector<uint8_t>(); }

  // Bytes 4-7 of every tag: kept on reading, written back; 0 when new.
  icUInt32Number m_nReserved = 0;

 protected:
  CIccTag(const CIccTag&) = default;
  CIccTag& operator=(const CIccTag&) = default;

  // Reads the type signature and the reserved word; false on a short source.
  bool ReadTypeAndReserved(CIccIO* io, icTagTypeSignature& type);
  // Writes the type signature and the reserved word.
  bool WriteTypeAndReserved(CIccIO* io) const;

  // For a Read that starts at the stream's current position: the bytes
  // kept for it just before (by KeepSourceBytes), as shared, immutable
  // storage, so that the reader may let a sub-object refer to a range of
  // them instead of copying it. Only the first Read after KeepSourceBytes
  // gets them; any other gets an empty view, and so do bytes too few to be
  // worth sharing. Copies of the tag share the bytes, and Modified() drops
  // only this tag's share.
  icSourceView TakeSourceView(const CIccIO* io);

 private:
  // Kept bytes from this many on are held shared; fewer are held in the
  // tag itself, which costs no second allocation.
  static constexpr size_t kShareSourceFrom = 4096;

  bool m_sourceFresh = false;  // kept shared, and not yet taken by a Read
  std::variant<std::vector<uint8_t>, std::shared_ptr<const std::vector<uint8_t>>> m_source;
};


// Largest count of items of itemBytes each that the bytes left in the source
// can back; what a reader checks before it allocates from a count.
inline bool icSourceHolds(const CIccIO* io, uint64_t count, uint64_t itemBytes) {
  uint64_t left = io->Remaining();
  return itemBytes == 0 || count <= left / itemBytes;
}
