// The byte images here are laid out a field group to a line, as the
// format reads; clang-format would give every field a line of its own.
// clang-format off
#include "hostile.h"

#include "bytes.h"
#include "profile_image.h"

namespace {

uint32_t At32(const std::vector<uint8_t>& v, size_t at) {
  return (uint32_t(v[at]) << 24) | (uint32_t(v[at + 1]) << 16) | (uint32_t(v[at + 2]) << 8) | v[at + 3];
}

// Takes the bytes from at up to, but not including, at + n; the caller keeps both ends within v.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
  return std::vector<uint8_t>(v.begin() + long(at), v.begin() + long(at + n));
}

std::vector<uint8_t> XYZTag(double x, double y, double z) {
  // Comes to 20 bytes, an 8-byte head and three 4-byte numbers, so the case that records a size of
  // 19 is short by a single byte.
  return Bytes().sig("XYZ ").u32(0).s15(x).s15(y).s15(z);
}

uint32_t icSig(const char* s) {
  // Each character passes through uint8_t first, since a negative char would otherwise spread its
  // sign bits over the higher bytes.
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) | uint8_t(s[3]);
}

}  // namespace

std::vector<HostileImage> HostileImages() {
  const std::vector<uint8_t> good = MakeProfileImage({{"wtpt", XYZTag(0.1, 0.2, 0.3)}});
  // The tag count is at 128 and the single directory entry follows it: signature at 132, offset at
  // 136, size at 140. The cases below patch these positions.
  const uint32_t tagAt = At32(good, 136);
  // Patches a fresh copy of the good image, so that a case carries only the change it names and no
  // case affects the next.
  auto with = [&](size_t at, uint32_t v) { Bytes b; b.raw(good).put32(at, v); return b.vec(); };
  // The sizes are chosen to defeat 32-bit sums: in "offset + size wraps" the two add up to 2^32 +
  // 16, which is 16 in 32 bits. The count cases declare far more than follows: 0xFFFFFFFF curve
  // entries of two bytes are almost 8 GiB, with 180 bytes present. In the lutAtoB cases the CLUT
  // offset is 32, directly after the tag's head, so that a reader gets as far as the grid sizes.
  return {
      {"empty", {}},
      {"short header", Slice(good, 0, 100)},
      {"header without count", Slice(good, 0, 128)},
      {"bad magic", with(36, icSig("ascp"))},
      {"huge tag count", with(128, 0xFFFFFFFF)},
      {"directory cut short", with(128, 3)},
      {"offset past the end", with(136, 0x10000)},
      {"offset below 128", with(136, 64)},
      {"size 0", with(140, 0)},
      {"offset + size wraps", with(140, uint32_t(0 - tagAt + 16))},
      // 0xFFFFFFFD + 4 wraps to 1 in 32 bits, which would pass a check of
      // the type signature against the data.
      {"offset 3 below 2^32", with(136, 0xFFFFFFFD)},
      {"size beyond the data", with(140, 0x7FFFFFF0)},
      {"type cut short", Slice(with(136, uint32_t(good.size() - 2)), 0, good.size())},
      {"XYZ under 20 bytes", with(140, 19)},
      {"unknown type beyond the data", Bytes().raw(with(140, 4000)).put32(tagAt, icSig("abcd")).vec()},
      {"text of 7 bytes", MakeProfileImage({{"cprt", Bytes().sig("text").u8(0).u8(0).u8(0)}})},
      {"curve of 4 billion entries",
       MakeProfileImage({{"rTRC", Bytes().sig("curv").u32(0).u32(0xFFFFFFFF).zeros(180)}})},
      {"mluc with a huge record count",
       MakeProfileImage({{"desc", Bytes().sig("mluc").u32(0).u32(0xFFFFFFFF).u32(12).zeros(24)}})},
      {"lut16 CLUT of 255 points in 15 dimensions",
       MakeProfileImage({{"A2B0", Bytes().sig("mft2").u32(0).u8(15).u8(3).u8(255).u8(0).zeros(36).u16(2).u16(2).zeros(200)}})},
      {"lutAtoB CLUT of 255 points in 15 dimensions",
       MakeProfileImage({{"A2B0", Bytes().sig("mAB ").u32(0).u8(15).u8(3).u16(0).u32(0).u32(0).u32(0).u32(32).u32(0)
                                      .u8(255).u8(255).u8(255).u8(255).u8(255).u8(255).u8(255).u8(255)
                                      .u8(255).u8(255).u8(255).u8(255).u8(255).u8(255).u8(255).u8(0)
                                      .u8(2).zeros(3).zeros(64)}})},
      // 16^7 = 2^28 grid points and not one value: a reader of every point
      // would loop over them with nothing to read.
      {"lut16 CLUT of 16 points in 7 dimensions and no outputs",
       MakeProfileImage({{"A2B0", Bytes().sig("mft2").u32(0).u8(7).u8(0).u8(16).u8(0)
                                      .s15(1).s15(0).s15(0).s15(0).s15(1).s15(0).s15(0).s15(0).s15(1)
                                      .u16(2).u16(2)
                                      .u16(0).u16(0xFFFF).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF)
                                      .u16(0).u16(0xFFFF).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF)}})},
      {"lutAtoB CLUT of 16 points in 7 dimensions and no outputs",
       MakeProfileImage({{"A2B0", Bytes().sig("mAB ").u32(0).u8(7).u8(0).u16(0).u32(0).u32(0).u32(0).u32(32).u32(0)
                                      .u8(16).u8(16).u8(16).u8(16).u8(16).u8(16).u8(16).zeros(9)
                                      .u8(2).zeros(3)}})},
  };
}
