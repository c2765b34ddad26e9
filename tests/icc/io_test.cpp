// Byte streams: bounds of memory reads and writes, big-endian arrays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "IccIO.h"

TEST(IccMemIO, ReadsAreBoundedAndBigEndian) {
  const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  CIccMemIO io;
  ASSERT_TRUE(io.Attach(data, sizeof(data)));
  uint16_t a[2];
  EXPECT_EQ(io.Read16(a, 2), 2u);
  EXPECT_EQ(a[0], 0x0102);
  EXPECT_EQ(a[1], 0x0304);
  uint32_t b;
  EXPECT_FALSE(io.Read32(b));  // three bytes left: a short count
  // The short read still uses up the three bytes, leaving the position at the end.
  EXPECT_EQ(io.Tell(), sizeof(data));
  EXPECT_FALSE(io.Seek(8, icSeekSet));
  // Seven bytes back from the end is offset 0, so the 64-bit read below has seven of its eight
  // bytes and returns no element.
  EXPECT_TRUE(io.Seek(-7, icSeekEnd));
  EXPECT_FALSE(io.Seek(-1, icSeekSet));
  uint64_t c;
  EXPECT_EQ(io.Read64(&c, 1), 0u);
}

TEST(IccMemIO, WritesNeverPassTheCapacity) {
  uint8_t buf[8];
  std::fill(std::begin(buf), std::end(buf), 0xAA);
  CIccMemIO io;
  // The capacity is two bytes less than the array, so buf[6] and buf[7] show any write past it.
  ASSERT_TRUE(io.AttachForWriting(buf, 6));
  EXPECT_TRUE(io.Write32(0x01020304));
  EXPECT_FALSE(io.Write32(0x05060708));  // does not fit: nothing written
  EXPECT_TRUE(io.Overflowed());
  EXPECT_EQ(io.GetLength(), 4u);
  EXPECT_EQ(buf[4], 0xAA);
  // The position is already 4, so nothing is added.
  EXPECT_TRUE(io.Align32());
  EXPECT_TRUE(io.Seek(6, icSeekSet));  // a gap inside the capacity is zero-filled
  EXPECT_EQ(buf[5], 0);
  EXPECT_EQ(io.GetLength(), 6u);
  EXPECT_FALSE(io.Seek(7, icSeekSet));
  EXPECT_EQ(buf[6], 0xAA);
  EXPECT_EQ(buf[7], 0xAA);
}

TEST(IccMemIO, AlignPadsWithZeros) {
  std::vector<uint8_t> out;
  CIccVectorIO io(out);
  io.Write8(uint8_t(7));
  EXPECT_TRUE(io.Align32());
  EXPECT_EQ(out, (std::vector<uint8_t>{7, 0, 0, 0}));
  EXPECT_TRUE(io.Align32());
  EXPECT_EQ(out.size(), 4u);
}

TEST(IccFileIO, ReadsBackWhatItWrote) {
  char path[] = "/tmp/tessokit-io-XXXXXX";
  // mkstemp creates the file and fills in the name in place, which is why path is a writable
  // array; the descriptor is closed because CIccFileIO opens by name.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    // The inner scope ends the writer before the file is opened for reading.
    CIccFileIO io;
    ASSERT_TRUE(io.Open(path, "w+b"));
    const uint32_t v[2] = {0xDEADBEEF, 0x01020304};
    EXPECT_EQ(io.Write32(v, 2), 2u);
    EXPECT_EQ(io.GetLength(), 8u);
  }
  CIccFileIO io;
  ASSERT_TRUE(io.Open(path, "rb"));
  uint32_t v[3];
  // Three values are asked for, the eight bytes hold two.
  EXPECT_EQ(io.Read32(v, 3), 2u);
  EXPECT_EQ(v[0], 0xDEADBEEF);
  EXPECT_TRUE(io.Seek(100, icSeekSet));  // allowed; the next read comes up short
  EXPECT_EQ(io.Read32(v, 1), 0u);
  EXPECT_FALSE(CIccFileIO().Open("/nonexistent/dir/file", "rb"));
  std::remove(path);
}
