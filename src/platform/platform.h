// The few things the library asks of the operating system, behind one
// interface: platform_posix.cpp (Linux, macOS) and platform_win32.cpp
// (Windows) implement it. Everything else in the library is portable C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace tesso::platform {

// ---- Time ----

// The calendar breakdown of a clock reading, in UTC and in the local time
// zone; false when the reading is outside the calendar the system covers.
bool BreakDownUtc(std::time_t t, std::tm* out);
bool BreakDownLocal(std::time_t t, std::tm* out);

// ---- MD5 (the ICC profile ID) ----

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void Update(const void* data, size_t size);
  // The digest of everything updated so far; the object is spent after it.
  void Final(uint8_t digest[16]);

 private:
  alignas(16) unsigned char state_[256];
};

// ---- Files ----

// fopen with a path in the host's multibyte encoding.
std::FILE* OpenFile(const char* path, const char* mode);

// 64-bit seek and tell; Seek takes SEEK_SET, SEEK_CUR or SEEK_END. Tell
// gives -1 on failure.
bool Seek(std::FILE* f, int64_t offset, int origin);
int64_t Tell(std::FILE* f);

// ---- Replacing a file as a whole ----
//
// A save writes a temporary file beside the target, flushes it to the disk
// and only then puts it in the target's place, so a failed save leaves the
// old file as it was.

struct Replacement {
  std::string target;  // the file that is replaced (POSIX: a symbolic link resolved)
  std::string temp;    // the temporary file beside it
  bool existed = false;
  unsigned mode = 0;   // permission bits the new file gets (POSIX)
};

// Resolves the target and reads what the new file keeps of the old one;
// false when the path names something other than a regular file (a folder,
// a device).
bool PrepareReplacement(const char* path, Replacement* r);

// Creates the temporary file beside the target, open for "w+b"; null on
// failure (then there is nothing to remove).
std::FILE* CreateTemporary(Replacement* r);

// Flushes the stream's buffers and the file's data to the disk.
bool FlushToDisk(std::FILE* f);

// Puts the closed temporary file in the target's place.
bool CommitReplacement(const Replacement& r);

// Removes the temporary file after a failure.
void DiscardTemporary(const Replacement& r);

// ---- Texts in the host's multibyte encoding ----
//
// UTF-8 outside Windows; on Windows the active ANSI code page, which a
// program's manifest can make UTF-8 too. UTF-8 is converted by the
// library's own strict codecs (src/tags/utf.h) everywhere, any other code
// page by the system.

// Whether the host's multibyte encoding is UTF-8.
bool MultibyteIsUtf8();

// These two are in text_posix.cpp and text_win32.cpp, which are part of the
// library proper (they use its UTF-8 codecs).
// UTF-16 of a multibyte text (no terminator added); a code page's bytes
// that map to nothing become what the system's conversion gives.
std::vector<uint16_t> MultibyteToUtf16(std::string_view text);
// The multibyte form of UTF-16 units; characters a code page cannot
// represent become its default character, never a best-fit look-alike.
std::string Utf16ToMultibyte(const uint16_t* units, size_t count);

}  // namespace tesso::platform
