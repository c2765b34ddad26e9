// Reading and naming the tool's files: bounded reads of a path, standard
// input ("-"), pipes and devices alike, and the checks made before a file
// is written.
#pragma once

#include <cstddef>
#include <string>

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

// Whether the two paths name one existing file (same device and inode,
// every link followed).
bool SameFile(const std::string& a, const std::string& b);

// The system's reason for the last failed call (errno), lower case.
std::string SystemReason(int error);

}  // namespace tool
