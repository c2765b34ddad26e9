// The tag directory walk, tag deletion (shared data included), and the
// signature text utilities, through the exported interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

// An 'XYZ ' tag of one XYZNumber (20 bytes).
std::vector<uint8_t> Xyz(double x, double y, double z) { return Bytes().sig("XYZ ").u32(0).s15(x).s15(y).s15(z); }
// A tag of a type nobody models: type, reserved word, payload.
std::vector<uint8_t> Opaque(const char* type, const std::string& payload) {
  // The result is 8 bytes longer than the payload, so the payload length decides whether a packed
  // neighbour starts unaligned.
  return Bytes().sig(type).u32(0).str(payload);
}

// A profile image whose directory entries point at data blocks laid back to
// back without padding (so offsets need not be multiples of 4); several
// entries may point at one block.
struct Entry {
  const char* sig;
  // Index into the blocks passed to PackedImage, which does not check it. Equal indices make
  // entries share data.
  size_t block;
};
std::vector<uint8_t> PackedImage(const std::vector<Entry>& entries, const std::vector<std::vector<uint8_t>>& blocks) {
  // An image without tags supplies a usable header; cutting it to 128 bytes drops its tag table so
  // that a new one can follow.
  std::vector<uint8_t> header = MakeProfileImage({});
  header.resize(128);
  Bytes b;
  b.raw(header).u32(uint32_t(entries.size()));
  const size_t dir = b.size();
  // The offsets and sizes are placeholders, since the block positions are known only after the
  // whole directory has been laid out.
  for (const Entry& e : entries) b.sig(e.sig).u32(0).u32(0);
  std::vector<size_t> at;
  for (const auto& block : blocks) {
    at.push_back(b.size());
    b.raw(block);
  }
  // Fills in the placeholders. In a 12-byte entry the signature is at +0, the offset at +4 and the
  // size at +8; entries naming the same block get the same offset and size.
  for (size_t i = 0; i < entries.size(); ++i)
    b.put32(dir + 12 * i + 4, uint32_t(at[entries[i].block]))
        .put32(dir + 12 * i + 8, uint32_t(blocks[entries[i].block].size()));
  // The first header field is the profile size, so it is set last, when the total is known.
  b.put32(0, uint32_t(b.size()));
  return b.vec();
}

// Nine tags, in this order, with their types.
struct NineTag {
  const char* sig;
  const char* type;
};
constexpr NineTag kNine[] = {
    {"wtpt", "XYZ "}, {"bkpt", "XYZ "}, {"rXYZ", "XYZ "}, {"gXYZ", "XYZ "}, {"bXYZ", "XYZ "},
    {"lumi", "XYZ "}, {"priv", "zzz1"}, {"Tavi", "zzz2"}, {"targ", "zzz3"},
};
std::vector<uint8_t> NineTagImage() {
  std::vector<TagBytes> tags;
  // The first letter of the type picks the data: 'X' gives a real XYZ tag, anything else an opaque
  // one. A new row with another type starting with 'X' would get the wrong bytes.
  for (const NineTag& t : kNine)
    tags.push_back({t.sig, t.type[0] == 'X' ? Xyz(0.25, 0.5, 0.75) : Opaque(t.type, "payload")});
  return MakeProfileImage(tags);
}

TEST(TagDirectoryTest, WalksEntriesInTableOrder) {
  const std::vector<uint8_t> image = NineTagImage();
  Profile p(image);
  ASSERT_EQ(p.NumTag(), 9u);
  for (int32_t i = 0; i < 9; ++i) {
    uint32_t sig = 0, type = 0, offset = 0, size = 0, byIndex = 0, bySig = 0;
    EXPECT_EQ(TessoGetTagInfo(p.h(), i, &sig, &type, &offset, &size), TessoErrorNone);
    EXPECT_EQ(sig, Sig(kNine[i].sig)) << i;
    EXPECT_EQ(type, Sig(kNine[i].type)) << i;
    // The directory starts at byte 132, after the 128-byte header and the 4-byte count, so the
    // expected values come straight from the image and not from the library.
    EXPECT_EQ(offset, Be32(image, 132 + 12 * i + 4)) << i;
    EXPECT_EQ(size, Be32(image, 132 + 12 * i + 8)) << i;
    EXPECT_EQ(TessoGetTagTypeByTagIndex(p.h(), i, &byIndex), TessoErrorNone);
    EXPECT_EQ(TessoGetTagTypeByTagSig(p.h(), sig, &bySig), TessoErrorNone);
    EXPECT_EQ(byIndex, type);
    EXPECT_EQ(bySig, type);
    // Null outputs are allowed here and are skipped, unlike in TessoGetTagTypeByTagSig, where a
    // null output is an error.
    EXPECT_EQ(TessoGetTagInfo(p.h(), i, nullptr, nullptr, nullptr, nullptr), TessoErrorNone);
    EXPECT_EQ(TessoGetTagTypeByTagIndex(p.h(), i, nullptr), TessoErrorNone);
  }
  // With nine tags, 9 is the first index past the end. The extreme values catch an index that is
  // converted or multiplied before its range check.
  for (int32_t bad : {9, 10, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    // One marked variable serves for all outputs, so a write through any of them on failure would
    // show.
    uint32_t out = 0x5A5A5A5A;
    EXPECT_EQ(TessoGetTagInfo(p.h(), bad, &out, &out, &out, &out), TessoErrorNoTag) << bad;
    EXPECT_EQ(TessoGetTagTypeByTagIndex(p.h(), bad, &out), TessoErrorNoTag) << bad;
    EXPECT_EQ(out, 0x5A5A5A5Au);
  }
}

TEST(TagDirectoryTest, ChecksPointerThenHandleThenTag) {
  Profile p(NineTagImage());
  uint32_t out = 0x5A5A5A5A;
  // Both arguments are wrong here, so the result tells which is tested first: the pointer.
  EXPECT_EQ(TessoGetNumTag(kUnknownHandle, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoGetNumTag(p.h(), nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoGetNumTag(kUnknownHandle, &out), TessoErrorNoProfile);
  EXPECT_EQ(TessoGetTagInfo(kUnknownHandle, 0, &out, &out, &out, &out), TessoErrorNoProfile);
  // The handle is looked up before the index is judged, and null outputs do not count as an error.
  EXPECT_EQ(TessoGetTagInfo(kUnknownHandle, -1, nullptr, nullptr, nullptr, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(TessoGetTagTypeByTagIndex(kUnknownHandle, -1, nullptr), TessoErrorNoProfile);
  EXPECT_EQ(TessoGetTagTypeByTagSig(kUnknownHandle, Sig("wtpt"), nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoGetTagTypeByTagSig(p.h(), Sig("wtpt"), nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoGetTagTypeByTagSig(kUnknownHandle, Sig("wtpt"), &out), TessoErrorNoProfile);
  EXPECT_EQ(TessoGetTagTypeByTagSig(p.h(), Sig("rTRC"), &out), TessoErrorNoTag);
  EXPECT_EQ(TessoDeleteTag(kUnknownHandle, Sig("wtpt")), TessoErrorNoProfile);
  // A single check at the end is enough, because none of the failing calls above may have written
  // to it.
  EXPECT_EQ(out, 0x5A5A5A5Au);
  EXPECT_EQ(p.NumTag(), 9u);
}

TEST(TagDirectoryTest, DeleteRemovesOneEntryAndKeepsTheOrder) {
  Profile p(NineTagImage());
  EXPECT_EQ(TessoDeleteTag(p.h(), Sig("gXYZ")), TessoErrorNone);
  EXPECT_EQ(TessoDeleteTag(p.h(), Sig("gXYZ")), TessoErrorNone);  // absent: not an error
  // This tag was never in the table, so only one of the three deletions changes the count: 9
  // becomes 8.
  EXPECT_EQ(TessoDeleteTag(p.h(), Sig("rTRC")), TessoErrorNone);
  ASSERT_EQ(p.NumTag(), 8u);
  uint32_t type = 0;
  EXPECT_EQ(TessoGetTagTypeByTagSig(p.h(), Sig("gXYZ"), &type), TessoErrorNoTag);
  // The table without gXYZ, also after a write and a reopen.
  Profile reopened(p.Written());
  // The edited profile and the reopened one must agree, which shows that the deletion reached the
  // written file and not just the table in memory.
  for (const Profile* q : {&p, &reopened}) {
    ASSERT_EQ(q->NumTag(), 8u);
    int32_t i = 0;
    for (const NineTag& t : kNine) {
      if (std::string(t.sig) == "gXYZ") continue;
      uint32_t sig = 0;
      // The index advances only for tags that were kept, so 'bXYZ', at 4 in kNine, is expected at
      // 3.
      EXPECT_EQ(TessoGetTagInfo(q->h(), i++, &sig, nullptr, nullptr, nullptr), TessoErrorNone);
      EXPECT_EQ(sig, Sig(t.sig));
    }
  }
}

// Source offsets need not be multiples of 4; after a write the directory
// holds where each tag now is, 4-aligned.
TEST(TagDirectoryTest, OffsetsAfterAWriteAreTheWrittenOnes) {
  // The block sizes are 13, 9, 20 and 11 bytes. With four entries the data starts at 132 + 48 =
  // 180, so the second block lies at 193, which is not a multiple of 4.
  const std::vector<std::vector<uint8_t>> blocks = {Opaque("zzz1", "abcde"), Opaque("zzz2", "f"),
                                                    Xyz(0.9642, 1.0, 0.8249), Opaque("zzz3", "ghi")};
  const std::vector<uint8_t> image = PackedImage({{"priv", 0}, {"Tavi", 1}, {"wtpt", 2}, {"targ", 3}}, blocks);
  Profile p(image);
  uint32_t offset = 0;
  ASSERT_EQ(TessoGetTagInfo(p.h(), 1, nullptr, nullptr, &offset, nullptr), TessoErrorNone);
  EXPECT_EQ(offset, Be32(image, 132 + 12 + 4));
  EXPECT_NE(offset % 4, 0u);  // the fixture really is unaligned

  // The write also updates the directory behind the handle, so it must come before the loop that
  // reads the new offsets.
  const std::vector<uint8_t> file = p.Written();
  for (int32_t i = 0; i < 4; ++i) {
    uint32_t sig = 0, size = 0;
    ASSERT_EQ(TessoGetTagInfo(p.h(), i, &sig, nullptr, &offset, &size), TessoErrorNone);
    EXPECT_EQ(offset % 4, 0u) << i;
    // The size stays that of the data alone, for example 13, even though alignment puts padding
    // after it.
    EXPECT_EQ(size, blocks[i].size()) << i;
    // The sum is taken in 64 bits so that it cannot wrap, and a failure stops the test before the
    // iterators below could run past the file.
    ASSERT_LE(uint64_t(offset) + size, file.size()) << i;
    EXPECT_EQ(Be32(file, 132 + 12 * i), sig);
    EXPECT_EQ(Be32(file, 132 + 12 * i + 4), offset);
    EXPECT_EQ(Be32(file, 132 + 12 * i + 8), size);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + size), blocks[i]) << i;
  }
}

// An attached tag has no place in a file until the profile is written.
TEST(TagDirectoryTest, AnAttachedTagReportsZerosUntilTheNextWrite) {
  Profile p(PackedImage({{"wtpt", 0}}, {Xyz(0.9642, 1.0, 0.8249)}));
  ASSERT_EQ(TessoSetBKPTtag(p.h(), 0.01, 0.01, 0.01), TessoErrorNone);
  // The offset and size start at 1, so the zeros expected below must have been written by the
  // call.
  uint32_t sig = 0, type = 0, offset = 1, size = 1;
  ASSERT_EQ(TessoGetTagInfo(p.h(), 1, &sig, &type, &offset, &size), TessoErrorNone);
  EXPECT_EQ(sig, 0x626B7074u);  // 'bkpt'
  EXPECT_EQ(type, 0x58595A20u);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(size, 0u);
  // Called only for its effect on the handle's directory; the bytes are not needed.
  p.Written();
  ASSERT_EQ(TessoGetTagInfo(p.h(), 1, nullptr, nullptr, &offset, &size), TessoErrorNone);
  EXPECT_GT(offset, 0u);
  EXPECT_EQ(offset % 4, 0u);
  // Eight bytes of type and reserved word plus three 4-byte numbers make 20.
  EXPECT_EQ(size, 20u);
}

// Two entries share one tag's data; deleting either leaves the other whole,
// before and after a write and a reopen.
TEST(TagDirectoryTest, DeletingOneOfTwoSharingEntriesKeepsTheOther) {
  const std::vector<std::vector<uint8_t>> blocks = {Xyz(0.4361, 0.2225, 0.0139), Xyz(0.9642, 1.0, 0.8249)};
  const std::vector<uint8_t> image = PackedImage({{"rXYZ", 0}, {"gXYZ", 0}, {"wtpt", 1}}, blocks);
  struct Case {
    const char* deleted;
    const char* kept;
  };
  // Both directions are tried, because removing the entry that comes first in the table and
  // removing the later one could treat the shared data differently.
  for (const Case& c : {Case{"rXYZ", "gXYZ"}, Case{"gXYZ", "rXYZ"}}) {
    Profile p(image);
    ASSERT_EQ(p.NumTag(), 3u);
    // Written once, both entries pointing at it.
    const std::vector<uint8_t> before = p.Written();
    // Equal offsets in entries 0 and 1 prove that the data was shared and not copied, without
    // which the rest of the test would show nothing.
    EXPECT_EQ(Be32(before, 132 + 4), Be32(before, 132 + 12 + 4));

    EXPECT_EQ(TessoDeleteTag(p.h(), Sig(c.deleted)), TessoErrorNone);
    ASSERT_EQ(p.NumTag(), 2u);
    uint32_t type = 0;
    EXPECT_EQ(TessoGetTagTypeByTagSig(p.h(), Sig(c.kept), &type), TessoErrorNone);
    EXPECT_EQ(type, Sig("XYZ "));
    EXPECT_EQ(TessoGetTagTypeByTagSig(p.h(), Sig(c.deleted), &type), TessoErrorNoTag);

    // The kept signature is part of the name, so the two rounds use different files.
    const std::string path = ::testing::TempDir() + "shared_" + c.kept + ".icc";
    ASSERT_EQ(TessoSave(p.h(), path.c_str()), TessoErrorNone);
    int32_t reopened = 0;
    ASSERT_EQ(TessoOpen(path.c_str(), &reopened), TessoErrorNone);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The bytes are already in memory, and removing the file here means that a failed ASSERT below
    // cannot leave it behind.
    std::remove(path.c_str());
    uint32_t count = 0, sig = 0, offset = 0, size = 0;
    EXPECT_EQ(TessoGetNumTag(reopened, &count), TessoErrorNone);
    EXPECT_EQ(count, 2u);
    // Index 0 is right in both rounds: whichever sharing entry goes, the other one stands before
    // 'wtpt'.
    EXPECT_EQ(TessoGetTagInfo(reopened, 0, &sig, &type, &offset, &size), TessoErrorNone);
    EXPECT_EQ(sig, Sig(c.kept));
    EXPECT_EQ(type, Sig("XYZ "));
    EXPECT_EQ(TessoGetTagTypeByTagSig(reopened, Sig(c.kept), &type), TessoErrorNone);
    EXPECT_EQ(TessoClose(reopened), TessoErrorNone);
    // Ends the test on a wrong size before the offset is used to cut a range out of the file.
    ASSERT_EQ(size, blocks[0].size());
    ASSERT_LE(uint64_t(offset) + size, file.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + size), blocks[0]);
  }
}

// A caller's buffer of exactly n bytes on the heap, pre-filled, so a write
// past it is caught.
std::unique_ptr<char[]> Buffer(size_t n) {
  // The fill contains no zero, so a terminator found later must have been written by the function
  // under test.
  std::unique_ptr<char[]> b(new char[n]);
  std::memset(b.get(), 'x', n);
  return b;
}

// Printable characters are copied, and zeros are accepted only at the end. Anything else turns the
// upper 16 bits into four hex digits: 0x6D6E740A fails on its last byte and gives 6D6E.
TEST(SigTextTest, SigToStrKeepsFourCharactersZeroFilled) {
  struct Case {
    uint32_t sig;
    const char* text;
  };
  const Case cases[] = {
      {Sig("desc"), "desc"}, {Sig("XYZ "), "XYZ "}, {0x61620000, "ab"},   {0x61000000, "a"}, {0, ""},
      {0x3F3F3F3F, "????"},  {0x01020304, "0102"},  {0x41004200, "4100"},  // byte after a zero
      {0x7F414141, "7F41"},  {0x80616263, "8061"},  {0x6D6E740A, "6D6E"},
  };
  for (const Case& c : cases) {
    auto buf = Buffer(5);
    EXPECT_EQ(TessoSigToStr(c.sig, buf.get()), buf.get());
    EXPECT_STREQ(buf.get(), c.text) << std::hex << c.sig;
    // Runs from the terminator to the fifth byte: for "ab", bytes 2, 3 and 4 must all be zero.
    for (size_t i = std::strlen(c.text); i < 5; ++i) EXPECT_EQ(buf[i], '\0') << std::hex << c.sig;
  }
  EXPECT_EQ(TessoSigToStr(Sig("desc"), nullptr), nullptr);
}

// Text past the fourth character is ignored and short text is padded, but an empty string gives
// four question marks instead of four spaces. Bytes count as unsigned: a sign-extended E9 would
// overwrite the 61 before it.
TEST(SigTextTest, StrToSigTakesFourCharactersPaddedWithSpaces) {
  struct Case {
    const char* text;
    uint32_t sig;
  };
  const Case cases[] = {
      {"", 0x3F3F3F3F},        {"XYZ", 0x58595A20},
      {"A", 0x41202020},       {"Tavi", 0x54617669},
      {"abcdef", Sig("abcd")}, {"0102030Ah", Sig("0102")},  // never the hex form
      {"a\xE9", 0x61E92020},   {"\xFF\xFF\xFF\xFF", 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(TessoStrToSig(c.text), c.sig) << c.text;
  char text[5];
  // Empty text does not survive the round trip, although signature 0 is shown as an empty string.
  EXPECT_STREQ(TessoSigToStr(TessoStrToSig(""), text), "????");
}

// Both bytes must lie in 0x20 to 0x7E, apart from zeros at the end. Any other value gives the
// fixed text 00 and not its hex digits: 0x7F41 does not become 7F.
TEST(SigTextTest, TwoCharacterCodes) {
  struct Case {
    uint16_t value;
    const char* text;
  };
  const Case cases[] = {
      {0x656E, "en"}, {0x5553, "US"}, {0x4100, "A"},  {0, ""},        {0x2020, "  "}, {0x7E7E, "~~"},
      {0x0041, "00"}, {0x0A41, "00"}, {0x7F41, "00"}, {0x417F, "00"}, {0x41E9, "00"}, {0x1F00, "00"},
  };
  for (const Case& c : cases) {
    auto buf = Buffer(3);
    EXPECT_EQ(TessoUINT16ToStr(c.value, buf.get()), buf.get());
    EXPECT_STREQ(buf.get(), c.text) << std::hex << c.value;
  }
  EXPECT_EQ(TessoUINT16ToStr(0x656E, nullptr), nullptr);

  struct Back {
    const char* text;
    uint16_t value;
  };
  // Only the first two characters count. A single character gives 0 and is not padded, unlike in
  // TessoStrToSig.
  for (const Back& b : {Back{"en", 0x656E}, Back{"enUS", 0x656E}, Back{"e", 0}, Back{"", 0}, Back{"\xE9\xFF", 0xE9FF}})
    EXPECT_EQ(TessoStrToUINT16(b.text), b.value) << b.text;
}

// Tag signatures and type signatures have separate name tables, so 'desc' and 'chrm' appear in
// both lists with different names. A signature without a name falls back to the text form tested
// above, including the hex digits for 0x01020304.
TEST(TagNameTest, FactoryNamesElseSignatureText) {
  struct Case {
    uint32_t sig;
    const char* name;
  };
  const Case tagNames[] = {
      {Sig("wtpt"), "mediaWhitePointTag"},
      {Sig("rTRC"), "redTRCTag"},
      {Sig("desc"), "profileDescriptionTag"},
      {Sig("chrm"), "chromaticityTag"},
      {Sig("rig0"), "perceptualRenderingIntentGamutTag"},
      {Sig("rig2"), "saturationRenderingIntentGamutTag"},
      {Sig("vcgt"), "vcgt"},
      {Sig("dscm"), "dscm"},
      {0x01020304, "0102"},
  };
  for (const Case& c : tagNames) {
    // The longest names here have 33 characters, which with the terminator fill the 34 bytes
    // exactly.
    auto buf = Buffer(34);
    EXPECT_EQ(TessoGetTagSigStr(c.sig, buf.get()), buf.get());
    EXPECT_STREQ(buf.get(), c.name);
  }
  const Case typeNames[] = {
      {Sig("mluc"), "multiLocalizedUnicodeType"},
      {Sig("sf32"), "s15Fixed16 ArrayType"},
      {Sig("XYZ "), "XYZ Type"},
      {Sig("desc"), "textDescriptionType"},
      {Sig("chrm"), "chromaticityType"},
      {Sig("psid"), "profileSequenceIdentifierType"},
      {Sig("vcgt"), "vcgt"},
      {Sig("zzz1"), "zzz1"},
      {0, ""},
  };
  for (const Case& c : typeNames) {
    // Type names get a smaller buffer: "profileSequenceIdentifierType" has 29 characters and needs
    // all 30 bytes.
    auto buf = Buffer(30);
    EXPECT_EQ(TessoGetTagTypeStr(c.sig, buf.get()), buf.get());
    EXPECT_STREQ(buf.get(), c.name);
  }
  EXPECT_EQ(TessoGetTagSigStr(Sig("wtpt"), nullptr), nullptr);
  EXPECT_EQ(TessoGetTagTypeStr(Sig("curv"), nullptr), nullptr);
}

TEST(TagNameTest, CopyrightNoticeFillsEightyOneBytes) {
  // The function is given no buffer size, so a caller has to provide 80 characters plus the
  // terminator.
  auto buf = Buffer(81);
  EXPECT_EQ(TessoGetIccCopyright(buf.get()), buf.get());
  EXPECT_STREQ(buf.get(), "Copyright (c) 2003-2008 The International Color Consortium. All rights reserved.");
  EXPECT_EQ(std::strlen(buf.get()), 80u);
  EXPECT_EQ(TessoGetIccCopyright(nullptr), nullptr);
}

}  // namespace
