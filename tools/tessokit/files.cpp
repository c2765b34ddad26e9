#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tool {

std::string InputName(const std::string& path) { return IsStdStream(path) ? "(standard input)" : path; }

std::string SystemReason(int error) {
  std::string s = std::strerror(error);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z' && (s.size() < 2 || !(s[1] >= 'A' && s[1] <= 'Z')))
    s[0] = char(s[0] - 'A' + 'a');
  return s;
}

bool ReadInput(const std::string& path, std::size_t limit, std::string& bytes, std::string& why) {
  const bool stdIn = IsStdStream(path);
  const int fd = stdIn ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open the file: " + SystemReason(errno);
    return false;
  }
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) close(fd);
    }
  } closer{fd, !stdIn};
  struct stat st;
  if (fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      why = "is a folder, not a file";
      return false;
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > limit) {
      why = "larger than the " + std::to_string(limit >> 20) + " MiB an input may hold";
      return false;
    }
  }
  // Read to the end, not by the size a file claims: pipes, FIFOs and
  // devices have none, and a file may grow or shrink while it is read.
  bytes.clear();
  std::vector<char> chunk(std::size_t(64) << 10);
  for (;;) {
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot read the file: " + SystemReason(errno);
      return false;
    }
    if (n == 0) return true;
    if (std::size_t(n) > limit - bytes.size()) {
      why = "holds more than the " + std::to_string(limit >> 20) + " MiB an input may hold";
      return false;
    }
    bytes.append(chunk.data(), std::size_t(n));
  }
}

bool IsRegularFile(const std::string& path, unsigned long long* size) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = static_cast<unsigned long long>(st.st_size);
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace tool
