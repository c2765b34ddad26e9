// Profile lifetime through the exported interface: handles, opening,
// bytes, saving and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#endif

#include "api_support.h"
#include "child.h"
#include "corpus.h"
#include "hostile.h"
#include "portable.h"
#include "profile_image.h"
#include "tessokit.h"

namespace fs = std::filesystem;

namespace {

class Lifetime : public ApiTest {
 protected:
  static int32_t Create() {
    int32_t h = 0;
    EXPECT_EQ(TessoCreate(&h), TessoErrorNone);
    return h;
  }
};

// A scratch folder, removed afterwards.
struct TempDir {
  fs::path path;
  TempDir() : path(portable::MakeTempDir("tessokit")) {}
  ~TempDir() { fs::remove_all(path); }
};

// The number of entries in a folder.
long Entries(const fs::path& dir) { return long(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

std::string ReadText(const fs::path& file) {
  const std::vector<uint8_t> bytes = ReadFileBytes(portable::PathText(file));
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST_F(Lifetime, LibraryVersion) { EXPECT_EQ(TessoLibVersion(), 16973825u); }

TEST_F(Lifetime, HandlesCountUpAndRestartAfterAllClose) {
  EXPECT_EQ(Create(), 1);
  EXPECT_EQ(Create(), 2);
  EXPECT_EQ(TessoClose(1), TessoErrorNone);
  EXPECT_EQ(Create(), 3);
  for (int i = 0; i < 47; ++i) Create();
  EXPECT_EQ(Create(), 51);
  EXPECT_EQ(TessoAllClose(), TessoErrorNone);
  EXPECT_EQ(Create(), 1);
  EXPECT_EQ(TessoAllClose(), TessoErrorNone);
  EXPECT_EQ(TessoAllClose(), TessoErrorNone);
}

TEST_F(Lifetime, CloseOfUnknownHandles) {
  int32_t h = Create();
  for (int32_t bad : {0, -1, 7, h + 1}) EXPECT_EQ(TessoClose(bad), TessoErrorNoProfile) << bad;
  EXPECT_EQ(TessoClose(h), TessoErrorNone);
  EXPECT_EQ(TessoClose(h), TessoErrorNoProfile);
}

TEST_F(Lifetime, NullArguments) {
  EXPECT_EQ(TessoCreate(nullptr), TessoErrorFailed);
  int32_t h = 0;
  EXPECT_EQ(TessoOpen(nullptr, &h), TessoErrorFailed);
  EXPECT_EQ(TessoOpen("/usr/share/color/icc/sRGB.icc", nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoCreateWithBytes(nullptr, 0, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoSave(99, nullptr), TessoErrorFailed);  // before the lookup
  EXPECT_EQ(TessoGetSize(99, nullptr), TessoErrorFailed);
  uint32_t size;
  EXPECT_EQ(TessoGetSize(99, &size), TessoErrorNoProfile);
  EXPECT_EQ(TessoGetBytes(99, nullptr, 0), TessoErrorNoProfile);  // the lookup comes first here
  int32_t g = Create();
  EXPECT_EQ(TessoGetBytes(g, nullptr, 0), TessoErrorFailed);
  EXPECT_EQ(Create(), g + 1);  // no handle was used by the failures
}

TEST_F(Lifetime, FailedOpenUsesNoHandle) {
  int32_t h = 0;
  EXPECT_EQ(TessoOpen("/nonexistent/profile.icc", &h), TessoErrorFailed);
  EXPECT_EQ(TessoOpen("/etc/hostname", &h), TessoErrorFailed);
  EXPECT_EQ(Create(), 1);
}

TEST_F(Lifetime, CreateWithBadBytesStillIssuesAHandle) {
  const uint8_t junk[200] = {1, 2, 3};
  int32_t h = 0;
  EXPECT_EQ(TessoCreateWithBytes(nullptr, 10, &h), TessoErrorFailed);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(TessoCreateWithBytes(junk, sizeof(junk), &h), TessoErrorFailed);
  EXPECT_EQ(h, 2);
  uint32_t size = 99;
  EXPECT_EQ(TessoGetSize(h, &size), TessoErrorNone);
  EXPECT_EQ(size, 0u);  // left empty
  EXPECT_EQ(TessoClose(1), TessoErrorNone);
  EXPECT_EQ(TessoClose(2), TessoErrorNone);
  EXPECT_EQ(Create(), 3);
}

TEST_F(Lifetime, SizeAndBytes) {
  int32_t h = Create();
  uint32_t size = 1;
  EXPECT_EQ(TessoGetSize(h, &size), TessoErrorNone);
  EXPECT_EQ(size, 0u);
  std::vector<uint8_t> first = WrittenBytes(h);
  EXPECT_EQ(first.size(), 132u);
  std::vector<uint8_t> exact(first.size());
  EXPECT_EQ(TessoGetBytes(h, exact.data(), uint32_t(exact.size())), TessoErrorNone);
  EXPECT_EQ(exact, first);
  // One byte short: nothing is written, not even inside the buffer.
  std::vector<uint8_t> shorter(first.size(), 0xEE);
  EXPECT_EQ(TessoGetBytes(h, shorter.data(), uint32_t(first.size() - 1)), TessoErrorBufferSize);
  for (uint8_t b : shorter) EXPECT_EQ(b, 0xEE);
  EXPECT_EQ(TessoGetBytes(h, shorter.data(), 0), TessoErrorBufferSize);
}

// A host sizes its buffer from a failed TessoGetBytes: the size then
// reported is the length needed, not the source's claim nor 0.
TEST_F(Lifetime, ShortBufferReportsTheLengthNeeded) {
  std::vector<uint8_t> image = MakeProfileImage({});
  image[1] = 0x12;  // the claim of the source differs from the length written
  int32_t h = 0;
  ASSERT_EQ(TessoCreateWithBytes(image.data(), uint32_t(image.size()), &h), TessoErrorNone);
  uint8_t small[16];
  ASSERT_EQ(TessoGetBytes(h, small, sizeof small), TessoErrorBufferSize);
  uint32_t size = 0;
  ASSERT_EQ(TessoGetSize(h, &size), TessoErrorNone);
  EXPECT_EQ(size, 132u);
  std::vector<uint8_t> buffer(size);
  EXPECT_EQ(TessoGetBytes(h, buffer.data(), size), TessoErrorNone);
}

TEST_F(Lifetime, OpenedProfileReportsItsDeclaredSize) {
  std::vector<uint8_t> image = MakeProfileImage({});
  image[1] = 0x12;  // a claim that differs from the real length
  int32_t h = 0;
  ASSERT_EQ(TessoCreateWithBytes(image.data(), uint32_t(image.size()), &h), TessoErrorNone);
  uint32_t size = 0;
  EXPECT_EQ(TessoGetSize(h, &size), TessoErrorNone);
  EXPECT_EQ(size, 0x00120000u + image[3]);
  EXPECT_EQ(WrittenBytes(h).size(), 132u);
}

TEST_F(Lifetime, SaveWritesTheSameBytesAndKeepsPermissions) {
  TempDir dir;
  const fs::path file = dir.path / "out.icc";
  int32_t h = Create();
  ASSERT_EQ(TessoSave(h, portable::PathText(file).c_str()), TessoErrorNone);
  EXPECT_EQ(ReadFileBytes(file.string()), WrittenBytes(h));
  EXPECT_EQ(TessoSave(h + 1, portable::PathText(file).c_str()), TessoErrorNoProfile);

  // Over an existing file, whose permission bits stay (Windows keeps the
  // target's attributes and security descriptor instead).
  fs::permissions(file, fs::perms(0640));
  ASSERT_EQ(TessoSave(h, portable::PathText(file).c_str()), TessoErrorNone);
#ifndef _WIN32
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));
#endif
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);  // no temporary left

  int32_t again = 0;
  ASSERT_EQ(TessoOpen(portable::PathText(file).c_str(), &again), TessoErrorNone);
  EXPECT_EQ(WrittenBytes(again), WrittenBytes(h));
}

TEST_F(Lifetime, FailedSaveLeavesTheTargetUntouched) {
  TempDir dir;
  const fs::path file = dir.path / "keep.icc";
  { std::ofstream(file) << "precious"; }
  int32_t h = Create();
  TessoError result;
  {
    portable::SaveFailure failure(file);
    result = TessoSave(h, portable::PathText(file).c_str());
  }
  EXPECT_EQ(result, TessoErrorFailed);
  // Paths that are not a file to replace.
  EXPECT_EQ(TessoSave(h, portable::PathText(dir.path).c_str()), TessoErrorFailed);
  EXPECT_EQ(TessoSave(h, portable::PathText(dir.path / "missing" / "x.icc").c_str()), TessoErrorFailed);

  std::ifstream in(file);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "precious");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);  // no temporary left
}

// The roads of a save besides the plain replacement of a regular file.
TEST_F(Lifetime, SaveThroughLinksDevicesAndReadOnlyFiles) {
  TempDir dir;
  int32_t h = Create();
  const std::vector<uint8_t> bytes = WrittenBytes(h);

  // A read-only file is never replaced, though its folder is writable.
  const fs::path locked = dir.path / "locked.icc";
  { std::ofstream(locked) << "precious"; }
  fs::permissions(locked, fs::perms(0444));
  EXPECT_EQ(TessoSave(h, portable::PathText(locked).c_str()), TessoErrorFailed);
  EXPECT_EQ(fs::file_size(locked), 8u);
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);  // Windows removes no read-only file

#ifndef _WIN32
  // A dangling link gets the file it names, and stays a link. (Windows:
  // links need a privilege that hosts and tests seldom have.)
  const fs::path link = dir.path / "link.icc", named = dir.path / "named.icc";
  fs::create_symlink("named.icc", link);
  ASSERT_EQ(TessoSave(h, link.c_str()), TessoErrorNone);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(named), bytes);
  const long files = 3;
#else
  // Devices other than the null device are never written.
  EXPECT_EQ(TessoSave(h, "CON"), TessoErrorFailed);
  EXPECT_EQ(TessoSave(h, "\\\\.\\COM1"), TessoErrorFailed);
  const fs::path plain = dir.path / "plain.icc";
  ASSERT_EQ(TessoSave(h, portable::PathText(plain).c_str()), TessoErrorNone);
  EXPECT_EQ(ReadFileBytes(portable::PathText(plain)), bytes);
  const long files = 2;
#endif

  // Not a regular file, but writable: written directly.
  EXPECT_EQ(TessoSave(h, portable::kNullDevice), TessoErrorNone);
  EXPECT_EQ(TessoSave(h, ""), TessoErrorFailed);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), files);  // no temporary left
}

TEST_F(Lifetime, EveryCorpusProfileOpensSavesAndReopens) {
  TempDir dir;
  const std::vector<std::string> files = CorpusFiles();
  ASSERT_EQ(files.size(), kCorpusSize) << "the ICC profile packages are missing";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    int32_t h = 0;
    if (IsKnownMalformed(path)) {
      EXPECT_EQ(TessoOpen(path.c_str(), &h), TessoErrorFailed);
      continue;
    }
    ASSERT_EQ(TessoOpen(path.c_str(), &h), TessoErrorNone);
    const fs::path out = dir.path / BaseName(path);
    ASSERT_EQ(TessoSave(h, portable::PathText(out).c_str()), TessoErrorNone);
    int32_t again = 0;
    ASSERT_EQ(TessoOpen(portable::PathText(out).c_str(), &again), TessoErrorNone);
    EXPECT_EQ(WrittenBytes(again), ReadFileBytes(out.string()));
    EXPECT_EQ(TessoClose(h), TessoErrorNone);
    EXPECT_EQ(TessoClose(again), TessoErrorNone);
  }
}

TEST_F(Lifetime, HostileBytesFailCleanlyAndTheHandleCloses) {
  for (const HostileImage& c : HostileImages()) {
    int32_t h = 0;
    EXPECT_EQ(TessoCreateWithBytes(c.bytes.data(), uint32_t(c.bytes.size()), &h), TessoErrorFailed) << c.why;
    EXPECT_GT(h, 0) << c.why;
    uint32_t size = 1;
    EXPECT_EQ(TessoGetSize(h, &size), TessoErrorNone) << c.why;
    EXPECT_EQ(size, 0u) << c.why;
    EXPECT_EQ(TessoClose(h), TessoErrorNone) << c.why;
  }
}

// A name near the system's limit (255 bytes, or UTF-16 units on Windows)
// still gets its temporary beside it, under a shortened name: a new file is
// made, an existing one replaced by a new file (never rewritten in place),
// and a write that fails leaves the old file whole.
TEST_F(Lifetime, LongNamesAreSavedThroughATemporaryToo) {
  TempDir dir;
  const int32_t h = Create();
  const std::vector<uint8_t> bytes = WrittenBytes(h);
  for (size_t length : {240, 247, 248, 251, 255}) {
    SCOPED_TRACE(length);
    const fs::path file = dir.path / (std::string(length - 4, 'n') + ".icc"), other = dir.path / "other";
    const std::string path = portable::PathText(file);
    ASSERT_EQ(TessoSave(h, path.c_str()), TessoErrorNone);
    EXPECT_EQ(ReadFileBytes(path), bytes);

    // Another name of the old file keeps the old bytes.
    { std::ofstream(file, std::ios::binary) << "yesterday"; }
    fs::create_hard_link(file, other);
    ASSERT_EQ(TessoSave(h, path.c_str()), TessoErrorNone);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(ReadText(other), "yesterday");

    TessoError result;
    {
      portable::SaveFailure failure(file);
      result = TessoSave(h, path.c_str());
    }
    EXPECT_EQ(result, TessoErrorFailed);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(Entries(dir.path), 2);  // no temporary left
    fs::remove(file);
    fs::remove(other);
  }
}

// Leftover temporaries of a save to the target go with the next save to it:
// only plain files of the library's own naming for that very target,
// nothing that merely looks like one.
TEST_F(Lifetime, OnlyTheLibrarysOwnLeftoversForTheTargetAreRemoved) {
  TempDir dir;
  const int32_t h = Create();
  const fs::path target = dir.path / "display.icc";
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {".display.icc.tesso-a1b2c3.tmp", true},   {".display.icc.tesso-zz0099.tmp", true},
      {".display.icc.tesso-a1b2c.tmp", false},   {".display.icc.tesso-a1b2c34.tmp", false},
      {".display.icc.tesso-A9B8C7.tmp", false},  {".display.icc.tesso-a1b2c3", false},
      {".display.icc.tesso-a1b2c3.tmp~", false}, {".display.icc.backup", false},
      {"display.icc.tesso-a1b2c3.tmp", false},   {".display.ic.tesso-a1b2c3.tmp", false},
      {".other.icc.tesso-a1b2c3.tmp", false},
  };
  for (const auto& c : cases) std::ofstream(dir.path / c.name) << "left over";
  const fs::path folder = dir.path / ".display.icc.tesso-d1r000.tmp";  // not a plain file
  fs::create_directory(folder);
#ifdef _WIN32
  // A temporary a save still writes is open, sharing nothing.
  const fs::path held = dir.path / ".display.icc.tesso-he1d00.tmp";
  HANDLE writing = CreateFileW(held.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writing, INVALID_HANDLE_VALUE);
#endif
  ASSERT_EQ(TessoSave(h, portable::PathText(target).c_str()), TessoErrorNone);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.path / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(folder));
#ifdef _WIN32
  EXPECT_TRUE(fs::exists(held));
  CloseHandle(writing);
  // Once its writer is gone it is a leftover like the others.
  ASSERT_EQ(TessoSave(h, portable::PathText(target).c_str()), TessoErrorNone);
  EXPECT_FALSE(fs::exists(held));
#endif
}

#ifndef _WIN32

namespace {

// A profile of some 400 KB (a 'vcgt' table of 65,535 entries): more than a
// pipe holds or a test's file size limit lets through.
int32_t CreateLarge() {
  int32_t h = 0;
  EXPECT_EQ(TessoCreate(&h), TessoErrorNone);
  std::vector<double> ramp(65535);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = double(i) / double(ramp.size() - 1);
  EXPECT_EQ(TessoSetVCGTtagTable(h, int32_t(ramp.size()), ramp.data(), ramp.data(), ramp.data()), TessoErrorNone);
  return h;
}

// The save the child writer makes stops once its file reaches 64 KiB: the
// signal of the file size limit reports on this pipe and waits for ever,
// so the save stays mid-write, its temporary open.
int stuckReport = -1;
void StuckMidWrite(int) {
  const char byte = 'w';
  if (write(stuckReport, &byte, 1) != 1) _exit(5);
  for (;;) pause();
}

}  // namespace

// A save killed mid-write leaves its temporary behind; the next save to that
// target removes it. A temporary whose save is still writing stays, whether
// that save runs in this process or another.
TEST_F(Lifetime, AKilledSavesTemporaryGoesWithTheNextSave) {
  for (size_t length : {11, 255}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const fs::path target = dir.path / (std::string(length - 4, 'd') + ".icc");
    const int32_t large = CreateLarge(), small = Create();
    child::Child writer([&](int report) {
      int stuck[2];
      if (pipe(stuck) != 0) return 2;
      stuckReport = stuck[1];
      struct sigaction action {};
      action.sa_handler = StuckMidWrite;
      sigaction(SIGXFSZ, &action, nullptr);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 65536;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      std::thread([&] {
        TessoSave(large, target.c_str());
        const char byte = 'r';  // the save ended, which it should not
        if (write(stuck[1], &byte, 1) != 1) _exit(5);
      }).detach();
      char byte = 0;
      if (read(stuck[0], &byte, 1) != 1 || byte != 'w') return 3;
      // Another save to the target, in this process, keeps it.
      const char result =
          TessoSave(small, target.c_str()) == TessoErrorNone && Entries(target.parent_path()) == 2 ? '0' : '1';
      if (write(report, &result, 1) != 1) return 4;
      for (;;) pause();
    });
    ASSERT_EQ(writer.Read(child::kGenerousSeconds), '0') << "the child's save did not stop mid-write, or lost it";
    ASSERT_EQ(TessoSave(small, portable::PathText(target).c_str()), TessoErrorNone);
    EXPECT_EQ(Entries(dir.path), 2);  // another process's save keeps it too
    const child::End end = writer.Kill();
    EXPECT_EQ(end.signal, SIGKILL);
    EXPECT_EQ(Entries(dir.path), 2);  // left behind
    ASSERT_EQ(TessoSave(small, portable::PathText(target).c_str()), TessoErrorNone);
    EXPECT_EQ(Entries(dir.path), 1);
    EXPECT_EQ(ReadFileBytes(target.string()), WrittenBytes(small));
  }
}

// The temporary is made beside the target, wherever the working folder is:
// a target on another file system than the working folder saves (a rename
// across file systems would fail), and in a folder that takes no new file an
// existing file is rewritten in place though the working folder takes new
// files.
TEST_F(Lifetime, TheTemporaryIsMadeBesideTheTarget) {
  TempDir dir;
  const int32_t h = Create();
  const std::vector<uint8_t> bytes = WrittenBytes(h);
  const fs::path work = dir.path / "work", closed = dir.path / "closed", target = closed / "display.icc";
  fs::create_directories(work);
  fs::create_directories(closed);
  { std::ofstream(target) << "yesterday's profile"; }
  fs::permissions(dir.path, fs::perms(0755));
  fs::permissions(work, fs::perms(0777));
  fs::permissions(target, fs::perms(0666));
  // Root may write any folder: the save is made as nobody, in a folder of
  // root's.
  const bool root = geteuid() == 0;
  if (!root) fs::permissions(closed, fs::perms(0555));
  struct stat before;
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  child::Child inClosed([&](int) {
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
    if (chdir(work.c_str()) != 0) return 2;
    return TessoSave(h, target.c_str()) == TessoErrorNone ? 0 : 1;
  });
  const child::End end = inClosed.Wait(child::kGenerousSeconds);
  fs::permissions(closed, fs::perms(0755));
  EXPECT_EQ(end.code, 0);
  struct stat after;
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, rewritten in place
  EXPECT_EQ(ReadFileBytes(target.string()), bytes);
  EXPECT_EQ(Entries(closed), 1);

  // Another file system: /dev/shm where it is one, else a tmpfs mounted in
  // a mount namespace of the child's own, when the child may.
  child::Child elsewhere([&](int) {
    if (chdir(work.c_str()) != 0) return 2;
    struct stat here, shm;
    std::string folder;
    if (stat(".", &here) == 0 && stat("/dev/shm", &shm) == 0 && shm.st_dev != here.st_dev &&
        access("/dev/shm", W_OK) == 0) {
      folder = "/dev/shm/tessokit-XXXXXX";
      if (!mkdtemp(folder.data())) return 2;
    } else {
      folder = (dir.path / "mnt").string();
      if (mkdir(folder.c_str(), 0700) != 0 || unshare(CLONE_NEWNS) != 0 ||
          mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0)
        return 77;
    }
    const std::string file = folder + "/display.icc";
    int failed = TessoSave(h, file.c_str()) == TessoErrorNone ? 0 : 1;       // a new file
    failed |= TessoSave(h, file.c_str()) == TessoErrorNone ? 0 : 1;          // over it
    failed |= ReadFileBytes(file) == bytes && Entries(folder) == 1 ? 0 : 1;  // no temporary left
    fs::remove_all(folder);
    return failed;
  });
  const child::End other = elsewhere.Wait(child::kGenerousSeconds);
  if (other.code == 77) GTEST_SKIP() << "no other file system to save to";
  EXPECT_EQ(other.code, 0);
}

#endif  // _WIN32

#ifdef __linux__

namespace {

// A save, in a thread of its own, to a FIFO that no one reads (no reader at
// all, or one that takes nothing): once the save is blocked, the profile is
// closed (or not) and the process exits. 0 when it got there.
int ExitWithASaveBlocked(const fs::path& fifo, bool reader, bool closeFirst) {
  const int32_t h = CreateLarge();
  const int readEnd = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
  if (reader && readEnd < 0) return 2;
  auto tid = std::make_shared<std::atomic<pid_t>>(0);
  const std::string path = fifo.string();
  std::thread([tid, path, h] {
    *tid = gettid();
    TessoSave(h, path.c_str());
  }).detach();
  // Blocked: in the open of a FIFO without a reader, or with the pipe full.
  auto blocked = [&] {
    if (reader) {
      int queued = 0;
      return ioctl(readEnd, FIONREAD, &queued) == 0 && queued == fcntl(readEnd, F_GETPIPE_SZ);
    }
    std::ifstream call("/proc/self/task/" + std::to_string(tid->load()) + "/syscall");
    long number = -1;
    return tid->load() != 0 && (call >> number) && number == SYS_openat;
  };
  for (int i = 0; !blocked(); ++i) {
    if (i == 6000) return 3;  // never blocked
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (closeFirst && TessoClose(h) != TessoErrorNone) return 4;
  std::exit(0);  // the library's unload runs
}

}  // namespace

// A save that cannot go on (a FIFO with no reader, or whose reader stops
// reading) blocks only its own call: closing the profile does not wait for
// it, nor does the process's exit.
TEST_F(Lifetime, ASaveBlockedOnAFifoHoldsUpNeitherCloseNorExit) {
  TempDir dir;
  std::vector<std::unique_ptr<child::Child>> children;
  std::vector<std::string> what;
  for (bool reader : {false, true}) {
    for (bool closeFirst : {true, false}) {
      const fs::path fifo = dir.path / ("fifo" + std::to_string(children.size()));
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      what.push_back(std::string(reader ? "a reader that stops" : "no reader") +
                     (closeFirst ? ", closed, then exit" : ", exit"));
      children.push_back(std::make_unique<child::Child>(
          [&, fifo, reader, closeFirst](int) { return ExitWithASaveBlocked(fifo, reader, closeFirst); }));
    }
  }
  for (size_t i = 0; i < children.size(); ++i) {
    const child::End end = children[i]->Wait(child::kGenerousSeconds);
    EXPECT_FALSE(end.timedOut) << what[i] << ": hung";
    EXPECT_EQ(end.code, 0) << what[i];
  }
}

// A FIFO whose reader goes away mid-image fails the save (EPIPE); the
// SIGPIPE of that write does not end the host.
TEST_F(Lifetime, AFifoWhoseReaderLeavesFailsTheSaveAndSparesTheHost) {
  TempDir dir;
  const fs::path fifo = dir.path / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  child::Child saver([&](int) {
    const int32_t h = CreateLarge();
    const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (readEnd < 0) return 2;
    std::atomic<int> result{-1};
    std::thread save([&] { result = TessoSave(h, fifo.c_str()); });
    for (int i = 0;; ++i) {  // until the pipe is full
      int queued = 0;
      if (ioctl(readEnd, FIONREAD, &queued) == 0 && queued == fcntl(readEnd, F_GETPIPE_SZ)) break;
      if (i == 6000) return 3;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(readEnd);
    save.join();
    return result == TessoErrorFailed ? 0 : 4;
  });
  const child::End end = saver.Wait(child::kGenerousSeconds);
  EXPECT_FALSE(end.timedOut);
  EXPECT_EQ(end.signal, 0) << "ended by signal " << end.signal;
  EXPECT_EQ(end.code, 0);
}

#endif  // __linux__
