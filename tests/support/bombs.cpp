/*
 * Builds ICC profile images whose directory entries overlap, share data or declare more than they
 * store, so a small file describes far more content than it holds. Most builders start with Head,
 * append one 12-byte directory entry per tag from offset 132, then the tag data, and finish with
 * Sized. The offsets are computed before the data is written, so the order and size of each append
 * must match them.
 */
#include "bombs.h"

#include <algorithm>
#include <iterator>

#include "bytes.h"
#include "profile_image.h"

namespace {

// A v4 display header (MakeProfileImage's) with the directory to be filled.
Bytes Head(size_t tags) {
  Bytes b;
  b.raw(MakeProfileImage({}));
  b.put32(128, uint32_t(tags));
  return b;
}

// Call this last: padding changes the length, and the size field at offset 0 has to count it.
std::vector<uint8_t> Sized(Bytes& b) {
  b.pad4();
  b.put32(0, uint32_t(b.size()));
  return b.vec();
}

}  // namespace

std::vector<uint8_t> RunOnCurvImage(size_t tags, size_t imageBytes) {
  Bytes b = Head(tags);
  const size_t dir = 132, first = dir + 12 * tags;
  for (size_t i = 0; i < tags; ++i) b.u32(0x63300000u + uint32_t(i)).u32(uint32_t(first + 12 * i)).u32(12);
  const size_t end = std::max(imageBytes, first + 12 * tags);
  for (size_t i = 0; i < tags; ++i) {
    const size_t at = first + 12 * i;
    // The count runs to the end of the image although the entry records 12 bytes. With 2 tags and
    // 200 bytes, the first curve sits at 156 and claims (200 - 156 - 12) / 2 = 16 values.
    b.sig("curv").u32(0).u32(uint32_t((end - at - 12) / 2));
  }
  b.zeros(end - b.size());
  return Sized(b);
}

std::vector<uint8_t> DistinctOffsetDirectory(size_t tags) {
  Bytes b = Head(tags);
  // Offsets advance by 4 while entries take 12 bytes, so each tag points into the directory
  // itself.
  for (size_t i = 0; i < tags; ++i) b.u32(0x64000000u + uint32_t(i)).u32(uint32_t(132 + 4 * i)).u32(4);
  return Sized(b);
}

std::vector<uint8_t> OverlappingTagsImage(size_t tags, size_t imageBytes, const char* type) {
  Bytes b = Head(tags);
  const size_t first = 132 + 12 * tags;
  const size_t end = std::max(imageBytes, first + 4 * tags + 20);
  for (size_t i = 0; i < tags; ++i) {
    const size_t at = first + 4 * i;
    // Every tag runs to the common end; repeating the type signature every 4 bytes puts one at
    // each tag's start.
    b.u32(0x6F000000u + uint32_t(i)).u32(uint32_t(at)).u32(uint32_t(end - at));
  }
  while (b.size() < end) b.sig(type);
  return Sized(b);
}

std::vector<uint8_t> SharedStringMlucImage(size_t tags, uint32_t recordsPerTag, uint32_t stringBytes) {
  Bytes tag;
  tag.sig("mluc").u32(0).u32(recordsPerTag).u32(12);
  const uint32_t text = 16 + 12 * recordsPerTag;
  // All records point at one string, while the split of r keeps their language and country pairs
  // distinct: r = 300 gives 0x612C and 1.
  for (uint32_t r = 0; r < recordsPerTag; ++r) tag.u16(0x6100 + (r & 0xFF)).u16(r >> 8).u32(stringBytes).u32(text);
  for (uint32_t k = 0; k < stringBytes / 2; ++k) tag.u16(0x41);
  std::vector<TagBytes> all;
  for (size_t i = 0; i < tags; ++i) all.push_back({"desc", tag.vec()});
  std::vector<uint8_t> image = MakeProfileImage(all);
  // Distinct signatures, so that every entry is a tag of its own.
  for (size_t i = 0; i < tags; ++i) {
    const uint32_t sig = 0x6D000000u + uint32_t(i);
    for (int k = 0; k < 4; ++k) image[132 + 12 * i + k] = uint8_t(sig >> (24 - 8 * k));
  }
  return image;
}

std::vector<uint8_t> OverlappingLut8Image(size_t tags, uint8_t inputs, uint8_t grid, uint8_t outputs) {
  static const char* const kSigs[] = {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2", "gamt"};
  tags = std::min(tags, std::size(kSigs));
  size_t values = outputs;
  for (uint8_t i = 0; i < inputs; ++i) values *= grid;
  // For 3 inputs, grid 2 and 3 outputs, values is 24 and body 768 + 24 + 768 = 1560.
  const size_t head = 48, body = 256 * size_t(inputs) + values + 256 * size_t(outputs);
  const size_t first = 132 + 12 * tags, end = first + head * tags + body;
  Bytes b = Head(tags);
  for (size_t i = 0; i < tags; ++i)
    b.sig(kSigs[i]).u32(uint32_t(first + head * i)).u32(uint32_t(end - first - head * i));
  for (size_t i = 0; i < tags; ++i) {
    b.sig("mft1").u32(0).u8(inputs).u8(outputs).u8(grid).u8(0);
    // Entries 0, 4 and 8 are 1.0 in 16.16 fixed point, the identity matrix.
    for (int k = 0; k < 9; ++k) b.u32(k % 4 == 0 ? 0x10000 : 0);
  }
  for (size_t i = 0; i < body; ++i) b.u8(uint8_t(i * 7 + 3));
  return Sized(b);
}

std::vector<uint8_t> OverlappingVcgtImage(size_t tags, uint16_t entries) {
  // The last tag fits exactly; earlier ones read the following headers as table data.
  const size_t head = 20, first = 132 + 12 * tags, end = first + head * tags + 3 * size_t(entries);
  Bytes b = Head(tags);
  for (size_t i = 0; i < tags; ++i)
    b.u32(0x76000000u + uint32_t(i)).u32(uint32_t(first + head * i)).u32(uint32_t(end - first - head * i));
  for (size_t i = 0; i < tags; ++i) b.sig("vcgt").u32(0).u32(0).u16(3).u16(entries).u16(1).u16(0);
  for (size_t i = 0; i < 3 * size_t(entries); ++i) b.u8(uint8_t(i));
  return Sized(b);
}
