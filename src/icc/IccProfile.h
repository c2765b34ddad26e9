// The in-memory ICC profile: header, ordered tag table and tag objects, and
// the reading and writing of whole profiles.
#pragma once

#include <cstdint>
#include <vector>

#include "IccDefs.h"
#include "IccIO.h"
#include "IccTag.h"

struct IccTagEntry {
  icTagSignature sig;
  icUInt32Number offset;  // of the last read or write; 0 for a new entry
  icUInt32Number size;    // likewise
  CIccTag* tag;           // may be shared with other entries
};

class CIccProfile {
 public:
  // Read refuses a profile whose distinct tags together span more than this
  // many bytes per byte of the source (overlapping tags), which bounds the
  // memory a read holds by the source's length.
  static constexpr uint64_t kMaxTagBytesPerSourceByte = 4;

  CIccProfile();
  ~CIccProfile();
  CIccProfile(const CIccProfile&) = delete;
  CIccProfile& operator=(const CIccProfile&) = delete;

  icHeader m_Header;

  // Sets every header field to the defaults of a new profile (dated now,
  // UTC); the tag table is not touched.
  void InitHeader();

  // Reads a whole profile from the stream's current position, replacing
  // everything held. On failure the profile is left empty (header all zero,
  // no tags).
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
  CIccTag* FindTag(icTagSignature sig) const;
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

  std::vector<IccTagEntry> m_tags;
};
