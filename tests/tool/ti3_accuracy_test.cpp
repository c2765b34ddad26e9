// Profiles from .ti3 files against ArgyllCMS as a peer. For a reference
// display profile, targen makes a chart, fakeread "measures" the display
// that profile describes, and from the one .ti3 both `tessokit create` and
// `colprof -as` (ArgyllCMS's matrix/shaper profile) make a profile. Little
// CMS then takes a fixed set of RGB values through the source and through
// each made profile to Lab: the CIEDE2000 differences to the source say how
// close each profile comes to the display it was measured from. Then the
// command line around a .ti3: the format told by the content, the table
// size, the black level, and bad charts refused with nothing written.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "portable.h"
#include "ti3_chart.h"

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) { return portable::ShellQuote(s); }

// In text mode: the tool's messages end their lines with CR LF on Windows.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Chart {
  const char* name;
  const char* targen;  // the patch options of targen -d3 (video RGB)
};
// Single-channel steps and a grey axis, plus spread patches that colprof
// fits its matrix to (tessokit uses the ramps and the primaries).
const Chart kRamps{"ramps", "-s 17 -g 17 -f 200"};
// No single-channel steps: one curve from the grey axis.
const Chart kGreyOnly{"grey", "-s 0 -g 33 -f 200"};

struct Display {
  const char* name;
  const char* profile;
  Chart chart;
  int tableSize;
};

void PrintTo(const Display& d, std::ostream* os) {
  *os << d.name << " (" << d.chart.name << " chart, " << d.tableSize << " entries)";
}

struct Difference {
  double mean = 0.0, max = 0.0;
};

// Lab (D50, relative colorimetric) of RGB values through a profile.
std::vector<cmsCIELab> ToLab(const fs::path& profile, const std::vector<double>& rgb) {
  cmsHPROFILE p = cmsOpenProfileFromFile(profile.string().c_str(), "r");
  if (!p) return {};
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  std::vector<cmsCIELab> out;
  if (t) {
    out.resize(rgb.size() / 3);
    cmsDoTransform(t, rgb.data(), out.data(), cmsUInt32Number(out.size()));
    cmsDeleteTransform(t);
  }
  cmsCloseProfile(lab);
  cmsCloseProfile(p);
  return out;
}

Difference Compare(const std::vector<cmsCIELab>& a, const std::vector<cmsCIELab>& b) {
  Difference d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double e = cmsCIE2000DeltaE(&a[i], &b[i], 1.0, 1.0, 1.0);
    d.mean += e;
    d.max = std::max(d.max, e);
  }
  d.mean /= double(a.size());
  return d;
}

// The fixed RGB values: every mix of eleven levels 0, 0.1, ..., 1.
std::vector<double> Samples() {
  std::vector<double> rgb;
  for (int r = 0; r <= 10; ++r)
    for (int g = 0; g <= 10; ++g)
      for (int b = 0; b <= 10; ++b) rgb.insert(rgb.end(), {r / 10.0, g / 10.0, b / 10.0});
  return rgb;
}

class Ti3Accuracy : public ::testing::TestWithParam<Display> {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "ArgyllCMS, the peer, runs on Linux";
#endif
    dir_ = portable::MakeTempDir("tessokit-ti3");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a shell command in the scratch folder; false with its output
  // added to the failure when it fails.
  bool Run(const std::string& command) {
    const fs::path log = dir_ / "log";
    const std::string cmd = "cd " + Quote(dir_.string()) + " && " + command + " >" + Quote(log.string()) +
                            " 2>&1 </dev/null";
    if (portable::RunShell(cmd) == 0) return true;
    ADD_FAILURE() << command << " failed:\n" << ReadText(log);
    return false;
  }

  fs::path dir_;
};

TEST_P(Ti3Accuracy, AsCloseToTheDisplayAsColprof) {
  const Display d = GetParam();
  ASSERT_TRUE(fs::exists(d.profile)) << d.profile;
  for (const char* peer : {"targen", "fakeread", "colprof"})
    ASSERT_TRUE(Run(std::string("command -v ") + peer)) << "ArgyllCMS's " << peer
                                                         << " is missing (scripts/test installs the argyll package)";

  ASSERT_TRUE(Run(std::string("targen -d3 ") + d.chart.targen + " chart"));
  ASSERT_TRUE(Run("fakeread " + Quote(d.profile) + " chart"));
  ASSERT_TRUE(Run("colprof -as -D peer -O peer.icc chart"));
  ASSERT_TRUE(Run(Quote(TESSOKIT_TOOL) + " create chart.ti3 -o ours.icc --table-size " +
                  std::to_string(d.tableSize)));

  const std::vector<double> rgb = Samples();
  const std::vector<cmsCIELab> source = ToLab(d.profile, rgb), peer = ToLab(dir_ / "peer.icc", rgb),
                               ours = ToLab(dir_ / "ours.icc", rgb);
  ASSERT_EQ(source.size(), rgb.size() / 3);
  ASSERT_EQ(peer.size(), source.size());
  ASSERT_EQ(ours.size(), source.size());
  const Difference o = Compare(ours, source), p = Compare(peer, source);
  std::printf("  %-10s %-6s %4d   tessokit mean %.3f max %.3f   colprof -as mean %.3f max %.3f\n", d.name,
              d.chart.name, d.tableSize, o.mean, o.max, p.mean, p.max);
  RecordProperty("tessokit_mean", std::to_string(o.mean));
  RecordProperty("tessokit_max", std::to_string(o.max));
  RecordProperty("colprof_mean", std::to_string(p.mean));
  RecordProperty("colprof_max", std::to_string(p.max));
  EXPECT_LE(o.mean, 0.5);
  EXPECT_LE(o.mean, p.mean + 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    ReferenceDisplays, Ti3Accuracy,
    ::testing::Values(Display{"DisplayP3", "/usr/share/color/argyll/ref/DisplayP3.icm", kRamps, 256},
                      Display{"Rec709", "/usr/share/color/argyll/ref/Rec709.icm", kRamps, 256},
                      Display{"AdobeRGB", "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", kRamps, 256},
                      Display{"Rec709", "/usr/share/color/argyll/ref/Rec709.icm", kRamps, 1024},
                      Display{"DisplayP3", "/usr/share/color/argyll/ref/DisplayP3.icm", kGreyOnly, 256}),
    [](const auto& info) {
      return std::string(info.param.name) + "_" + info.param.chart.name + "_" + std::to_string(info.param.tableSize);
    });

// ---- The command line with a .ti3 ----

struct Result {
  int code = -1;
  std::string err;
};

class Ti3Create : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = portable::MakeTempDir("tessokit-ti3");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  Result Create(const fs::path& input, const fs::path& output, const std::vector<std::string>& more = {}) const {
    std::string cmd = Quote(TESSOKIT_TOOL) + " create " + Quote(input.string()) + " -o " + Quote(output.string());
    for (const std::string& a : more) cmd += " " + Quote(a);
    const fs::path err = dir_ / "stderr";
    cmd += std::string(" >") + portable::kNullDevice + " 2>" + Quote(err.string()) + " <" + portable::kNullDevice;
    return {portable::RunShell(cmd), ReadText(err)};
  }

  fs::path dir_;
};

// A profile's curve length and its Y at zero drive (white Y = 1).
struct Made {
  unsigned entries = 0;
  double blackY = -1.0;
};
Made Inspect(const fs::path& profile) {
  Made m;
  cmsHPROFILE p = cmsOpenProfileFromFile(profile.string().c_str(), "r");
  if (!p) return m;
  if (const auto* c = static_cast<const cmsToneCurve*>(cmsReadTag(p, cmsSigGreenTRCTag)))
    m.entries = cmsGetToneCurveEstimatedTableEntries(c);
  cmsHPROFILE xyz = cmsCreateXYZProfile();
  if (cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                           cmsFLAGS_NOOPTIMIZE)) {
    const double zero[3] = {0, 0, 0};
    cmsCIEXYZ out{};
    cmsDoTransform(t, zero, &out, 1);
    m.blackY = out.Y;
    cmsDeleteTransform(t);
  }
  cmsCloseProfile(xyz);
  cmsCloseProfile(p);
  return m;
}

// CGATS is told by the content, whatever the name; so is JSON.
TEST_F(Ti3Create, TheFormatFollowsTheContent) {
  const fs::path chart = Write("chart.json", ti3_chart::Ti3(ti3_chart::Patches(ti3_chart::Display())));
  const Result fromTi3 = Create(chart, dir_ / "a.icc");
  EXPECT_EQ(fromTi3.code, 0) << fromTi3.err;
  EXPECT_EQ(Inspect(dir_ / "a.icc").entries, 256u);

  const fs::path json = Write("display.ti3", ReadText(TESSOKIT_EXAMPLE));
  const Result fromJson = Create(json, dir_ / "b.icc");
  EXPECT_EQ(fromJson.code, 0) << fromJson.err;
}

// A .ti3 gives 256 or 1024 entries, and its black is applied to the
// primaries and the curves unless switched off.
TEST_F(Ti3Create, TableSizeAndBlackLevel) {
  const ti3_chart::Display d;
  const fs::path chart = Write("chart.ti3", ti3_chart::Ti3(ti3_chart::Patches(d)));
  const double ratio = d.black[1] / d.White()[1];
  const struct {
    std::vector<std::string> args;
    unsigned entries;
    double blackY;
  } cases[] = {
      {{}, 256, ratio},
      {{"--table-size", "1024"}, 1024, ratio},
      {{"--table-size", "256", "--no-black-in-curves", "--no-black-in-primaries"}, 256, 0.0},
      {{"--no-black-in-primaries"}, 256, ratio},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const fs::path out = dir_ / "out.icc";
    const Result r = Create(chart, out, c.args);
    ASSERT_EQ(r.code, 0) << r.err;
    const Made m = Inspect(out);
    EXPECT_EQ(m.entries, c.entries);
    EXPECT_NEAR(m.blackY, c.blackY, 1e-4);
  }

  const Result badSize = Create(chart, dir_ / "c.icc", {"--table-size", "512"});
  EXPECT_EQ(badSize.code, 2);
  const Result json = Create(TESSOKIT_EXAMPLE, dir_ / "d.icc", {"--table-size", "1024"});
  EXPECT_EQ(json.code, 2);  // a usage error
  EXPECT_NE(json.err.find("--table-size"), std::string::npos) << json.err;
  EXPECT_FALSE(fs::exists(dir_ / "c.icc"));
  EXPECT_FALSE(fs::exists(dir_ / "d.icc"));
}

// Bad charts: exit 1, one line naming the file and the line, no profile.
TEST_F(Ti3Create, BadChartsAreRefusedWithTheLine) {
  const ti3_chart::Display d;
  std::vector<ti3_chart::Row> noWhite = ti3_chart::Patches(d);
  std::erase_if(noWhite, [](const ti3_chart::Row& r) { return r.r == 100 && r.g == 100 && r.b == 100; });
  std::string shortSet = ti3_chart::Ti3(ti3_chart::Patches(d));
  shortSet.replace(shortSet.find("\n3 "), 3, "\n");
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"CTI3\nBEGIN_DATA_FORMAT\nRGB_R RGB_G\n", "line 3: the file ends inside BEGIN_DATA_FORMAT (line 2)"},
      {shortSet, "line " + std::to_string(ti3_chart::kFirstSetLine + 2) +
                     ": 6 values, but the format (line 7) has 7 fields"},
      {ti3_chart::Ti3(noWhite), "no white patch (RGB_R, RGB_G, RGB_B 100 100 100)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const fs::path chart = Write("bad.ti3", c.text), out = dir_ / "out.icc";
    const Result r = Create(chart, out);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "tessokit: " + chart.string() + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
