// The in-memory ICC profile: header, ordered tag table and tag objects, and
// the reading and writing of whole profiles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "IccDefs.h"
#include "IccIO.h"
#include "IccTag.h"

struct IccTagEntry {
  icTagSignature sig;
  icUInt32Number offset;  // of the last read or write; 0 for a new entry
  icUInt32Number size;    // likewise
  const CIccTag* tag;     // owned by the profile; may be shared with other entries

  // The bytes the tag was read from, written back verbatim until the tag is
  // changed through CIccProfile::EditTag; null for a tag made by code or
  // changed, and for a tag whose model reproduces its bytes itself
  // (CIccTag::IsVerbatim). Of entries that share an object, the first holds
  // them.
  const std::vector<uint8_t>* Kept() const {
    if (keptShared) return keptShared.get();
    return keptOwn.empty() ? nullptr : &keptOwn;
  }

  // Kept bytes of at least CIccTag::kShareKeptFrom bytes are held shared, so
  // that the tag's model may refer to ranges of them; fewer are held here,
  // which costs no second allocation.
  std::vector<uint8_t> keptOwn;
  std::shared_ptr<const std::vector<uint8_t>> keptShared;
};

class CIccProfile {
 public:
  // Read refuses a directory of more tags than this; no real profile comes
  // near it.
  static constexpr uint32_t kMaxTags = 10000;
  // The most bytes a tag's reader may use past the tag's recorded size: a
  // 'curv' table and the Unicode and ScriptCode parts of a 'desc' are read
  // by their own counts, as ICC readers always have, and real profiles
  // record such tags a little short. Those bytes are kept with the tag.
  static constexpr uint32_t kMaxBytesPastTag = 16384;
  // Read refuses a profile whose tags hold more than this many bytes per
  // byte of the source, plus kHeldBytesFloor: their kept bytes, the bytes
  // read past recorded sizes and every decoded model (CIccTag::HeldBytes),
  // each heap block counted as the heap holds it (icHeapBytes). Overlapping
  // tags reach it; real profiles hold little more than their file. So the
  // memory an open holds grows linearly with the source, and reading the
  // open profile adds nothing to it (values are decoded into the reader's
  // memory). A change adds what its model needs: a LUT tag changed through
  // its CLUT holds that table decoded from then on, 4 bytes per value (4
  // times a lut8's stored values, twice a lut16's), its kept bytes dropped.
  static constexpr uint64_t kMaxHeldBytesPerSourceByte = 3;
  static constexpr uint64_t kHeldBytesFloor = uint64_t(1) << 20;

  CIccProfile();
  ~CIccProfile();
  CIccProfile(const CIccProfile&) = delete;
  CIccProfile& operator=(const CIccProfile&) = delete;

  icHeader m_Header;

  // Sets every header field to the defaults of a new profile (dated now,
  // UTC); the tag table is not touched.
  void InitHeader();

  // Reads a whole profile from the stream's current position, replacing
  // everything held. The directory is checked whole before any tag is read;
  // each tag then reads from a stream over its own bytes. On failure the
  // profile is left empty (header all zero, no tags).
  bool Read(CIccIO* io);
  // Writes the whole profile. On success the header's size, a non-zero
  // profile ID and every entry's offset and size take the written values.
  // When the sink refuses the complete image (a buffer too short), the
  // header's size takes the image's length and nothing else changes; on any
  // other failure nothing held changes.
  bool Write(CIccIO* io);
  // The bytes Write would produce, without touching anything held.
  bool Serialize(std::vector<uint8_t>& out) const;

  // The object of the first entry with the signature, or null.
  const CIccTag* FindTag(icTagSignature sig) const;
  // The object of the first entry with the signature, for changing; null
  // when absent. The only way to change a tag held by the profile: an
  // object that another entry shares is first copied for this signature
  // (the others keep the original; the copy's entry moves to the end of the
  // table, as an attached tag), and the entry's kept bytes are dropped, so
  // the tag is written from its model from now on. A caller checks its
  // change can be made before it asks, so that a refused change leaves the
  // profile as it was, kept bytes included.
  CIccTag* EditTag(icTagSignature sig);
  // Appends (sig, 0, 0, tag) and takes ownership. Refused (false, the tag
  // stays the caller's) when tag is null or the signature already names a
  // different object; attaching the object already under sig adds nothing.
  bool AttachTag(icTagSignature sig, CIccTag* tag);
  // Removes the first entry with the signature; its object is destroyed
  // unless another entry still refers to it. False when absent.
  bool DeleteTag(icTagSignature sig);

  const std::vector<IccTagEntry>& TagEntries() const { return m_tags; }

  // Destroys every tag and zeroes the header.
  void Cleanup();

 private:
  struct Layout;
  bool Build(Layout& layout) const;
  bool ReadHeader(CIccIO* io);

  // Reads the profile from the first length bytes of a source of
  // sourceLength bytes (the bytes past length are those no tag may use).
  bool ReadTags(const uint8_t* source, uint64_t length, uint64_t sourceLength);
  // Removes the entry; true when another entry still shares its object,
  // which then holds the entry's kept bytes.
  bool Erase(std::vector<IccTagEntry>::iterator it);

  std::vector<IccTagEntry> m_tags;
};
