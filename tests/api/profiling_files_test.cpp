// The library's road for writing any bytes (TessoWriteFile) and the reasons
// the thread's last message gives when opening, reading or saving a
// profile fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "portable.h"
#include "tessokit.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps "\n" as one byte on every platform. A missing file also reads as "", so an
// empty result alone doesn't prove the file exists. On a pipe the read runs until the writing end
// is closed.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// No terminating zero, so sizeof is 4 and exactly "abc\n" is written.
const uint8_t kBytes[] = {'a', 'b', 'c', '\n'};

class WriteFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = portable::MakeTempDir("tesso-write"); }
  void TearDown() override {
    std::error_code ec;
    // Owner rights are put back first, since a folder left without them could not be emptied. The
    // error code keeps both calls from throwing during teardown.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(WriteFile, WritesNewAndReplacesWhole) {
  const fs::path p = dir_ / "out.txt";
  ASSERT_EQ(TessoWriteFile(portable::PathText(p).c_str(), kBytes, sizeof kBytes), TessoErrorNone)
      << TessoGetLastErrorMessage();
  EXPECT_EQ(Slurp(p), "abc\n");
  EXPECT_STREQ(TessoGetLastErrorMessage(), "");
  // No bytes: an empty file.
  ASSERT_EQ(TessoWriteFile(portable::PathText(p).c_str(), nullptr, 0), TessoErrorNone);
  EXPECT_EQ(Slurp(p), "");
  // Nothing but the file is left in its folder (no temporary).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(WriteFile, BadArgumentsAndPlacesFailWithAReason) {
  EXPECT_EQ(TessoWriteFile(nullptr, kBytes, 1), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "path must not be null");
  // A null pointer is refused only with a count above zero; the test before this one passes null
  // with 0 and gets an empty file.
  EXPECT_EQ(TessoWriteFile(portable::PathText(dir_ / "x").c_str(), nullptr, 3), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "bytes must not be null");
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  EXPECT_EQ(TessoWriteFile(portable::PathText(dir_ / "no" / "x").c_str(), kBytes, 1), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "no such file or directory");
  EXPECT_EQ(TessoWriteFile("", kBytes, 1), TessoErrorFailed);
  // The wording for an empty path is left open; only the presence of a reason is checked.
  EXPECT_STRNE(TessoGetLastErrorMessage(), "");
}

#ifndef _WIN32
TEST_F(WriteFile, KeepsPermissionBitsAndNeverReplacesAReadOnlyFile) {
  const fs::path p = dir_ / "kept.txt";
  std::ofstream(p) << "old";
  // 0640 is neither the 0600 usual for temporary files nor the 0644 usual for new ones, so the
  // mode can't match by chance.
  ASSERT_EQ(chmod(p.c_str(), 0640), 0);
  ASSERT_EQ(TessoWriteFile(p.c_str(), kBytes, sizeof kBytes), TessoErrorNone);
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Slurp(p), "abc\n");

  // On POSIX, renaming over a file needs write permission on its folder, not on the file, so a
  // replacement could succeed here unless the file's own mode is looked at.
  ASSERT_EQ(chmod(p.c_str(), 0444), 0);
  EXPECT_EQ(TessoWriteFile(p.c_str(), kBytes, 1), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "read-only; not replaced");
  EXPECT_EQ(Slurp(p), "abc\n");
}

TEST_F(WriteFile, APipeIsWrittenDirectly) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // Opening a pipe for reading blocks until a writer opens it, and the other way round, so the
  // reader needs its own thread. The string is looked at only after the join.
  std::thread reader([&] { got = Slurp(fifo); });
  const TessoError e = TessoWriteFile(fifo.c_str(), kBytes, sizeof kBytes);
  if (e != TessoErrorNone) std::ofstream(fifo) << "";  // lets the reader go
  reader.join();
  EXPECT_EQ(e, TessoErrorNone) << TessoGetLastErrorMessage();
  EXPECT_EQ(got, "abc\n");
  // Had a new file been renamed into place, this would be a regular file.
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}
#endif

// TessoOpen, TessoCreateWithBytes and TessoSave say why they failed, and a
// success clears the message.
TEST(ProfileMessages, FailuresGiveTheirReason) {
  const fs::path dir = portable::MakeTempDir("tesso-messages");
  int32_t h = 0;
  EXPECT_EQ(TessoOpen(portable::PathText(dir / "absent.icc").c_str(), &h), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "no such file or directory");

  const uint8_t shortBytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(TessoCreateWithBytes(shortBytes, 4, &h), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "not an ICC profile: 4 bytes, shorter than the 128-byte header");
  TessoClose(h);
  // 200 zero bytes get past the 128-byte length check, so the signature check is the one that
  // fails.
  std::string noSignature(200, '\0');
  EXPECT_EQ(TessoCreateWithBytes(reinterpret_cast<const uint8_t*>(noSignature.data()), 200, &h), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "not an ICC profile: no 'acsp' signature at byte 36");
  TessoClose(h);
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the open below.
  std::ofstream(dir / "text.icc") << noSignature;
  EXPECT_EQ(TessoOpen(portable::PathText(dir / "text.icc").c_str(), &h), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "not an ICC profile: no 'acsp' signature at byte 36");

  ASSERT_EQ(TessoV4CreateTaviProfile(&h), TessoErrorNone);
  EXPECT_EQ(TessoSave(h, portable::PathText(dir / "no" / "p.icc").c_str()), TessoErrorFailed);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "no such file or directory");
  // The same handle saves after the failed attempt, so a failed save leaves the profile usable.
  ASSERT_EQ(TessoSave(h, portable::PathText(dir / "p.icc").c_str()), TessoErrorNone);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "");
  // The path is writable, so the error can only come from the handle.
  EXPECT_EQ(TessoSave(h + 1000, portable::PathText(dir / "p.icc").c_str()), TessoErrorNoProfile);
  EXPECT_STRNE(TessoGetLastErrorMessage(), "");
  TessoClose(h);
  int32_t again = 0;
  ASSERT_EQ(TessoOpen(portable::PathText(dir / "p.icc").c_str(), &again), TessoErrorNone);
  EXPECT_STREQ(TessoGetLastErrorMessage(), "");
  TessoClose(again);
  fs::remove_all(dir);
}

}  // namespace
