// The profile summary through the exported interface: hand-made files for
// every failure and every by-index rule, and the real-profile corpus against
// TessoOpen's header and tag-directory exports and against Little CMS.
// The byte images here are laid out a field group to a line, as the
// format reads; clang-format would give every field a line of its own.
// clang-format off
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "corpus.h"
#include "lcms_peer.h"
#include "portable.h"
#include "profile_image.h"
#include "tessokit.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDescType = 0x64657363;  // 'desc'
constexpr uint32_t kMlucType = 0x6D6C7563;  // 'mluc'

// Lets Summary own a handle and give it back through TessoSummaryRelease on each way out of a
// test, a failed ASSERT included. A unique_ptr does not call its deleter on null, so a null
// Summary is fine.
struct Release {
  void operator()(TessoSummary* s) const { TessoSummaryRelease(s); }
};
using Summary = std::unique_ptr<TessoSummary, Release>;

// A scratch folder, removed afterwards.
struct TempDir {
  fs::path path;
  TempDir() : path(portable::MakeTempDir("tessokit-summary")) {}
  ~TempDir() { fs::remove_all(path); }
  // Calls with the default name overwrite the same p.icc, because the stream truncates on opening.
  // A test that needs two files at once has to pass a second name.
  std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "p.icc") const {
    const fs::path p = path / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // path is therefore returned only after the bytes are in the file.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return portable::PathText(p);
  }
};

// Writes the bytes to a file and summarises it; null when that fails.
Summary Summarise(const std::vector<uint8_t>& bytes) {
  // The folder goes away when this function returns, so tests built on Summarise read from a
  // summary whose file is already deleted.
  TempDir dir;
  TessoSummary* s = nullptr;
  if (TessoSummaryCreate(dir.Write(bytes).c_str(), &s) != TessoErrorNone) return nullptr;
  return Summary(s);
}

// ---- tag fixtures ----

// textDescriptionType: the ASCII count (NUL included), the text, an empty
// Unicode part and an empty 67-byte ScriptCode part.
std::vector<uint8_t> TextDesc(const std::string& ascii) {
  // With n characters of text the tag takes 12 + (n + 1) + 4 + 4 + 2 + 1 + 67 = n + 91 bytes. "A"
  // gives the 92 bytes that the tag table test expects.
  return Bytes().sig("desc").u32(0).u32(uint32_t(ascii.size() + 1)).str(ascii).u8(0)
      .u32(0).u32(0).u16(0).u8(0).zeros(67);
}

// One 'enUS' record with the given length and offset, over raw UTF-16 units
// placed right after the record (offset 28).
std::vector<uint8_t> OneRecord(const std::vector<uint16_t>& units, uint32_t length, uint32_t offset) {
  Bytes b;
  // The length and offset are written as given, without a check against the units, so a row can
  // claim a string that is too long, misplaced or cut. The fixed part is 16 bytes and the record
  // 12, hence the offset of 28.
  b.sig("mluc").u32(0).u32(1).u32(12).str("enUS").u32(length).u32(offset);
  for (uint16_t u : units) b.u16(u);
  return b;
}

std::vector<uint8_t> Image(const std::vector<TagBytes>& tags) { return MakeProfileImage(tags); }

// Directory entry i of an image: its offset and size fields.
size_t EntryAt(size_t i) { return 132 + 12 * i; }

// Packs two letters high byte first, as a record stores them: "en" becomes 0x656E. Going through
// uint8_t keeps a char above 0x7F from sign-extending into the high byte.
uint16_t Code(const char* s) { return uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1])); }

// What a by-index reader answers for one record.
struct Answer {
  TessoError result;
  uint16_t language = 0, country = 0;
  std::string text;
};
using ByIndex = TessoError (*)(const TessoSummary*, uint32_t, uint16_t*, uint16_t*, char*, uint32_t*);

// Queries the size, then reads into a buffer of exactly that size.
Answer Read(ByIndex read, const TessoSummary* s, uint32_t index) {
  Answer a;
  uint32_t size = 0;
  // The null buffer makes this a query: it fills in the codes and the number of bytes needed, the
  // NUL included.
  a.result = read(s, index, &a.language, &a.country, nullptr, &size);
  // A failed query ends here with an empty text, so callers check the result or compare the text
  // with what they expect.
  if (a.result != TessoErrorNone) return a;
  // The filler makes a missing terminator visible, since the last byte would still be '#'. The
  // size must be at least 1, which holds because an empty text still has its NUL.
  std::vector<char> buf(size, '#');
  uint32_t room = size;
  // The codes are already known from the query, so this call passes null for them and also shows
  // that they are optional.
  a.result = read(s, index, nullptr, nullptr, buf.data(), &room);
  EXPECT_EQ(room, size);
  EXPECT_EQ(buf.back(), '\0');
  // Leaves out the terminator but keeps whatever precedes it. An earlier NUL would therefore
  // survive into the text and be caught by the next check.
  a.text.assign(buf.data(), size - 1);
  EXPECT_EQ(a.text.find('\0'), std::string::npos);
  return a;
}

size_t OpenDescriptors() { return portable::OpenFiles(); }


// Little CMS hands out UTF-16 units one per wchar_t: as UTF-8, paired, cut
// at the first NUL.
std::string Utf8(const std::vector<wchar_t>& w) {
  std::string out;
  // Appends one code point in one to four bytes. For example 0x20AC takes the three-byte branch:
  // 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. Shifts bind tighter than |, so the
  // expressions need no further brackets.
  auto put = [&](uint32_t cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | cp >> 6);
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | cp >> 12);
      out += char(0x80 | (cp >> 6 & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | cp >> 18);
      out += char(0x80 | (cp >> 12 & 0x3F));
      out += char(0x80 | (cp >> 6 & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  };
  for (size_t i = 0; i < w.size() && w[i] != 0; ++i) {
    const uint32_t u = uint32_t(w[i]);
    // A high surrogate counts as half of a pair only if a low one follows within the vector; the
    // size test comes first so that w[i + 1] is not read past the end. D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < w.size() && uint32_t(w[i + 1]) >= 0xDC00 && uint32_t(w[i + 1]) <= 0xDFFF) {
      put(0x10000 + ((u - 0xD800) << 10) + (uint32_t(w[i + 1]) - 0xDC00));
      // Steps over the low half, which would otherwise be met again as a lone surrogate and add a
      // U+FFFD.
      ++i;
    } else {
      // A surrogate without its partner becomes U+FFFD, the same replacement the conversion rows
      // expect from the summary.
      put(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
  }
  return out;
}

// What Little CMS reads for one language and country of a multi-localized text.
std::string LcmsWide(const cmsMLU* mlu, uint16_t language, uint16_t country) {
  // Undoes the packing of Code, high byte first, and adds the NUL that Little CMS expects after
  // the two letters.
  const char lang[3] = {char(language >> 8), char(language), 0};
  const char ctry[3] = {char(country >> 8), char(country), 0};
  const cmsUInt32Number bytes = cmsMLUgetWide(mlu, lang, ctry, nullptr, 0);
  // The returned size is in bytes, so it is divided into wchar_t elements. The extra zero element
  // ends the text even if nothing was written, and a lookup that yields 0 bytes comes out as an
  // empty string.
  std::vector<wchar_t> w(bytes / sizeof(wchar_t) + 1, 0);
  cmsMLUgetWide(mlu, lang, ctry, w.data(), cmsUInt32Number(w.size() * sizeof(wchar_t)));
  return Utf8(w);
}

std::string LcmsAscii(const cmsMLU* mlu) {
  // Little CMS files the ASCII text of a version 2 description under no language and no country,
  // so these codes find it.
  const cmsUInt32Number bytes = cmsMLUgetASCII(mlu, cmsNoLanguage, cmsNoCountry, nullptr, 0);
  std::vector<char> buf(bytes + 1, 0);
  cmsMLUgetASCII(mlu, cmsNoLanguage, cmsNoCountry, buf.data(), cmsUInt32Number(buf.size()));
  return buf.data();
}

// Every record against Little CMS's text for its codes (the first record of
// a repeated pair of codes is the one it finds).
void ExpectRecordsMatch(const TessoSummary* s, ByIndex read, uint32_t count, const cmsMLU* mlu) {
  // An ASSERT here returns from this helper only. The calling test carries on, with the failure
  // recorded.
  ASSERT_NE(mlu, nullptr);
  EXPECT_EQ(cmsMLUtranslationsCount(mlu), count);
  std::set<std::pair<uint16_t, uint16_t>> seen;
  for (uint32_t i = 0; i < count; ++i) {
    const Answer a = Read(read, s, i);
    ASSERT_EQ(a.result, TessoErrorNone) << i;
    // A second record with the same codes may hold another text, but a lookup by codes returns the
    // first one, so comparing it would fail for no good reason. Such a record has still been read
    // without error above.
    if (!seen.insert({a.language, a.country}).second) continue;
    EXPECT_EQ(a.text, LcmsWide(mlu, a.language, a.country)) << "record " << i;
  }
}

}  // namespace

// ---- TessoSummaryCreate ----

TEST(SummaryCreate, FailuresGiveFailedAndStoreNothing) {
  // Two entries, 'desc' first and 'dscm' second, so the rows can damage either one through
  // EntryAt(0) or EntryAt(1).
  const std::vector<uint8_t> good = Image({{"desc", TextDesc("Display")}, {"dscm", MlucTag({{"en", "US", u"Display"}})}});
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
  // Returns a copy of the good image with the 32 bits at the given byte replaced. Within a
  // directory entry the signature is at +0, the offset at +4 and the size at +8, so EntryAt(0) + 8
  // = 140 is the size of 'desc'.
  auto with = [&](size_t at, uint32_t v) {
    Bytes b;
    b.raw(good).put32(at, v);
    return b.vec();
  };
  const uint32_t fileSize = uint32_t(good.size());
  // 128 header bytes, 4 for the tag count and two entries of 12 put the first tag at 156. A size
  // of fileSize - descAt + 1 is thus the smallest that runs past the end, by one byte.
  const uint32_t descAt = 132 + 24;  // MakeProfileImage lays the tags after the table

  struct Row {
    const char* why;
    std::vector<uint8_t> bytes;
  };
  // Each row breaks one rule, and the limits are chosen with arithmetic in mind. For a tag count
  // of 0xFFFFFFFF, 132 + 12 * count is 120 in 32 bits, which would seem to fit the file; the count
  // has to be refused all the same. Rows made with Image have a sound header and table, so there
  // it is the tag's content that must be rejected.
  const Row rows[] = {
      {"empty file", {}},
      {"127 bytes", cut(127)},
      {"header without tag count", cut(128)},
      {"131 bytes", cut(131)},
      {"magic not 'acsp'", with(36, 0x61637371)},
      {"tag count past the file", with(128, 1000)},
      {"tag count 0xFFFFFFFF", with(128, 0xFFFFFFFF)},
      {"tag table cut after one entry", cut(EntryAt(1) + 6)},
      {"'desc' reaches past the file", with(EntryAt(0) + 8, fileSize - descAt + 1)},
      {"'desc' offset past the file", with(EntryAt(0) + 4, 0xFFFFFFF0)},
      {"'desc' size 0xFFFFFFFF", with(EntryAt(0) + 8, 0xFFFFFFFF)},
      {"'desc' at offset 0 (the header is no text)", with(EntryAt(0) + 4, 0)},
      {"'desc' of type 'text'", Image({{"desc", Bytes().sig("text").u32(0).str("Display").u8(0)}})},
      {"v2 ASCII count past the tag", Image({{"desc", Bytes().sig("desc").u32(0).u32(100).str("Display").u8(0)}})},
      {"v2 cut after the ASCII text", Image({{"desc", Bytes().sig("desc").u32(0).u32(3).str("ab").u8(0)}})},
      {"v2 Unicode without its 0", Image({{"desc", Bytes().sig("desc").u32(0).u32(1).u8(0).u32(0).u32(3).u16('a').u16('b').u16('c')}})},
      {"v2 ScriptCode count past the tag", Image({{"desc", Bytes().sig("desc").u32(0).u32(1).u8(0).u32(0).u32(0).u16(0).u8(67).zeros(10)}})},
      {"mluc record size 10", Image({{"desc", Bytes().sig("mluc").u32(0).u32(1).u32(10).str("enUS").u32(0).u32(28)}})},
      {"mluc record count past the tag", Image({{"desc", Bytes().sig("mluc").u32(0).u32(2).u32(12).str("enUS").u32(0).u32(28)}})},
      {"mluc record count 0xFFFFFFFF", Image({{"desc", Bytes().sig("mluc").u32(0).u32(0xFFFFFFFF).u32(12)}})},
      {"mluc cut before the record size", Image({{"desc", Bytes().sig("mluc").u32(0).u32(1)}})},
      {"'dscm' of type 'desc'", Image({{"dscm", TextDesc("Display")}})},
      {"'dscm' reaches past the file", with(EntryAt(1) + 8, 0x10000)},
      {"'dscm' record size 0", Image({{"dscm", Bytes().sig("mluc").u32(0).u32(0).u32(0)}})},
      {"a later 'desc' entry replaces a good one", Image({{"desc", TextDesc("Display")}, {"desc", Bytes().sig("XYZ ").u32(0).zeros(12)}})},
  };
  TempDir dir;
  for (const Row& row : rows) {
    // A non-null value that no successful call would store. It is only compared, not dereferenced,
    // and it shows up a failing call that writes null as well as one that writes a half-built
    // summary.
    TessoSummary* out = reinterpret_cast<TessoSummary*>(&dir);  // must stay as it is
    EXPECT_EQ(TessoSummaryCreate(dir.Write(row.bytes).c_str(), &out), TessoErrorFailed) << row.why;
    EXPECT_EQ(out, reinterpret_cast<TessoSummary*>(&dir)) << row.why;
  }
  // Shows that the rows made from this image fail because of their one change and not because the
  // base image is unreadable.
  ASSERT_TRUE(Summarise(good)) << "the unchanged image must read";

  TessoSummary* out = nullptr;
  // These three calls share one null pointer, which is checked once after them.
  EXPECT_EQ(TessoSummaryCreate(portable::PathText(dir.path / "missing.icc").c_str(), &out), TessoErrorFailed);
  EXPECT_EQ(TessoSummaryCreate(portable::PathText(dir.path).c_str(), &out), TessoErrorFailed);  // a folder
  EXPECT_EQ(TessoSummaryCreate(nullptr, &out), TessoErrorFailed);
  EXPECT_EQ(out, nullptr);
  // The file itself is good here, so the failure can come only from the missing place for the
  // result.
  EXPECT_EQ(TessoSummaryCreate(dir.Write(good).c_str(), nullptr), TessoErrorFailed);
  TessoSummaryRelease(nullptr);  // ignored
}

// Files the summary reads although other readers might not: only the
// header, the table, 'desc' and 'dscm' are looked at.
TEST(SummaryCreate, ReadsOnlyWhatItNeeds) {
  auto with = [](std::vector<uint8_t> image, size_t at, uint32_t v) {
    Bytes b;
    b.raw(image).put32(at, v);
    return b.vec();
  };
  // 'rXYZ' comes first, so EntryAt(0) is a tag the summary does not look into and EntryAt(1) is
  // 'dscm'.
  const std::vector<uint8_t> rxyzAndDscm = Image({{"rXYZ", Bytes().sig("XYZ ").u32(0).zeros(12)}, {"dscm", MlucTag({{"en", "US", u"Studio"}})}});
  struct Row {
    const char* why;
    std::vector<uint8_t> bytes;
    const char* v2;  // expected TessoSummaryGetV2Desc, or null
    int32_t v4, dscm;
  };
  // These rows mark the line between an absent description and a broken one. A 'desc' or 'dscm'
  // shorter than 8 bytes counts as absent, and so does a 'dscm' at offset 0, whereas a 'desc' at
  // offset 0 fails the whole file in the test above. With repeated 'desc' entries the last one
  // decides, for better or worse.
  const Row rows[] = {
      {"no tags at all", Image({}), nullptr, 0, 0},
      {"'desc' shorter than 8 bytes", Image({{"desc", Bytes().sig("desc")}}), nullptr, 0, 0},
      {"'dscm' shorter than 8 bytes", Image({{"dscm", Bytes().sig("desc")}}), nullptr, 0, 0},
      {"'dscm' at offset 0", with(rxyzAndDscm, EntryAt(1) + 4, 0), nullptr, 0, 0},
      {"another tag past the file", with(rxyzAndDscm, EntryAt(0) + 8, 0xFFFFFFFF), nullptr, 0, 1},
      {"another tag of nonsense", Image({{"rXYZ", Bytes().sig("????").u32(7)}, {"desc", TextDesc("Ok")}}), "Ok", 0, 0},
      {"header size field wrong", with(Image({{"desc", TextDesc("Ok")}}), 0, 12345), "Ok", 0, 0},
      {"a later 'desc' entry replaces a bad one", Image({{"desc", Bytes().sig("XYZ ").u32(0).zeros(12)}, {"desc", MlucTag({{"en", "US", u"B"}})}}), nullptr, 1, 0},
      {"v2 with nothing after the ScriptCode count", Image({{"desc", Bytes().sig("desc").u32(0).u32(3).str("ab").u8(0).u32(0).u32(0).u16(0).u8(0)}}), "ab", 0, 0},
      {"v2 Unicode count larger than its text", Image({{"desc", Bytes().sig("desc").u32(0).u32(2).str("a").u8(0).u32(0).u32(40).u16('a').u16(0).u16(0).u8(0)}}), "a", 0, 0},
      {"v2 beside a 'dscm'", Image({{"desc", TextDesc("Desk")}, {"dscm", MlucTag({{"en", "US", u"A"}, {"de", "DE", u"B"}})}}), "Desk", 0, 2},
  };
  for (const Row& row : rows) {
    Summary s = Summarise(row.bytes);
    ASSERT_TRUE(s) << row.why;
    const char* v2 = TessoSummaryGetV2Desc(s.get());
    // A null in the row means that no version 2 text may be reported, which is different from an
    // empty one.
    if (row.v2) {
      ASSERT_NE(v2, nullptr) << row.why;
      EXPECT_STREQ(v2, row.v2) << row.why;
    } else {
      EXPECT_EQ(v2, nullptr) << row.why;
    }
    EXPECT_EQ(TessoSummaryGetV4DescNum(s.get()), row.v4) << row.why;
    EXPECT_EQ(TessoSummaryGetDscmNum(s.get()), row.dscm) << row.why;
  }
}

// The file is closed whatever happens, and the summary does not need it.
TEST(SummaryCreate, HoldsNoFile) {
  TempDir dir;
  const std::string path = dir.Write(Image({{"desc", MlucTag({{"en", "US", u"Kept"}})}}));
  // Needs its own name, as a second p.icc would overwrite the good file.
  const std::string bad = dir.Write(Image({{"desc", Bytes().sig("text").u32(0)}}), "bad.icc");
  // Taken after both files are written, so that only what TessoSummaryCreate leaves open can
  // change the number.
  const size_t before = OpenDescriptors();
  TessoSummary* raw = nullptr;
  ASSERT_EQ(TessoSummaryCreate(path.c_str(), &raw), TessoErrorNone);
  Summary s(raw);
  // Reusing raw is fine because s already owns the first summary and a failed call stores nothing.
  // The count below then covers one success and one failure.
  EXPECT_EQ(TessoSummaryCreate(bad.c_str(), &raw), TessoErrorFailed);
  EXPECT_EQ(OpenDescriptors(), before);
  // The file is removed before the first read of the text, so the text has to come from memory.
  fs::remove(path);
  EXPECT_EQ(Read(TessoSummaryGetV4DescByIndex, s.get(), 0).text, "Kept");
}

// Thousands of records naming one long string: the summary holds the tag
// once, not a copy of the text per record.
TEST(SummaryCreate, SharedStringsAreNotMultiplied) {
  // 4096 records times 131072 units, one UTF-8 byte for each 'a', make 536870912 bytes, which is
  // the 512 MiB.
  constexpr uint32_t kRecords = 4096, kUnits = 128 * 1024;  // 512 MiB as separate texts
  Bytes b;
  b.sig("mluc").u32(0).u32(kRecords).u32(12);
  // The string starts after all the records, at 16 + 12 * 4096 = 49168, and each record names this
  // same offset. The tag itself is only about 300 KiB.
  const uint32_t at = 16 + 12 * kRecords;
  for (uint32_t i = 0; i < kRecords; ++i) b.str("enUS").u32(2 * kUnits).u32(at);
  for (uint32_t i = 0; i < kUnits; ++i) b.u16('a');
  auto peakKiB = [] { return portable::PeakMemoryKiB(); };
  const std::vector<uint8_t> image = Image({{"desc", b}});
  // Read after the image is built, so the fixture's own memory is not counted against the summary.
  const long before = peakKiB();
  Summary s = Summarise(image);
  ASSERT_TRUE(s);
  ASSERT_EQ(TessoSummaryGetV4DescNum(s.get()), int32_t(kRecords));
  const Answer last = Read(TessoSummaryGetV4DescByIndex, s.get(), kRecords - 1);
  EXPECT_EQ(last.text, std::string(kUnits, 'a'));
  // The peak does not go down again, so a copy per record would show even if it were freed before
  // this line. The figures are in KiB, which makes the limit 128 MiB, a quarter of what separate
  // texts would take.
  EXPECT_LT(peakKiB() - before, 128L * 1024);
}

// ---- header and tag table ----

TEST(SummaryHeader, DecodesEveryField) {
  Bytes b;
  // The fields hold distinct values, so a swapped pair or a wrong offset shows in the checks
  // below. The size field is far from the real 132 bytes, which the summary accepts.
  b.u32(0x01020304).sig("lcms").u32(0x04300000).sig("mntr").sig("RGB ").sig("Lab ");
  b.u16(2031).u16(12).u16(31).u16(23).u16(59).u16(58);
  b.sig("acsp").sig("APPL").u32(0x80000003).sig("TSKT").u32(0xCAFEF00D);
  b.u32(0x89ABCDEF).u32(0x0000000D).u32(3);
  // Signed numbers with 16 fraction bits: 0xF6D6 is 63190 / 65536, 0xFFFF8000 is -32768 / 65536 =
  // -0.5, and 0x7FFFFFFF is the largest value possible.
  b.u32(0x0000F6D6).u32(0xFFFF8000).u32(0x7FFFFFFF);
  b.sig("crea");
  for (int i = 0; i < 16; ++i) b.u8(0xA0 + i);
  for (int i = 0; i < 28; ++i) b.u8(i + 1);
  // The tag count. With it the image is 132 bytes long, the smallest that reads.
  b.u32(0);
  Summary s = Summarise(b);
  ASSERT_TRUE(s);
  const TessoSummaryHeader h = TessoSummaryGetHeader(s.get());
  EXPECT_EQ(h.size, 0x01020304u);
  EXPECT_EQ(h.cmmId, 0x6C636D73u);
  EXPECT_EQ(h.version, 0x04300000u);
  EXPECT_EQ(h.deviceClass, 0x6D6E7472u);
  EXPECT_EQ(h.colorSpace, 0x52474220u);
  EXPECT_EQ(h.pcs, 0x4C616220u);
  EXPECT_EQ(h.dateTime.year, 2031);
  EXPECT_EQ(h.dateTime.month, 12);
  EXPECT_EQ(h.dateTime.day, 31);
  EXPECT_EQ(h.dateTime.hours, 23);
  EXPECT_EQ(h.dateTime.minutes, 59);
  EXPECT_EQ(h.dateTime.seconds, 58);
  EXPECT_EQ(h.magic, 0x61637370u);
  EXPECT_EQ(h.platform, 0x4150504Cu);
  EXPECT_EQ(h.flags, 0x80000003u);
  EXPECT_EQ(h.manufacturer, 0x54534B54u);
  EXPECT_EQ(h.model, 0xCAFEF00Du);
  EXPECT_EQ(h.attributes[0], 0x89ABCDEFu);  // the high word comes first
  EXPECT_EQ(h.attributes[1], 0x0000000Du);
  EXPECT_EQ(h.renderingIntent, 3u);
  EXPECT_EQ(h.illuminant[0], 63190.0 / 65536.0);  // exactly, not in single precision
  EXPECT_EQ(h.illuminant[1], -0.5);
  // This value needs 31 significant bits. A float keeps 24 and would round it to 32768, so this is
  // the line that notices single precision on the way.
  EXPECT_EQ(h.illuminant[2], 32767.0 + 65535.0 / 65536.0);
  EXPECT_EQ(h.creator, 0x63726561u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(h.profileID[i], 0xA0 + i);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(h.reserved[i], i + 1);

  // The layout callers compile against.
  static_assert(sizeof(TessoSummaryHeader) == 144 && offsetof(TessoSummaryHeader, dateTime) == 24 &&
                offsetof(TessoSummaryHeader, attributes) == 56 && offsetof(TessoSummaryHeader, illuminant) == 72 &&
                offsetof(TessoSummaryHeader, creator) == 96 && offsetof(TessoSummaryHeader, profileID) == 100 &&
                offsetof(TessoSummaryHeader, reserved) == 116 && sizeof(TessoSummaryTagInfo) == 12);

  // A null summary gives a header of zeros. The fields checked are spread from the first to the
  // last byte of the struct.
  const TessoSummaryHeader none = TessoSummaryGetHeader(nullptr);
  EXPECT_EQ(none.size, 0u);
  EXPECT_EQ(none.magic, 0u);
  EXPECT_EQ(none.attributes[0], 0u);
  EXPECT_EQ(none.illuminant[1], 0.0);
  EXPECT_EQ(none.profileID[15], 0);
  EXPECT_EQ(none.reserved[27], 0);
}

TEST(SummaryTagInfo, QueryAndCopy) {
  const std::vector<uint8_t> image =
      Image({{"desc", TextDesc("A")}, {"wtpt", Bytes().sig("XYZ ").u32(0).zeros(12)}, {"cprt", Bytes().sig("text").u32(0).str("C").u8(0)}});
  Summary s = Summarise(image);
  ASSERT_TRUE(s);
  // Three entries put the first tag at 132 + 36 = 168. Its 92 bytes end at 260, and the 20 bytes
  // of 'wtpt' end at 280, where 'cprt' takes 4 + 4 + 1 + 1 = 10 bytes.
  const TessoSummaryTagInfo want[] = {
      {0x64657363, 168, 92}, {0x77747074, 260, 20}, {0x63707274, 280, 10}};

  uint32_t count = 0;
  EXPECT_EQ(TessoSummaryGetTagInfo(s.get(), nullptr, &count), TessoErrorNone);
  EXPECT_EQ(count, 3u);

  const TessoSummaryTagInfo untouched = {1, 2, 3};
  TessoSummaryTagInfo got[5] = {untouched, untouched, untouched, untouched, untouched};
  // Going in, count is the room in entries; 3 is an exact fit and 5 leaves some over.
  for (uint32_t room : {3u, 5u}) {
    count = room;
    EXPECT_EQ(TessoSummaryGetTagInfo(s.get(), got, &count), TessoErrorNone);
    EXPECT_EQ(count, room);  // left as it was
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i].signature, want[i].signature) << i;
      EXPECT_EQ(got[i].offset, want[i].offset) << i;
      EXPECT_EQ(got[i].size, want[i].size) << i;
    }
    // The entry after the last tag keeps its marker, so larger room does not lead to more being
    // written than there are tags.
    EXPECT_EQ(got[3].signature, 1u);
  }

  TessoSummaryTagInfo short_[2] = {untouched, untouched};
  count = 2;
  // Too little room copies nothing, not even the two entries that would fit, and count stays at 2
  // instead of being raised to the 3 needed. The needed number comes only from a call with a null
  // buffer.
  EXPECT_EQ(TessoSummaryGetTagInfo(s.get(), short_, &count), TessoErrorBufferSize);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(short_[0].signature, 1u);
  EXPECT_EQ(short_[1].size, 3u);

  EXPECT_EQ(TessoSummaryGetTagInfo(s.get(), got, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoSummaryGetTagInfo(s.get(), nullptr, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoSummaryGetTagInfo(nullptr, nullptr, &count), TessoErrorFailed);

  Summary empty = Summarise(Image({}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(TessoSummaryGetTagInfo(empty.get(), nullptr, &count), TessoErrorNone);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(TessoSummaryGetTagInfo(empty.get(), got, &count), TessoErrorNone);
  // The same arguments fail above for a profile with three tags. With an empty table they succeed.
  EXPECT_EQ(TessoSummaryGetTagInfo(empty.get(), nullptr, nullptr), TessoErrorNone);  // nothing asked
}

// ---- descriptions ----

TEST(SummaryText, VersionTwoDescription) {
  struct Row {
    const char* why;
    std::vector<uint8_t> tag;
    std::string want;
  };
  // The count decides where the text ends in the tag, and a NUL inside it ends the text earlier:
  // count 6 over "ab", NUL, "cd", NUL gives "ab". The Unicode and ScriptCode parts have to be well
  // formed but do not change the answer.
  const Row rows[] = {
      {"count includes the NUL", TextDesc("sRGB display"), "sRGB display"},
      {"no NUL at all", Bytes().sig("desc").u32(0).u32(3).str("abc").u32(0).u32(0).u16(0).u8(0), "abc"},
      {"cut at the first NUL", Bytes().sig("desc").u32(0).u32(6).str("ab").u8(0).str("cd").u8(0).u32(0).u32(0).u16(0).u8(0), "ab"},
      {"count 0", Bytes().sig("desc").u32(0).u32(0).u32(0).u32(0).u16(0).u8(0), ""},
      {"with Unicode and ScriptCode", Bytes().sig("desc").u32(0).u32(2).str("x").u8(0).sig("enUS").u32(2).u16('y').u16(0).u16(7).u8(3).str("zz").u8(0), "x"},
  };
  for (const Row& row : rows) {
    Summary s = Summarise(Image({{"desc", row.tag}}));
    ASSERT_TRUE(s) << row.why;
    const char* v2 = TessoSummaryGetV2Desc(s.get());
    // Also holds for count 0: an empty description is an empty string, while null means there is
    // no version 2 description.
    ASSERT_NE(v2, nullptr) << row.why;
    EXPECT_EQ(std::string(v2), row.want) << row.why;
    EXPECT_EQ(TessoSummaryGetV4DescNum(s.get()), 0) << row.why;
    uint32_t size = 0;
    // With a version 2 'desc' the multi-localized reader answers Failed and not Index, even though
    // its record count is 0.
    EXPECT_EQ(TessoSummaryGetV4DescByIndex(s.get(), 0, nullptr, nullptr, nullptr, &size), TessoErrorFailed) << row.why;
  }
  EXPECT_EQ(TessoSummaryGetV2Desc(nullptr), nullptr);
}

TEST(SummaryText, ByIndexRules) {
  const std::vector<uint8_t> image = Image({{"desc", MlucTag({{"en", "US", u"Display"}, {"ja", "JP", u"ディスプレイ"}})},
                                            {"dscm", MlucTag({{"fr", "FR", u"Écran"}})}});
  Summary s = Summarise(image);
  ASSERT_TRUE(s);
  {  // Little CMS reads the same records.
    cmsHPROFILE lcms = LcmsOpen(image);
    ASSERT_NE(lcms, nullptr);
    ExpectRecordsMatch(s.get(), TessoSummaryGetV4DescByIndex, 2,
                       static_cast<const cmsMLU*>(cmsReadTag(lcms, cmsSigProfileDescriptionTag)));
    ExpectRecordsMatch(s.get(), TessoSummaryGetDscmByIndex, 1,
                       static_cast<const cmsMLU*>(cmsReadTag(lcms, cmsSigProfileDescriptionMLTag)));
    // The texts returned by cmsReadTag belong to the profile, so it is closed only after both
    // comparisons.
    cmsCloseProfile(lcms);
  }
  EXPECT_EQ(TessoSummaryGetV2Desc(s.get()), nullptr);
  EXPECT_EQ(TessoSummaryGetV4DescNum(s.get()), 2);
  EXPECT_EQ(TessoSummaryGetDscmNum(s.get()), 1);

  struct Reader {
    const char* name;
    ByIndex read;
    uint32_t records;
  };
  // Both readers go through the same rules. The record count, 2 or 1, also selects the expected
  // text and codes in the loop.
  for (const Reader& r : {Reader{"desc", TessoSummaryGetV4DescByIndex, 2}, Reader{"dscm", TessoSummaryGetDscmByIndex, 1}}) {
    SCOPED_TRACE(r.name);
    const uint32_t last = r.records - 1;
    uint16_t lang = 0, country = 0;
    uint32_t size = 0;
    // The buffer query stores the codes too.
    ASSERT_EQ(r.read(s.get(), last, &lang, &country, nullptr, &size), TessoErrorNone);
    const std::string text = r.records == 2 ? "ディスプレイ" : "Écran";
    // The size is in UTF-8 bytes, not characters: six characters of three bytes and the NUL make
    // 19 for the Japanese text, and "Écran" takes 2 + 4 + 1 = 7.
    EXPECT_EQ(size, text.size() + 1);
    EXPECT_EQ(lang, Code(r.records == 2 ? "ja" : "fr"));
    EXPECT_EQ(country, Code(r.records == 2 ? "JP" : "FR"));

    // Exactly the size: the text and its NUL; the size stays.
    std::vector<char> buf(size + 4, '#');
    uint32_t room = size;
    EXPECT_EQ(r.read(s.get(), last, nullptr, nullptr, buf.data(), &room), TessoErrorNone);
    EXPECT_EQ(room, size);
    EXPECT_EQ(std::string(buf.data()), text);
    // The buffer is four bytes longer than the room given, so a write past the stated size lands
    // on a marker and not outside the vector.
    EXPECT_EQ(buf[size], '#');

    // One byte short: 8, nothing copied, but the codes are stored.
    std::fill(buf.begin(), buf.end(), '#');
    // Cleared so that the checks below see codes stored by this call and not those left from the
    // query.
    lang = country = 0;
    room = size - 1;
    EXPECT_EQ(r.read(s.get(), last, &lang, &country, buf.data(), &room), TessoErrorBufferSize);
    EXPECT_EQ(buf[0], '#');
    EXPECT_NE(lang, 0);
    EXPECT_NE(country, 0);

    // A buffer without its size cannot be written.
    EXPECT_EQ(r.read(s.get(), last, nullptr, nullptr, buf.data(), nullptr), TessoErrorFailed);
    EXPECT_EQ(buf[0], '#');
    // Only the codes.
    EXPECT_EQ(r.read(s.get(), 0, &lang, nullptr, nullptr, nullptr), TessoErrorNone);

    // The first index past the end, the next one, and the largest value, which would be -1 if it
    // were treated as signed.
    for (uint32_t past : {r.records, r.records + 1, 0xFFFFFFFFu})
      EXPECT_EQ(r.read(s.get(), past, &lang, &country, nullptr, &size), TessoErrorIndex) << past;
    EXPECT_EQ(r.read(nullptr, 0, nullptr, nullptr, nullptr, &size), TessoErrorFailed);
  }
  EXPECT_EQ(Read(TessoSummaryGetV4DescByIndex, s.get(), 0).text, "Display");
  EXPECT_EQ(TessoSummaryGetV4DescNum(nullptr), 0);
  EXPECT_EQ(TessoSummaryGetDscmNum(nullptr), 0);

  // Without 'desc' and 'dscm'.
  Summary none = Summarise(Image({}));
  ASSERT_TRUE(none);
  EXPECT_EQ(TessoSummaryGetV2Desc(none.get()), nullptr);
  EXPECT_EQ(TessoSummaryGetV4DescNum(none.get()), 0);
  uint32_t size = 0;
  EXPECT_EQ(TessoSummaryGetV4DescByIndex(none.get(), 0, nullptr, nullptr, nullptr, &size), TessoErrorFailed);
  EXPECT_EQ(TessoSummaryGetDscmNum(none.get()), 0);
  // A missing 'dscm' behaves as a list of no records and gives Index, while a missing 'desc' gives
  // Failed in the line above.
  EXPECT_EQ(TessoSummaryGetDscmByIndex(none.get(), 0, nullptr, nullptr, nullptr, &size), TessoErrorIndex);
}

// Record strings: where they lie, and how their UTF-16 becomes UTF-8.
TEST(SummaryText, RecordTextConversion) {
  // Stands for "work it out from the units". The wrapping row uses 0xFFFFFFF0 for its length, so
  // it is not mistaken for this value.
  constexpr uint32_t kAuto = 0xFFFFFFFF;
  // What Little CMS makes of the tag: the same text, a refusal of the whole
  // tag, or (surrogates, which it decodes by rules of its own) no comparison.
  enum Peer { kSame, kRefuses, kUncompared };
  struct Row {
    const char* why;
    std::vector<uint16_t> units;
    uint32_t length, offset;  // kAuto: all the units, right after the record
    std::string want;
    Peer peer = kSame;
  };
  // A string that does not fit in the tag costs only its own text: the summary still has the
  // record and answers "" with its codes. With {'x', 'y'} the tag is 32 bytes, so offset 28 and
  // length 4 just fit and offset 29 does not. In the wrapping row 0xFFFFFFF0 + 0x20 is 0x10 in 32
  // bits, which would look like a place inside the tag.
  const Row rows[] = {
      {"ASCII", {'D', 'e', 's', 'k'}, kAuto, kAuto, "Desk"},
      {"empty", {}, kAuto, kAuto, ""},
      {"odd length: the last byte is no unit", {'a', 'b', 'c'}, 5, kAuto, "ab"},
      {"cut at the first NUL", {'a', 'b', 0, 'c'}, kAuto, kAuto, "ab"},
      {"two- and three-byte forms", {0xE9, 0x20AC, 0xFFFF}, kAuto, kAuto, "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF"},
      {"surrogate pair", {0xD83D, 0xDE00}, kAuto, kAuto, "\xF0\x9F\x98\x80", kUncompared},
      {"lone high surrogate", {0xD83D, 'A'}, kAuto, kAuto, "\xEF\xBF\xBD" "A", kUncompared},
      {"lone low surrogate", {'A', 0xDE00}, kAuto, kAuto, "A\xEF\xBF\xBD", kUncompared},
      {"pair split by the length", {0xD83D, 0xDE00}, 2, kAuto, "\xEF\xBF\xBD", kUncompared},
      {"string ends at the tag's end", {'x', 'y'}, 4, 28, "xy"},
      {"string one byte past the tag", {'x', 'y'}, 4, 29, "", kRefuses},
      {"string offset past the tag", {'x'}, 2, 0x1000, "", kRefuses},
      {"offset + length wraps 32 bits", {'x'}, 0xFFFFFFF0, 0x20, "", kRefuses},
      {"string over the record itself", {}, 8, 16, "\xE6\x95\xAE\xE5\x95\x93", kRefuses},  // 'en' 'US' as units, then the length's 0
  };
  for (const Row& row : rows) {
    const uint32_t length = row.length == kAuto ? uint32_t(2 * row.units.size()) : row.length;
    const uint32_t offset = row.offset == kAuto ? 28 : row.offset;
    const std::vector<uint8_t> image = Image({{"desc", OneRecord(row.units, length, offset)}});
    Summary s = Summarise(image);
    ASSERT_TRUE(s) << row.why;
    ASSERT_EQ(TessoSummaryGetV4DescNum(s.get()), 1) << row.why;
    const Answer a = Read(TessoSummaryGetV4DescByIndex, s.get(), 0);
    // Expected even where Little CMS refuses the whole tag, since a misplaced string is not an
    // error for the by-index reader.
    EXPECT_EQ(a.result, TessoErrorNone) << row.why;
    EXPECT_EQ(a.text, row.want) << row.why;
    EXPECT_EQ(a.language, Code("en")) << row.why;
    EXPECT_EQ(a.country, Code("US")) << row.why;

    // Little CMS, where it reads the tag at all, takes the same units.
    cmsHPROFILE lcms = LcmsOpen(image);
    ASSERT_NE(lcms, nullptr);
    const auto* mlu = static_cast<const cmsMLU*>(cmsReadTag(lcms, cmsSigProfileDescriptionTag));
    if (row.peer == kSame) {
      EXPECT_NE(mlu, nullptr) << row.why;
      if (mlu) {
        EXPECT_EQ(a.text, LcmsWide(mlu, Code("en"), Code("US"))) << row.why;
      }
    } else if (row.peer == kRefuses) {
      EXPECT_EQ(mlu, nullptr) << row.why;
    }
    cmsCloseProfile(lcms);
  }
}

// ---- the real-profile corpus ----

TEST(SummaryCorpus, MatchesOpenAndLittleCms) {
  const std::vector<std::string> files = CorpusFiles();
  // Without this, a missing or partial corpus would let the loop pass having compared little or
  // nothing.
  ASSERT_EQ(files.size(), kCorpusSize);
  int v2 = 0, v4 = 0, dscm = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(BaseName(path));
    TessoSummary* raw = nullptr;
    ASSERT_EQ(TessoSummaryCreate(path.c_str(), &raw), TessoErrorNone);
    Summary s(raw);
    const TessoSummaryHeader h = TessoSummaryGetHeader(s.get());
    uint32_t count = 0;
    ASSERT_EQ(TessoSummaryGetTagInfo(s.get(), nullptr, &count), TessoErrorNone);
    std::vector<TessoSummaryTagInfo> tags(count);
    ASSERT_EQ(TessoSummaryGetTagInfo(s.get(), tags.data(), &count), TessoErrorNone);

    // The header and the tag table as an opened profile reports them (the
    // known-malformed profiles do not open).
    int32_t p = 0;
    if (!IsKnownMalformed(path)) {
      ASSERT_EQ(TessoOpen(path.c_str(), &p), TessoErrorNone);
      // Captures p by value, so it has to be defined after TessoOpen has stored the handle.
      auto raw32 = [p](TessoError (*get)(int32_t, uint32_t*)) {
        uint32_t v = 0;
        EXPECT_EQ(get(p, &v), TessoErrorNone);
        return v;
      };
      EXPECT_EQ(raw32(TessoGetSize), h.size);
      EXPECT_EQ(raw32(TessoGetCMMType), h.cmmId);
      EXPECT_EQ(raw32(TessoGetProfClass), h.deviceClass);
      EXPECT_EQ(raw32(TessoGetColorSpace), h.colorSpace);
      EXPECT_EQ(raw32(TessoGetPCS), h.pcs);
      EXPECT_EQ(raw32(TessoGetMagic), h.magic);
      EXPECT_EQ(raw32(TessoGetPlatform), h.platform);
      EXPECT_EQ(raw32(TessoGetManufacturer), h.manufacturer);
      EXPECT_EQ(raw32(TessoGetModel), h.model);
      EXPECT_EQ(raw32(TessoGetRenderingIntent), h.renderingIntent);
      EXPECT_EQ(raw32(TessoGetCreator), h.creator);
      double version = 0;
      ASSERT_EQ(TessoGetVersion(p, &version), TessoErrorNone);
      // The top byte is the major version and the next two half-bytes are the tenths and
      // hundredths: 0x04300000 gives 4 + 3 / 10.0 + 0 = 4.3. The decimal parts are not exact in
      // binary, hence the comparison with a float tolerance.
      EXPECT_FLOAT_EQ(float(version), float((h.version >> 24) + (h.version >> 20 & 0xF) / 10.0 + (h.version >> 16 & 0xF) / 100.0));
      TessoDateTime t{};
      ASSERT_EQ(TessoGetDateTime(p, &t), TessoErrorNone);
      // Compares the raw bytes, so it relies on both dates having the same layout.
      EXPECT_EQ(std::memcmp(&t, &h.dateTime, sizeof t), 0);
      int embedded = -1, notIndependent = -1;
      ASSERT_EQ(TessoGetFlags(p, &embedded, &notIndependent), TessoErrorNone);
      EXPECT_EQ(embedded, int(h.flags & 1));
      EXPECT_EQ(notIndependent, int(h.flags >> 1 & 1));
      int attr[4] = {-1, -1, -1, -1};
      ASSERT_EQ(TessoGetAttributes(p, &attr[0], &attr[1], &attr[2], &attr[3]), TessoErrorNone);
      // The summary stores the high word first, so the four lowest attribute bits are in
      // attributes[1].
      for (int bit = 0; bit < 4; ++bit) EXPECT_EQ(attr[bit], int(h.attributes[1] >> bit & 1)) << bit;
      double xyz[3];
      ASSERT_EQ(TessoGetIlluminantXYZ(p, &xyz[0], &xyz[1], &xyz[2]), TessoErrorNone);
      // The opened profile reports the illuminant in single precision, while the summary keeps it
      // exactly. Narrowing the summary's value first makes an exact comparison possible.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(xyz[i], double(float(h.illuminant[i]))) << i;
      uint8_t id[16];
      ASSERT_EQ(TessoGetProfileID(p, id), TessoErrorNone);
      EXPECT_EQ(std::memcmp(id, h.profileID, 16), 0);

      uint32_t n = 0;
      ASSERT_EQ(TessoGetNumTag(p, &n), TessoErrorNone);
      ASSERT_EQ(n, count);
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t sig = 0, offset = 0, size = 0;
        ASSERT_EQ(TessoGetTagInfo(p, int32_t(i), &sig, nullptr, &offset, &size), TessoErrorNone);
        EXPECT_EQ(sig, tags[i].signature) << i;
        EXPECT_EQ(offset, tags[i].offset) << i;
        EXPECT_EQ(size, tags[i].size) << i;
      }
      EXPECT_EQ(TessoClose(p), TessoErrorNone);
    }

    // The descriptions as Little CMS reads them from the same file.
    cmsHPROFILE lcms = LcmsOpen(ReadFileBytes(path));
    ASSERT_NE(lcms, nullptr);
    const auto* desc = static_cast<const cmsMLU*>(cmsReadTag(lcms, cmsSigProfileDescriptionTag));
    // One of three cases applies: a version 2 text, one or more multi-localized records, or
    // neither. In the last case Little CMS must find no description either, so a text that the
    // summary silently dropped is noticed.
    if (const char* text = TessoSummaryGetV2Desc(s.get())) {
      ++v2;
      ASSERT_NE(desc, nullptr);
      EXPECT_EQ(std::string(text), LcmsAscii(desc));
      EXPECT_EQ(TessoSummaryGetV4DescNum(s.get()), 0);
    } else if (int32_t records = TessoSummaryGetV4DescNum(s.get())) {
      ++v4;
      ExpectRecordsMatch(s.get(), TessoSummaryGetV4DescByIndex, uint32_t(records), desc);
    } else {
      EXPECT_EQ(desc, nullptr);
    }
    const auto* ml = static_cast<const cmsMLU*>(cmsReadTag(lcms, cmsSigProfileDescriptionMLTag));
    if (int32_t records = TessoSummaryGetDscmNum(s.get())) {
      ++dscm;
      ExpectRecordsMatch(s.get(), TessoSummaryGetDscmByIndex, uint32_t(records), ml);
    } else {
      EXPECT_EQ(ml, nullptr);
    }
    // Closed last, because desc and ml point into memory that the profile owns.
    cmsCloseProfile(lcms);
  }
  // The corpus holds both kinds of description.
  EXPECT_GT(v2, 0);
  EXPECT_GT(v4, 0);
  // The 'dscm' number is only printed. Unlike the other two kinds, the test does not require the
  // corpus to contain one.
  std::printf("corpus: %d version 2 descriptions, %d multi-localized, %d with 'dscm'\n", v2, v4, dscm);
}
