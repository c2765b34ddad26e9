// Helpers for tests of the exported interface (header-only: the core's unit
// tests share the support library but do not link the shared library).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bytes.h"
#include "tessokit.h"

// A handle no profile has.
constexpr int32_t kUnknownHandle = 999999;

// Every test starts and ends with no profile open, so handles count from 1.
class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TessoAllClose(), TessoErrorNone); }
  void TearDown() override { TessoAllClose(); }
};

// The profile as TessoGetBytes writes it, into a buffer grown until it fits.
inline std::vector<uint8_t> WrittenBytes(int32_t h) {
  std::vector<uint8_t> buf(1 << 16);
  TessoError e;
  while ((e = TessoGetBytes(h, buf.data(), uint32_t(buf.size()))) == TessoErrorBufferSize) buf.resize(buf.size() * 2);
  EXPECT_EQ(e, TessoErrorNone);
  uint32_t size = 0;
  EXPECT_EQ(TessoGetSize(h, &size), TessoErrorNone);
  buf.resize(e == TessoErrorNone ? size : 0);
  return buf;
}

// The written bytes of the first tag under sig (its recorded size), as the
// write just done laid them out; empty when the profile has none.
inline std::vector<uint8_t> WrittenTag(int32_t h, uint32_t sig) {
  const std::vector<uint8_t> image = WrittenBytes(h);
  uint32_t n = 0;
  EXPECT_EQ(TessoGetNumTag(h, &n), TessoErrorNone);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t s = 0, offset = 0, size = 0;
    EXPECT_EQ(TessoGetTagInfo(h, int32_t(i), &s, nullptr, &offset, &size), TessoErrorNone);
    if (s == sig && uint64_t(offset) + size <= image.size())
      return std::vector<uint8_t>(image.begin() + offset, image.begin() + offset + size);
  }
  return {};
}

// Opens a byte image (expected to be a valid profile) and returns its handle.
inline int32_t LoadImage(const std::vector<uint8_t>& image) {
  int32_t h = 0;
  EXPECT_EQ(TessoCreateWithBytes(image.data(), uint32_t(image.size()), &h), TessoErrorNone);
  return h;
}

// The type of the tag under sig (expected to be there).
inline uint32_t TagType(int32_t h, uint32_t sig) {
  uint32_t type = 0;
  EXPECT_EQ(TessoGetTagTypeByTagSig(h, sig, &type), TessoErrorNone) << sig;
  return type;
}
inline uint32_t TagType(int32_t h, const char* sig) {
  uint32_t type = 0;
  EXPECT_EQ(TessoGetTagTypeByTagSig(h, Sig(sig), &type), TessoErrorNone) << sig;
  return type;
}

// The signatures of the tag table, in order.
inline std::vector<uint32_t> TagOrder(int32_t h) {
  uint32_t n = 0;
  EXPECT_EQ(TessoGetNumTag(h, &n), TessoErrorNone);
  std::vector<uint32_t> sigs(n);
  for (uint32_t i = 0; i < n; ++i)
    EXPECT_EQ(TessoGetTagInfo(h, int32_t(i), &sigs[i], nullptr, nullptr, nullptr), TessoErrorNone);
  return sigs;
}

// A registered profile, closed when it goes out of scope: a new one or one
// opened from a byte image.
class Profile {
 public:
  Profile() { EXPECT_EQ(TessoCreate(&h_), TessoErrorNone); }
  explicit Profile(const std::vector<uint8_t>& image) : h_(LoadImage(image)) {}
  ~Profile() { TessoClose(h_); }
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
  int32_t h() const { return h_; }
  uint32_t NumTag() const {
    uint32_t n = 0;
    EXPECT_EQ(TessoGetNumTag(h_, &n), TessoErrorNone);
    return n;
  }
  // The profile as TessoGetBytes writes it, cut to the written size, and a
  // big-endian 32-bit field of it.
  std::vector<uint8_t> Written() const { return WrittenBytes(h_); }
  uint32_t Written32(size_t at) const { return Be32(Written(), at); }

 private:
  int32_t h_ = 0;
};

// A fixture that also opens one new profile, h_.
class ApiTestWithProfile : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ASSERT_EQ(TessoCreate(&h_), TessoErrorNone);
  }
  int32_t h_ = 0;
};
