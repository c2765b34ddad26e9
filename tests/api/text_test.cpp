// The text tags through the exported interface: version 2 single-byte
// texts ('desc' as textDescriptionType, 'cprt' as textType) and the
// multi-localized records of 'desc', 'cprt' and 'dscm', with their UTF-8 and
// UTF-16 conversion; Little CMS reads what we write.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

// Runs the text functions of the exported interface through tables of function pointers, so one
// test body covers several tag families. Input is either set through a handle or loaded from an
// image built byte by byte here; results are read back through the getters, from the serialized
// profile, or through Little CMS. Tag offsets come from the last write, so a test serializes the
// profile before it looks a tag up in the bytes. The fixture closes the open profiles before and
// after a test, and its helpers check return codes themselves.
constexpr int kEn = 0x656E, kUS = 0x5553, kJa = 0x6A61, kJP = 0x4A50, kGB = 0x4742;
// U+FFFD in UTF-8.
#define FFFD "\xEF\xBF\xBD"

// ---- The families, as the header declares them ----

struct V2Family {
  const char* name;
  const char* sig;
  const char* type;  // the version 2 form
  TessoError (*get)(int32_t, char*);
  TessoError (*set)(int32_t, const char*);
  TessoError (*getSized)(int32_t, char*, uint32_t*);
};
const V2Family kV2[] = {
    {"V2 DESC", "desc", "desc", TessoV2GetDESCtag, TessoV2SetDESCtag, TessoV2GetDESCtagSized},
    {"V2 CPRT", "cprt", "text", TessoV2GetCPRTtag, TessoV2SetCPRTtag, TessoV2GetCPRTtagSized},
};

struct LocalizedFamily {
  const char* name;
  const char* sig;
  TessoError (*getNum)(int32_t, uint32_t*);
  TessoError (*getByIndex)(int32_t, uint32_t, uint16_t*, uint16_t*, char*);
  TessoError (*set)(int32_t, int, int, const char*);
  TessoError (*getByLang)(int32_t, int, int, char*);  // null: the family has none
  TessoError (*remove)(int32_t, int, int);            // likewise
  TessoError (*getByIndexSized)(int32_t, uint32_t, uint16_t*, uint16_t*, char*, uint32_t*);
  TessoError (*getByLangSized)(int32_t, int, int, char*, uint32_t*);  // null with getByLang
};
const LocalizedFamily kLocalized[] = {
    {"V4 DESC", "desc", TessoV4GetNumDESCtag, TessoV4GetDESCtagByIndex, TessoV4SetDESCtag, TessoV4GetDESCtagByLang,
     TessoV4DeleteDESCtag, TessoV4GetDESCtagByIndexSized, TessoV4GetDESCtagByLangSized},
    {"V4 CPRT", "cprt", TessoV4GetNumCPRTtag, TessoV4GetCPRTtagByIndex, TessoV4SetCPRTtag, TessoV4GetCPRTtagByLang,
     TessoV4DeleteCPRTtag, TessoV4GetCPRTtagByIndexSized, TessoV4GetCPRTtagByLangSized},
    {"DSCM", "dscm", TessoGetNumDSCMtag, TessoGetDSCMtagByIndex, TessoSetDSCMtag, nullptr, nullptr,
     TessoGetDSCMtagByIndexSized, nullptr},
};

// Every Sized reader as one call: writes a text under its tag, and reads
// it back with the caller's room.
struct SizedReader {
  std::string name;
  std::function<TessoError(int32_t, const char*)> set;
  std::function<TessoError(int32_t, char*, uint32_t*)> get;
};
std::vector<SizedReader> SizedReaders() {
  std::vector<SizedReader> out;
  for (const V2Family& f : kV2)
    out.push_back({f.name, [&f](int32_t h, const char* t) { return f.set(h, t); }, f.getSized});
  for (const LocalizedFamily& f : kLocalized) {
    auto set = [&f](int32_t h, const char* t) { return f.set(h, kEn, kUS, t); };
    out.push_back({std::string(f.name) + " by index", set, [&f](int32_t h, char* buf, uint32_t* size) {
                     return f.getByIndexSized(h, 0, nullptr, nullptr, buf, size);
                   }});
    if (f.getByLangSized)
      out.push_back({std::string(f.name) + " by language", set,
                     [&f](int32_t h, char* buf, uint32_t* size) { return f.getByLangSized(h, kEn, kUS, buf, size); }});
  }
  return out;
}

// ---- Hand-made tags ----

struct Record {
  // Text is given as raw UTF-16 units rather than as a string, so a record can hold unpaired
  // surrogates or a zero in the middle.
  uint16_t language, country;
  std::vector<uint16_t> units;
};

// An 'mluc' tag: head, records, then their strings back to back.
std::vector<uint8_t> Mluc(const std::vector<Record>& records) {
  Bytes b;
  b.sig("mluc").u32(0).u32(uint32_t(records.size())).u32(12);
  // String offsets count from the start of the tag: 16 bytes of head plus 12 for a record. With
  // two records the first string is at 40; if it has 2 units, the second is at 44.
  uint32_t offset = 16 + 12 * uint32_t(records.size());
  for (const Record& r : records) {
    // The length field is in bytes, hence twice the number of units. It must advance in step with
    // the offset below, or later records would point into the wrong string.
    b.u16(r.language).u16(r.country).u32(2 * uint32_t(r.units.size())).u32(offset);
    offset += 2 * uint32_t(r.units.size());
  }
  for (const Record& r : records)
    for (uint16_t u : r.units) b.u16(u);
  return b;
}

// Eight bytes of head, the text and its terminating zero: "(c)" gives 12 bytes.
std::vector<uint8_t> Text(const std::string& s) { return Bytes().sig("text").u32(0).str(s).u8(0); }

// A 'desc' tag with ASCII, Unicode and ScriptCode parts.
std::vector<uint8_t> Desc(const std::string& ascii, const std::vector<uint16_t>& unicode) {
  Bytes b;
  // The ASCII count includes the terminating zero, so "old text" is stored with a count of 9.
  b.sig("desc").u32(0).u32(uint32_t(ascii.size() + 1)).str(ascii).u8(0);
  // The language code spells enUS. The count that follows is in UTF-16 units, not bytes, and stays
  // 0 when no Unicode text is given.
  b.u32(0x656E5553).u32(uint32_t(unicode.size()));
  for (uint16_t u : unicode) b.u16(u);
  // The ScriptCode text fills a fixed field of 67 bytes: 3 letters and 64 zeros. Its code, count
  // and letters are nonzero so that a writer dropping or clearing this part is noticed.
  b.u16(0x0001).u8(3).str("Scr").zeros(64);
  return b;
}

// A profile image whose directory entries all point at one tag block.
std::vector<uint8_t> SharedImage(const std::vector<const char*>& sigs, const std::vector<uint8_t>& block) {
  std::vector<uint8_t> header = MakeProfileImage({});
  // Keeps just the 128-byte header of an empty profile; the tag directory is built by hand below.
  header.resize(128);
  Bytes b;
  b.raw(header).u32(uint32_t(sigs.size()));
  // The block follows the header, the 4-byte tag count and 12 bytes per entry: for three
  // signatures that is 132 + 36 = 168.
  const uint32_t at = uint32_t(132 + 12 * sigs.size());
  for (const char* s : sigs) b.sig(s).u32(at).u32(uint32_t(block.size()));
  b.raw(block).pad4();
  // The first header field is the profile's total size, which is known only once the block and its
  // padding are in place.
  b.put32(0, uint32_t(b.size()));
  return b.vec();
}

// ---- Looking at a profile ----

class TextAccess : public ::testing::Test {
 protected:
  // A failing ASSERT leaves a test body early, without closing its handles. Closing everything on
  // both sides keeps such leftovers out of the next test.
  void SetUp() override { ASSERT_EQ(TessoAllClose(), TessoErrorNone); }
  void TearDown() override { TessoAllClose(); }

  static int32_t New() {
    int32_t h = 0;
    // EXPECT rather than ASSERT, here and in the helpers below, because ASSERT can be used only in
    // functions that return void.
    EXPECT_EQ(TessoCreate(&h), TessoErrorNone);
    return h;
  }
  // The offset of a tag's data in the last write.
  static uint32_t OffsetOf(int32_t h, const char* sig) {
    // Walks the directory by index until the signature matches. The offset describes the last
    // serialization, so call WrittenBytes first and do not change the profile in between.
    for (uint32_t i = 0; i < TagOrder(h).size(); ++i) {
      uint32_t s = 0, offset = 0;
      EXPECT_EQ(TessoGetTagInfo(h, int32_t(i), &s, nullptr, &offset, nullptr), TessoErrorNone);
      if (s == Sig(sig)) return offset;
    }
    ADD_FAILURE() << "no tag " << sig;
    return 0;
  }
  static uint32_t Count(const LocalizedFamily& f, int32_t h) {
    // A marker no test expects as a count, so a getter that reports success without writing is
    // caught.
    uint32_t n = 0xDEAD;
    EXPECT_EQ(f.getNum(h, &n), TessoErrorNone) << f.name;
    return n;
  }
  static std::string ByIndex(const LocalizedFamily& f, int32_t h, uint32_t i, uint16_t* lang = nullptr,
                             uint16_t* country = nullptr) {
    char buf[256];
    // Filling the buffer means the text must bring its own terminator; without one, the returned
    // string would run on into the x's.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(f.getByIndex(h, i, lang, country, buf), TessoErrorNone) << f.name << " " << i;
    return buf;
  }
};

// The UTF-16 units of each record of the 'mluc' tag at offset in image;
// empty when the image does not hold such a tag there.
std::vector<std::vector<uint16_t>> WrittenRecords(const std::vector<uint8_t>& image, uint32_t offset) {
  std::vector<std::vector<uint16_t>> out;
  // The sum is made in 64 bits so that an offset near the top of the 32-bit range cannot wrap and
  // pass the check.
  if (uint64_t(offset) + 16 > image.size() || Be32(image, offset) != Sig("mluc")) return out;
  const uint32_t n = Be32(image, offset + 8);
  // Stops before a record that would reach past the image. The result then has fewer entries,
  // which is why the caller checks the size before indexing.
  for (uint32_t j = 0; j < n && offset + 16 + 12 * uint64_t(j + 1) <= image.size(); ++j) {
    const size_t rec = offset + 16 + 12 * size_t(j);
    // The string offset in a record counts from the tag, so the tag's own offset is added to get a
    // position in the image.
    const uint64_t length = Be32(image, rec + 4), at = offset + uint64_t(Be32(image, rec + 8));
    if (at + length > image.size()) break;
    std::vector<uint16_t> units;
    // Units are big-endian: bytes D8 3D give 0xD83D. The condition k + 1 < length leaves out an
    // odd last byte.
    for (uint64_t k = 0; k + 1 < length; k += 2) units.push_back(uint16_t(image[at + k] << 8 | image[at + k + 1]));
    out.push_back(units);
  }
  return out;
}

// ---- Multi-localized records ----

TEST_F(TextAccess, LocalizedWriteReplacesOrAppendsAndReadsByIndex) {
  for (const LocalizedFamily& f : kLocalized) {
    SCOPED_TRACE(f.name);
    const int32_t h = New();
    ASSERT_EQ(f.set(h, kEn, kUS, "Monitor"), TessoErrorNone);
    EXPECT_EQ(TagType(h, f.sig), Sig("mluc"));
    EXPECT_EQ(Count(f, h), 1u);
    uint16_t lang = 0, country = 0;
    EXPECT_EQ(ByIndex(f, h, 0, &lang, &country), "Monitor");
    EXPECT_EQ(lang, kEn);
    EXPECT_EQ(country, kUS);
    char untouched[4] = "abc";
    EXPECT_EQ(f.getByIndex(h, 1, &lang, &country, untouched), TessoErrorNoTag);
    // The largest index must be refused like any other one past the end, even with null outputs,
    // so the range check does not depend on the pointers.
    EXPECT_EQ(f.getByIndex(h, 0xFFFFFFFFu, nullptr, nullptr, nullptr), TessoErrorNoTag);
    EXPECT_STREQ(untouched, "abc");
    // Null outputs are allowed together, which lets a caller merely ask whether a record exists.
    EXPECT_EQ(f.getByIndex(h, 0, nullptr, nullptr, nullptr), TessoErrorNone);

    // Same language and country: the text is replaced; another pair appends.
    ASSERT_EQ(f.set(h, kEn, kUS, "Display"), TessoErrorNone);
    EXPECT_EQ(Count(f, h), 1u);
    EXPECT_EQ(ByIndex(f, h, 0), "Display");
    ASSERT_EQ(f.set(h, kJa, kJP, "モニター"), TessoErrorNone);
    EXPECT_EQ(Count(f, h), 2u);
    EXPECT_EQ(ByIndex(f, h, 0, &lang, &country), "Display");
    EXPECT_EQ(ByIndex(f, h, 1, &lang, &country), "モニター");
    EXPECT_EQ(lang, kJa);
    EXPECT_EQ(country, kJP);
    // An empty text replaces the old one and keeps its record; it is not a way to delete. Index 0
    // therefore still answers, with "".
    ASSERT_EQ(f.set(h, kEn, kUS, ""), TessoErrorNone);
    EXPECT_EQ(ByIndex(f, h, 0), "");
    EXPECT_EQ(TagOrder(h), std::vector<uint32_t>{Sig(f.sig)});
  }
}

TEST_F(TextAccess, LocalizedReadByLanguageMatchesBothCodesExactly) {
  for (const LocalizedFamily& f : kLocalized) {
    // The DSCM family has no lookup by language.
    if (!f.getByLang) continue;
    SCOPED_TRACE(f.name);
    const int32_t h = New();
    ASSERT_EQ(f.set(h, kEn, kUS, "English (US)"), TessoErrorNone);
    ASSERT_EQ(f.set(h, kJa, kJP, "日本語"), TessoErrorNone);
    char buf[64];
    ASSERT_EQ(f.getByLang(h, kJa, kJP, buf), TessoErrorNone);
    EXPECT_STREQ(buf, "日本語");
    ASSERT_EQ(f.getByLang(h, kEn, kUS, buf), TessoErrorNone);
    EXPECT_STREQ(buf, "English (US)");
    // No fallback to another country or language.
    std::strcpy(buf, "kept");
    EXPECT_EQ(f.getByLang(h, kEn, kGB, buf), TessoErrorNoTag);
    // Both codes are present in the tag, but in different records: ja belongs with JP and US with
    // en. Matching them separately would wrongly find something here. The pair 0, 0 below is no
    // wildcard either.
    EXPECT_EQ(f.getByLang(h, kJa, kUS, buf), TessoErrorNoTag);
    EXPECT_EQ(f.getByLang(h, 0, 0, buf), TessoErrorNoTag);
    EXPECT_STREQ(buf, "kept");
  }
}

TEST_F(TextAccess, LocalizedCodesUseTheLow16BitsOnly) {
  for (const LocalizedFamily& f : kLocalized) {
    SCOPED_TRACE(f.name);
    const int32_t h = New();
    // The upper bits are dropped before the record is looked up or stored: 0x7FFF656E becomes
    // 0x656E. The next call therefore finds this record and replaces its text, leaving a count of
    // 2 after the third.
    ASSERT_EQ(f.set(h, 0x7FFF0000 | kEn, 0x10000 | kUS, "first"), TessoErrorNone);
    ASSERT_EQ(f.set(h, kEn, kUS, "second"), TessoErrorNone);
    ASSERT_EQ(f.set(h, -1, -2, "high"), TessoErrorNone);  // 0xFFFF, 0xFFFE
    EXPECT_EQ(Count(f, h), 2u);
    uint16_t lang = 0, country = 0;
    EXPECT_EQ(ByIndex(f, h, 0, &lang, &country), "second");
    EXPECT_EQ(lang, kEn);
    EXPECT_EQ(country, kUS);
    EXPECT_EQ(ByIndex(f, h, 1, &lang, &country), "high");
    EXPECT_EQ(lang, 0xFFFF);
    EXPECT_EQ(country, 0xFFFE);
    if (f.getByLang) {
      char buf[16];
      ASSERT_EQ(f.getByLang(h, 0x12340000 | kEn, int(0x80000000u | kUS), buf), TessoErrorNone);
      EXPECT_STREQ(buf, "second");
      // The low halves are 0xFFFF and 0xFFFE, the codes stored from -1 and -2 above, so this
      // removes "high".
      ASSERT_EQ(f.remove(h, 0x5FFFF, 0x7FFFE), TessoErrorNone);
      EXPECT_EQ(Count(f, h), 1u);
    }
  }
}

TEST_F(TextAccess, LocalizedDeleteRemovesOneRecordAndKeepsTheTag) {
  for (const LocalizedFamily& f : kLocalized) {
    if (!f.remove) continue;
    SCOPED_TRACE(f.name);
    const int32_t h = New();
    ASSERT_EQ(f.set(h, kEn, kUS, "en"), TessoErrorNone);
    ASSERT_EQ(f.set(h, kJa, kJP, "ja"), TessoErrorNone);
    // A second tag makes order visible: a tag that is rewritten moves behind it, and one left
    // alone stays in front.
    ASSERT_EQ(TessoSetDSCMtag(h, kEn, kUS, "another tag"), TessoErrorNone);
    const std::vector<uint32_t> before = {Sig(f.sig), Sig("dscm")};
    ASSERT_EQ(TagOrder(h), before);

    // No matching record: nothing happens, the tag keeps its place.
    EXPECT_EQ(f.remove(h, kEn, kGB), TessoErrorNone);
    EXPECT_EQ(Count(f, h), 2u);
    EXPECT_EQ(TagOrder(h), before);

    EXPECT_EQ(f.remove(h, kEn, kUS), TessoErrorNone);
    EXPECT_EQ(Count(f, h), 1u);
    uint16_t lang = 0, country = 0;
    EXPECT_EQ(ByIndex(f, h, 0, &lang, &country), "ja");
    EXPECT_EQ(lang, kJa);
    EXPECT_EQ(country, kJP);
    // A real removal rewrites the tag, which puts it at the end of the directory.
    EXPECT_EQ(TagOrder(h), (std::vector<uint32_t>{Sig("dscm"), Sig(f.sig)}));

    // The last record goes; the tag stays, empty, and still counts as there.
    EXPECT_EQ(f.remove(h, kJa, kJP), TessoErrorNone);
    EXPECT_EQ(Count(f, h), 0u);
    EXPECT_EQ(TagType(h, f.sig), Sig("mluc"));
    char buf[8];
    EXPECT_EQ(f.getByIndex(h, 0, nullptr, nullptr, buf), TessoErrorNoTag);
    EXPECT_EQ(f.getByLang(h, kJa, kJP, buf), TessoErrorNoTag);
    // Removing from a tag with no records still succeeds, because the tag itself is there.
    EXPECT_EQ(f.remove(h, kJa, kJP), TessoErrorNone);
    // An empty tag is still a well-formed one for a peer.
    const std::vector<uint8_t> saved = WrittenBytes(h);
    cmsHPROFILE lcms = cmsOpenProfileFromMem(saved.data(), cmsUInt32Number(saved.size()));
    ASSERT_NE(lcms, nullptr);
    const auto* mlu = static_cast<const cmsMLU*>(cmsReadTag(lcms, cmsTagSignature(Sig(f.sig))));
    ASSERT_NE(mlu, nullptr);
    EXPECT_EQ(cmsMLUtranslationsCount(mlu), 0u);
    cmsCloseProfile(lcms);
  }
}

// Calls that are wrong in two ways show which check comes first. An unknown handle with a null
// pointer gives TessoErrorFailed, so the pointer is looked at before the handle; an unknown handle
// with good pointers gives TessoErrorNoProfile, and a profile without the tag TessoErrorNoTag.
TEST_F(TextAccess, LocalizedChecksPointerThenHandleThenTag) {
  for (const LocalizedFamily& f : kLocalized) {
    SCOPED_TRACE(f.name);
    const int32_t h = New();
    uint32_t n = 0;
    uint16_t code = 0;
    char buf[8];
    EXPECT_EQ(f.getNum(kUnknownHandle, nullptr), TessoErrorFailed);
    EXPECT_EQ(f.getNum(h, nullptr), TessoErrorFailed);
    EXPECT_EQ(f.set(kUnknownHandle, kEn, kUS, nullptr), TessoErrorFailed);
    EXPECT_EQ(f.getNum(kUnknownHandle, &n), TessoErrorNoProfile);
    // The outputs of this getter may be null, so there is no pointer to refuse and the handle
    // decides.
    EXPECT_EQ(f.getByIndex(kUnknownHandle, 0, nullptr, nullptr, nullptr), TessoErrorNoProfile);
    EXPECT_EQ(f.set(kUnknownHandle, kEn, kUS, "x"), TessoErrorNoProfile);
    EXPECT_EQ(f.getNum(h, &n), TessoErrorNoTag);
    EXPECT_EQ(f.getByIndex(h, 0, &code, &code, buf), TessoErrorNoTag);
    if (f.getByLang) {
      EXPECT_EQ(f.getByLang(kUnknownHandle, kEn, kUS, nullptr), TessoErrorFailed);
      EXPECT_EQ(f.getByLang(h, kEn, kUS, nullptr), TessoErrorFailed);
      EXPECT_EQ(f.getByLang(kUnknownHandle, kEn, kUS, buf), TessoErrorNoProfile);
      EXPECT_EQ(f.getByLang(h, kEn, kUS, buf), TessoErrorNoTag);
      // With no pointer among its arguments, remove starts at the handle check.
      EXPECT_EQ(f.remove(kUnknownHandle, kEn, kUS), TessoErrorNoProfile);
      EXPECT_EQ(f.remove(h, kEn, kUS), TessoErrorNoTag);
    }
    EXPECT_EQ(f.set(h, kEn, kUS, nullptr), TessoErrorFailed);
    EXPECT_TRUE(TagOrder(h).empty());  // nothing failing changed the profile
  }
}

// To the multi-localized readers a tag of another type holds no records:
// they report it as absent and leave it; the writer replaces it.
TEST_F(TextAccess, LocalizedReadersSeeOtherTypesAsAbsentAndTheWriterReplacesThem) {
  for (const LocalizedFamily& f : kLocalized) {
    SCOPED_TRACE(f.name);
    for (const auto& other : {Text("plain"), Desc("old", {})}) {
      // The 'wtpt' entry is there only to show tag order; its content is not looked at.
      const int32_t h = LoadImage(MakeProfileImage({{f.sig, other}, {"wtpt", Text("placeholder")}}));
      const uint32_t type = TagType(h, f.sig);
      uint32_t n = 0;
      char buf[8];
      EXPECT_EQ(f.getNum(h, &n), TessoErrorNoTag);
      EXPECT_EQ(f.getByIndex(h, 0, nullptr, nullptr, buf), TessoErrorNoTag);
      if (f.getByLang) {
        EXPECT_EQ(f.getByLang(h, kEn, kUS, buf), TessoErrorNoTag);
        EXPECT_EQ(f.remove(h, kEn, kUS), TessoErrorNoTag);
      }
      // The refused calls, remove included, must leave both the tag's type and its place as they
      // were.
      EXPECT_EQ(TagType(h, f.sig), type);
      EXPECT_EQ(TagOrder(h), (std::vector<uint32_t>{Sig(f.sig), Sig("wtpt")}));

      ASSERT_EQ(f.set(h, kEn, kUS, "new"), TessoErrorNone);
      EXPECT_EQ(TagType(h, f.sig), Sig("mluc"));
      EXPECT_EQ(Count(f, h), 1u);  // the old texts are gone
      EXPECT_EQ(ByIndex(f, h, 0), "new");
      // Replacement drops the old entry and appends the new one, so 'wtpt' moves to the front.
      EXPECT_EQ(TagOrder(h), (std::vector<uint32_t>{Sig("wtpt"), Sig(f.sig)}));
    }
  }
}

// Two signatures may share one tag's data; writing through one of them
// never changes what the other holds.
TEST_F(TextAccess, LocalizedWriteLeavesASharedTagToTheOtherSignature) {
  const std::vector<uint8_t> image =
      SharedImage({"desc", "dscm", "cprt"}, Mluc({{uint16_t(kEn), uint16_t(kUS), {'o', 'l', 'd'}}}));
  for (const LocalizedFamily& f : kLocalized) {
    SCOPED_TRACE(f.name);
    // The image is loaded anew for a family, so its three signatures start out sharing one block.
    const int32_t h = LoadImage(image);
    ASSERT_EQ(f.set(h, kEn, kUS, "new"), TessoErrorNone);
    // The first write has to part this signature from the block, and the second has to go to the
    // parted copy: it ends with two records while the others keep one.
    ASSERT_EQ(f.set(h, kJa, kJP, "added"), TessoErrorNone);
    for (const LocalizedFamily& g : kLocalized) {
      SCOPED_TRACE(g.name);
      // g and f refer into the same array, so comparing addresses tells whether g is the family
      // that was written.
      EXPECT_EQ(Count(g, h), &g == &f ? 2u : 1u);
      EXPECT_EQ(ByIndex(g, h, 0), &g == &f ? "new" : "old");
    }
    if (f.remove) {
      // Needs its own profile: in h this signature no longer shares its data, so a removal there
      // would prove nothing.
      const int32_t k = LoadImage(image);
      ASSERT_EQ(f.remove(k, kEn, kUS), TessoErrorNone);
      for (const LocalizedFamily& g : kLocalized) EXPECT_EQ(Count(g, k), &g == &f ? 0u : 1u) << g.name;
    }
    // Saved, the untouched signatures still share one block.
    WrittenBytes(h);  // the write gives the entries their offsets
    uint32_t offsets[3];
    for (int i = 0; i < 3; ++i) offsets[i] = OffsetOf(h, kLocalized[i].sig);
    // The entry's position in the table gives the other two by counting on modulo 3; for position
    // 1 they are 2 and 0.
    const int mine = int(&f - kLocalized);
    EXPECT_EQ(offsets[(mine + 1) % 3], offsets[(mine + 2) % 3]);
    EXPECT_NE(offsets[mine], offsets[(mine + 1) % 3]);
  }
}

// A hand-made tag's records, read back as UTF-8: supplementary characters
// from surrogate pairs, U+FFFD for unpaired surrogates, the text ending at
// its first zero unit.
TEST_F(TextAccess, LocalizedReadConvertsRecordsToUtf8) {
  struct Case {
    const char* what;
    std::vector<uint16_t> units;
    const char* utf8;
  };
  // A pair joins as 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00): D83D DE00 gives 0x10000 +
  // 0xF400 + 0x200 = U+1F600, four bytes in UTF-8. In "high, high, low" the first unit finds no
  // low surrogate after it and becomes U+FFFD alone, while the second still pairs with the third.
  const Case cases[] = {
      {"ASCII", {'H', 'i'}, "Hi"},
      {"Latin-1 and CJK",
       {0x00C9, 'c', 'r', 'a', 'n', ' ', 0x65E5, 0x672C},
       "\xC3\x89"
       "cran \xE6\x97\xA5\xE6\x9C\xAC"},
      {"two-, three-byte edges",
       {0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF},
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {"highest pair", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
      {"lone high surrogate", {'a', 0xD800, 'b'}, "a" FFFD "b"},
      {"high surrogate last", {'a', 0xDBFF}, "a" FFFD},
      {"lone low surrogate", {0xDC00, 'c'}, FFFD "c"},
      {"reversed pair", {0xDE00, 0xD83D}, FFFD FFFD},
      {"high, high, low", {0xD83D, 0xD83D, 0xDE00}, FFFD "\xF0\x9F\x98\x80"},
      {"zero unit inside", {'a', 'b', 0, 'c', 'd'}, "ab"},
      {"empty", {}, ""},
  };
  std::vector<Record> records;
  // Codes built from the index make the records distinct, so the lookup by language below can
  // reach exactly the one under test.
  for (size_t i = 0; i < std::size(cases); ++i)
    records.push_back({uint16_t(0x6100 + i), uint16_t(0x4100 + i), cases[i].units});
  const std::vector<uint8_t> tag = Mluc(records);
  for (const LocalizedFamily& f : kLocalized) {
    SCOPED_TRACE(f.name);
    const int32_t h = LoadImage(MakeProfileImage({{f.sig, tag}}));
    // ASSERT, because the loop below indexes records by case number.
    ASSERT_EQ(Count(f, h), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].what);
      uint16_t lang = 0, country = 0;
      EXPECT_EQ(ByIndex(f, h, uint32_t(i), &lang, &country), cases[i].utf8);
      EXPECT_EQ(lang, 0x6100 + i);
      EXPECT_EQ(country, 0x4100 + i);
      if (f.getByLang) {
        char buf[64];
        ASSERT_EQ(f.getByLang(h, lang, country, buf), TessoErrorNone);
        EXPECT_STREQ(buf, cases[i].utf8);
      }
    }
    // Reading changed nothing: the tag is saved as it came.
    const std::vector<uint8_t> saved = WrittenBytes(h);
    const uint32_t at = OffsetOf(h, f.sig);
    // Compared byte for byte, so the units after an embedded zero and the unpaired surrogates must
    // survive, although the readers cut or replace them.
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + at, saved.begin() + at + tag.size()), tag);
  }
}

// Writing decodes UTF-8 strictly: each ill-formed part (a maximal subpart
// of a sequence, or a byte that starts none) becomes one U+FFFD.
TEST_F(TextAccess, LocalizedWriteConvertsUtf8ToUtf16) {
  // units is what must be stored and readBack what the getter returns. They are checked
  // separately, since mistakes in the two conversions could otherwise cancel out.
  struct Case {
    const char* what;
    const char* utf8;
    std::vector<uint16_t> units;
    const char* readBack;
  };
  // E6 97 is the start of a valid sequence, so cutting it short costs one U+FFFD. ED A0 is not,
  // because after ED the second byte must be 80..9F: ED, A0 and 80 are replaced one by one, giving
  // three. Some literals are split in two because a hex escape would take in a following letter
  // such as b or c.
  const Case cases[] = {
      {"ASCII", "Monitor", {'M', 'o', 'n', 'i', 't', 'o', 'r'}, "Monitor"},
      {"empty", "", {}, ""},
      {"two bytes", "\xC3\xA9", {0x00E9}, "\xC3\xA9"},
      {"three bytes", "\xE6\x97\xA5", {0x65E5}, "\xE6\x97\xA5"},
      {"last before surrogates", "\xED\x9F\xBF", {0xD7FF}, "\xED\x9F\xBF"},
      {"first after surrogates", "\xEE\x80\x80", {0xE000}, "\xEE\x80\x80"},
      {"U+FFFF", "\xEF\xBF\xBF", {0xFFFF}, "\xEF\xBF\xBF"},
      {"four bytes: a pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {"U+10000", "\xF0\x90\x80\x80", {0xD800, 0xDC00}, "\xF0\x90\x80\x80"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
      {"overlong two bytes", "\xC0\xAF", {0xFFFD, 0xFFFD}, FFFD FFFD},
      {"overlong two bytes, C1", "\xC1\xBF", {0xFFFD, 0xFFFD}, FFFD FFFD},
      {"overlong three bytes", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}, FFFD FFFD FFFD},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, FFFD FFFD FFFD FFFD},
      {"encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, FFFD FFFD FFFD},
      {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", std::vector<uint16_t>(6, 0xFFFD),
       FFFD FFFD FFFD FFFD FFFD FFFD},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, FFFD FFFD FFFD FFFD},
      {"lead F5", "\xF5\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, FFFD FFFD FFFD FFFD},
      {"FE and FF", "\xFE\xFF", {0xFFFD, 0xFFFD}, FFFD FFFD},
      {"stray continuation",
       "a\x80"
       "b\xBF",
       {'a', 0xFFFD, 'b', 0xFFFD},
       "a" FFFD "b" FFFD},
      {"cut short at the end", "ok\xE6\x97", {'o', 'k', 0xFFFD}, "ok" FFFD},
      {"four bytes cut short", "\xF0\x9F\x98", {0xFFFD}, FFFD},
      {"cut short by ASCII",
       "\xE6\x97"
       "A",
       {0xFFFD, 'A'},
       FFFD "A"},
      {"cut short by a lead", "\xE6\xC3\xA9", {0xFFFD, 0x00E9}, FFFD "\xC3\xA9"},
      {"lone lead at the end", "z\xC3", {'z', 0xFFFD}, "z" FFFD},
      // The example of maximal subparts in the Unicode standard (3.9).
      {"Unicode's example",
       "a\xF1\x80\x80\xE1\x80\xC2"
       "b\x80"
       "c\x80\xBF"
       "d",
       {'a', 0xFFFD, 0xFFFD, 0xFFFD, 'b', 0xFFFD, 'c', 0xFFFD, 0xFFFD, 'd'},
       "a" FFFD FFFD FFFD "b" FFFD "c" FFFD FFFD "d"},
  };
  for (const LocalizedFamily& f : kLocalized) {
    SCOPED_TRACE(f.name);
    const int32_t h = New();
    // A different language code for a case makes the call append rather than replace, so record i
    // belongs to case i.
    for (size_t i = 0; i < std::size(cases); ++i)
      ASSERT_EQ(f.set(h, int(0x6100 + i), kUS, cases[i].utf8), TessoErrorNone) << cases[i].what;
    const std::vector<uint8_t> saved = WrittenBytes(h);  // before the offset: it is the write's
    const std::vector<std::vector<uint16_t>> written = WrittenRecords(saved, OffsetOf(h, f.sig));
    ASSERT_EQ(written.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].what);
      EXPECT_EQ(written[i], cases[i].units);
      EXPECT_EQ(ByIndex(f, h, uint32_t(i)), cases[i].readBack);
    }
  }
}

// ---- Version 2 texts ----

TEST_F(TextAccess, V2WriteAndReadPassBytesThrough) {
  // The texts are written one after another into the same tag. The longest is not the last, so
  // remains of an earlier text would show in a later one, and the empty text must come back as "".
  const char* texts[] = {
      "V2 Tavi ICC Profile",
      "Copyright (c) 2008-2011 100% %s %% %d",  // '%' is an ordinary byte
      "\xC9"
      "cran \xFF\x80 not UTF-8",  // no conversion either way
      "",
  };
  for (const V2Family& f : kV2) {
    SCOPED_TRACE(f.name);
    const int32_t h = New();
    for (const char* text : texts) {
      ASSERT_EQ(f.set(h, text), TessoErrorNone) << text;
      EXPECT_EQ(TagType(h, f.sig), Sig(f.type));
      char buf[64];
      std::memset(buf, 'x', sizeof buf);
      ASSERT_EQ(f.get(h, buf), TessoErrorNone);
      EXPECT_STREQ(buf, text);
    }
    // Repeated writes must leave a single entry in the directory.
    EXPECT_EQ(TagOrder(h), std::vector<uint32_t>{Sig(f.sig)});
  }
}

TEST_F(TextAccess, V2ChecksPointerThenHandleThenTagThenType) {
  for (const V2Family& f : kV2) {
    SCOPED_TRACE(f.name);
    // An 'mluc', and the other family's form, under this family's signature.
    const bool isDesc = std::strcmp(f.type, "desc") == 0;
    for (const auto& wrong :
         {Mluc({{uint16_t(kEn), uint16_t(kUS), {'x'}}}), isDesc ? Text("text") : Desc("desc", {})}) {
      const int32_t h = LoadImage(MakeProfileImage({{f.sig, wrong}}));
      const int32_t empty = New();
      char buf[16] = "kept";
      EXPECT_EQ(f.get(kUnknownHandle, nullptr), TessoErrorFailed);
      EXPECT_EQ(f.get(h, nullptr), TessoErrorFailed);
      EXPECT_EQ(f.set(kUnknownHandle, nullptr), TessoErrorFailed);
      EXPECT_EQ(f.set(h, nullptr), TessoErrorFailed);
      EXPECT_EQ(f.get(kUnknownHandle, buf), TessoErrorNoProfile);
      EXPECT_EQ(f.set(kUnknownHandle, "x"), TessoErrorNoProfile);
      EXPECT_EQ(f.get(empty, buf), TessoErrorNoTag);
      // Unlike the multi-localized readers, which report a tag of another type as absent, these
      // tell the two cases apart: TessoErrorNoTag for an empty profile and TessoErrorTagType here.
      EXPECT_EQ(f.get(h, buf), TessoErrorTagType);
      EXPECT_STREQ(buf, "kept");
      // The refused set calls must not have created a tag.
      EXPECT_TRUE(TagOrder(empty).empty());
    }
  }
}

// The V2 writer replaces a tag of another form with its own: a version 4
// 'desc' becomes a textDescriptionType, which the V4 readers then report
// as absent.
TEST_F(TextAccess, V2WriteReplacesATagOfAnotherForm) {
  for (const V2Family& f : kV2) {
    SCOPED_TRACE(f.name);
    // Relies on the order of kLocalized to find the version 4 functions for the same signature.
    const LocalizedFamily& v4 = std::strcmp(f.sig, "desc") == 0 ? kLocalized[0] : kLocalized[1];
    const int32_t h = New();
    ASSERT_EQ(v4.set(h, kEn, kUS, "version 4"), TessoErrorNone);
    // Added after the first write so that the next one, which replaces the tag, visibly moves it
    // behind 'dscm'.
    ASSERT_EQ(TessoSetDSCMtag(h, kEn, kUS, "dscm"), TessoErrorNone);
    ASSERT_EQ(f.set(h, "version 2"), TessoErrorNone);
    EXPECT_EQ(TagType(h, f.sig), Sig(f.type));
    uint32_t n = 0;
    EXPECT_EQ(v4.getNum(h, &n), TessoErrorNoTag);
    char buf[16];
    ASSERT_EQ(f.get(h, buf), TessoErrorNone);
    EXPECT_STREQ(buf, "version 2");
    EXPECT_EQ(TagOrder(h), (std::vector<uint32_t>{Sig("dscm"), Sig(f.sig)}));
    // And back: the V4 writer replaces the version 2 form.
    ASSERT_EQ(v4.set(h, kJa, kJP, "again"), TessoErrorNone);
    EXPECT_EQ(Count(v4, h), 1u);
    // The getter now meets an 'mluc' under its signature, so the type is wrong rather than the tag
    // missing.
    EXPECT_EQ(f.get(h, buf), TessoErrorTagType);
  }
}

// Setting the text of an opened 'desc' changes only its ASCII part: the
// Unicode and ScriptCode parts are written back as they were.
TEST_F(TextAccess, V2WriteKeepsTheOtherPartsOfADescription) {
  // The Unicode part has 4 units including its zero. The whole tag is 12 + 9 bytes up to the end
  // of the ASCII text, then 4 + 4 + 8 for the Unicode part and 2 + 1 + 67 for ScriptCode: 107
  // bytes.
  const std::vector<uint8_t> old = Desc("old text", {'U', 'n', 'i', 0});
  const int32_t h = LoadImage(MakeProfileImage({{"desc", old}, {"cprt", Text("(c)")}}));
  // The new text must differ in length from the old one. At 17 letters and a zero it ends at byte
  // 30 instead of 21, so the kept parts have to move by 9 bytes without changing.
  ASSERT_EQ(TessoV2SetDESCtag(h, "a longer new text"), TessoErrorNone);
  EXPECT_EQ(TagOrder(h), (std::vector<uint32_t>{Sig("cprt"), Sig("desc")}));
  const std::vector<uint8_t> saved = WrittenBytes(h);
  const uint32_t at = OffsetOf(h, "desc");
  const std::string ascii = "a longer new text";
  const Bytes head = Bytes().sig("desc").u32(0).u32(uint32_t(ascii.size() + 1)).str(ascii).u8(0);
  // What follows the old ASCII part (at 12 + 9): language, Unicode count
  // and units, ScriptCode.
  const std::vector<uint8_t> rest(old.begin() + 21, old.end());
  // Must hold before the ranges below are formed, or their iterators could pass the end of the
  // saved image.
  ASSERT_GE(saved.size(), at + head.size() + rest.size());
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + at, saved.begin() + at + head.size()), head.vec());
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + at + head.size(), saved.begin() + at + head.size() + rest.size()),
            rest);

  // The copyright, a textType, reads its text as stored.
  char buf[8];
  ASSERT_EQ(TessoV2GetCPRTtag(h, buf), TessoErrorNone);
  EXPECT_STREQ(buf, "(c)");
}

// ---- The Sized readers ----

// A null buffer asks for the size; a buffer one byte short is refused and
// left as it was; the exact room gets the text and its NUL, and nothing
// past the room is written. The long text is the description that once
// overran a 4 KiB buffer.
TEST_F(TextAccess, SizedReadersNeverWritePastTheRoom) {
  const std::string texts[] = {"", "Monitor",
                               "\xC3\x89"
                               "cran 4K \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
                               std::string(100000, 'D')};
  constexpr size_t kGuard = 16;
  for (const SizedReader& r : SizedReaders()) {
    SCOPED_TRACE(r.name);
    for (const std::string& text : texts) {
      SCOPED_TRACE(text.size());
      const int32_t h = New();
      ASSERT_EQ(r.set(h, text.c_str()), TessoErrorNone);
      const uint32_t needed = uint32_t(text.size() + 1);
      uint32_t size = 0xDEAD;
      ASSERT_EQ(r.get(h, nullptr, &size), TessoErrorNone);
      EXPECT_EQ(size, needed);

      for (uint32_t room : {needed - 1, needed, needed + 5}) {
        SCOPED_TRACE(room);
        std::vector<char> buf(room + kGuard, 'x');
        size = room;
        const TessoError e = r.get(h, buf.data(), &size);
        EXPECT_EQ(size, needed);
        if (room < needed) {
          EXPECT_EQ(e, TessoErrorBufferSize);
          EXPECT_EQ(std::count(buf.begin(), buf.end(), 'x'), ptrdiff_t(buf.size())) << "written though refused";
          continue;
        }
        ASSERT_EQ(e, TessoErrorNone);
        EXPECT_EQ(std::string(buf.data()), text);
        EXPECT_EQ(std::count(buf.begin() + needed, buf.end(), 'x'), ptrdiff_t(buf.size() - needed))
            << "written past the text";
      }
      // Exactly the room, on the heap: a sanitizer sees any byte past it.
      std::unique_ptr<char[]> exact(new char[needed]);
      size = needed;
      ASSERT_EQ(r.get(h, exact.get(), &size), TessoErrorNone);
      EXPECT_EQ(std::string(exact.get()), text);
      const uint32_t short_room = needed > 8 ? 8 : 1;
      std::unique_ptr<char[]> small(new char[short_room]);
      size = short_room;
      EXPECT_EQ(r.get(h, small.get(), &size), needed > short_room ? TessoErrorBufferSize : TessoErrorNone);
      ASSERT_EQ(TessoClose(h), TessoErrorNone);
    }
  }
}

TEST_F(TextAccess, SizedReadersCheckSizeThenHandleThenTag) {
  for (const SizedReader& r : SizedReaders()) {
    SCOPED_TRACE(r.name);
    const int32_t h = New();
    char buf[8] = "kept";
    uint32_t size = sizeof buf;
    EXPECT_EQ(r.get(kUnknownHandle, buf, nullptr), TessoErrorFailed);
    EXPECT_EQ(r.get(h, nullptr, nullptr), TessoErrorFailed);
    EXPECT_EQ(r.get(kUnknownHandle, buf, &size), TessoErrorNoProfile);
    EXPECT_EQ(r.get(h, buf, &size), TessoErrorNoTag);
    EXPECT_EQ(r.get(h, nullptr, &size), TessoErrorNoTag);
    EXPECT_STREQ(buf, "kept");
    EXPECT_EQ(size, sizeof buf);  // untouched by a failure before the text
  }
  // A tag of another type: the V2 readers say so, the localized ones see
  // no records; an index past the records is no tag either.
  for (const V2Family& f : kV2) {
    const int32_t h = LoadImage(MakeProfileImage({{f.sig, Mluc({{uint16_t(kEn), uint16_t(kUS), {'x'}}})}}));
    uint32_t size = 0;
    EXPECT_EQ(f.getSized(h, nullptr, &size), TessoErrorTagType) << f.name;
  }
  for (const LocalizedFamily& f : kLocalized) {
    SCOPED_TRACE(f.name);
    const int32_t h = LoadImage(MakeProfileImage({{f.sig, Text("plain")}}));
    uint32_t size = 0;
    EXPECT_EQ(f.getByIndexSized(h, 0, nullptr, nullptr, nullptr, &size), TessoErrorNoTag);
    const int32_t k = New();
    ASSERT_EQ(f.set(k, kJa, kJP, "ja"), TessoErrorNone);
    uint16_t lang = 0, country = 0;
    EXPECT_EQ(f.getByIndexSized(k, 1, &lang, &country, nullptr, &size), TessoErrorNoTag);
    // The codes are stored before the room is looked at.
    char one[1];
    size = 1;
    EXPECT_EQ(f.getByIndexSized(k, 0, &lang, &country, one, &size), TessoErrorBufferSize);
    EXPECT_EQ(lang, kJa);
    EXPECT_EQ(country, kJP);
    EXPECT_EQ(size, 3u);
    if (f.getByLangSized) {
      EXPECT_EQ(f.getByLangSized(k, kEn, kUS, nullptr, &size), TessoErrorNoTag);
    }
  }
}

// ---- Little CMS as the reader of what we write ----

class TextAccessPeer : public TextAccess {
 protected:
  // A text Little CMS reads from a tag, as code points. Little CMS 2.14
  // joins a surrogate pair into one wchar_t but keeps the text's length in
  // UTF-16 units, so its text ends in one unset slot per pair: the slots are
  // read only until they account for that many units. (A reader keeping
  // the units one per wchar_t has its pairs joined here.)
  static std::u32string Wide(cmsHPROFILE lcms, const char* sig, const char* lang, const char* country) {
    const auto* mlu = static_cast<const cmsMLU*>(cmsReadTag(lcms, cmsTagSignature(Sig(sig))));
    // A readable marker instead of a crash: the comparison in the test then fails and shows the
    // reason.
    if (!mlu) return U"<no tag>";
    // Called with no buffer, Little CMS returns the size needed in bytes, terminator included. Ten
    // units with a 4-byte wchar_t give 44, and 44 / 4 - 1 = 10.
    const cmsUInt32Number bytes = cmsMLUgetWide(mlu, lang, country, nullptr, 0);
    const size_t units = bytes / sizeof(wchar_t) - 1;  // without the terminator
    std::vector<wchar_t> buf(units + 1);
    cmsMLUgetWide(mlu, lang, country, buf.data(), cmsUInt32Number(buf.size() * sizeof(wchar_t)));
    std::u32string out;
    // i counts slots and used counts UTF-16 units. For a letter and one joined pair, units is 3:
    // the letter uses 1 and the pair 2, so the loop stops after two slots and never reads the
    // unset third.
    for (size_t i = 0, used = 0; used < units; ++i) {
      char32_t c = char32_t(buf[i]);
      // Reached when the pair was left as two units; ++i then steps over the low half, and the
      // joined value counts as 2 below, so both storage styles end at the same total.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && buf[i + 1] >= 0xDC00 && buf[i + 1] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(buf[++i]) - 0xDC00);
      used += c > 0xFFFF ? 2 : 1;
      out += c;
    }
    return out;
  }
  static std::string Ascii(cmsHPROFILE lcms, const char* sig) {
    const auto* mlu = static_cast<const cmsMLU*>(cmsReadTag(lcms, cmsTagSignature(Sig(sig))));
    if (!mlu) return "<no tag>";
    // The size from the first call includes the terminator, so the buffer has room for it.
    std::string buf(cmsMLUgetASCII(mlu, "en", "US", nullptr, 0), '\0');
    cmsMLUgetASCII(mlu, "en", "US", buf.data(), cmsUInt32Number(buf.size()));
    // Going through c_str() ends the result at the first zero; returning buf itself would keep the
    // terminator as a character and spoil comparisons.
    return buf.c_str();
  }
  // The profile, saved, as Little CMS opens it.
  static cmsHPROFILE Peer(int32_t h) {
    // This buffer is gone when the function returns. That is fine for the handle, because Little
    // CMS copies a memory block it opens for reading. The caller closes the handle.
    const std::vector<uint8_t> bytes = WrittenBytes(h);
    return cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  }
};

TEST_F(TextAccessPeer, V4RecordsReadByLittleCms) {
  const int32_t h = New();
  ASSERT_EQ(TessoSetVersion(h, 4.2), TessoErrorNone);
  ASSERT_EQ(TessoV4SetDESCtag(h, kEn, kUS,
                              "Studio Display \xE2\x80\x94 \xC3\x89"
                              "cran 4K"),
            TessoErrorNone);
  ASSERT_EQ(TessoV4SetDESCtag(h, kJa, kJP, "日本語のモニター 😀"), TessoErrorNone);
  ASSERT_EQ(TessoV4SetCPRTtag(h, kEn, kUS, "Copyright © 2024 Tesso, 100%"), TessoErrorNone);
  ASSERT_EQ(TessoSetDSCMtag(h, kJa, kJP, "説明"), TessoErrorNone);
  cmsHPROFILE lcms = Peer(h);
  ASSERT_NE(lcms, nullptr);
  const auto* desc = static_cast<const cmsMLU*>(cmsReadTag(lcms, cmsSigProfileDescriptionTag));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(cmsMLUtranslationsCount(desc), 2u);
  // Compared as code points, so the result does not depend on how the library stores characters
  // outside the 16-bit range.
  EXPECT_EQ(Wide(lcms, "desc", "en", "US"), U"Studio Display — Écran 4K");
  EXPECT_EQ(Wide(lcms, "desc", "ja", "JP"), U"日本語のモニター 😀");
  EXPECT_EQ(Wide(lcms, "cprt", "en", "US"), U"Copyright © 2024 Tesso, 100%");
  EXPECT_EQ(Wide(lcms, "dscm", "ja", "JP"), U"説明");
  char lang[3] = {}, country[3] = {};
  // Index 1 is the second record written. The arrays hold two letters and a terminator, zero from
  // the start.
  ASSERT_TRUE(cmsMLUtranslationsCodes(desc, 1, lang, country));
  EXPECT_STREQ(lang, "ja");
  EXPECT_STREQ(country, "JP");
  cmsCloseProfile(lcms);
}

TEST_F(TextAccessPeer, V2TextsReadByLittleCms) {
  const int32_t h = New();
  ASSERT_EQ(TessoSetVersion(h, 2.2), TessoErrorNone);
  ASSERT_EQ(TessoV2SetDESCtag(h, "V2 Tavi ICC Profile"), TessoErrorNone);
  // The doubled percent sign is plain text and must come back doubled; a writer treating the text
  // as a format string would halve it.
  ASSERT_EQ(TessoV2SetCPRTtag(h, "Copyright (c) 2008-2011 100%% sure"), TessoErrorNone);
  cmsHPROFILE lcms = Peer(h);
  ASSERT_NE(lcms, nullptr);
  EXPECT_EQ(Ascii(lcms, "desc"), "V2 Tavi ICC Profile");
  EXPECT_EQ(Ascii(lcms, "cprt"), "Copyright (c) 2008-2011 100%% sure");
  cmsCloseProfile(lcms);
}

TEST_F(TextAccessPeer, NonAsciiTextRoundTripsThroughAFile) {
  // An array and not a pointer to a literal, since mkstemp writes the chosen name over the X's.
  char path[] = "/tmp/tessokit-text-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // mkstemp creates the file and opens it. Only the name is needed, because TessoSave and
  // TessoOpen work by path.
  close(fd);
  const char* description =
      "\xC3\x89"
      "cran 4K — 日本語 😀";
  int32_t h = New();
  ASSERT_EQ(TessoV4SetDESCtag(h, kEn, kUS, description), TessoErrorNone);
  ASSERT_EQ(TessoV4SetDESCtag(h, kJa, kJP, "日本語"), TessoErrorNone);
  ASSERT_EQ(TessoSetDSCMtag(h, kEn, kUS, "Ünïcödé 𝄞"), TessoErrorNone);
  ASSERT_EQ(TessoSave(h, path), TessoErrorNone);
  // Closing before reopening makes sure the texts below come from the file and not from the
  // profile still in memory. h is then reused for the new handle.
  ASSERT_EQ(TessoClose(h), TessoErrorNone);
  ASSERT_EQ(TessoOpen(path, &h), TessoErrorNone);
  // Removed before the text checks, so a failure among them leaves no file behind.
  std::remove(path);

  char buf[64];
  ASSERT_EQ(TessoV4GetDESCtagByLang(h, kEn, kUS, buf), TessoErrorNone);
  EXPECT_STREQ(buf, description);
  ASSERT_EQ(TessoV4GetDESCtagByLang(h, kJa, kJP, buf), TessoErrorNone);
  EXPECT_STREQ(buf, "日本語");
  uint16_t lang = 0, country = 0;
  ASSERT_EQ(TessoGetDSCMtagByIndex(h, 0, &lang, &country, buf), TessoErrorNone);
  // The last character lies outside the 16-bit range, so it passes through the file as a surrogate
  // pair and must be joined again on reading.
  EXPECT_STREQ(buf, "Ünïcödé 𝄞");
  EXPECT_EQ(lang, kEn);
  EXPECT_EQ(country, kUS);
}

}  // namespace
