// The one view of untrusted bytes in the library: a big-endian cursor over
// (pointer, length), used by the ICC core's profile and tag readers and by
// the profile summary alike, and the big-endian conversions everything else
// uses.
//
// Every read checks the bytes left before it moves, and a read that does
// not fit fails without moving, so no value ever comes from past the end.
// Positions and counts are compared as subtractions or in 64-bit
// arithmetic, so no sum of two file numbers can wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The unsigned integer of sizeof(T) bytes stored big-endian at p.
template <typename T>
inline T icGetBE(const uint8_t* p) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v = T((v << 8) | p[i]);
  return v;
}

// Stores v big-endian in sizeof(T) bytes at p.
template <typename T>
inline void icPutBE(uint8_t* p, T v) {
  for (size_t i = sizeof(T); i-- > 0;) {
    p[i] = uint8_t(v & 0xFF);
    v = T(v >> 8);
  }
}

inline uint16_t icGetBE16(const uint8_t* p) { return icGetBE<uint16_t>(p); }
inline uint32_t icGetBE32(const uint8_t* p) { return icGetBE<uint32_t>(p); }

class CIccByteReader {
 public:
  CIccByteReader() = default;
  CIccByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  size_t Size() const { return size_; }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  // Whether count items of itemBytes each fit in the bytes left: what a
  // reader checks before it allocates from a count.
  bool Holds(uint64_t count, uint64_t itemBytes) const { return itemBytes == 0 || count <= Remaining() / itemBytes; }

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
    if (n) std::memcpy(out, p, n);
    return true;
  }
  bool U8(uint8_t* v) { return Get(v); }
  bool U16(uint16_t* v) { return Get(v); }
  bool U32(uint32_t* v) { return Get(v); }
  bool U64(uint64_t* v) { return Get(v); }
  // An s15Fixed16Number decoded exactly: the signed integer part plus the
  // unsigned fraction over 65536.
  bool S15Fixed16(double* v) {
    uint16_t whole, fraction;
    if (Remaining() < 4 || !U16(&whole) || !U16(&fraction)) return false;
    *v = double(int16_t(whole)) + double(fraction) / 65536.0;
    return true;
  }
  // n big-endian items; all or nothing.
  template <typename T>
  bool Array(T* out, size_t n) {
    if (!Holds(n, sizeof(T))) return false;
    for (size_t i = 0; i < n; ++i) out[i] = icGetBE<T>(data_ + pos_ + i * sizeof(T));
    pos_ += n * sizeof(T);
    return true;
  }

 private:
  template <typename T>
  bool Get(T* v) {
    if (Remaining() < sizeof(T)) return false;
    *v = icGetBE<T>(data_ + pos_);
    pos_ += sizeof(T);
    return true;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
};
