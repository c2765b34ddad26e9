// Gamut volume and coverage: `tessokit show --json` against ArgyllCMS
// (iccgamut makes each gamut in CIELAB, viewgam intersects two) on the
// reference profiles of argyll-ref. (The mesh method itself:
// tests/internal/gamut_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "portable.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kRef = "/usr/share/color/argyll/ref/";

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

// A display profile the library cannot open (cut short) has no figures,
// and the gamut section says why.
TEST(GamutShow, AProfileTheLibraryCannotOpenSaysWhy) {
  const fs::path dir = portable::MakeTempDir("tessokit-gamut");
  std::ifstream in(kRef + "sRGB.icm", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 3000u);
  std::ofstream(dir / "cut.icm", std::ios::binary) << bytes.substr(0, 3000);
  int code = 0;
  const std::string shown = Shell(dir, Quote(TESSOKIT_TOOL) + " show --json cut.icm 2>/dev/null", &code);
  fs::remove_all(dir);
  EXPECT_EQ(code, 1);
  const json g = json::parse(shown)["gamut"];
  ASSERT_TRUE(g.is_object()) << shown;
  EXPECT_EQ(g.value("error", ""),
            "the library cannot open the profile: not an ICC profile: a damaged header, tag table or tag")
      << g.dump();
}

}  // namespace
