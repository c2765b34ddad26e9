// The bounded reading of the core: the cursor at its edges, every tag kind
// read to its last byte and not one further, and the images built to cost a
// reader memory or time (tests/support/bombs.h).
// The byte images here are laid out a field group to a line, as the
// format reads; clang-format would give every field a line of its own.
// clang-format off
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "IccByteReader.h"
#include "IccProfile.h"
#include "bombs.h"
#include "bytes.h"
#include "held_bytes.h"
#include "profile_image.h"

namespace {

bool ReadImage(CIccProfile& p, const std::vector<uint8_t>& image) {
  CIccMemIO io;
  io.Attach(image.data(), image.size());
  return p.Read(&io);
}

std::vector<uint8_t> Serialized(const CIccProfile& p) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(p.Serialize(out));
  return out;
}

}  // namespace

// ---- the cursor ----

// Every field kind: a read of exactly the bytes left succeeds, a read of one
// byte more fails without moving.
TEST(ByteReader, EachFieldKindReadsExactlyTheBytesLeft) {
  struct Kind {
    const char* name;
    size_t bytes;
    std::function<bool(CIccByteReader&)> read;
  };
  uint8_t u8;
  uint16_t u16;
  uint32_t u32, arr[3];
  uint64_t u64;
  double s15;
  uint8_t copy[5];
  const uint8_t* view;
  const Kind kinds[] = {
      {"U8", 1, [&](CIccByteReader& r) { return r.U8(&u8); }},
      {"U16", 2, [&](CIccByteReader& r) { return r.U16(&u16); }},
      {"U32", 4, [&](CIccByteReader& r) { return r.U32(&u32); }},
      {"U64", 8, [&](CIccByteReader& r) { return r.U64(&u64); }},
      {"S15Fixed16", 4, [&](CIccByteReader& r) { return r.S15Fixed16(&s15); }},
      {"Array of 3 U32", 12, [&](CIccByteReader& r) { return r.Array(arr, 3); }},
      {"Copy of 5", 5, [&](CIccByteReader& r) { return r.Copy(copy, 5); }},
      {"View of 5", 5, [&](CIccByteReader& r) { return r.View(5, &view); }},
      {"Skip of 5", 5, [&](CIccByteReader& r) { return r.Skip(5); }},
  };
  const uint8_t data[16] = {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                            0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // After a 3-byte lead-in, so that the bytes left are not the whole span.
    CIccByteReader exact(data, 3 + k.bytes);
    ASSERT_TRUE(exact.Skip(3));
    EXPECT_TRUE(k.read(exact));
    EXPECT_EQ(exact.Remaining(), 0u);
    CIccByteReader shortBy1(data, 3 + k.bytes - 1);
    ASSERT_TRUE(shortBy1.Skip(3));
    EXPECT_FALSE(k.read(shortBy1));
    EXPECT_EQ(shortBy1.Position(), 3u);  // a failed read does not move
  }
  CIccByteReader r(data, sizeof(data));
  ASSERT_TRUE(r.U16(&u16) && r.U32(&u32) && r.U64(&u64));
  EXPECT_EQ(u16, 0x8001);
  EXPECT_EQ(u32, 0x02030405u);
  EXPECT_EQ(u64, 0x060708090A0B0C0Dull);
  EXPECT_TRUE(r.Seek(16));
  EXPECT_FALSE(r.Seek(17));
  EXPECT_TRUE(r.Holds(0, 4));
  EXPECT_FALSE(r.Holds(1, 1));
  EXPECT_TRUE(r.Seek(4));
  EXPECT_TRUE(r.Holds(3, 4));
  EXPECT_FALSE(r.Holds(0xFFFFFFFFFFFFFFFFull, 4));
  CIccByteReader s(data, 4);
  ASSERT_TRUE(s.S15Fixed16(&s15));
  EXPECT_EQ(s15, -32767.0 + 0x0203 / 65536.0);
}

// ---- every tag kind, to its last byte ----

// A tag placed last in an image that ends with it reads; the same image one
// byte shorter (the tag's recorded size unchanged) does not. Each tag here
// needs every one of its bytes.
TEST(BoundedTagRead, EveryKindReadsToTheEndOfTheSourceAndNoFurther) {
  struct Kind {
    const char* name;
    std::vector<uint8_t> tag;
  };
  const Kind kinds[] = {
      {"XYZ ", Bytes().sig("XYZ ").u32(0).s15(0.25).s15(0.5).s15(0.75).vec()},
      {"sf32", Bytes().sig("sf32").u32(0).s15(1).s15(2).vec()},
      {"text", Bytes().sig("text").u32(0).str("Copyright").u8(0).vec()},
      {"desc with a full ScriptCode part",
       Bytes().sig("desc").u32(0).u32(3).str("ab").u8(0).u32(0).u32(2).u16('a').u16(0).u16(0).u8(67).zeros(67).vec()},
      {"mluc", Bytes().sig("mluc").u32(0).u32(1).u32(12).str("enUS").u32(4).u32(28).u16('a').u16('b').vec()},
      {"curv", Bytes().sig("curv").u32(0).u32(3).u16(0).u16(0x8000).u16(0xFFFF).vec()},
      {"para", Bytes().sig("para").u32(0).u16(1).u16(0).s15(2.2).s15(1).s15(0).vec()},
      {"unknown type", Bytes().sig("zzzz").u32(0).u32(1).u8(9).vec()},
      {"mft2", Bytes().sig("mft2").u32(0).u8(1).u8(1).u8(2).u8(0).s15(1).s15(0).s15(0).s15(0).s15(1).s15(0)
                   .s15(0).s15(0).s15(1).u16(2).u16(2).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF).vec()},
      {"mft1", Bytes().sig("mft1").u32(0).u8(1).u8(1).u8(2).u8(0).s15(1).s15(0).s15(0).s15(0).s15(1).s15(0)
                   .s15(0).s15(0).s15(1).zeros(256).u8(0).u8(255).zeros(256).vec()},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // MakeProfileImage pads the last tag to 4 bytes: cut the padding off.
    std::vector<uint8_t> image = MakeProfileImage({{"zzzz", k.tag}});
    const uint32_t at = icGetBE32(image.data() + 136);
    image.resize(at + k.tag.size());
    CIccProfile p;
    ASSERT_TRUE(ReadImage(p, image));
    std::vector<uint8_t> out = Serialized(p);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + icGetBE32(out.data() + 136),
                                   out.begin() + icGetBE32(out.data() + 136) + k.tag.size()),
              k.tag);
    image.pop_back();
    EXPECT_FALSE(ReadImage(p, image));
    EXPECT_TRUE(p.TagEntries().empty());
  }
}

// A reader may use bytes past a tag's recorded size only up to the cap; the
// bytes it used are kept, and the tag is written back with them.
TEST(BoundedTagRead, BytesPastTheRecordedSizeAreCappedAndKept) {
  for (uint32_t past : {2u, 1000u, CIccProfile::kMaxBytesPastTag, CIccProfile::kMaxBytesPastTag + 2}) {
    SCOPED_TRACE(past);
    const uint32_t n = past / 2;
    Bytes curv;
    curv.sig("curv").u32(0).u32(n);
    for (uint32_t i = 0; i < n; ++i) curv.u16(i);
    std::vector<uint8_t> image = MakeProfileImage({{"rTRC", curv.vec()}});
    Bytes fix;
    fix.raw(image).put32(140, 12);  // recorded without its entries
    CIccProfile p;
    const bool read = ReadImage(p, fix.vec());
    EXPECT_EQ(read, past <= CIccProfile::kMaxBytesPastTag);
    if (!read) continue;
    const IccTagEntry& e = p.TagEntries()[0];
    ASSERT_TRUE(e.Kept());
    EXPECT_EQ(e.Kept()->size(), 12 + 2 * size_t(n));
    std::vector<uint8_t> out = Serialized(p);
    CIccProfile again;
    ASSERT_TRUE(ReadImage(again, out));
    EXPECT_EQ(again.TagEntries()[0].size, 12 + 2 * n);
    EXPECT_EQ(*again.TagEntries()[0].Kept(), curv.vec());
  }
}

// ---- images built to cost memory or time ----

TEST(BoundedProfileRead, RunOnCurvCountsAreBoundedByTheirBytes) {
  // 20 tags whose counts run to the end of a 4 KiB image: each keeps the
  // bytes its count used, and all of them fit the budget.
  const std::vector<uint8_t> small = RunOnCurvImage(20, 4096);
  CIccProfile p;
  ASSERT_TRUE(ReadImage(p, small));
  EXPECT_LE(HeldByTags(p), OpenBudget(small.size()));
  for (const IccTagEntry& e : p.TagEntries()) {
    ASSERT_TRUE(e.Kept());
    EXPECT_EQ(e.Kept()->size(), small.size() - e.offset);
    EXPECT_EQ(0, std::memcmp(e.Kept()->data(), small.data() + e.offset, e.Kept()->size()));
  }
  const std::vector<uint8_t> out = Serialized(p);
  CIccProfile again;
  ASSERT_TRUE(ReadImage(again, out));
  EXPECT_EQ(Serialized(again), out);

  // 1000 such tags over 1 MiB run past the cap; over 16 KiB they stay
  // within it, but together would hold far more than the budget.
  for (size_t bytes : {size_t(1) << 20, size_t(16) << 10}) {
    SCOPED_TRACE(bytes);
    CIccProfile q;
    EXPECT_FALSE(ReadImage(q, RunOnCurvImage(1000, bytes)));
  }
}

TEST(BoundedProfileRead, DirectoryOfDistinctOffsetsUpToTheCap) {
  for (size_t tags : {size_t(CIccProfile::kMaxTags), size_t(CIccProfile::kMaxTags) + 1, size_t(320000)}) {
    SCOPED_TRACE(tags);
    const std::vector<uint8_t> image = DistinctOffsetDirectory(tags);
    CIccProfile p;
    const bool read = ReadImage(p, image);
    EXPECT_EQ(read, tags <= CIccProfile::kMaxTags);
    if (!read) continue;
    ASSERT_EQ(p.TagEntries().size(), tags);
    EXPECT_NE(p.TagEntries()[0].tag, p.TagEntries()[1].tag);
    EXPECT_LE(HeldByTags(p), OpenBudget(image.size()));
    CIccProfile again;
    EXPECT_TRUE(ReadImage(again, Serialized(p)));
  }
}

TEST(BoundedProfileRead, OverlappingTagsAndSharedStringsStayWithinTheBudget) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    bool opens;
  };
  const Case cases[] = {
      {"3 overlapping XYZ", OverlappingTagsImage(3, 4096, "XYZ "), true},
      {"1000 overlapping XYZ", OverlappingTagsImage(1000, 64 << 10, "XYZ "), false},
      {"1000 overlapping unknown", OverlappingTagsImage(1000, 64 << 10, "zzzz"), false},
      {"1000 overlapping curv", OverlappingTagsImage(1000, 64 << 10, "curv"), false},
      {"100 mluc of shared strings", SharedStringMlucImage(100, 200, 1000), false},
      {"2 mluc of shared strings", SharedStringMlucImage(2, 20, 200), true},
      // 1.2 MB of records whose one unit each costs a block of its own.
      {"100000 one-unit mluc records", SharedStringMlucImage(1, 100000, 2), false},
      // Each table of one-byte entries is held in two bytes apiece.
      {"2 overlapping vcgt tables", OverlappingVcgtImage(2, 65535), true},
      {"8 overlapping vcgt tables", OverlappingVcgtImage(8, 65535), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIccProfile p;
    EXPECT_EQ(ReadImage(p, c.image), c.opens);
    EXPECT_LE(HeldByTags(p), OpenBudget(c.image.size()));
  }
}
