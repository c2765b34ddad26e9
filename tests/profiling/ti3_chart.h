// A display model and the .ti3 text of a chart "measured" from it, for the
// tests of the tool's .ti3 input.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace ti3_chart {

using Vec = std::array<double, 3>;

// A display: XYZ = black + sum over channels of (primary - black) x its
// curve, with the primaries and the black in the Y = 100 scale of a .ti3.
struct Display {
  Vec black{0.2, 0.21, 0.25};
  std::array<Vec, 3> primary{Vec{41.4, 21.5, 2.2}, Vec{35.9, 71.7, 12.0}, Vec{18.2, 7.4, 95.3}};
  std::array<double, 3> gamma{2.0, 2.2, 2.4};

  double Curve(int c, double x) const { return std::pow(x, gamma[c]); }
  Vec At(double r, double g, double b) const {
    const double drive[3] = {r / 100, g / 100, b / 100};
    Vec v = black;
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 3; ++i) v[i] += (primary[c][i] - black[i]) * Curve(c, drive[c]);
    return v;
  }
  Vec White() const { return At(100, 100, 100); }
};

struct Row {
  double r, g, b;
  Vec xyz;
};

// The patches of targen -d3 -s 17 -g 17 with a few mixtures: white four
// times (two of them off by ±0.05 in X, which averages out), black twice,
// each channel and the grey axis in sixteenths.
inline std::vector<Row> Patches(const Display& d, bool singleChannelSteps = true) {
  std::vector<Row> rows;
  const auto add = [&](double r, double g, double b) { rows.push_back({r, g, b, d.At(r, g, b)}); };
  for (int i = 0; i < 4; ++i) {
    add(100, 100, 100);
    rows.back().xyz[0] += i == 1 ? 0.05 : i == 2 ? -0.05 : 0.0;
  }
  add(0, 0, 0);
  for (int k = 1; k <= 16; ++k) {
    const double v = 6.25 * k;
    if (singleChannelSteps) {
      add(v, 0, 0);
      add(0, v, 0);
      add(0, 0, v);
    }
    if (k < 16) add(v, v, v);
  }
  if (!singleChannelSteps)
    for (int c = 0; c < 3; ++c) add(c == 0 ? 100 : 0, c == 1 ? 100 : 0, c == 2 ? 100 : 0);
  add(0, 0, 0);
  add(50, 25, 75);
  add(100, 50, 0);
  return rows;
}

inline std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// The .ti3 text; the first set is on line kFirstSetLine.
constexpr std::size_t kFirstSetLine = 14;
inline std::string Ti3(const std::vector<Row>& rows, const std::string& keywords = "") {
  std::string t =
      "CTI3\n"
      "DESCRIPTOR \"Argyll Calibration Target chart information 3\"\n"
      "DEVICE_CLASS \"DISPLAY\"\n"
      "COLOR_REP \"RGB_XYZ\"\n" +
      (keywords.empty() ? std::string("\n") : keywords) +
      "NUMBER_OF_FIELDS 7\n"
      "BEGIN_DATA_FORMAT\n"
      "SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z\n"
      "END_DATA_FORMAT\n"
      "\n"
      "NUMBER_OF_SETS " +
      std::to_string(rows.size()) +
      "\n"
      "\n"
      "BEGIN_DATA\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    t += std::to_string(i + 1) + " " + Num(r.r) + " " + Num(r.g) + " " + Num(r.b) + " " + Num(r.xyz[0]) + " " +
         Num(r.xyz[1]) + " " + Num(r.xyz[2]) + "\n";
  }
  return t + "END_DATA\n";
}

}  // namespace ti3_chart
