/*
 * Converts file names between narrow strings and std::filesystem paths. On Windows both directions
 * go through UTF-16 and the active code page; elsewhere the path class's own conversion serves.
 */
#include "paths.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tool {

#ifdef _WIN32

std::filesystem::path ToPath(const std::string& name) {
  if (name.empty()) return {};
  // The first call only measures. A failed conversion reports 0, which ends as an empty path.
  const int n = MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()), nullptr, 0);
  std::wstring w(size_t(n > 0 ? n : 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), int(name.size()), w.data(), n);
  return std::filesystem::path(w);
}

std::string FromPath(const std::filesystem::path& path) {
  const std::wstring w = path.wstring();
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

#else

std::filesystem::path ToPath(const std::string& name) { return std::filesystem::path(name); }

std::string FromPath(const std::filesystem::path& path) { return path.string(); }

#endif

}  // namespace tool
