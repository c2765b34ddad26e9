// Reading and naming the tool's files: bounded reads of a path, standard
// input ("-"), pipes and devices alike, and the checks made before a file
// is written. The tool's system calls are all here (files.cpp: POSIX and
// Windows).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tool {

// The most a measurement file, or a profile read from a pipe, may hold.
constexpr std::size_t kMaxInputBytes = std::size_t(16) << 20;

// The path that stands for standard input or output.
inline bool IsStdStream(const std::string& path) { return path == "-"; }

// How a path names a file in messages: "-" is "(standard input)".
std::string InputName(const std::string& path);

// Reads the whole of path ("-": standard input) to its end, whatever its
// kind, at most limit bytes. False with why set: the system's reason when
// it cannot be opened or read, "is a folder, not a file", or that it holds
// more than limit bytes (an endless input such as /dev/zero stops there).
bool ReadInput(const std::string& path, std::size_t limit, std::string& bytes, std::string& why);

// Whether path is a regular file (links followed); when it is, its size.
bool IsRegularFile(const std::string& path, unsigned long long* size = nullptr);

// Whether writing output would write over the file input is read from:
// output ("-": standard output) names an existing regular file, and input
// ("-": standard input) is that very file (the same device and inode, or
// volume and index, every link followed), whatever names lead to it.
// Pipes, devices and terminals are never written over.
bool WritesOver(const std::string& output, const std::string& input);

// What an output path names before it is written.
struct OutputFile {
  bool exists = false;
  bool regular = false;   // a plain file, not a pipe or device
  bool writable = false;  // may be opened for writing; a read-only file never counts
};
OutputFile LookAtOutput(const std::string& path);

// How an output path is named in messages: "-" is "(standard output)",
// "" is "(empty path)".
std::string OutputName(const std::string& path);

// Why nothing may be written to path, as the tail of a message after
// "path: " ("no folder F", "is a folder", "is read-only; not replaced");
// "" when it may be written ("names no file to write" for the empty path).
std::string OutputRefusal(const std::string& path);

// Standard output carries the bytes (no line-end translation); false with
// errno set.
bool WriteStdout(std::string_view bytes);

// Whether path names the file standard output goes to.
bool IsStdout(const std::string& path);

// Whether path can be opened for reading; why says the system's reason when not.
bool CanRead(const std::string& path, std::string& why);

// Writes bytes to a new temporary file and gives its name; false with why set.
bool WriteTemporaryCopy(const std::string& bytes, std::string& name, std::string& why);

// An input that readers taking a path (the library, its summary reader,
// Little CMS) can read: a regular file as it is named, or for standard
// input, a pipe or a device, a temporary copy of what it holds (read to its
// end, at most kMaxInputBytes), removed with this object.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // False with why set, as ReadInput sets it.
  bool Open(const std::string& path, std::string& why);
  // The path to read.
  const std::string& Path() const { return path_; }
  unsigned long long Size() const { return size_; }

 private:
  std::string path_, temp_;
  unsigned long long size_ = 0;
};

// Standard output carries bytes unchanged (no line-end translation).
void BinaryStdout();

// The system's reason for the last failed call (errno), lower case.
std::string SystemReason(int error);

}  // namespace tool
