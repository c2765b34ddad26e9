// Writing and reading one tag object on its own, for the core's unit tests
// (header-only).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "IccIO.h"
#include "IccTag.h"

// The bytes the tag writes.
inline std::vector<uint8_t> Written(const CIccTag& tag) {
  std::vector<uint8_t> out;
  CIccVectorIO io(out);
  EXPECT_TRUE(tag.Write(&io)) << tag.GetClassName();
  return out;
}

// Reads a tag from bytes; size defaults to the whole image.
inline bool ReadFrom(CIccTag& tag, const std::vector<uint8_t>& bytes, int64_t size = -1) {
  CIccMemIO io;
  io.Attach(bytes.data(), bytes.size());
  return tag.Read(icUInt32Number(size < 0 ? bytes.size() : size), &io);
}
