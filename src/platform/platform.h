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

// ---- Saving a file ----
//
// A save makes the whole image in memory first; the library then chooses
// among these roads by what it finds at the path (src/frame/lifetime.cpp).

// What a save finds at a path.
struct SaveTarget {
  std::string path;  // where the bytes go (POSIX: every symbolic link followed)
  bool exists = false;
  bool regular = false;   // a plain file (not a folder, pipe or device)
  bool writable = false;  // may be opened for writing; a read-only file never counts
  unsigned mode = 0;      // of an existing file: its permission bits (POSIX)
};

// Looks at the path. A dangling symbolic link names the file it points to,
// which the save then creates (as a plain open would). False, with errno
// set, when the path cannot be looked at or names what no save may write.
bool FindSaveTarget(const char* path, SaveTarget* target);

// The image into a new temporary file beside the target, put in its place
// once every byte is on the disk, so a failure leaves the old file whole.
// *noTemp: the folder took no new file (nothing was written).
bool WriteReplacing(const SaveTarget& target, const std::vector<uint8_t>& image, bool* noTemp);

// The image over an existing file, in place: only an I/O error while
// writing can leave it partial.
bool WriteInPlace(const SaveTarget& target, const std::vector<uint8_t>& image);

// The image into what is not a regular file (a pipe, a device).
bool WriteDirect(const SaveTarget& target, const std::vector<uint8_t>& image);

// ---- The library's unload ----

// Whether the library is being unloaded because its process is ending, not
// freed by its host. On Windows the process's end has already stopped every
// other thread wherever it was, perhaps inside a call holding a lock that
// will never be released. False on POSIX, whose exit() leaves the other
// threads running until the process is gone.
bool ProcessIsEnding();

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
