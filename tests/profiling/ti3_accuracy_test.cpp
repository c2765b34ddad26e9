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
#include "profiling/cgats.h"
#include "profiling/chart.h"
#include "ti3_chart.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

using toolrun::Quote;

// In text mode: the tool's messages end their lines with CR LF on Windows.
std::string ReadText(const fs::path& path) { return toolrun::ReadText(path, true); }

// One hard case: a source display, the chart targen makes (-d3 and these
// patch options) and the readings fakeread makes of it (noise, black,
// seed). With a black option (-A, -b) the display is the source with
// another black: what the profiles are compared with is then fakeread's
// noise-free reading of the samples. A source of "lut:" is a display that is no matrix/TRC display: the
// LUT profile colprof -ax makes from noisy readings of the profile named.
struct Case {
  const char* name;
  const char* source;
  const char* targen;
  const char* noise;  // fakeread's noise and seed
  const char* black;  // fakeread's black options
  // Clean readings: tessokit keeps its lead, a mean ΔE2000 of at most this
  // (0: a noisy case, held to colprof's figures only).
  double cleanMean;
};

const char* const kP3 = "/usr/share/color/argyll/ref/DisplayP3.icm";
const char* const kRec709 = "/usr/share/color/argyll/ref/Rec709.icm";
const char* const kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const char* const kLutP3 = "lut:/usr/share/color/argyll/ref/DisplayP3.icm";

const Case kCases[] = {
    {"CleanP3", kP3, "-s 17 -g 17 -f 200", "", "", 0.02},
    {"CleanRec709", kRec709, "-s 17 -g 17 -f 200", "", "", 0.02},
    {"CleanAdobeGreyOnly", kAdobe, "-s 2 -g 33 -f 0", "", "", 0.06},
    {"DeviceNoise", kP3, "-s 17 -g 17 -f 200", "-r 0.5 -S 11", "", 0},
    {"PcsNoise", kRec709, "-s 17 -g 17 -f 200", "-R 0.5 -S 12", "", 0},
    {"OneWhiteOneBlack", kP3, "-e 1 -B 1 -s 17 -g 17 -f 200", "-r 0.5 -S 13", "", 0},
    {"BluishBlack", kP3, "-s 17 -g 17 -f 200", "-R 0.2 -S 14", "-A 3,0,-6", 0},
    {"Bt1886Black", kRec709, "-s 17 -g 17 -f 200", "-r 0.2 -S 15", "-b 0.1:2.4:/usr/share/color/argyll/ref/Rec709.icm",
     0},
    {"Spread25", kP3, "-s 0 -g 0 -f 25", "-r 0.3 -S 16", "", 0},
    {"Spread50", kAdobe, "-s 0 -g 0 -f 50", "-R 0.3 -S 17", "", 0},
    {"Spread1000", kP3, "-s 0 -g 0 -f 1000", "-r 0.5 -S 18", "", 0},
    {"GreyOnlyNoisy", kRec709, "-s 2 -g 33 -f 0", "-r 0.3 -S 19", "", 0},
    {"RampHeavy", kAdobe, "-s 65 -g 65 -f 0", "-r 0.3 -S 20", "", 0},
    {"WideGamutSpread100", "/usr/share/color/argyll/ref/ProPhoto.icm", "-s 0 -g 0 -f 100", "-r 0.3 -S 22", "", 0},
    {"LinearDisplay", "/usr/share/color/argyll/ref/ProPhotoLin.icm", "-s 17 -g 17 -f 200", "-r 0.3 -S 23", "", 0},
    {"NotMatrixDisplay", kLutP3, "-s 17 -g 17 -f 200", "-r 0.2 -S 21", "", 0},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// ΔE2000 over the fixed samples: mean and 95th percentile.
struct Difference {
  double mean = 0.0, p95 = 0.0, max = 0.0;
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
  std::vector<double> e;
  for (std::size_t i = 0; i < a.size(); ++i) e.push_back(cmsCIE2000DeltaE(&a[i], &b[i], 1.0, 1.0, 1.0));
  Difference d;
  if (e.empty()) return d;
  for (double v : e) d.mean += v;
  d.mean /= double(e.size());
  std::sort(e.begin(), e.end());
  d.p95 = e[std::size_t(0.95 * double(e.size() - 1) + 0.5)];
  d.max = e.back();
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

class Ti3Accuracy : public ::testing::TestWithParam<Case> {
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
    const std::string cmd =
        "cd " + Quote(dir_.string()) + " && (" + command + ") >" + Quote(log.string()) + " 2>&1 </dev/null";
    if (portable::RunShell(cmd) == 0) return true;
    ADD_FAILURE() << command << " failed:\n" << ReadText(log);
    return false;
  }

  // Lab (D50, relative to the white) of fakeread's readings of the RGB
  // values of the display with that black.
  std::vector<cmsCIELab> Read(const std::vector<double>& rgb, const std::string& black, const std::string& source) {
    std::string t =
        "CTI1\n\nCOLOR_REP \"RGB\"\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\n"
        "END_DATA_FORMAT\nNUMBER_OF_SETS " +
        std::to_string(rgb.size() / 3) + "\nBEGIN_DATA\n";
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      char line[96];
      std::snprintf(line, sizeof line, "%zu %.4f %.4f %.4f\n", i / 3 + 1, rgb[i] * 100, rgb[i + 1] * 100,
                    rgb[i + 2] * 100);
      t += line;
    }
    std::ofstream(dir_ / "samples.ti1") << t << "END_DATA\n";
    if (!Run("fakeread " + black + " " + Quote(source) + " samples")) return {};
    const tesso::profiling::CgatsFile file = tesso::profiling::ParseCgats(ReadText(dir_ / "samples.ti3"));
    const tesso::profiling::CgatsTable& table = file.tables.at(0);
    const long x = table.Field("XYZ_X");
    std::vector<cmsCIEXYZ> xyz;
    cmsCIEXYZ white{};
    for (std::size_t s = 0; s < table.SetCount(); ++s) {
      const auto number = [&](long field) { return std::stod(std::string(table.Cell(s, std::size_t(field)))); };
      cmsCIEXYZ v{number(x), number(x + 1), number(x + 2)};
      xyz.push_back(v);
      if (s * 3 + 2 < rgb.size() && rgb[s * 3] == 1 && rgb[s * 3 + 1] == 1 && rgb[s * 3 + 2] == 1) white = v;
    }
    std::vector<cmsCIELab> lab;
    for (cmsCIEXYZ v : xyz) {
      for (double* p : {&v.X, &v.Y, &v.Z}) *p /= white.Y;
      cmsCIEXYZ w{white.X / white.Y, 1.0, white.Z / white.Y}, adapted;
      cmsAdaptToIlluminant(&adapted, &w, cmsD50_XYZ(), &v);
      cmsCIELab l;
      cmsXYZ2Lab(cmsD50_XYZ(), &l, &adapted);
      lab.push_back(l);
    }
    return lab;
  }

  // profcheck -k's mean and maximum ΔE2000 of the chart and profile (a
  // version 2 one: profcheck reads no other).
  bool Profcheck(const std::string& chart, const std::string& profile, double* mean, double* max) {
    if (!Run("profcheck -k " + chart + " " + profile + " >pc.txt")) return false;
    const std::string pc = ReadText(dir_ / "pc.txt");
    const std::size_t at = pc.find("max. =");
    const bool read = at != std::string::npos && std::sscanf(pc.c_str() + at, "max. = %lf, avg. = %lf", max, mean) == 2;
    EXPECT_TRUE(read) << pc;
    return read;
  }
  // The mean and maximum ΔE2000 of `tessokit verify --json` with the
  // arguments.
  bool Verify(const std::string& args, double* mean, double* max) {
    if (!Run(Quote(TESSOKIT_TOOL) + " verify --json " + args + " >v.json")) return false;
    const std::string v = ReadText(dir_ / "v.json");
    const std::size_t at = v.find("\"deltaE2000\"");
    const bool read = at != std::string::npos &&
                      std::sscanf(v.c_str() + v.find("\"mean\":", at), "\"mean\": %lf", mean) == 1 &&
                      std::sscanf(v.c_str() + v.find("\"max\":", at), "\"max\": %lf", max) == 1;
    EXPECT_TRUE(read) << v;
    return read;
  }
  // verify --method absolute on the chart (the .ti3 or its JSON patch
  // list) agrees with profcheck -k on the .ti3 and the version 2 profile:
  // mean ΔE2000 within 0.02 plus 2 %, maximum within 0.1.
  void AbsoluteAgreesWithProfcheck(const std::string& ti3, const std::string& profile, const std::string& chart = "") {
    SCOPED_TRACE(profile);
    double pcMean = -1, pcMax = -1, mean = -1, max = -1;
    if (!Profcheck(ti3, profile, &pcMean, &pcMax) ||
        !Verify("--method absolute " + (chart.empty() ? ti3 : chart) + " " + profile, &mean, &max))
      return;
    std::printf("  %-10s absolute: verify mean %.3f max %.3f   profcheck mean %.3f max %.3f\n", profile.c_str(), mean,
                max, pcMean, pcMax);
    EXPECT_NEAR(mean, pcMean, 0.02 + 0.02 * pcMean);
    EXPECT_NEAR(max, pcMax, 0.1);
  }

  fs::path dir_;
};

// Against the source, through Little CMS: tessokit's profile no worse than
// the better of colprof's matrix/shaper profiles (-as, shaper curves per
// channel; -aS, one shared curve) made from the same readings.
TEST_P(Ti3Accuracy, AsCloseToTheDisplayAsColprof) {
  const Case c = GetParam();
  for (const char* peer : {"targen", "fakeread", "colprof"})
    ASSERT_TRUE(Run(std::string("command -v ") + peer))
        << "ArgyllCMS's " << peer << " is missing (scripts/test installs the argyll package)";
  std::string source = c.source;
  if (source.rfind("lut:", 0) == 0) {
    ASSERT_TRUE(Run("targen -d3 -f 400 lutchart && fakeread -R 1 -S 5 " + Quote(source.substr(4)) +
                    " lutchart && colprof -ax -qm -D lut -O lut.icc lutchart"));
    source = (dir_ / "lut.icc").string();
  }
  ASSERT_TRUE(fs::exists(source)) << source;
  ASSERT_TRUE(Run(std::string("targen -d3 ") + c.targen + " chart"));
  ASSERT_TRUE(Run(std::string("fakeread ") + c.noise + " " + c.black + " " + Quote(source) + " chart"));
  ASSERT_TRUE(Run("colprof -as -D as -O as.icc chart & colprof -aS -D aS -O aS.icc chart & " + Quote(TESSOKIT_TOOL) +
                  " create chart.ti3 -o ours.icc; r=$?; wait %1 && wait %2 && exit $r"));

  const std::vector<double> rgb = Samples();
  const std::vector<cmsCIELab> src = *c.black ? Read(rgb, c.black, source) : ToLab(source, rgb);
  ASSERT_EQ(src.size(), rgb.size() / 3);
  Difference d[3];
  const char* const made[3] = {"ours.icc", "as.icc", "aS.icc"};
  for (int i = 0; i < 3; ++i) {
    const std::vector<cmsCIELab> lab = ToLab(dir_ / made[i], rgb);
    ASSERT_EQ(lab.size(), src.size()) << made[i];
    d[i] = Compare(lab, src);
  }
  const Difference& best = d[1].mean <= d[2].mean ? d[1] : d[2];
  std::printf(
      "  %-18s tessokit %.3f / %.3f / %.3f   colprof -as %.3f / %.3f / %.3f   -aS %.3f / %.3f / %.3f"
      "   (mean / p95 / max)\n",
      c.name, d[0].mean, d[0].p95, d[0].max, d[1].mean, d[1].p95, d[1].max, d[2].mean, d[2].p95, d[2].max);
  RecordProperty("tessokit_mean", std::to_string(d[0].mean));
  RecordProperty("tessokit_p95", std::to_string(d[0].p95));
  RecordProperty("colprof_mean", std::to_string(best.mean));
  RecordProperty("colprof_p95", std::to_string(best.p95));
  EXPECT_LE(d[0].mean, best.mean + 0.05);
  EXPECT_LE(d[0].p95, best.p95 + 0.2);
  if (c.cleanMean > 0) {
    EXPECT_LE(d[0].mean, c.cleanMean);
    EXPECT_LT(d[0].mean, best.mean);
  }

  // The chart judges the version 2 profiles (colprof's, and ours made as
  // one) as profcheck does.
  ASSERT_TRUE(Run(Quote(TESSOKIT_TOOL) + " create --icc-version 2.2 chart.ti3 -o ours2.icc"));
  for (const char* profile : {"ours2.icc", "as.icc"}) AbsoluteAgreesWithProfcheck("chart.ti3", profile);
  // And the LUT profile of a display that is no matrix display.
  if (std::string(c.source).rfind("lut:", 0) == 0) AbsoluteAgreesWithProfcheck("lutchart.ti3", "lut.icc");
}

// `tessokit verify` and ArgyllCMS's profcheck judge the same version 2
// profiles (ours and colprof's) from one noisy chart alike: mean ΔE2000
// within 0.02 (plus 3 %), maximum within 0.3. (profcheck compares in
// absolute XYZ, the default relative method relative to the chart's white;
// the two differ by less than that on this chart; the absolute method is
// profcheck's.) The JSON patch list gives the figures of the .ti3.
TEST_F(Ti3Accuracy, VerifyAgreesWithProfcheck) {
  ASSERT_TRUE(Run("targen -d3 -f 100 chart && fakeread -r 0.3 -S 3 " + Quote(kP3) + " chart"));
  ASSERT_TRUE(Run(Quote(TESSOKIT_TOOL) +
                  " create --icc-version 2.2 chart.ti3 -o ours.icc && colprof -as -D as -O as.icc chart"));
  const tesso::profiling::CgatsFile file = tesso::profiling::ParseCgats(ReadText(dir_ / "chart.ti3"));
  std::string json = "{\"patches\": [";
  const auto readings = tesso::profiling::ReadingsFromCgats(file);
  for (const tesso::profiling::Patch& p : readings->patches) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s{\"rgb\": [%.9g, %.9g, %.9g], \"xyz\": [%.9g, %.9g, %.9g]}",
                  json.back() == '[' ? "" : ", ", p.rgb[0], p.rgb[1], p.rgb[2], p.xyz[0], p.xyz[1], p.xyz[2]);
    json += buf;
  }
  std::ofstream(dir_ / "chart.json") << json << "]}\n";
  for (const char* profile : {"ours.icc", "as.icc"}) {
    SCOPED_TRACE(profile);
    ASSERT_TRUE(Run("profcheck -k chart.ti3 " + std::string(profile) + " >pc.txt"));
    double pcMax = -1, pcMean = -1;
    const std::string pc = ReadText(dir_ / "pc.txt");
    ASSERT_EQ(std::sscanf(pc.c_str() + pc.find("max. ="), "max. = %lf, avg. = %lf", &pcMax, &pcMean), 2) << pc;
    double mean[2] = {}, max[2] = {};
    const char* const charts[2] = {"chart.ti3", "chart.json"};
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(Run(Quote(TESSOKIT_TOOL) + " verify --json " + charts[i] + " " + profile + " >v.json"));
      const std::string v = ReadText(dir_ / "v.json");
      const std::size_t at = v.find("\"deltaE2000\"");
      ASSERT_NE(at, std::string::npos) << v;
      ASSERT_EQ(std::sscanf(v.c_str() + v.find("\"mean\":", at), "\"mean\": %lf", &mean[i]), 1) << v;
      ASSERT_EQ(std::sscanf(v.c_str() + v.find("\"max\":", at), "\"max\": %lf", &max[i]), 1) << v;
    }
    std::printf("  %-8s verify mean %.3f max %.3f   profcheck mean %.3f max %.3f\n", profile, mean[0], max[0], pcMean,
                pcMax);
    EXPECT_NEAR(mean[0], pcMean, 0.02 + 0.03 * pcMean);
    EXPECT_NEAR(max[0], pcMax, 0.3);
    EXPECT_DOUBLE_EQ(mean[1], mean[0]);
    EXPECT_DOUBLE_EQ(max[1], max[0]);
    for (const char* chart : charts) AbsoluteAgreesWithProfcheck("chart.ti3", profile, chart);
  }
}

// A chart that was never measured (targen's .ti1: its XYZ are only what
// targen expects) makes no profile and verifies none; the message says
// what the file is.
TEST_F(Ti3Accuracy, AnUnmeasuredChartIsRefused) {
  ASSERT_TRUE(Run("targen -d3 -f 40 chart && fakeread " + Quote(kP3) + " chart"));
  ASSERT_TRUE(Run(Quote(TESSOKIT_TOOL) + " create chart.ti3 -o p.icc"));
  const std::string tool = Quote(TESSOKIT_TOOL);
  for (const char* args : {"create chart.ti1 -o x.icc", "verify chart.ti1 p.icc"}) {
    SCOPED_TRACE(args);
    const toolrun::Result r =
        toolrun::Capture("cd " + Quote(dir_.string()) + " && " + tool + " " + args, dir_, portable::kNullDevice, true);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("tessokit: chart.ti1: line 1: a CTI1 file is a chart to be measured"), std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.icc"));
}

INSTANTIATE_TEST_SUITE_P(HardCases, Ti3Accuracy, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The command line with a .ti3 ----

struct Result {
  int code = -1;
  std::string err;
};

class Ti3Create : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = portable::MakeTempDir("tessokit-ti3"); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  // `tessokit verify` with its stdout in out.
  Result Verify(const fs::path& chart, const fs::path& profile, std::string* out = nullptr) const {
    const toolrun::Result r =
        toolrun::Capture(toolrun::CommandLine(TESSOKIT_TOOL, {"verify", chart.string(), profile.string()}), dir_,
                         portable::kNullDevice, true);
    if (out) *out = r.out;
    return {r.code, r.err};
  }
  Result Create(const fs::path& input, const fs::path& output, const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args{"create", input.string(), "-o", output.string()};
    args.insert(args.end(), more.begin(), more.end());
    const toolrun::Result r =
        toolrun::Capture(toolrun::CommandLine(TESSOKIT_TOOL, args), dir_, portable::kNullDevice, true);
    return {r.code, r.err};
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
  if (cmsHTRANSFORM t =
          cmsCreateTransform(p, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE)) {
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
      {shortSet,
       "line " + std::to_string(ti3_chart::kFirstSetLine + 2) + ": 6 values, but the format (line 7) has 7 fields"},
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

// verify: the statistics and the ten worst patches of a chart; bad charts
// and profiles are refused with one line.
TEST_F(Ti3Create, VerifyReportsAndRefuses) {
  const ti3_chart::Display d;
  const fs::path chart = Write("chart.ti3", ti3_chart::Ti3(ti3_chart::Patches(d))), profile = dir_ / "p.icc";
  ASSERT_EQ(Create(chart, profile).code, 0);
  std::string out;
  const Result ok = Verify(chart, profile, &out);
  ASSERT_EQ(ok.code, 0) << ok.err;
  EXPECT_NE(out.find("dE2000 "), std::string::npos) << out;
  EXPECT_NE(out.find("dE76 "), std::string::npos) << out;
  const std::size_t worst = out.find("Worst patches");
  ASSERT_NE(worst, std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin() + long(worst), out.end(), '\n'), 12) << out;  // title, header, ten rows

  std::string lastBad = ti3_chart::Ti3(ti3_chart::Patches(d));
  lastBad.replace(lastBad.rfind(' ', lastBad.rfind("\nEND_DATA") - 1) + 1,
                  lastBad.rfind("\nEND_DATA") - lastBad.rfind(' ', lastBad.rfind("\nEND_DATA") - 1) - 1, "-");
  const struct {
    std::string chart, profile;  // file contents ("" for a missing chart)
    std::string message;
  } cases[] = {
      {"", "", "cannot open the file"},
      {"{\"patch\": []}", "", "patches: missing"},
      {"{\"patches\": []}", "", "no patches"},
      {"{\"patches\": [{\"rgb\": [0, 0, 2], \"xyz\": [1, 1, 1]}]}", "", "patches[0].rgb: drive values are 0 to 1"},
      {"{\"patches\": [{\"rgb\": [0, 0, 1], \"xyz\": [1, \"x\", 1]}]}", "", "patches[0].xyz[1]: not a number"},
      {lastBad, "",
       "line " + std::to_string(ti3_chart::kFirstSetLine + ti3_chart::Patches(d).size() - 1) +
           ": XYZ_Z is \"-\", not a number"},
      {"{\"patches\": [{\"rgb\": [1, 1, 1], \"xyz\": [95, 100, 108]}]}", "not a profile",
       "bad.icc: not an ICC profile: 13 bytes, shorter than the 128-byte header"},
      // The JSON read as create reads it: no member twice, no deep nesting,
      // the parser's own words without its codes.
      {"{\"patches\": [{\"rgb\": [1, 1, 1], \"xyz\": [95, 100, 108], \"rgb\": [0, 0, 0]}]}", "",
       "bad.json: patches[0].rgb: given twice"},
      {"{\"patches\": [], \"_deep\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "",
       "bad.json: _deep[0][0][0]...: nested deeper than 64 levels"},
      {"{\"patches\": [,]}", "", "bad.json: not valid JSON: parse error at line 1, column 14: syntax error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const fs::path in = c.chart.empty() ? dir_ / "missing.json" : Write("bad.json", c.chart);
    const fs::path icc = c.profile.empty() ? profile : Write("bad.icc", c.profile);
    const Result r = Verify(in, icc);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// verify --json names its method and lists every patch besides the worst;
// --method takes relative (the default) or absolute, nothing else.
TEST_F(Ti3Create, VerifyJsonNamesItsMethodAndListsEveryPatch) {
  const ti3_chart::Display d;
  const auto patches = ti3_chart::Patches(d);
  const fs::path chart = Write("chart.ti3", ti3_chart::Ti3(patches)), profile = dir_ / "p.icc";
  ASSERT_EQ(Create(chart, profile).code, 0);
  for (const char* method : {"", "relative", "absolute"}) {
    SCOPED_TRACE(method);
    std::vector<std::string> args{"verify", "--json", chart.string(), profile.string()};
    if (*method) args.insert(args.end(), {"--method", method});
    const toolrun::Result r =
        toolrun::Capture(toolrun::CommandLine(TESSOKIT_TOOL, args), dir_, portable::kNullDevice, true);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string expected = std::string("\"method\": \"") + (*method ? method : "relative") + "\"";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    const std::size_t all = r.out.find("\"allPatches\": [");
    ASSERT_NE(all, std::string::npos) << r.out;
    EXPECT_EQ(std::size_t(std::count_if(r.out.begin() + long(all), r.out.end(), [](char c) { return c == '{'; })),
              patches.size());
  }
  const toolrun::Result bad = toolrun::Capture(
      toolrun::CommandLine(TESSOKIT_TOOL, {"verify", "--method", "perceptual", chart.string(), profile.string()}), dir_,
      portable::kNullDevice, true);
  EXPECT_NE(bad.code, 0);
}

// ArgyllCMS's own ColorChecker.ti2 says NUMBER_OF_FIELDS 9 and names 8
// fields, which ArgyllCMS reads: so does the tool, with a warning, and then
// refuses it for what it is, a chart never measured.
TEST_F(Ti3Create, ArgyllsColorCheckerChartIsReadAndRefusedForWhatItIs) {
  const fs::path chart = "/usr/share/color/argyll/ref/ColorChecker.ti2";
  const fs::path profile = "/usr/share/color/argyll/ref/sRGB.icm";
  if (!fs::exists(chart) || !fs::exists(profile)) GTEST_SKIP() << "ArgyllCMS's reference files are not installed";
  for (const Result& r : {Create(chart, dir_ / "x.icc"), Verify(chart, profile)}) {
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(chart.string() +
                         ": warning: line 26: BEGIN_DATA_FORMAT (line 24) names 8 fields, but NUMBER_OF_FIELDS (line "
                         "23) says 9; the named fields are read\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(chart.string() + ": line 1: a CTI2 file is a chart laid out for an instrument"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.icc"));
}

}  // namespace
