/*
 * Lists the colour profiles installed on the system and loads one as raw bytes, so that tests can
 * run over real files. The two known-bad ones are recognised by file name alone, whatever folder
 * they sit in.
 */
#include "corpus.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error_code overloads a missing folder ends the walk instead of throwing, and the list
  // comes back empty.
  for (auto it = fs::recursive_directory_iterator("/usr/share/color", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".icc" || ext == ".icm") out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool IsKnownMalformed(const std::string& path) {
  std::string base = BaseName(path);
  return base == "Crayons.icc" || base == "x11-colors.icc";
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }
