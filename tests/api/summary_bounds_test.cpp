// The summary reads a text tag to the last byte of its recorded size and not
// one byte further, for every field of the tag.
// The byte images here are laid out a field group to a line, as the
// format reads; clang-format would give every field a line of its own.
// clang-format off
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bytes.h"
#include "portable.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

// Writes the image to a scratch file and summarises it.
TessoError SummariseImage(const std::vector<uint8_t>& image) {
  const std::filesystem::path dir = portable::MakeTempDir("tessokit-bounds");
  const std::string path = portable::PathText(dir / "p.icc");
  std::ofstream(dir / "p.icc", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  TessoSummary* s = nullptr;
  const TessoError e = TessoSummaryCreate(path.c_str(), &s);
  TessoSummaryRelease(s);
  std::filesystem::remove_all(dir);
  return e;
}

}  // namespace

// Each tag is read from its recorded size: the whole tag reads, and every
// recorded size from the type signature and reserved word up to one byte
// short of the tag is refused (the cut falls inside each field in turn).
TEST(SummaryBounds, EveryFieldEndsWithinTheRecordedSize) {
  struct Tag {
    const char* name;
    const char* sig;
    std::vector<uint8_t> bytes;
  };
  const Tag tags[] = {
      {"'desc' with Unicode and a ScriptCode part", "desc",
       Bytes().sig("desc").u32(0).u32(4).str("Mon").u8(0).u32(0x656E5553).u32(3).u16('M').u16('o').u16(0)
           .u16(1).u8(5).str("Mon").u8(0).u8(0).vec()},
      {"'desc' without Unicode", "desc", Bytes().sig("desc").u32(0).u32(2).str("M").u8(0).u32(0).u32(0).u16(0).u8(1).u8(0).vec()},
      {"'mluc' of two records", "desc",
       Bytes().sig("mluc").u32(0).u32(2).u32(12).str("enUS").u32(2).u32(40).str("deDE").u32(2).u32(42).u16('a').u16('b').vec()},
      {"'dscm'", "dscm", Bytes().sig("mluc").u32(0).u32(1).u32(12).str("enUS").u32(2).u32(28).u16('a').vec()},
  };
  for (const Tag& t : tags) {
    SCOPED_TRACE(t.name);
    const std::vector<uint8_t> image = MakeProfileImage({{t.sig, t.bytes}});
    EXPECT_EQ(SummariseImage(image), TessoErrorNone);
    // The fields a summary needs end at the record table for 'mluc' (a text
    // outside the tag reads as empty) and at the last ScriptCode byte for
    // 'desc'.
    const size_t needed = t.bytes[0] == 'm' ? 16 + 12 * size_t(t.bytes[11]) : t.bytes.size();
    for (size_t size = 8; size < needed; ++size) {
      Bytes cut;
      cut.raw(image).put32(140, uint32_t(size));
      EXPECT_EQ(SummariseImage(cut.vec()), TessoErrorFailed) << "recorded size " << size;
    }
    Bytes exact;
    exact.raw(image).put32(140, uint32_t(needed));
    EXPECT_EQ(SummariseImage(exact.vec()), TessoErrorNone);
  }
}
