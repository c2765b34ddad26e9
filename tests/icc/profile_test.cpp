// The profile object: header, tag table editing, the layout it writes, the
// bytes it keeps, and what it refuses to read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "IccProfile.h"
#include "IccTagBasic.h"
#include "IccUtil.h"
#include "bytes.h"
#include "hostile.h"
#include "profile_image.h"

#include <lcms2.h>

namespace {

// A failed write is recorded as a test failure but doesn't stop the caller, which still gets
// whatever reached the vector.
std::vector<uint8_t> WriteAll(CIccProfile& p) {
  std::vector<uint8_t> out;
  CIccVectorIO io(out);
  EXPECT_TRUE(p.Write(&io));
  return out;
}

// The reader is gone when this returns, so whatever a test later finds or writes must not depend
// on it.
bool ReadAll(CIccProfile& p, const std::vector<uint8_t>& bytes) {
  CIccMemIO io;
  io.Attach(bytes.data(), bytes.size());
  return p.Read(&io);
}

// Builds a 20-byte tag: the type signature, a zero reserved word and three big-endian s15Fixed16
// numbers.
std::vector<uint8_t> XYZTag(double x, double y, double z) { return Bytes().sig("XYZ ").u32(0).s15(x).s15(y).s15(z); }

// The range must lie inside the vector: at + n may equal v.size() but not exceed it.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
  return std::vector<uint8_t>(v.begin() + long(at), v.begin() + long(at + n));
}

// Reads a big-endian word and needs four bytes from at. The casts come before the shifts because a
// plain byte promotes to signed int, where a value of 0x80 or more shifted by 24 would not fit.
uint32_t At32(const std::vector<uint8_t>& v, size_t at) {
  return (uint32_t(v[at]) << 24) | (uint32_t(v[at + 1]) << 16) | (uint32_t(v[at + 2]) << 8) | v[at + 3];
}

}  // namespace

// With no tags the output is the 128-byte header plus a four-byte tag count of zero, hence 132.
TEST(IccProfile, NewProfileWrites132Bytes) {
  CIccProfile p;
  p.InitHeader();
  std::vector<uint8_t> out = WriteAll(p);
  ASSERT_EQ(out.size(), 132u);
  EXPECT_EQ(At32(out, 0), 132u);
  EXPECT_EQ(At32(out, 4), icSig("SICC"));
  EXPECT_EQ(At32(out, 8), 0x04000000u);
  EXPECT_EQ(At32(out, 20), icSig("Lab "));
  EXPECT_EQ(At32(out, 36), icSig("acsp"));
  EXPECT_EQ(At32(out, 68), 0x0000F6D6u);
  EXPECT_EQ(At32(out, 72), 0x00010000u);
  EXPECT_EQ(At32(out, 76), 0x0000D32Du);
  EXPECT_EQ(At32(out, 80), icSig("SICC"));
  EXPECT_EQ(At32(out, 128), 0u);
  // Covers the 16-byte profile ID at 84 and the reserved bytes from 100 up to the tag count.
  for (size_t i = 84; i < 128; ++i) EXPECT_EQ(out[i], 0) << i;
  // Write also stores the computed length back into the object's header, not just into the output.
  EXPECT_EQ(p.m_Header.size, 132u);
}

TEST(IccProfile, HeaderFieldsRoundTrip) {
  // An empty tag list keeps the comparison at the end down to the header and the tag count.
  std::vector<uint8_t> image = MakeProfileImage({});
  image[44] = 0x00;
  image[45] = 0x01;
  image[47] = 0x03;  // flags: CMM bits kept
  image[56] = 0x12;
  image[63] = 0x0F;                                       // attributes: both halves
  for (int i = 100; i < 128; ++i) image[i] = uint8_t(i);  // reserved bytes kept
  CIccProfile p;
  ASSERT_TRUE(ReadAll(p, image));
  EXPECT_EQ(p.m_Header.flags, 0x00010003u);
  EXPECT_EQ(p.m_Header.attributes, 0x120000000000000Full);
  EXPECT_EQ(p.m_Header.date.year, 2026);
  // Comparing the whole image also catches changes in fields that have no check of their own
  // above.
  EXPECT_EQ(WriteAll(p), image);
}

// Follows ownership through the table. A successful attach hands the object to the profile, a
// refused one leaves it with the caller, and one object may sit under several signatures. That is
// why b is deleted at the end and a is not.
TEST(IccProfile, AttachFindDelete) {
  CIccProfile p;
  auto* a = new CIccTagXYZ;
  auto* b = new CIccTagXYZ;
  EXPECT_FALSE(p.AttachTag(icSig("wtpt"), nullptr));
  EXPECT_TRUE(p.AttachTag(icSig("wtpt"), a));
  EXPECT_TRUE(p.AttachTag(icSig("wtpt"), a));   // the same object: nothing added
  EXPECT_FALSE(p.AttachTag(icSig("wtpt"), b));  // another object: refused, still ours
  EXPECT_TRUE(p.AttachTag(icSig("bkpt"), a));   // shared under a second signature
  // Three successful attaches give two entries, because repeating the same object under the same
  // signature counts as success without adding one.
  EXPECT_EQ(p.TagEntries().size(), 2u);
  EXPECT_EQ(p.FindTag(icSig("bkpt")), a);
  EXPECT_EQ(p.FindTag(icSig("rXYZ")), nullptr);
  EXPECT_TRUE(p.DeleteTag(icSig("wtpt")));
  EXPECT_EQ(p.FindTag(icSig("bkpt")), a);  // still alive: another entry holds it
  EXPECT_FALSE(p.DeleteTag(icSig("wtpt")));
  delete b;
}

TEST(IccProfile, WriteLaysTagsOutAlignedAndSharedOnce) {
  CIccProfile p;
  p.InitHeader();
  auto* xyz = new CIccTagXYZ;
  xyz->Set(0, {icDtoF(0.9642f), icDtoF(1.0f), icDtoF(0.8249f)});
  auto* chad = new CIccTagFixedNum(9);
  auto* odd = new CIccTagFixedNum(0);  // an empty 'sf32': 8 bytes
  ASSERT_TRUE(p.AttachTag(icSig("wtpt"), xyz));
  ASSERT_TRUE(p.AttachTag(icSig("chad"), chad));
  ASSERT_TRUE(p.AttachTag(icSig("bkpt"), xyz));
  ASSERT_TRUE(p.AttachTag(icSig("zzzz"), odd));
  // Offsets stay 0 until a write lays the tags out.
  EXPECT_EQ(p.TagEntries()[0].offset, 0u);
  std::vector<uint8_t> out = WriteAll(p);
  // Each directory entry takes 12 bytes (signature, offset, size), so with four tags the data
  // starts at 132 + 48 = 180.
  const uint32_t dirEnd = 132 + 12 * 4;
  const std::vector<IccTagEntry>& e = p.TagEntries();
  EXPECT_EQ(e[0].offset, dirEnd);
  EXPECT_EQ(e[0].size, 20u);
  EXPECT_EQ(e[1].offset, dirEnd + 20);
  // Eight bytes of type signature and reserved word plus nine four-byte numbers make 44.
  EXPECT_EQ(e[1].size, 44u);
  EXPECT_EQ(e[2].offset, e[0].offset);  // written once
  EXPECT_EQ(e[2].size, 20u);
  // The shared 'bkpt' takes no space of its own, so 'zzzz' follows 'chad' directly: 180 + 20 + 44
  // = 244. Its 8 bytes then end the file at 252.
  EXPECT_EQ(e[3].offset, dirEnd + 64);
  EXPECT_EQ(e[3].size, 8u);
  EXPECT_EQ(out.size(), dirEnd + 72);
  EXPECT_EQ(At32(out, 0), out.size());
  EXPECT_EQ(Slice(out, e[0].offset, 20), XYZTag(0.9642, 1.0, 0.8249));
  // The directory in the output must agree with the entries in memory, which the write has
  // updated.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(At32(out, 132 + 12 * i + 4), e[i].offset);
    EXPECT_EQ(At32(out, 132 + 12 * i + 8), e[i].size);
  }
}

TEST(IccProfile, KeepsSourceBytesUntilTheTagChanges) {
  // An XYZ tag with two stray bytes after its data and a non-zero reserved
  // word: re-serialising would drop both.
  std::vector<uint8_t> xyz = Bytes().sig("XYZ ").u32(0x11223344).s15(0.5).s15(0.25).s15(0.125).u16(0xBEEF);
  // This tag is 21 bytes long, so its size is not a multiple of four and the exact declared length
  // has to survive.
  std::vector<uint8_t> unknown = Bytes().sig("vcgt").u32(0).u32(1).u16(3).u16(256).u16(2).zeros(3);
  std::vector<uint8_t> image = MakeProfileImage({{"wtpt", xyz}, {"vcgt", unknown}});
  CIccProfile p;
  ASSERT_TRUE(ReadAll(p, image));
  std::vector<uint8_t> again = WriteAll(p);
  const std::vector<IccTagEntry>& e = p.TagEntries();
  // The size stays 22, the two stray bytes included, because an untouched tag is copied from its
  // source bytes.
  EXPECT_EQ(e[0].size, xyz.size());
  EXPECT_EQ(Slice(again, e[0].offset, e[0].size), xyz);
  EXPECT_EQ(Slice(again, e[1].offset, e[1].size), unknown);
  EXPECT_EQ(p.FindTag(icSig("vcgt"))->GetType(), icSig("vcgt"));

  const auto* tag = static_cast<const CIccTagXYZ*>(p.FindTag(icSig("wtpt")));
  EXPECT_EQ(tag->GetReserved(), 0x11223344u);
  EXPECT_EQ(double(icFtoD((*tag)[0].Y)), 0.25);
  EXPECT_TRUE(e[0].Kept());
  // Editing through the profile: written from the model from now on.
  EXPECT_EQ(p.EditTag(icSig("wtpt")), tag);
  // Asking for an editable tag is enough to drop the source bytes, even if nothing is then
  // changed. The object stays the same here because no other entry shares it.
  EXPECT_FALSE(e[0].Kept());
  // Either state will do for a type the reader doesn't know: the entry still has its source bytes,
  // or the tag object itself carries them verbatim.
  EXPECT_TRUE(e[1].Kept() || p.FindTag(icSig("vcgt"))->IsVerbatim());
  again = WriteAll(p);
  EXPECT_EQ(p.TagEntries()[0].size, 20u);
  // The first 20 bytes include the reserved word 0x11223344, which the model carries and writes
  // back. The two stray bytes at the end are gone.
  EXPECT_EQ(Slice(again, p.TagEntries()[0].offset, 20), Slice(xyz, 0, 20));
}

TEST(IccProfile, OverlappingWellFormedTagsRoundTrip) {
  // 'wtpt' at 144 (20 bytes); 'zzzz' an unknown-type tag starting inside it.
  std::vector<uint8_t> base = MakeProfileImage({{"wtpt", XYZTag(0.1, 0.2, 0.3)}, {"zzzz", Bytes().zeros(4)}});
  std::vector<uint8_t> image = base;
  const size_t dir = 132;
  // The offset is taken from the directory, so the test doesn't depend on where the image builder
  // places its data.
  const uint32_t wtptAt = At32(image, dir + 4);
  Bytes fix;
  fix.raw(image);
  // Points the second entry four bytes into 'wtpt' with size 16, so both end at the same byte. Its
  // type signature is then the zero reserved word of 'wtpt', which no known type uses.
  fix.put32(dir + 12 + 4, wtptAt + 4).put32(dir + 12 + 8, 16);
  CIccProfile p;
  ASSERT_TRUE(ReadAll(p, fix.vec()));
  std::vector<uint8_t> out = WriteAll(p);
  const std::vector<IccTagEntry>& e = p.TagEntries();
  // Compares tag by tag instead of the whole image, since the writer may place the two ranges
  // differently from the source.
  EXPECT_EQ(Slice(out, e[0].offset, e[0].size), Slice(fix.vec(), wtptAt, 20));
  EXPECT_EQ(Slice(out, e[1].offset, e[1].size), Slice(fix.vec(), wtptAt + 4, 16));
  CIccProfile again;
  // The written layout must itself be readable, not merely hold the right bytes.
  EXPECT_TRUE(ReadAll(again, out));
}

TEST(IccProfile, EntriesSharingAnOffsetShareOneObject) {
  std::vector<uint8_t> image = MakeProfileImage({{"wtpt", XYZTag(0.1, 0.2, 0.3)}, {"bkpt", XYZTag(0, 0, 0)}});
  Bytes fix;
  fix.raw(image).put32(132 + 12 + 4, At32(image, 132 + 4)).put32(132 + 12 + 8, 0);  // size 0 is not checked
  CIccProfile p;
  ASSERT_TRUE(ReadAll(p, fix.vec()));
  // Sharing is decided by the offset alone: the declared sizes are 20 and 0, yet both entries get
  // one object.
  EXPECT_EQ(p.FindTag(icSig("wtpt")), p.FindTag(icSig("bkpt")));
  EXPECT_EQ(p.TagEntries()[1].size, 0u);  // its own declared size until the next write
  // Called for its effect on the entries; the returned bytes aren't needed.
  WriteAll(p);
  EXPECT_EQ(p.TagEntries()[1].offset, p.TagEntries()[0].offset);
  EXPECT_EQ(p.TagEntries()[1].size, 20u);
}

TEST(IccProfile, EditTagGivesASharedObjectItsOwnCopy) {
  std::vector<uint8_t> image = MakeProfileImage({{"wtpt", XYZTag(0.1, 0.2, 0.3)}, {"bkpt", XYZTag(0, 0, 0)}});
  Bytes fix;
  // Redirects 'bkpt' to the data of 'wtpt', so that reading yields one object under two
  // signatures.
  fix.raw(image).put32(132 + 12 + 4, At32(image, 132 + 4)).put32(132 + 12 + 8, 20);
  CIccProfile p;
  ASSERT_TRUE(ReadAll(p, fix.vec()));
  const CIccTag* shared = p.FindTag(icSig("wtpt"));
  ASSERT_EQ(p.FindTag(icSig("bkpt")), shared);
  // Editing a signature that isn't in the table gives null and creates nothing; the entry count is
  // checked below.
  EXPECT_EQ(p.EditTag(icSig("zzzz")), nullptr);

  // Editing a shared object in place would change 'wtpt' as well, so this entry gets a copy and
  // the other keeps the original object.
  auto* own = static_cast<CIccTagXYZ*>(p.EditTag(icSig("bkpt")));
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  // Fetched after the edit, because the edit takes one entry out of the table and attaches
  // another.
  const std::vector<IccTagEntry>& e = p.TagEntries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].sig, icSig("wtpt"));
  EXPECT_EQ(e[1].sig, icSig("bkpt"));  // attached anew, last
  EXPECT_EQ(e[1].offset, 0u);
  EXPECT_EQ(e[0].tag, shared);
  EXPECT_TRUE(e[0].Kept());
  EXPECT_FALSE(e[1].Kept());
  // A refused change leaves the tag and the other entry's bytes alone.
  EXPECT_FALSE(own->Set(1, icXYZNumber{1, 2, 3}));
  // The tag holds one XYZ value, so index 0 is accepted where index 1 was refused.
  ASSERT_TRUE(own->Set(0, icXYZNumber{0, icDtoF(1.0f), 0}));
  std::vector<uint8_t> out = WriteAll(p);
  // 'wtpt' still carries its original values although 'bkpt' was edited, which shows that the two
  // no longer share data.
  EXPECT_EQ(Slice(out, e[0].offset, 20), XYZTag(0.1, 0.2, 0.3));
  EXPECT_EQ(Slice(out, e[1].offset, 20), XYZTag(0, 1, 0));
}

TEST(IccProfile, DuplicateSignaturesAreBothKept) {
  std::vector<uint8_t> image = MakeProfileImage({{"wtpt", XYZTag(0.1, 0.2, 0.3)}, {"wtpt", XYZTag(0.4, 0.5, 0.6)}});
  CIccProfile p;
  ASSERT_TRUE(ReadAll(p, image));
  EXPECT_EQ(p.TagEntries().size(), 2u);
  // With two entries under one signature, the lookup returns the earlier one, here the tag whose X
  // is 0.1.
  auto* first = static_cast<const CIccTagXYZ*>(p.FindTag(icSig("wtpt")));
  EXPECT_EQ((*first)[0].X, icDtoF(0.1f));
  // An equal length shows that neither duplicate was dropped or merged on writing.
  EXPECT_EQ(WriteAll(p).size(), image.size());
}

TEST(IccProfile, ProfileIdZeroStaysZeroNonZeroIsRecomputed) {
  CIccProfile p;
  p.InitHeader();
  p.AttachTag(icSig("wtpt"), new CIccTagXYZ);
  std::vector<uint8_t> out = WriteAll(p);
  for (int i = 84; i < 100; ++i) EXPECT_EQ(out[i], 0);

  // Any non-zero ID asks for a fresh digest; the 0xAB filler is not a value to preserve.
  std::memset(p.m_Header.profileID, 0xAB, 16);
  out = WriteAll(p);
  // The same digest whatever the flags and rendering intent hold.
  p.m_Header.flags = 3;
  p.m_Header.renderingIntent = 1;
  std::vector<uint8_t> other = WriteAll(p);
  // The first write ran with the filler as ID and the second with whatever that write left in the
  // header, so equal digests also mean the ID field doesn't feed its own digest.
  EXPECT_EQ(Slice(out, 84, 16), Slice(other, 84, 16));
  EXPECT_NE(out[84], 0xAB);
  // The digest is stored in the object as well as in the output.
  EXPECT_EQ(0, std::memcmp(p.m_Header.profileID, other.data() + 84, 16));
}

TEST(IccProfile, AFailedWriteChangesNothingAndPassesNoByte) {
  CIccProfile p;
  p.InitHeader();
  p.AttachTag(icSig("wtpt"), new CIccTagXYZ);
  // 128 header bytes, the 4-byte count, one 12-byte entry and a 20-byte tag make 164. The eight
  // extra bytes reveal any write past the end.
  std::vector<uint8_t> buf(164 + 8, 0xEE);  // the profile is 164 bytes
  CIccMemIO io;
  // One byte short, the smallest shortage that must make the write fail.
  io.AttachForWriting(buf.data(), 163);
  EXPECT_FALSE(p.Write(&io));
  EXPECT_TRUE(io.Overflowed());
  EXPECT_EQ(p.m_Header.size, 164u);  // only the length the sink would need
  EXPECT_EQ(p.TagEntries()[0].offset, 0u);
  // The whole buffer is checked because a failed write must not leave a partial profile behind.
  for (uint8_t b : buf) EXPECT_EQ(b, 0xEE);
  // Attaching again clears the overflow, so the same reader object serves for a write that fits
  // exactly.
  io.AttachForWriting(buf.data(), 164);
  EXPECT_TRUE(p.Write(&io));
  EXPECT_EQ(buf[164], 0xEE);
}

// Byte images no reader may accept; each must fail without reading outside
// the data or allocating from its counts.
TEST(IccProfile, RefusesHostileImages) {
  for (const HostileImage& c : HostileImages()) {
    CIccProfile p;
    p.InitHeader();
    // Filling the profile first shows that a failed read discards earlier contents: the tag and
    // the header signature set by InitHeader must both be gone.
    p.AttachTag(icSig("keep"), new CIccTagXYZ);
    EXPECT_FALSE(ReadAll(p, c.bytes)) << c.why;
    EXPECT_TRUE(p.TagEntries().empty()) << c.why;
    EXPECT_EQ(p.m_Header.magic, 0u) << c.why;
  }
}

// Checks the output against an independent reader, so an error made alike by this library's reader
// and writer would still show.
TEST(IccProfile, LittleCmsReadsWrittenXYZAndFixedArrays) {
  CIccProfile p;
  p.InitHeader();
  p.m_Header.version = 0x04200000;
  p.m_Header.deviceClass = icSig("mntr");
  p.m_Header.colorSpace = icSig("RGB ");
  p.m_Header.pcs = icSig("XYZ ");
  auto* white = new CIccTagXYZ;
  white->Set(0, {icDtoF(0.9642f), icDtoF(1.0f), icDtoF(0.8249f)});
  auto* red = new CIccTagXYZ;
  red->Set(0, {icDtoF(0.4361f), icDtoF(0.2225f), icDtoF(0.0139f)});
  const float m[9] = {1.0479f, 0.0229f, -0.0502f, 0.0296f, 0.9904f, -0.0171f, -0.0092f, 0.0151f, 0.7519f};
  auto* chad = new CIccTagFixedNum(9);
  for (int i = 0; i < 9; ++i) chad->Set(size_t(i), icDtoF(m[i]));
  p.AttachTag(icSig("wtpt"), white);
  p.AttachTag(icSig("rXYZ"), red);
  p.AttachTag(icSig("chad"), chad);
  std::vector<uint8_t> out = WriteAll(p);

  cmsHPROFILE lcms = cmsOpenProfileFromMem(out.data(), cmsUInt32Number(out.size()));
  ASSERT_NE(lcms, nullptr);
  // The pointer from cmsReadTag belongs to the open profile: it must not be freed and is valid
  // until cmsCloseProfile.
  auto* w = static_cast<cmsCIEXYZ*>(cmsReadTag(lcms, cmsSigMediaWhitePointTag));
  ASSERT_NE(w, nullptr);
  // The expected value goes through the same fixed-point step, since 0.9642 is stored as 63190 /
  // 65536 and comes back as 0.964202880859375.
  EXPECT_EQ(w->X, double(icFtoD(icDtoF(0.9642f))));
  EXPECT_EQ(w->Z, double(icFtoD(icDtoF(0.8249f))));
  auto* r = static_cast<cmsCIEXYZ*>(cmsReadTag(lcms, cmsSigRedColorantTag));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Y, double(icFtoD(icDtoF(0.2225f))));
  auto* c = static_cast<cmsFloat64Number*>(cmsReadTag(lcms, cmsSigChromaticAdaptationTag));
  ASSERT_NE(c, nullptr);
  // Little CMS returns this tag as nine doubles in stored order, so they line up with m, negative
  // entries included.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(c[i], double(icFtoD(icDtoF(m[i])))) << i;
  cmsCloseProfile(lcms);
}
