// The base tag class of the ICC core.
//
// A tag is the decoded model of one tag type. The bytes a tag was read from
// are not the tag's: the profile keeps them in the tag's directory entry and
// writes them back verbatim until the tag is changed through the profile
// (CIccProfile::EditTag), so opening and saving a profile loses nothing the
// tag carried. Reading members of a tag are const; every mutating member
// checks its arguments first and changes nothing when it refuses.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "IccDefs.h"
#include "IccIO.h"

// The heap one block of n bytes takes, its allocator's bookkeeping and
// rounding included (glibc's malloc: n + 8 rounded up to 16, at least 32
// bytes; others are alike): what HeldBytes counts for each block, so that
// many small blocks count what they cost. 0 for no block.
constexpr size_t icHeapBytes(size_t n) {
  if (n == 0) return 0;
  const size_t chunk = (n + 8 + 15) & ~size_t(15);
  return chunk < 32 ? 32 : chunk;
}

// The kept bytes of a tag being read and the stream position of their first
// byte: where a reader may find the bytes at the stream's position without
// copying them (see CIccTag::SourceViewOf).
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

  // An independent deep copy.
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

  // Heap bytes the decoded model holds beyond the kept bytes it refers to,
  // the object itself included, each block as icHeapBytes counts it: what
  // the profile reader counts against its memory budget. An estimate that
  // never falls far short.
  virtual size_t HeldBytes() const { return icHeapBytes(sizeof(*this)); }

  // Bytes 4-7 of every tag: kept on reading, written back; 0 when new.
  icUInt32Number GetReserved() const { return m_nReserved; }
  void SetReserved(icUInt32Number reserved) { m_nReserved = reserved; }

 protected:
  CIccTag(const CIccTag&) = default;
  CIccTag& operator=(const CIccTag&) = default;

  // Reads the type signature and the reserved word; false on a short source.
  bool ReadTypeAndReserved(CIccIO* io, icTagTypeSignature& type);
  // Writes the type signature and the reserved word.
  bool WriteTypeAndReserved(CIccIO* io) const;

  // The handshake between the profile reader and a tag's Read. The profile
  // reader copies the bytes the directory gives a tag (as far as the source
  // holds them) into the tag's kept bytes first, then calls Read on a
  // stream over the tag's own bytes that starts, at position 0, with
  // exactly those kept bytes (CIccMemIO::AttachTag); bytes past them on the
  // stream are those the reader may use past the tag's recorded size. So a
  // reader may let a sub-object (a CLUT, a table) refer to a range of the
  // kept bytes, shared and immutable, instead of copying it: the view gives
  // the kept bytes and the stream position of their first byte. A stream
  // without kept bytes (a tag read on its own) gives an empty view, and so
  // do kept bytes too few to be worth sharing.
  static icSourceView SourceViewOf(const CIccIO* io);

 public:
  // Kept bytes from this many on are worth referring to.
  static constexpr size_t kShareKeptFrom = 4096;

 private:
  icUInt32Number m_nReserved = 0;
};

// Largest count of items of itemBytes each that the bytes left in the source
// can back; what a reader checks before it allocates from a count.
inline bool icSourceHolds(const CIccIO* io, uint64_t count, uint64_t itemBytes) {
  uint64_t left = io->Remaining();
  return itemBytes == 0 || count <= left / itemBytes;
}
