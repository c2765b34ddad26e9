// Texts and paths in the ANSI code page: the version 4 texts, the summary's
// records and the file names convert between Windows-1252 and UTF-16.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "portable.h"
#include "profile_image.h"
#include "tessokit.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEnglish = 0x656E, kUnitedStates = 0x5553;

class CodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not Windows-1252";
    ASSERT_EQ(TessoCreate(&h_), TessoErrorNone);
  }
  void TearDown() override { TessoAllClose(); }

  int32_t h_ = 0;
};

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// "Écran" as big-endian UTF-16.
const std::vector<uint8_t> kEcranUtf16 = {0x00, 0xC9, 0x00, 'c', 0x00, 'r', 0x00, 'a', 0x00, 'n'};

TEST_F(CodePage, V4TextsAreStoredAsUtf16AndReadBackInTheCodePage) {
  ASSERT_EQ(TessoV4SetDESCtag(h_, kEnglish, kUnitedStates,
                              "\xC9"
                              "cran"),
            TessoErrorNone);
  EXPECT_TRUE(Contains(WrittenBytes(h_), kEcranUtf16));
  char text[16] = {};
  ASSERT_EQ(TessoV4GetDESCtagByLang(h_, kEnglish, kUnitedStates, text), TessoErrorNone);
  EXPECT_STREQ(text,
               "\xC9"
               "cran");
}

// A record with characters Windows-1252 lacks reads back with the code
// page's default character in their place, never a best-fit look-alike.
TEST_F(CodePage, CharactersOutsideTheCodePageBecomeTheDefaultCharacter) {
  // U+3042 (hiragana a) and U+0100 (A with macron: best fit would give 'A').
  const std::vector<uint8_t> record =
      Bytes().sig("mluc").u32(0).u32(1).u32(12).str("enUS").u32(6).u32(28).u16(0x3042).u16(0x0100).u16('x').pad4();
  const std::vector<uint8_t> image = MakeProfileImage({{"desc", record}});
  int32_t h = 0;
  ASSERT_EQ(TessoCreateWithBytes(image.data(), uint32_t(image.size()), &h), TessoErrorNone);
  char text[16] = {};
  ASSERT_EQ(TessoV4GetDESCtagByIndex(h, 0, nullptr, nullptr, text), TessoErrorNone);
  EXPECT_STREQ(text, "??x");

  const fs::path dir = portable::MakeTempDir("tessokit-codepage");
  const std::string path = portable::PathText(dir / "p.icc");
  ASSERT_EQ(TessoSave(h, path.c_str()), TessoErrorNone);
  TessoSummary* s = nullptr;
  ASSERT_EQ(TessoSummaryCreate(path.c_str(), &s), TessoErrorNone);
  uint32_t size = sizeof text;
  EXPECT_EQ(TessoSummaryGetV4DescByIndex(s, 0, nullptr, nullptr, text, &size), TessoErrorNone);
  EXPECT_STREQ(text, "??x");
  TessoSummaryRelease(s);
  fs::remove_all(dir);
}

// A file name in the code page names the file of that Unicode name.
TEST_F(CodePage, PathsAreInTheCodePage) {
  const fs::path dir = portable::MakeTempDir("tessokit-codepage");
  const std::string path = portable::PathText(dir) + "\\\xE9t\xE9.icc";  // "été.icc"
  ASSERT_EQ(TessoSave(h_, path.c_str()), TessoErrorNone);
  EXPECT_TRUE(fs::exists(dir / L"\u00E9t\u00E9.icc"));
  ASSERT_EQ(TessoSave(h_, path.c_str()), TessoErrorNone);  // over the existing file
  int32_t again = 0;
  EXPECT_EQ(TessoOpen(path.c_str(), &again), TessoErrorNone);
  TessoSummary* s = nullptr;
  EXPECT_EQ(TessoSummaryCreate(path.c_str(), &s), TessoErrorNone);
  TessoSummaryRelease(s);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

// The null device is written directly, as /dev/null is elsewhere; no other
// device name is a file to write.
TEST_F(CodePage, OnlyTheNullDeviceIsWritten) {
  for (const char* name : {"NUL", "nul.icc", "\\\\.\\NUL"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TessoSave(h_, name), TessoErrorNone);
  }
  for (const char* name : {"CON", "COM1", "LPT9.txt", "\\\\.\\COM1", "\\\\.\\C:"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TessoSave(h_, name), TessoErrorFailed);
  }
}

}  // namespace
