// The .ti3 model fit on a 1,000-patch chart (as targen -d3 -f 1000 makes
// it: white, black and spread colours), read from text to curve tables, on
// one core. Prints the time of one build (best of five).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ti3.h"

namespace {

// A display with a bluish black and three gammas; drive values from a
// fixed linear congruential sequence, readings with 0.3 % noise.
std::string Chart(std::size_t n) {
  std::uint64_t state = 12345;
  const auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(state >> 11) / double(1ULL << 53);
  };
  const double black[3] = {0.25, 0.25, 0.6};
  const double primary[3][3] = {{48.7, 22.9, 0.0}, {26.6, 69.2, 4.5}, {19.8, 7.9, 104.4}};
  const double gamma[3] = {2.2, 2.3, 2.4};
  std::string t =
      "CTI3\nDEVICE_CLASS \"DISPLAY\"\nCOLOR_REP \"RGB_XYZ\"\nNUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\n"
      "SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nNUMBER_OF_SETS " +
      std::to_string(n) + "\nBEGIN_DATA\n";
  for (std::size_t i = 0; i < n; ++i) {
    double d[3];
    for (double& v : d) v = i < 4 ? 100.0 : i < 8 ? 0.0 : std::round(next() * 1000.0) / 10.0;
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
      xyz[k] = black[k];
      for (int c = 0; c < 3; ++c) xyz[k] += (primary[c][k] - black[k]) * std::pow(d[c] / 100.0, gamma[c]);
      xyz[k] *= 1.0 + 0.003 * (next() * 2.0 - 1.0);
    }
    char line[160];
    std::snprintf(line, sizeof line, "%zu %.4f %.4f %.4f %.5f %.5f %.5f\n", i + 1, d[0], d[1], d[2], xyz[0], xyz[1],
                  xyz[2]);
    t += line;
  }
  return t + "END_DATA\n";
}

}  // namespace

int main() {
  const std::string chart = Chart(1000);
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const tool::Measurements m = tool::ReadTi3(chart, 256);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, s);
    if (m.curves[0].table.size() != 256) return 1;
  }
  std::printf("ti3 model fit, 1000 patches: %.3f s (best of 5)\n", best);
  return 0;
}
