// File names as the tool gets them (bytes in the host's multibyte encoding,
// as the library takes them) and as std::filesystem holds them. On Windows
// the two differ: the multibyte encoding is the active code page (UTF-8,
// by the tool's manifest), which std::filesystem does not use for narrow
// strings.
#pragma once

#include <filesystem>
#include <string>

namespace tool {

std::filesystem::path ToPath(const std::string& name);
std::string FromPath(const std::filesystem::path& path);

}  // namespace tool
