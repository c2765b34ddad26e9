// Simulated displays, the charts "measured" from them and the judge of a
// profile against the display itself: the shared ground on which profile
// makers (the tool's and ArgyllCMS's colprof) are measured, by the tests and
// by the benchmarks.
//
// A display model maps device drives (0..1 per channel) to the absolute XYZ
// (cd/m²) it emits; its white is what drive 1, 1, 1 gives and its black what
// drive 0, 0, 0 gives. Additive models are a black plus three primaries, each
// scaled by its own curve of its own drive; the others are not (a white
// subpixel, channels leaking into one another, gammas that depend on the
// other channels): no shaper+matrix can describe them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace display_models {

using Vec3 = std::array<double, 3>;

struct DisplayModel {
  std::string name;
  std::string description;
  bool additive = true;
  // Drives 0..1 to absolute XYZ in cd/m².
  std::function<Vec3(const Vec3&)> xyz;

  Vec3 White() const { return xyz({1.0, 1.0, 1.0}); }
  Vec3 Black() const { return xyz({0.0, 0.0, 0.0}); }
};

// Every model, additive ones first; and one by name (null if none).
const std::vector<DisplayModel>& Models();
const DisplayModel* FindModel(std::string_view name);

// ---- Charts: the drives of the patches, 0..1, in the order they are read ----

using Chart = std::vector<Vec3>;

// The first table of a CTI1 (or CTI3) text's RGB_R, RGB_G, RGB_B (0..100);
// false with a message when the text is no such table.
bool ParseChart(const std::string& text, Chart* chart, std::string* error);
// Runs `targen -d3 OPTIONS chart` in the folder and reads chart.ti1.
bool TargenChart(const std::string& options, const std::filesystem::path& folder, Chart* chart, std::string* error);
// Each channel alone and the grey axis, in steps + 1 levels 0..1 (white and
// black once each).
Chart RampChart(int steps);
// The grey axis in steps + 1 levels and the three primaries at full drive.
Chart GreyPrimariesChart(int steps);

// ---- Readings ----

struct ReadingOptions {
  // Standard deviation of each XYZ component's relative error (0.02: 2 %),
  // and of its absolute error in cd/m² (the instrument's floor).
  double noise = 0.0;
  double floor = 0.0;
  std::uint64_t seed = 1;
  // The display's output drifts over the run: patch i of n is read at time
  // t = i / (n - 1) and scaled by 1 + drift (t - 1/2) in Y (more in X, less
  // in Z: the white warms as it brightens); the model is the display at
  // half time.
  double drift = 0.0;
};

// The absolute XYZ a model's patches read as; deterministic for a seed.
std::vector<Vec3> Read(const DisplayModel& model, const Chart& chart, const ReadingOptions& options);

// A .ti3 text (CTI3, DEVICE_CLASS "DISPLAY", LUMINANCE_XYZ_CDM2) of the
// readings, scaled so that the white patches' mean has Y = 100. Empty when
// the chart has no white patch.
std::string Ti3Text(const Chart& chart, const std::vector<Vec3>& xyz);

// ---- The judge ----

// The drives judged: the 9×9×9 grid of 0, 1/8, ..., 1; and the dark cube,
// every mix of 0, 1/64, ..., 7/64.
std::vector<Vec3> GridDrives();
std::vector<Vec3> DarkCubeDrives();

// Lab (D50) of drives on the model, noise-free: relative to the model's
// white, adapted to D50 (Bradford).
std::vector<Vec3> ModelLab(const DisplayModel& model, const std::vector<Vec3>& drives);
// Lab of drives through a profile (Little CMS, relative colorimetric, no
// optimisation); empty when the profile cannot be opened or used.
std::vector<Vec3> ProfileLab(const std::filesystem::path& profile, const std::vector<Vec3>& drives);

struct Accuracy {
  double mean = 0.0, p95 = 0.0, max = 0.0;  // ΔE2000 over the grid (p95: nearest rank)
  double darkMean = 0.0;                    // mean ΔE2000 over the dark cube
};
// A profile against the model; false with a message when the profile
// cannot be used.
bool Judge(const std::filesystem::path& profile, const DisplayModel& model, Accuracy* accuracy, std::string* error);

// ---- The cases: a model, a chart and its readings ----

struct Case {
  const char* name;
  const char* model;
  enum class ChartKind { kTargen, kRamps, kGreyPrimaries } kind;
  const char* targen;  // targen -d3's options (kTargen)
  int steps;           // the ramps' steps (kRamps, kGreyPrimaries)
  double noise;        // ReadingOptions
  double floor;
  std::uint64_t seed;
  double drift;
  // In the benchmark only: too slow for every test run (targen alone takes
  // 5 s for 1,000 patches, 15 s for 3,000).
  bool heavy;
};

const std::vector<Case>& Cases();
const Case* FindCase(std::string_view name);
bool Additive(const Case& c);

// Makes the case's chart and readings as FOLDER/NAME.ti3 (targen runs in
// the folder); false with a message. The patch count in *patches.
bool WriteCase(const Case& c, const std::filesystem::path& folder, const std::string& name, std::size_t* patches,
               std::string* error);

}  // namespace display_models
