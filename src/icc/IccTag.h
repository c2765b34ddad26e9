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
#include <vector>

#include "IccDefs.h"
#include "IccIO.h"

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

  bool HasSourceBytes() const { return !m_source.empty(); }
  const std::vector<uint8_t>& SourceBytes() const { return m_source; }
  void KeepSourceBytes(std::vector<uint8_t> bytes) { m_source = std::move(bytes); }
  // Drops the kept source bytes: the tag is written from its model from now on.
  void Modified() {
    m_source.clear();
    m_source.shrink_to_fit();
  }

  // Bytes 4-7 of every tag: kept on reading, written back; 0 when new.
  icUInt32Number m_nReserved = 0;

 protected:
  CIccTag(const CIccTag&) = default;
  CIccTag& operator=(const CIccTag&) = default;

  // Reads the type signature and the reserved word; false on a short source.
  bool ReadTypeAndReserved(CIccIO* io, icTagTypeSignature& type);
  // Writes the type signature and the reserved word.
  bool WriteTypeAndReserved(CIccIO* io) const;

 private:
  std::vector<uint8_t> m_source;
};

// Largest count of items of itemBytes each that the bytes left in the source
// can back; what a reader checks before it allocates from a count.
inline bool icSourceHolds(const CIccIO* io, uint64_t count, uint64_t itemBytes) {
  uint64_t left = io->Remaining();
  return itemBytes == 0 || count <= left / itemBytes;
}
