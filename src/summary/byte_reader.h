// The summary reader's one view of untrusted bytes: a big-endian cursor over
// (pointer, length). Every read checks the bytes left before it moves, and a
// read that does not fit fails without moving, so no value ever comes from
// past the end. Positions and counts are compared as subtractions or in
// 64-bit arithmetic, so no sum of two file numbers can wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tesso::summary {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Remaining() const { return size_ - pos_; }

  // Moves to an absolute position, at most the end.
  bool Seek(uint64_t pos) {
    if (pos > size_) return false;
    pos_ = size_t(pos);
    return true;
  }
  bool Skip(uint64_t n) {
    if (n > Remaining()) return false;
    pos_ += size_t(n);
    return true;
  }
  // A view of the next n bytes, which stay owned by the caller of the reader.
  bool View(uint64_t n, const uint8_t** out) {
    if (n > Remaining()) return false;
    *out = data_ + pos_;
    pos_ += size_t(n);
    return true;
  }
  bool Copy(void* out, size_t n) {
    const uint8_t* p;
    if (!View(n, &p)) return false;
    std::memcpy(out, p, n);
    return true;
  }
  bool U8(uint8_t* v) {
    const uint8_t* p;
    if (!View(1, &p)) return false;
    *v = p[0];
    return true;
  }
  bool U16(uint16_t* v) {
    const uint8_t* p;
    if (!View(2, &p)) return false;
    *v = uint16_t(p[0] << 8 | p[1]);
    return true;
  }
  bool U32(uint32_t* v) {
    const uint8_t* p;
    if (!View(4, &p)) return false;
    *v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    return true;
  }
  // An s15Fixed16Number decoded exactly: the signed integer part plus the
  // unsigned fraction over 65536.
  bool S15Fixed16(double* v) {
    uint16_t whole, fraction;
    if (!U16(&whole) || !U16(&fraction)) return false;
    *v = double(int16_t(whole)) + double(fraction) / 65536.0;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace tesso::summary
