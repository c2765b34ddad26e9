/*
 * Lays out an ICC profile in memory: header, tag directory, then the tag data. Offsets and the
 * total size are not known while writing, so they go in as zeros and are patched once the data is
 * placed.
 */
#include "profile_image.h"

std::vector<uint8_t> MakeProfileImage(const std::vector<TagBytes>& tags, uint32_t version, const char* cls,
                                      const char* space, const char* pcs) {
  Bytes b;
  b.u32(0).sig("TEST").u32(version).sig(cls).sig(space).sig(pcs);
  b.u16(2026).u16(12).u16(22).u16(12).u16(0).u16(0);
  b.sig("acsp").u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
  b.u32(0x0000F6D6).u32(0x00010000).u32(0x0000D32D);
  b.sig("TEST").zeros(16).zeros(28);
  b.u32(uint32_t(tags.size()));
  size_t dir = b.size();
  for (size_t i = 0; i < tags.size(); ++i) b.sig(tags[i].sig).u32(0).u32(0);
  for (size_t i = 0; i < tags.size(); ++i) {
    size_t at = b.size();
    b.raw(tags[i].data);
    // The size recorded is that of the data alone, without the padding added next.
    b.put32(dir + 12 * i + 4, uint32_t(at)).put32(dir + 12 * i + 8, uint32_t(tags[i].data.size()));
    b.pad4();
  }
  std::vector<uint8_t> out = b.vec();
  Bytes sz;
  sz.u32(uint32_t(out.size()));
  for (int i = 0; i < 4; ++i) out[i] = sz.vec()[i];
  return out;
}
