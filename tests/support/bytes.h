// Builds big-endian byte images for hand-made fixtures, so a test reads like
// the format it describes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A four-character signature as a number, first character in the most
// significant byte.
constexpr uint32_t Sig(const char* s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}

// The big-endian 32-bit value at a position of a byte image.
inline uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

class Bytes {
 public:
  Bytes& u8(uint32_t v) {
    b_.push_back(uint8_t(v));
    return *this;
  }
  Bytes& u16(uint32_t v) { return u8(v >> 8).u8(v); }
  Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
  Bytes& s15(double v) { return u32(uint32_t(int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5)))); }
  // A four-character signature.
  Bytes& sig(const char* s) { return u8(uint8_t(s[0])).u8(uint8_t(s[1])).u8(uint8_t(s[2])).u8(uint8_t(s[3])); }
  Bytes& str(const std::string& s) {
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& zeros(size_t n) {
    b_.insert(b_.end(), n, 0);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b_.insert(b_.end(), v.begin(), v.end());
    return *this;
  }
  Bytes& pad4() {
    while (b_.size() % 4) b_.push_back(0);
    return *this;
  }
  // Overwrites a big-endian 32-bit value at a position already written.
  Bytes& put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b_[at + i] = uint8_t(v >> (24 - 8 * i));
    return *this;
  }
  size_t size() const { return b_.size(); }
  const std::vector<uint8_t>& vec() const { return b_; }
  operator const std::vector<uint8_t>&() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};
