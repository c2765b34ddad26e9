// Gamut volume and coverage: the mesh method on shapes of known volume, and
// `tessokit show --json` against ArgyllCMS (iccgamut makes each gamut in
// CIELAB, viewgam intersects two) on the reference profiles of argyll-ref.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamut.h"
#include "portable.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kRef = "/usr/share/color/argyll/ref/";

// A box of CIELAB: L* 0 ... 100 and a*, b* -50 ... 50 from the device cube,
// its top face pushed down by dent at the middle (0: a flat top).
tool::GamutMesh Box(double dent, bool mirrored = false, double shiftA = 0.0) {
  return tool::DeviceCubeMesh(tool::kCubeSamples, [=](const double* rgb, double* lab, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const double r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
      const double top = 100.0 - dent * 16.0 * g * (1 - g) * b * (1 - b);
      lab[3 * i] = r * top;
      lab[3 * i + 1] = (mirrored ? 50.0 - 100.0 * g : 100.0 * g - 50.0) + shiftA;
      lab[3 * i + 2] = 100.0 * b - 50.0;
    }
  });
}

TEST(GamutMesh, VolumesOfKnownShapes) {
  // A box: exact.
  EXPECT_NEAR(tool::MeshVolume(Box(0.0)), 1e6, 1e-3);
  // Inside out (a mirrored map) is turned the right way.
  EXPECT_NEAR(tool::MeshVolume(Box(0.0, true)), 1e6, 1e-3);
  // A dent of depth 40 in the top: 1e4 x (100 - 40 x 16 / 36); the mesh is
  // a little inside the curved top.
  const double dented = 1e4 * (100.0 - 40.0 * 16.0 / 36.0);
  EXPECT_NEAR(tool::MeshVolume(Box(40.0)), dented, dented * 2e-3);

  // Intersections: a box with itself, with a box shifted by 30 in a*, and
  // the flat box covered by the dented one (a convex hull would say 100%).
  const std::vector<tool::Overlap> o =
      tool::IntersectionVolumes(Box(0.0), {Box(0.0), Box(0.0, false, 30.0), Box(40.0)}, tool::kColumnStep);
  ASSERT_EQ(o.size(), 3u);
  EXPECT_NEAR(o[0].intersection / o[0].reference, 1.0, 2e-3);
  EXPECT_NEAR(o[1].intersection / o[1].reference, 0.7, 2e-3);
  EXPECT_NEAR(o[1].reference, 1e6, 1e6 * 2e-3);
  EXPECT_NEAR(o[2].intersection, dented, dented * 3e-3);
  const std::vector<tool::Overlap> dent = tool::IntersectionVolumes(Box(40.0), {Box(0.0)}, tool::kColumnStep);
  EXPECT_NEAR(dent[0].intersection / dent[0].reference, dented / 1e6, 3e-3);
}

TEST(GamutMesh, XyTriangles) {
  const std::array<tool::Xy, 3> srgb{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};
  const std::array<tool::Xy, 3> p3{{{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}}};
  EXPECT_NEAR(tool::TriangleArea(srgb), 0.1121, 1e-4);
  EXPECT_NEAR(tool::TriangleOverlap(srgb, p3), tool::TriangleArea(srgb), 1e-12);  // inside
  EXPECT_NEAR(tool::TriangleOverlap(p3, srgb), tool::TriangleArea(srgb), 1e-12);
  const std::array<tool::Xy, 3> apart{{{0.0, 0.0}, {0.1, 0.0}, {0.0, 0.1}}};
  EXPECT_EQ(tool::TriangleOverlap(apart, srgb), 0.0);
}

// ---- Against ArgyllCMS ----

using toolrun::Quote;

// Runs a shell command in dir; its standard output.
std::string Shell(const fs::path& dir, const std::string& command, int* code = nullptr) {
  const toolrun::Result r = toolrun::Capture("cd " + Quote(dir.string()) + " && " + command, dir);
  if (code) *code = r.code;
  return r.out;
}

// The references as ArgyllCMS ships them, by our keys.
const std::map<std::string, std::string> kArgyllReference = {
    {"sRGB", "sRGB"}, {"AdobeRGB", "ClayRGB1998"}, {"DCI-P3-D65", "DisplayP3"}, {"Rec2020", "Rec2020"}};

struct ViewgamFigures {
  double volumeA = 0, coveredA = 0, volumeB = 0;
};

// viewgam -i A.gam B.gam: each gamut's volume, and how much of A is in B.
ViewgamFigures Viewgam(const fs::path& dir, const std::string& a, const std::string& b) {
  const std::string out = Shell(dir, "viewgam -i " + a + ".gam " + b + ".gam both.wrl");
  const std::regex line(R"('([^']*)\.gam' volume = ([0-9.]+) cubic units, intersect = ([0-9.]+)%)");
  ViewgamFigures f;
  int found = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it, ++found) {
    if (found == 0) {
      f.volumeA = std::stod((*it)[2]);
      f.coveredA = std::stod((*it)[3]) / 100.0;
    } else {
      f.volumeB = std::stod((*it)[2]);
    }
  }
  EXPECT_EQ(found, 2) << out;
  return f;
}

class AgainstArgyll : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { dir_ = portable::MakeTempDir("tessokit-gamut"); }
  void TearDown() override { fs::remove_all(dir_); }

  // The profile under test as dir/NAME.icm: a reference profile, a display
  // profile of ours (ICC version 2, which iccgamut reads), or a LUT display
  // profile that ArgyllCMS's colprof makes from readings through DisplayP3.
  std::string Prepare(const std::string& name) {
    int code = 0;
    if (name == "ours") {
      // The example with its blue curve as a table: a version 2 profile
      // holds no parametric curves (ArgyllCMS refuses them there).
      std::ifstream in(TESSOKIT_EXAMPLE);
      json doc = json::parse(in);
      std::vector<double> blue(256);
      for (std::size_t i = 0; i < blue.size(); ++i) {
        const double x = double(i) / 255.0;
        blue[i] = x >= 0.04045 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92;
      }
      doc["trc"]["blue"] = json{{"table", blue}};
      std::ofstream(dir_ / "ours.json") << doc.dump();
      Shell(dir_, Quote(TESSOKIT_TOOL) + " create ours.json --icc-version 2.2 -o ours.icm", &code);
    } else if (name == "lut") {
      fs::copy_file(kRef + "DisplayP3.icm", dir_ / "DisplayP3.icm", fs::copy_options::overwrite_existing);
      Shell(dir_,
            "targen -d3 -f125 lut && fakeread DisplayP3.icm lut && colprof -ql -al -D 'LUT display' lut && "
            "mv lut.icc lut.icm",
            &code);
    } else {
      fs::copy_file(kRef + name + ".icm", dir_ / (name + ".icm"), fs::copy_options::overwrite_existing);
    }
    EXPECT_EQ(code, 0) << name;
    return name;
  }

  fs::path dir_;
};

TEST_P(AgainstArgyll, VolumeAndCoverageAgree) {
  const std::string name = Prepare(GetParam());
  int code = 0;
  const std::string shown = Shell(dir_, Quote(TESSOKIT_TOOL) + " show --json " + name + ".icm", &code);
  ASSERT_EQ(code, 0);
  const json g = json::parse(shown)["gamut"];
  ASSERT_TRUE(g.is_object() && !g.contains("error")) << g.dump();
  EXPECT_EQ(g["model"], name == "lut" ? "LUT" : "matrix/TRC");

  for (const auto& [key, file] : kArgyllReference)
    if (!fs::exists(dir_ / (file + ".icm"))) fs::copy_file(kRef + file + ".icm", dir_ / (file + ".icm"));
  std::string gamuts = "iccgamut -ir -pl " + name + ".icm";
  for (const auto& [key, file] : kArgyllReference)
    if (file != name) gamuts += " && iccgamut -ir -pl " + file + ".icm";
  Shell(dir_, gamuts, &code);
  ASSERT_EQ(code, 0);

  bool volumeChecked = false;
  for (const json& c : g["coverage"]) {
    const std::string key = c["reference"];
    SCOPED_TRACE(name + " covering " + key);
    const ViewgamFigures f = Viewgam(dir_, kArgyllReference.at(key), name);
    if (!volumeChecked) {
      EXPECT_NEAR(g["volume"].get<double>() / f.volumeB, 1.0, 0.02);
      volumeChecked = true;
    }
    EXPECT_NEAR(c["referenceVolume"].get<double>() / f.volumeA, 1.0, 0.02);
    const double ours = c["covered"];
    if (name == "Rec709" && key == "sRGB") {
      // The same primaries and white: all of it. (viewgam says 88% here.)
      EXPECT_GE(ours, 0.995);
      continue;
    }
    EXPECT_NEAR(ours, std::min(1.0, f.coveredA), 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(ReferenceProfiles, AgainstArgyll,
                         ::testing::Values("sRGB", "ClayRGB1998", "DisplayP3", "Rec2020", "Rec709", "SMPTE431_P3",
                                           "ProPhoto", "ours", "lut"));

TEST(GamutShow, OnlyForRgbDisplayProfiles) {
  // An abstract Lab profile has no gamut section; a display profile does.
  for (const auto& [file, expected] :
       std::vector<std::pair<std::string, bool>>{{"lab2lab.icm", false}, {"sRGB.icm", true}}) {
    const fs::path dir = portable::MakeTempDir("tessokit-gamut");
    int code = 0;
    const std::string shown = Shell(dir, Quote(TESSOKIT_TOOL) + " show --json " + Quote(kRef + file), &code);
    ASSERT_EQ(code, 0) << file;
    EXPECT_EQ(json::parse(shown)["gamut"].is_object(), expected) << file;
    const std::string text = Shell(dir, Quote(TESSOKIT_TOOL) + " show " + Quote(kRef + file), &code);
    fs::remove_all(dir);
    ASSERT_EQ(code, 0) << file;
    EXPECT_EQ(text.find("\nGamut\n") != std::string::npos, expected) << text;
    if (!expected) continue;
    EXPECT_NE(text.find("  sRGB                 100.0%      100.0%      100.0%"), std::string::npos) << text;
  }
}

}  // namespace
