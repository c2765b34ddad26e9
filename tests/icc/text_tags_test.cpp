// Text tags: 'text', 'desc' (version 2) and 'mluc' (version 4). The bytes
// each writes, what each reader takes and refuses, the normal form a read
// tag is written back in, and Little CMS reading what we write.
// The byte images here are laid out a field group to a line, as the
// format reads; clang-format would give every field a line of its own.
// clang-format off
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "IccTagText.h"
#include "bytes.h"
#include "corpus.h"
#include "profile_image.h"

using namespace std::string_literals;

namespace {

using ByteVec = std::vector<uint8_t>;

// Collects the written bytes in a growing vector. A refused write is recorded as a test failure
// but still returns the bytes so far, so a comparison by the caller goes on and may fail as well.
ByteVec Written(const CIccTag& tag) {
  ByteVec out;
  CIccVectorIO io(out);
  EXPECT_TRUE(tag.Write(&io)) << tag.GetClassName();
  return out;
}

// Reads a tag of class T placed at `at` in the source, with the given
// recorded size (the rest of the source by default); null when refused.
template <typename T>
std::unique_ptr<T> ReadTag(const ByteVec& src, uint64_t size = ~uint64_t(0), size_t at = 0) {
  // All ones in 64 bits stands for "the rest of the source". The parameter is wider than the
  // 32-bit size field, so a test can still pass 0xFFFFFFFF as a real recorded size.
  if (size == ~uint64_t(0)) size = src.size() - at;
  CIccMemIO io;
  // The stream covers the whole source and not just the tag. A reader can therefore meet bytes
  // past the tag's recorded end, and the tests can tell running past the tag from running past the
  // source.
  if (!io.Attach(src.data(), src.size()) || !io.Seek(int64_t(at), icSeekSet)) return nullptr;
  auto tag = std::make_unique<T>();
  if (!tag->Read(icUInt32Number(size), &io)) return nullptr;
  return tag;
}

// `n` must not exceed v.size(), since the end iterator is built without a check.
ByteVec Cut(const ByteVec& v, size_t n) { return ByteVec(v.begin(), v.begin() + n); }

ByteVec Join(const ByteVec& a, const ByteVec& b) {
  ByteVec out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// UTF-16 units as big-endian bytes.
ByteVec Utf16(std::u16string_view s) {
  Bytes b;
  for (char16_t c : s) b.u16(c);
  return b;
}

// UTF-16 units with a terminating zero unit, as the setters take them.
std::vector<uint16_t> Z16(std::u16string_view s) {
  // The tests pass data() of the temporary this returns straight to SetText. That pointer is good
  // only until the end of the full expression, so it must not be stored.
  std::vector<uint16_t> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}

// Built from the iterator range, so zero units inside a record stay in the string and take part in
// comparisons.
std::u16string ToU16(const CIccLocalizedUnicode& rec) {
  return std::u16string(rec.m_units.begin(), rec.m_units.end());
}

// A 'desc' tag laid out field by field. The counts follow the fields unless
// given; `script` is what the 67 ScriptCode bytes start with.
struct Desc {
  // The s suffix matters: "\0"s is a string of one zero byte, giving an ASCII count of 1, while a
  // plain "\0" would convert to an empty string and a count of 0.
  std::string ascii = "\0"s;
  std::optional<uint32_t> a = {};
  uint32_t lang = 0;
  std::u16string unicode = {};
  std::optional<uint32_t> u = {};
  uint16_t scCode = 0;
  std::string script = {};
  std::optional<uint32_t> scCount = {};

  ByteVec operator()() const {
    Bytes b;
    b.sig("desc").u32(0);
    // A given count replaces only the number written and not the bytes that follow, which is how
    // the refusal tests make counts that disagree with the data.
    b.u32(a.value_or(uint32_t(ascii.size()))).str(ascii);
    b.u32(lang).u32(u.value_or(uint32_t(unicode.size()))).raw(Utf16(unicode));
    b.u16(scCode).u8(scCount.value_or(uint32_t(script.size())));
    // The ScriptCode field has a fixed width of 67 bytes whatever its count says. `script` must
    // not be longer than that, or the unsigned subtraction would wrap to a huge padding.
    b.str(script).zeros(67 - script.size());
    return b;
  }
};

// The first bytes of an 'mluc' tag: head and record count.
Bytes MlucHead(uint32_t records, uint32_t recordSize = 12) {
  // Returned as Bytes so that callers can chain records onto it. The head takes 16 bytes and each
  // record 12, so with n records the first free byte for strings is at 16 + 12 * n.
  Bytes b;
  b.sig("mluc").u32(0).u32(records).u32(recordSize);
  return b;
}

}  // namespace

// ---- 'text' ----

TEST(TextTagText, WritesTheTextAndOneZeroByte) {
  // The doubled percent sign has to come out doubled. A setter that treated its argument as a
  // printf format would write one.
  struct Case {
    const char* text;
    ByteVec bytes;
  } cases[] = {
      {"", Bytes().sig("text").u32(0).u8(0)},
      {"(c) 100%% free", Bytes().sig("text").u32(0).str("(c) 100%% free").u8(0)},
  };
  CIccTagText fresh;
  EXPECT_EQ(Written(fresh), cases[0].bytes);  // a new tag holds the empty text
  for (const Case& c : cases) {
    CIccTagText tag;
    tag.SetText(c.text);
    EXPECT_EQ(Written(tag), c.bytes) << c.text;
    // The expected bytes, and not the tag just written, are the source here, so the reader is
    // checked on its own against the layout.
    auto back = ReadTag<CIccTagText>(c.bytes);
    ASSERT_TRUE(back) << c.text;
    EXPECT_STREQ(back->GetText(), c.text);
  }
}

TEST(TextTagText, ReadsBytesBeforeTheFirstZeroAndWritesThemBackTerminated) {
  struct Case {
    const char* name;
    ByteVec src;
    const char* text;
    ByteVec rewritten;
  } cases[] = {
      {"no terminator gains one", Bytes().sig("text").u32(7).str("abc"), "abc",
       Bytes().sig("text").u32(7).str("abc").u8(0)},
      {"bytes after the first zero are dropped", Bytes().sig("text").u32(0).str("ab\0cd\0\0\0"s),
       "ab", Bytes().sig("text").u32(0).str("ab").u8(0)},
      {"size 8 is the empty text", Bytes().sig("text").u32(0), "", Bytes().sig("text").u32(0).u8(0)},
      {"high bytes pass through", Bytes().sig("text").u32(0).str("\xA9 Tavi\0"s), "\xA9 Tavi",
       Bytes().sig("text").u32(0).str("\xA9 Tavi").u8(0)},
  };
  // The rewritten images keep the reserved word, as the first case shows with 7. What changes is
  // the end: exactly one zero byte follows the text, whether the source had none or several.
  for (const Case& c : cases) {
    auto tag = ReadTag<CIccTagText>(c.src);
    ASSERT_TRUE(tag) << c.name;
    EXPECT_STREQ(tag->GetText(), c.text) << c.name;
    EXPECT_EQ(Written(*tag), c.rewritten) << c.name;
  }
}

TEST(TextTagText, RefusesSizesBelowEightAndShortSources) {
  // Nine bytes are a complete tag with empty text, so each refusal below comes from the size
  // passed or from the cut. Size 10, for instance, asks for one byte more than the source has.
  ByteVec nine = Bytes().sig("text").u32(0).u8(0);
  struct Case {
    const char* name;
    ByteVec src;
    uint64_t size;
  } cases[] = {
      {"size 0", nine, 0},
      {"size 4", nine, 4},
      {"size 7", nine, 7},
      {"size beyond the source", nine, 10},
      {"giant size", nine, 0xFFFFFFFF},
      {"source ends inside the reserved word", Cut(nine, 6), 9},
  };
  for (const Case& c : cases) EXPECT_FALSE(ReadTag<CIccTagText>(c.src, c.size)) << c.name;
}

// ---- 'desc' ----

TEST(TextTagDesc, NewAndSetTagsWriteTheFixedLayout) {
  CIccTagTextDescription fresh;
  ByteVec empty = Desc{}();
  // 4 type + 4 reserved + 4 count + 1 ASCII + 4 language + 4 Unicode count + 2 ScriptCode code + 1
  // ScriptCode count + 67 ScriptCode bytes = 91.
  ASSERT_EQ(empty.size(), 91u);
  EXPECT_EQ(Written(fresh), empty);

  CIccTagTextDescription tag;
  tag.SetText("V2 Tavi ICC Profile");
  ByteVec set = Desc{.ascii = "V2 Tavi ICC Profile\0"s}();
  ASSERT_EQ(set.size(), 110u);
  EXPECT_EQ(Written(tag), set);
  EXPECT_STREQ(tag.GetText(), "V2 Tavi ICC Profile");
  // The count includes the terminating zero: 19 characters and the zero make 20, which takes the
  // tag from 91 to 110 bytes.
  EXPECT_EQ(tag.GetAsciiCount(), 20u);
}

TEST(TextTagDesc, SetterChangesOnlyTheAsciiPart) {
  // Every part after the ASCII text gets a value other than its default, so one that SetText
  // cleared would show. The new text is longer than the old, so those parts must also move to
  // later offsets.
  Desc d{.ascii = "old\0"s, .lang = 0x656E5553, .unicode = u"Grü\0"s, .scCode = 7, .script = "sc"};
  auto tag = ReadTag<CIccTagTextDescription>(d());
  ASSERT_TRUE(tag);
  tag->SetText("a new, longer text");
  d.ascii = "a new, longer text\0"s;
  EXPECT_EQ(Written(*tag), d());
}

TEST(TextTagDesc, ReadsEveryPart) {
  ByteVec src = Desc{.ascii = "Monitor\0"s,
                     .lang = 0x656E5553,
                     .unicode = u"Mon\u00EFtor\0"s,
                     .scCode = 0x0001,
                     .script = "Monitor\0"s}();
  // Byte 4 is the high byte of the big-endian reserved word, so the value read is 0x12000000.
  src[4] = 0x12;  // reserved word, kept
  auto tag = ReadTag<CIccTagTextDescription>(src);
  ASSERT_TRUE(tag);
  EXPECT_STREQ(tag->GetText(), "Monitor");
  EXPECT_EQ(tag->GetAsciiCount(), 8u);
  EXPECT_EQ(tag->GetUnicodeLanguage(), 0x656E5553u);
  EXPECT_EQ(tag->GetUnicodeUnits(), Z16(u"Mon\u00EFtor"));
  EXPECT_EQ(tag->GetScriptCode(), 1u);
  EXPECT_EQ(tag->GetScriptCount(), 8u);
  // Ten bytes are compared though the count is 8: the last two are padding, which the reader must
  // hand over as zeros.
  EXPECT_EQ(std::memcmp(tag->GetScriptBytes(), "Monitor\0\0\0", 10), 0);
  EXPECT_EQ(tag->GetReserved(), 0x12000000u);
  EXPECT_EQ(Written(*tag), src);  // already in the writer's form
}

TEST(TextTagDesc, WritesReadTagsInTheNormalForm) {
  struct Case {
    const char* name;
    // The Unicode cases turn on where the first zero unit stands. With U = 5 units "a\0bcd" has it
    // at i = 1, which is at most U - 3 = 2, so i + 2 = 3 units are kept: "a\0b". With U = 4 units
    // "ab\0c" has it at i = 2, where i + 2 is already U and nothing is cut.
    Desc in, out;
  } cases[] = {
      {"ASCII cut at its first zero byte", {.ascii = "ab\0cd\0"s}, {.ascii = "ab\0"s}},
      {"ASCII count 0 becomes 1", {.ascii = ""}, {.ascii = "\0"s}},
      {"ASCII without a zero byte stays as it was", {.ascii = "abcd"}, {.ascii = "abcd"}},
      {"ASCII count 1 with a non-zero byte holds that character", {.ascii = "X"}, {.ascii = "X"}},
      {"one Unicode unit is written as none", {.lang = 5, .unicode = u"A"}, {.lang = 5}},
      {"one zero unit is written as none", {.unicode = u"\0"s}, {}},
      {"zero unit at i <= U-3: i+2 units kept",
       {.unicode = u"a\0bcd"s, .script = "k"},
       {.unicode = u"a\0b"s, .script = "k"}},
      {"zero unit at i = U-2: all kept", {.unicode = u"ab\0c"s}, {.unicode = u"ab\0c"s}},
      {"zero unit last: all kept", {.unicode = u"abc\0"s}, {.unicode = u"abc\0"s}},
      {"no zero unit: all kept", {.unicode = u"abc"}, {.unicode = u"abc"}},
      {"ScriptCode bytes after the count are kept",
       {.scCode = 9, .script = "abc\0def"s, .scCount = 3},
       {.scCode = 9, .script = "abc\0def"s, .scCount = 3}},
  };
  for (const Case& c : cases) {
    auto tag = ReadTag<CIccTagTextDescription>(c.in());
    ASSERT_TRUE(tag) << c.name;
    EXPECT_EQ(Written(*tag), c.out()) << c.name;
  }
  auto x = ReadTag<CIccTagTextDescription>(Desc{.ascii = "X"}());
  ASSERT_TRUE(x);
  // The tag's only ASCII byte is not a zero, yet GetText must still return a terminated string.
  // The count stays 1, so the terminator is not part of it.
  EXPECT_STREQ(x->GetText(), "X");
  EXPECT_EQ(x->GetAsciiCount(), 1u);
}

// Real files are looser than the fixed layout: parts missing at the end of
// the tag read as empty.
TEST(TextTagDesc, ReadsTruncatedTails) {
  // Stands in for the next tag in a file. Its bytes are readable and start with non-zero letters,
  // so a reader that ignored the recorded size would take them for a language code or a count and
  // the rewritten tag would differ.
  const ByteVec next = Bytes().sig("XYZ ").u32(0).u32(1).u32(2).u32(3);
  // LStar-RGB.icc: the ScriptCode part holds only its count's 14 bytes, and
  // the file ends there.
  Desc lstar{.ascii = "L*-RGB\0"s, .script = "L*-RGB profile"};
  // 12 bytes up to the ASCII text, 7 of text with its zero, 8 for language and Unicode count, 3
  // for the ScriptCode head and 14 of the 67 bytes: 44 in all.
  ByteVec lstarSrc = Cut(lstar(), 12 + 7 + 8 + 3 + 14);
  Desc ascii{.ascii = "only ASCII\0"s};
  Desc uni{.ascii = "a\0"s, .lang = 0x64654445, .unicode = u"Gr\u00FC\u00DFe\0"s};
  // Cut two bytes into the three-byte ScriptCode head, this source holds the whole code 0x1234 but
  // no count. The head is taken whole or not at all, so the rewritten tag is uni() with code 0.
  Desc head = uni;
  head.scCode = 0x1234;
  // A complete language code is kept even when the Unicode count after it is missing. With only
  // three of its four bytes present, as in the case after it, the language reads as 0.
  Desc lang{.ascii = "a\0"s, .lang = 0x64654445};
  // The recorded size of 22 ends right after the Unicode count, and the two units are still read.
  // The ScriptCode head that follows is not, so code 5 is lost in the rewritten tag.
  Desc past{.ascii = "a\0"s, .unicode = u"xy", .scCode = 5};
  // The recorded size of 27 covers just the two counted bytes "ab". The remaining bytes of the
  // field come from the source, so "\0cd" survives the round trip.
  Desc script{.ascii = "a\0"s, .scCode = 3, .script = "ab\0cd"s, .scCount = 2};
  struct Case {
    const char* name;
    ByteVec src;
    uint64_t size;
    ByteVec rewritten;
  } cases[] = {
      {"ScriptCode ends with the source after its count", lstarSrc, lstarSrc.size(), lstar()},
      {"tag ends after the ASCII part", Join(Cut(ascii(), 12 + 11), next), 12 + 11, ascii()},
      {"tag ends after the Unicode part", Join(Cut(uni(), 20 + 2 + 12), next), 20 + 2 + 12, uni()},
      {"tag ends after the language code", Join(Cut(lang(), 16 + 2), next), 16 + 2, lang()},
      {"tag ends inside the language code", Join(Cut(ascii(), 12 + 11 + 3), next), 12 + 11 + 3,
       ascii()},
      {"tag ends inside the ScriptCode head", Cut(head(), 20 + 2 + 12 + 2), 20 + 2 + 12 + 2, uni()},
      // The Unicode units and the 67 ScriptCode bytes are taken from the
      // source even past the tag's recorded end.
      {"Unicode units past the tag's end", past(), 20 + 2, Desc{.ascii = "a\0"s, .unicode = u"xy"}()},
      {"ScriptCode bytes past the tag's end", script(), 20 + 2 + 3 + 2, script()},
  };
  for (const Case& c : cases) {
    auto tag = ReadTag<CIccTagTextDescription>(c.src, c.size);
    ASSERT_TRUE(tag) << c.name;
    EXPECT_EQ(Written(*tag), c.rewritten) << c.name;
  }
  auto tag = ReadTag<CIccTagTextDescription>(lstarSrc);
  ASSERT_TRUE(tag);
  EXPECT_STREQ(tag->GetText(), "L*-RGB");
  EXPECT_EQ(tag->GetScriptCount(), 14u);
  // The fifteenth byte lies beyond the end of the source, so this also checks that the missing
  // rest of the 67 bytes is filled with zeros.
  EXPECT_EQ(std::memcmp(tag->GetScriptBytes(), "L*-RGB profile\0", 15), 0);
}

TEST(TextTagDesc, RefusesMalformedTags) {
  ByteVec good = Desc{.ascii = "abc\0"s, .unicode = u"ab\0"s, .script = "s"}();
  // Twice this count is 0x1FFFFFFFE, which no longer fits 32 bits, so the byte length must be
  // worked out in a wider type or bounded before doubling.
  ByteVec giantU = Desc{.unicode = u"ab"s, .u = 0xFFFFFFFF}();
  struct Case {
    const char* name;
    // The sizes are spelled out as sums of the fields. For A = 0xFFFFFFFF, 12 + A would wrap to 11
    // in 32 bits and seem to fit a 91-byte tag, so the bound must hold without wrapping.
    ByteVec src;
    uint64_t size;
  } cases[] = {
      {"size 11", good, 11},
      {"size 0", good, 0},
      {"source shorter than the head", Cut(good, 10), good.size()},
      {"12 + A beyond the size", Desc{.ascii = "abc\0"s}(), 12 + 3},
      {"A = 0xFFFFFFFF", Desc{.a = 0xFFFFFFFF}(), 91},
      {"ASCII part beyond the source", Cut(good, 14), good.size()},
      {"U = 0xFFFFFFFF", giantU, giantU.size()},
      {"U units beyond the source", Cut(good, 12 + 4 + 8 + 4), good.size()},
      {"ScriptCode count 68", Desc{.scCount = 68}(), 91},
      {"ScriptCode count 255", Desc{.scCount = 255}(), 91},
      {"ScriptCode count beyond the tag", Desc{.script = "abcd"}(), 12 + 1 + 8 + 3 + 3},
      {"ScriptCode bytes fewer than the count in the source",
       Cut(Desc{.script = "abcd"}(), 12 + 1 + 8 + 3 + 3), 91},
  };
  // The two last cases differ in what is short. With size 27 the tag holds three of the four
  // counted ScriptCode bytes, and that is refused though the source has them all; in the other the
  // source itself stops there.
  for (const Case& c : cases)
    EXPECT_FALSE(ReadTag<CIccTagTextDescription>(c.src, c.size)) << c.name;
}

// ---- 'mluc' ----

TEST(TextTagMluc, WritesRecordsThenStringsBackToBack) {
  CIccTagMultiLocalizedUnicode fresh;
  EXPECT_EQ(Written(fresh), MlucHead(0).vec());

  CIccTagMultiLocalizedUnicode one;
  one.SetText(0x656E, 0x5553, Z16(u"V4 Tavi ICC Profile").data());
  // The string starts at 16 + 12 = 28. Its length is counted in bytes, 19 units * 2 = 38, with no
  // terminating zero, and 28 + 38 gives the 66 bytes checked below.
  ByteVec oneBytes = MlucHead(1).u16(0x656E).u16(0x5553).u32(38).u32(28).raw(
      Utf16(u"V4 Tavi ICC Profile"));
  ASSERT_EQ(oneBytes.size(), 66u);
  EXPECT_EQ(Written(one), oneBytes);

  CIccTagMultiLocalizedUnicode two;
  two.SetText(0x656E, 0x5553, Z16(u"Monitor").data());
  two.SetText(0x6A61, 0x4A50, Z16(u"\u30E2\u30CB\u30BF").data());
  two.SetText(0x6465, 0x4445, nullptr);  // empty text: length 0, offset at the end
  // Three records end at 16 + 36 = 52, where the strings start. "Monitor" takes 14 bytes up to 66
  // and the three Japanese units 6 bytes up to 72, which is both the empty record's offset and the
  // size of the tag.
  EXPECT_EQ(Written(two), MlucHead(3)
                              .u16(0x656E).u16(0x5553).u32(14).u32(52)
                              .u16(0x6A61).u16(0x4A50).u32(6).u32(66)
                              .u16(0x6465).u16(0x4445).u32(0).u32(72)
                              .raw(Utf16(u"Monitor")).raw(Utf16(u"\u30E2\u30CB\u30BF"))
                              .vec());

  // 68 units without their zero take 136 bytes, and 16 + 12 + 136 = 164.
  std::vector<uint16_t> units(68, 'x');
  units.push_back(0);
  CIccTagMultiLocalizedUnicode big;
  big.SetText(1, 2, units.data());
  EXPECT_EQ(Written(big).size(), 164u);
}

TEST(TextTagMluc, EditsRecordsByLanguageAndCountry) {
  CIccTagMultiLocalizedUnicode tag;
  EXPECT_EQ(tag.GetCount(), 0u);
  EXPECT_EQ(tag.GetRecord(0), nullptr);
  EXPECT_EQ(tag.Find(0x656E, 0x5553), nullptr);

  tag.SetText(0x656E, 0x5553, Z16(u"Monitor").data());
  std::vector<uint16_t> cut = Z16(u"Bildschirm");
  cut[4] = 0;  // the text ends at the first zero unit
  tag.SetText(0x6465, 0x4445, cut.data());
  // Setting a pair that is already there must not append: the count stays 2 and the record keeps
  // index 0, with its old text gone.
  tag.SetText(0x656E, 0x5553, Z16(u"Display").data());  // replaces in place
  ASSERT_EQ(tag.GetCount(), 2u);
  EXPECT_EQ(ToU16(*tag.GetRecord(0)), u"Display");
  EXPECT_EQ(tag.GetRecord(0)->m_nLanguageCode, 0x656E);
  EXPECT_EQ(tag.GetRecord(0)->m_nCountryCode, 0x5553);
  EXPECT_EQ(ToU16(*tag.GetRecord(1)), u"Bild");
  EXPECT_EQ(tag.GetRecord(1)->GetLength(), 4u);
  EXPECT_EQ(tag.GetRecord(2), nullptr);
  EXPECT_EQ(tag.Find(0x656E, 0x4742), nullptr);  // no fallback to another country
  // The pointers are compared and not the texts: Find hands out the tag's own record, not a copy.
  EXPECT_EQ(tag.Find(0x6465, 0x4445), tag.GetRecord(1));

  // A pair that is not there gives false and leaves the records alone. After a removal the later
  // records move down, so the German one is then found at index 0.
  EXPECT_FALSE(tag.Remove(0x656E, 0x4742));
  EXPECT_TRUE(tag.Remove(0x656E, 0x5553));
  ASSERT_EQ(tag.GetCount(), 1u);
  EXPECT_EQ(tag.GetRecord(0)->m_nLanguageCode, 0x6465);
  EXPECT_TRUE(tag.Remove(0x6465, 0x4445));
  EXPECT_EQ(tag.GetCount(), 0u);
  EXPECT_EQ(Written(tag).size(), 16u);
}

TEST(TextTagMluc, FindAndRemoveTakeTheFirstMatch) {
  // SetText replaces an existing pair, so two records with the same codes are made by reading an
  // image. The strings start at 16 + 24 = 40, with "a" there and "b" at 42.
  ByteVec src = MlucHead(2)
                    .u16(0x656E).u16(0x5553).u32(2).u32(40)
                    .u16(0x656E).u16(0x5553).u32(2).u32(42)
                    .raw(Utf16(u"ab"));
  auto tag = ReadTag<CIccTagMultiLocalizedUnicode>(src);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->Find(0x656E, 0x5553), tag->GetRecord(0));
  EXPECT_EQ(ToU16(*tag->Find(0x656E, 0x5553)), u"a");
  EXPECT_TRUE(tag->Remove(0x656E, 0x5553));
  EXPECT_EQ(ToU16(*tag->Find(0x656E, 0x5553)), u"b");
}

TEST(TextTagMluc, ReadsStringsAnywhereAndRewritesThemContiguously) {
  // Strings out of order, shared, overlapping, with a gap, an odd length
  // and a zero unit inside the length; the tag sits 6 bytes into the source.
  ByteVec src = MlucHead(5)
                    .u16(0x656E).u16(0x5553).u32(8).u32(84)   // "Disp" (after the gap)
                    .u16(0x6465).u16(0x4445).u32(8).u32(84)   // shared with en/US
                    .u16(0x6672).u16(0x4652).u32(6).u32(86)   // overlaps: "isp"
                    .u16(0x6A61).u16(0x4A50).u32(5).u32(76)   // odd: two units "x\0"
                    .u16(0x6E6C).u16(0x4E4C).u32(0).u32(0)    // empty
                    .raw(Utf16(u"x\0y"s)).zeros(2).raw(Utf16(u"Disp"));
  // Record offsets count from the start of the tag. With six bytes in front, a reader that counted
  // from the start of the source would pick its strings six bytes too early.
  const ByteVec prefix = {1, 2, 3, 4, 5, 6};
  auto tag = ReadTag<CIccTagMultiLocalizedUnicode>(Join(prefix, src), src.size(), prefix.size());
  ASSERT_TRUE(tag);
  ASSERT_EQ(tag->GetCount(), 5u);
  // The strings area starts at 16 + 60 = 76: "x\0y" up to 82, two bytes of gap, then "Disp" at 84.
  // Offset 86 with length 6 gives "isp", and length 5 at 76 is rounded down to two units, the
  // second of them zero.
  const std::u16string texts[] = {u"Disp", u"Disp", u"isp", u"x\0"s, u""};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ToU16(*tag->GetRecord(i)), texts[i]) << i;
  EXPECT_EQ(tag->GetRecord(3)->m_nLanguageCode, 0x6A61);
  EXPECT_EQ(tag->GetRecord(3)->m_nCountryCode, 0x4A50);

  // Each record now has a string of its own: the shared "Disp" is written twice, at 76 and 84, and
  // "isp" at 92. The odd length 5 becomes 4, and the empty record's offset moves from 0 to the end
  // of the tag at 102.
  EXPECT_EQ(Written(*tag), MlucHead(5)
                               .u16(0x656E).u16(0x5553).u32(8).u32(76)
                               .u16(0x6465).u16(0x4445).u32(8).u32(84)
                               .u16(0x6672).u16(0x4652).u32(6).u32(92)
                               .u16(0x6A61).u16(0x4A50).u32(4).u32(98)
                               .u16(0x6E6C).u16(0x4E4C).u32(0).u32(102)
                               .raw(Utf16(u"DispDispispx\0"s))
                               .vec());
}

TEST(TextTagMluc, RefusesMalformedTags) {
  const ByteVec str = Utf16(u"abcdefgh");  // 16 bytes
  // One record and a 16-byte string: 28 + 16 = 44 bytes. Several cases below change one number of
  // this image, such as offset 29, which makes the string end at 45.
  ByteVec good = MlucHead(1).u16(1).u16(2).u32(16).u32(28).raw(str);
  // Many records sharing one string: copies far beyond the tag's size.
  Bytes shared = MlucHead(4096);
  // Each record is within bounds by itself, so a check per record would let them through. Together
  // they ask for 4096 * 8192 bytes, or 32 MiB, out of a tag of 57360 bytes, and it is the total
  // that must be refused.
  for (int j = 0; j < 4096; ++j) shared.u16(1).u16(j).u32(8192).u32(16 + 12 * 4096);
  shared.zeros(8192);
  // Two cases aim at 32-bit arithmetic. 0xFFFFFFFF records need 16 + 12 * 0xFFFFFFFF bytes, which
  // wraps to 4, and length 0x20 at offset 0xFFFFFFF0 wraps to an end of 16. Both would pass a
  // check done in 32 bits.
  struct Case {
    const char* name;
    ByteVec src;
    uint64_t size;
  } cases[] = {
      {"size 15", good, 15},
      {"source shorter than the head", Cut(good, 12), good.size()},
      {"record size 16", MlucHead(1, 16).u16(1).u16(2).u32(16).u32(28).raw(str), 44},
      {"record size 0", MlucHead(0, 0), 16},
      {"record count 0xFFFFFFFF in a 40-byte tag",
       MlucHead(0xFFFFFFFF).u16(1).u16(2).u32(0).u32(0).zeros(12), 40},
      {"second record beyond the size", MlucHead(2).u16(1).u16(2).u32(0).u32(0).zeros(8), 36},
      {"offset + length beyond the size", MlucHead(1).u16(1).u16(2).u32(16).u32(29).raw(str), 44},
      {"offset + length wraps in 32 bits",
       MlucHead(1).u16(1).u16(2).u32(0x20).u32(0xFFFFFFF0).raw(str), 44},
      {"length 0xFFFFFFFF", MlucHead(1).u16(1).u16(2).u32(0xFFFFFFFF).u32(28).raw(str), 44},
      {"records beyond the source", Cut(good, 20), good.size()},
      {"string beyond the source", Cut(good, 36), good.size()},
      {"string beyond a source that the size claims",
       MlucHead(1).u16(1).u16(2).u32(0x10000).u32(28), 0x10000 + 28},
      {"shared strings copied beyond the cap", shared, shared.size()},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(ReadTag<CIccTagMultiLocalizedUnicode>(c.src, c.size)) << c.name;
  // The unchanged image must be accepted, or the refusals above could come from something all of
  // them share.
  EXPECT_TRUE(ReadTag<CIccTagMultiLocalizedUnicode>(good));
}

// ---- all three ----

TEST(TextTagModel, CopiesAreDeepAndShortSinksFail) {
  CIccTagText text;
  text.SetText("copyright");
  CIccTagTextDescription desc;
  desc.SetText("description");
  CIccTagMultiLocalizedUnicode mluc;
  mluc.SetText(0x656E, 0x5553, Z16(u"localised").data());
  struct Case {
    CIccTag* tag;
    icTagTypeSignature type;
    const char* className;
    // The changes capture the tags by reference, so each acts on the original behind `tag` and
    // must leave the copy as it was.
    std::function<void()> change;
  } cases[] = {
      {&text, icSigTextType, "CIccTagText", [&] { text.SetText("changed"); }},
      {&desc, icSigTextDescriptionType, "CIccTagTextDescription", [&] { desc.SetText("changed"); }},
      {&mluc, icSigMultiLocalizedUnicodeType, "CIccTagMultiLocalizedUnicode",
       [&] { mluc.SetText(0x656E, 0x5553, Z16(u"changed").data()); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.tag->GetType(), c.type);
    EXPECT_STREQ(c.tag->GetClassName(), c.className);
    EXPECT_FALSE(c.tag->IsMBBType());
    // Taken while the reserved word is still 0. That is why the copy's word is set back to 0
    // before its bytes are compared with these.
    const ByteVec before = Written(*c.tag);
    c.tag->SetReserved(0x01020304);
    // NewCopy hands over ownership, so the result goes straight into a unique_ptr.
    std::unique_ptr<CIccTag> copy(c.tag->NewCopy());
    c.change();
    EXPECT_EQ(copy->GetType(), c.type);
    EXPECT_STREQ(copy->GetClassName(), c.className);
    EXPECT_EQ(copy->GetReserved(), 0x01020304u);
    copy->SetReserved(0);
    EXPECT_EQ(Written(*copy), before) << c.className;
    EXPECT_NE(Written(*c.tag), before) << c.className;

    // A sink too small for the tag refuses the write.
    for (size_t cap : {size_t(0), size_t(8), before.size() - 1}) {
      // The buffer has the full size while the stream is told only `cap`, so the write has to fail
      // on the stated capacity. The last capacity is a single byte short, which catches a writer
      // that ignores the result of its final write.
      ByteVec buf(before.size());
      CIccMemIO io;
      io.AttachForWriting(buf.data(), cap);
      EXPECT_FALSE(copy->Write(&io)) << c.className << " capacity " << cap;
    }
  }
}

// ---- Little CMS reads what we write ----

namespace {

// Opens the image with Little CMS and hands the text tag under `sig` to
// `check`; false when the profile or the tag cannot be read.
bool WithLcmsText(const ByteVec& image, cmsTagSignature sig,
                  const std::function<void(const cmsMLU*)>& check) {
  cmsHPROFILE h = cmsOpenProfileFromMem(image.data(), cmsUInt32Number(image.size()));
  if (!h) return false;
  const cmsMLU* mlu = static_cast<const cmsMLU*>(cmsReadTag(h, sig));
  // The text belongs to the open profile, so `check` has to run before cmsCloseProfile and must
  // not keep the pointer. Afterwards it is only compared with null.
  if (mlu) check(mlu);
  cmsCloseProfile(h);
  return mlu != nullptr;
}

// The whole text Little CMS gives for the language and country.
std::string LcmsAscii(const cmsMLU* mlu, const char* lang, const char* country) {
  // Without a buffer cmsMLUgetASCII returns the size it needs, terminating zero included, or 0
  // when there is no text. Returning through c_str() drops that zero again.
  std::string buf(cmsMLUgetASCII(mlu, lang, country, nullptr, 0), '\0');
  if (buf.empty()) return buf;
  cmsMLUgetASCII(mlu, lang, country, buf.data(), cmsUInt32Number(buf.size()));
  return buf.c_str();
}

std::wstring LcmsWide(const cmsMLU* mlu, const char* lang, const char* country) {
  // cmsMLUgetWide counts in bytes, hence the division by the size of wchar_t. The extra element
  // keeps the buffer non-empty and terminated when the answer is 0.
  std::wstring buf(cmsMLUgetWide(mlu, lang, country, nullptr, 0) / sizeof(wchar_t) + 1, L'\0');
  cmsMLUgetWide(mlu, lang, country, buf.data(), cmsUInt32Number(buf.size() * sizeof(wchar_t)));
  return buf.c_str();
}

}  // namespace

TEST(TextTagLcms, ReadsOurVersion2DescAndText) {
  CIccTagTextDescription desc;
  desc.SetText("V2 Tavi ICC Profile");
  CIccTagText cprt;
  cprt.SetText("Copyright (c) 2026 Tavi, 100% free");
  // The version word makes this a version 2 profile, to go with the 'desc' type written here.
  ByteVec image = MakeProfileImage({{"desc", Written(desc)}, {"cprt", Written(cprt)}}, 0x02100000);
  EXPECT_TRUE(WithLcmsText(image, cmsSigProfileDescriptionTag, [](const cmsMLU* mlu) {
    EXPECT_EQ(LcmsAscii(mlu, "en", "US"), "V2 Tavi ICC Profile");
  }));
  EXPECT_TRUE(WithLcmsText(image, cmsSigCopyrightTag, [](const cmsMLU* mlu) {
    EXPECT_EQ(LcmsAscii(mlu, "en", "US"), "Copyright (c) 2026 Tavi, 100% free");
  }));
}

TEST(TextTagLcms, ReadsOurMlucRecords) {
  CIccTagMultiLocalizedUnicode desc;
  desc.SetText(0x656E, 0x5553, Z16(u"V4 Tavi ICC Profile").data());
  // This text and the next have letters outside ASCII, so they are compared only through the wide
  // reader.
  desc.SetText(0x6465, 0x4445, Z16(u"Gr\u00FC\u00DFe an den Bildschirm").data());
  desc.SetText(0x6A61, 0x4A50, Z16(u"\u65E5\u672C\u8A9E\u306E\u30D7\u30ED\u30D5\u30A1\u30A4\u30EB").data());
  ByteVec image = MakeProfileImage({{"desc", Written(desc)}});
  EXPECT_TRUE(WithLcmsText(image, cmsSigProfileDescriptionTag, [](const cmsMLU* mlu) {
    EXPECT_EQ(cmsMLUtranslationsCount(mlu), 3u);
    EXPECT_EQ(LcmsAscii(mlu, "en", "US"), "V4 Tavi ICC Profile");
    EXPECT_EQ(LcmsWide(mlu, "en", "US"), L"V4 Tavi ICC Profile");
    EXPECT_EQ(LcmsWide(mlu, "de", "DE"), L"Gr\u00FC\u00DFe an den Bildschirm");
    EXPECT_EQ(LcmsWide(mlu, "ja", "JP"),
              L"\u65E5\u672C\u8A9E\u306E\u30D7\u30ED\u30D5\u30A1\u30A4\u30EB");
  }));
}

// Every text tag of the real-profile corpus (LStar-RGB.icc's short 'desc'
// among them) reads, and gives the texts Little CMS gives.
TEST(TextTagLcms, ReadsTheCorpusTextTagsAsLittleCmsDoes) {
  // Offsets are 64-bit, so at + 4 cannot wrap for any 32-bit offset from a file. A word past the
  // end reads as 0, which as a type matches none of the text types.
  auto be32 = [](const ByteVec& v, uint64_t at) {
    return at + 4 <= v.size() ? uint32_t(v[at]) << 24 | uint32_t(v[at + 1]) << 16 |
                                    uint32_t(v[at + 2]) << 8 | v[at + 3]
                              : 0u;
  };
  auto codes = [](uint16_t c, char out[3]) {
    // Splits a packed code into its two letters: 0x656E becomes "en".
    out[0] = char(c >> 8), out[1] = char(c & 0xFF), out[2] = 0;
  };
  size_t tags = 0;
  bool sawLStar = false;
  for (const std::string& path : CorpusFiles()) {
    const ByteVec image = ReadFileBytes(path);
    cmsHPROFILE h = cmsOpenProfileFromMem(image.data(), cmsUInt32Number(image.size()));
    const uint32_t count = be32(image, 128);
    // The tag count follows the 128-byte header, and from 132 on each 12-byte entry holds
    // signature, offset and size. The count is not relied on alone: the loop also stops when the
    // next entry would not fit in the image.
    for (uint64_t i = 0; h && i < count && 132 + 12 * (i + 1) <= image.size(); ++i) {
      const uint32_t sig = be32(image, 132 + 12 * i), at = be32(image, 136 + 12 * i),
                     size = be32(image, 140 + 12 * i);
      if (uint64_t(at) + size > image.size()) continue;
      const uint32_t type = be32(image, at);
      if (type != icSigTextType && type != icSigTextDescriptionType &&
          type != icSigMultiLocalizedUnicodeType)
        continue;
      // cmsReadTag returns a void pointer whose real type depends on the tag, so the cast is made
      // only after the type word has been found to be one of the three text types.
      const cmsMLU* mlu = static_cast<const cmsMLU*>(cmsReadTag(h, cmsTagSignature(sig)));
      const std::string where = BaseName(path) + " tag " + std::to_string(i);
      if (!mlu) continue;  // a signature Little CMS does not read as text
      ++tags;
      if (type == icSigMultiLocalizedUnicodeType) {
        auto tag = ReadTag<CIccTagMultiLocalizedUnicode>(image, size, at);
        ASSERT_TRUE(tag) << where;
        EXPECT_EQ(cmsMLUtranslationsCount(mlu), tag->GetCount()) << where;
        for (size_t j = 0; j < tag->GetCount(); ++j) {
          const CIccLocalizedUnicode* rec = tag->GetRecord(j);
          // When a language and country occur twice, only the first record is what a lookup by
          // code returns, so later ones have nothing to be compared with.
          if (tag->Find(rec->m_nLanguageCode, rec->m_nCountryCode) != rec) continue;
          char lang[3], country[3];
          codes(rec->m_nLanguageCode, lang);
          codes(rec->m_nCountryCode, country);
          std::wstring ours(rec->m_units.begin(), rec->m_units.end());
          // LcmsWide stops at the first zero unit, so our text is cut there too. With no zero,
          // find returns npos and substr keeps it whole.
          ours = ours.substr(0, ours.find(L'\0'));
          EXPECT_EQ(LcmsWide(mlu, lang, country), ours) << where << " record " << j;
        }
      } else {
        std::string ours;
        if (type == icSigTextType) {
          auto tag = ReadTag<CIccTagText>(image, size, at);
          ASSERT_TRUE(tag) << where;
          ours = tag->GetText();
        } else {
          auto tag = ReadTag<CIccTagTextDescription>(image, size, at);
          ASSERT_TRUE(tag) << where;
          ours = tag->GetText();
          sawLStar |= BaseName(path) == "LStar-RGB.icc";
        }
        EXPECT_EQ(LcmsAscii(mlu, cmsNoLanguage, cmsNoCountry), ours) << where;
      }
    }
    if (h) cmsCloseProfile(h);
  }
  // Guards against passing without having compared a thing: an empty corpus, or one where each tag
  // was skipped, fails here.
  EXPECT_GT(tags, 0u);
  EXPECT_TRUE(sawLStar);
}
