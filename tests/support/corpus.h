// The real-profile corpus: every ICC profile that Debian's colour packages
// install under /usr/share/color.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every *.icc / *.icm (any case) under /usr/share/color, sorted.
std::vector<std::string> CorpusFiles();
// The profiles known to be unreadable: their 'B2A0' lutBtoA tag has
// overlapping elements.
bool IsKnownMalformed(const std::string& path);
// How many profiles the packages install; fewer means a package is missing.
constexpr size_t kCorpusSize = 65;

std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string BaseName(const std::string& path);
