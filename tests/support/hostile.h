// Hand-made byte images that no profile reader may accept: each must fail
// cleanly, without reading outside the data or allocating from its counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostileImage {
  std::string why;
  std::vector<uint8_t> bytes;
};

std::vector<HostileImage> HostileImages();
