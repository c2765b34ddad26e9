// LUT display profiles fitted by the library: against simulated displays
// (tests/profiling/display_models.h) through Little CMS, read by the peers
// (Little CMS in both directions and every intent, ArgyllCMS's xicclu and
// profcheck on version 2 profiles, colord's cd-iccdump), and the auto
// choice. Charts are made here (no targen): each fit takes a fraction of a
// second.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "display_models.h"
#include "portable.h"
#include "tessokit.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
namespace dm = display_models;

// Every mix of levels 0, 1/(n-1), ..., 1 in the order targen would not use
// (channels in a fixed scramble), white and black included.
dm::Chart CubeChart(int n) {
  dm::Chart c;
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g)
      for (int b = 0; b < n; ++b) c.push_back({double(r) / (n - 1), double(g) / (n - 1), double(b) / (n - 1)});
  return c;
}

// Grey, primaries and secondaries: twelve patches.
dm::Chart TwelvePatches() {
  return {{1, 1, 1}, {0, 0, 0}, {1, 0, 0},    {0, 1, 0},       {0, 0, 1},       {1, 1, 0},
          {0, 1, 1}, {1, 0, 1}, {.5, .5, .5}, {.25, .25, .25}, {.75, .75, .75}, {.5, 0, 0}};
}

struct Made {
  int32_t profile = 0;
  TessoFitReport report{};
  std::vector<uint8_t> bytes;
};

class LutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TessoAllClose(), TessoErrorNone);
    folder_ = portable::MakeTempDir("tesso-lut");
  }
  void TearDown() override {
    TessoAllClose();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // The chart read on the model, 0.3 % noise; as a .ti3 text. d50: the
  // readings adapted to a white of D50 (so that ArgyllCMS's absolute
  // check of a profile, whose media white is D50, measures the table and
  // not the white's colour).
  std::string Ti3(const dm::DisplayModel& model, const dm::Chart& chart, bool d50 = false) {
    dm::ReadingOptions o;
    o.noise = 0.003;
    o.seed = 7;
    std::vector<dm::Vec3> xyz = dm::Read(model, chart, o);
    if (d50) {
      const dm::Vec3 w = model.White();
      const cmsCIEXYZ white{w[0] / w[1], 1.0, w[2] / w[1]};
      for (dm::Vec3& v : xyz) {
        const cmsCIEXYZ in{v[0], v[1], v[2]};
        cmsCIEXYZ out;
        cmsAdaptToIlluminant(&out, &white, cmsD50_XYZ(), &in);
        v = {out.X, out.Y, out.Z};
      }
    }
    return dm::Ti3Text(chart, xyz);
  }

  Made Fit(const std::string& ti3, uint32_t displayModel, uint32_t version = 0, uint32_t grid = 0) {
    Made m;
    int32_t readings = 0;
    EXPECT_EQ(TessoReadingsFromText(ti3.data(), uint32_t(ti3.size()), &readings), TessoErrorNone);
    TessoProfileOptions o;
    std::memset(&o, 0, sizeof o);
    o.size = sizeof o;
    o.displayModel = displayModel;
    o.version = version;
    o.gridPoints = grid;
    m.report.size = sizeof m.report;
    const TessoError e = TessoFitDisplayProfileWithReport(readings, &o, &m.report, &m.profile);
    EXPECT_EQ(e, TessoErrorNone) << TessoGetLastErrorMessage();
    TessoClose(readings);
    if (e) return m;
    m.bytes.resize(1 << 20);
    while (TessoGetBytes(m.profile, m.bytes.data(), uint32_t(m.bytes.size())) == TessoErrorBufferSize)
      m.bytes.resize(m.bytes.size() * 2);
    uint32_t size = 0;
    EXPECT_EQ(TessoGetSize(m.profile, &size), TessoErrorNone);
    m.bytes.resize(size);
    return m;
  }

  fs::path Write(const Made& m, const std::string& name) {
    const fs::path p = folder_ / name;
    toolrun::WriteText(p, std::string(m.bytes.begin(), m.bytes.end()));
    return p;
  }

  dm::Accuracy Judge(const Made& m, const dm::DisplayModel& model, const std::string& name) {
    dm::Accuracy a;
    std::string error;
    EXPECT_TRUE(dm::Judge(Write(m, name), model, &a, &error)) << error;
    return a;
  }

  fs::path folder_;
};

// Panels that do not add up: auto takes the LUT, saying why, and it is far
// closer to the display than the shaper+matrix, in the dark too.
TEST_F(LutTest, CorrectsWhatTheMatrixCannotDescribe) {
  for (const char* name : {"woled", "crosstalk_lcd", "channel_interaction"}) {
    SCOPED_TRACE(name);
    const dm::DisplayModel& model = *dm::FindModel(name);
    const std::string ti3 = Ti3(model, CubeChart(6));
    // Auto makes the LUT profile, as TESSO_DISPLAY_MODEL_LUT would.
    const Made matrix = Fit(ti3, TESSO_DISPLAY_MODEL_MATRIX), chosen = Fit(ti3, TESSO_DISPLAY_MODEL_AUTO);
    const dm::Accuracy a = Judge(matrix, model, "matrix.icc"), b = Judge(chosen, model, "lut.icc");
    EXPECT_LT(b.mean, 0.6 * a.mean);
    EXPECT_LE(b.darkMean, a.darkMean + 0.05);
    EXPECT_EQ(chosen.report.displayModel, TESSO_DISPLAY_MODEL_LUT) << chosen.report.reason;
    EXPECT_LT(chosen.report.lutMean, chosen.report.matrixMean);
    EXPECT_LT(chosen.report.heldOutLut, chosen.report.heldOutMatrix);
    EXPECT_NE(std::string(chosen.report.reason).find("LUT"), std::string::npos);
  }
}

// An additive display: the LUT profile is the shaper+matrix one, and auto
// keeps the matrix; so does a 12-patch chart of a panel that does not add
// up (too few patches to tell a correction from noise).
TEST_F(LutTest, GivesTheMatrixModelWhereNothingIsToCorrect) {
  const dm::DisplayModel& srgb = *dm::FindModel("srgb");
  const std::string ti3 = Ti3(srgb, CubeChart(6));
  const Made matrix = Fit(ti3, TESSO_DISPLAY_MODEL_MATRIX), lut = Fit(ti3, TESSO_DISPLAY_MODEL_LUT);
  const dm::Accuracy a = Judge(matrix, srgb, "matrix.icc"), b = Judge(lut, srgb, "lut.icc");
  EXPECT_LE(b.mean, a.mean + 0.05);
  EXPECT_LE(b.darkMean, a.darkMean + 0.05);
  EXPECT_EQ(Fit(ti3, TESSO_DISPLAY_MODEL_AUTO).report.displayModel, TESSO_DISPLAY_MODEL_MATRIX);

  const std::string few = Ti3(*dm::FindModel("woled"), TwelvePatches());
  const Made small = Fit(few, TESSO_DISPLAY_MODEL_AUTO);
  EXPECT_EQ(small.report.displayModel, TESSO_DISPLAY_MODEL_MATRIX) << small.report.reason;
  const Made forced = Fit(few, TESSO_DISPLAY_MODEL_LUT);
  EXPECT_EQ(forced.report.lutMean, forced.report.matrixMean) << forced.report.reason;
}

// The tags, the grid asked for, monotone greys, and a file saved and
// opened again byte for byte.
TEST_F(LutTest, WritesTheTablesAsked) {
  const std::string ti3 = Ti3(*dm::FindModel("crosstalk_lcd"), CubeChart(6));
  for (const uint32_t version : {0x02020000u, 0x04020000u}) {
    SCOPED_TRACE(version);
    const Made m = Fit(ti3, TESSO_DISPLAY_MODEL_LUT, version, 7);
    uint32_t nIn = 0, grid[3] = {}, points = 0, nOut = 0, type = 0;
    ASSERT_EQ(TessoGetAToB0TagInfo(m.profile, &nIn, grid, &points, &nOut, &type), TessoErrorNone);
    EXPECT_EQ(type, version == 0x02020000u ? 0x6D667432u : 0x6D414220u);  // 'mft2', 'mAB '
    EXPECT_EQ(grid[0], m.report.gridPoints);
    EXPECT_EQ(grid[0], version == 0x02020000u ? 17u : 7u);
    EXPECT_EQ(TessoGetRedTRCtagInfo(m.profile, &points, &type), TessoErrorNone);  // matrix/TRC kept

    cmsHPROFILE p = cmsOpenProfileFromMem(m.bytes.data(), cmsUInt32Number(m.bytes.size()));
    ASSERT_NE(p, nullptr);
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM t = cmsCreateTransform(p, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    ASSERT_NE(t, nullptr);
    // Greys never darker than the ones below them (the darkest steps may
    // differ by less than the tables' resolution), and rising by each
    // step of 1/32.
    double last = -1.0, first = 0.0;
    for (int k = 0; k <= 256; ++k) {
      const double in[3] = {k / 256.0, k / 256.0, k / 256.0};
      cmsCIEXYZ out;
      cmsDoTransform(t, in, &out, 1);
      EXPECT_GE(out.Y, last) << "grey " << k;
      if (k % 8 == 0) {
        if (k) {
          EXPECT_GT(out.Y, first) << "grey " << k;
        }
        first = out.Y;
      }
      last = out.Y;
    }
    EXPECT_NEAR(last, 1.0, 0.002);
    cmsDeleteTransform(t);
    cmsCloseProfile(xyz);
    cmsCloseProfile(p);

    const fs::path file = folder_ / "saved.icc";
    ASSERT_EQ(TessoSave(m.profile, file.string().c_str()), TessoErrorNone);
    int32_t again = 0;
    ASSERT_EQ(TessoOpen(file.string().c_str(), &again), TessoErrorNone);
    std::vector<uint8_t> bytes(m.bytes.size() + 1);
    ASSERT_EQ(TessoGetBytes(again, bytes.data(), uint32_t(bytes.size())), TessoErrorNone);
    uint32_t size = 0;
    TessoGetSize(again, &size);
    bytes.resize(size);
    EXPECT_EQ(bytes, m.bytes);
  }
}

// Little CMS: both directions, every intent, and the B2A tables inverting
// the A2B0 for colours the display can show; ArgyllCMS's xicclu (both
// directions) and profcheck read the version 2 profile alike; colord's
// reader takes both.
TEST_F(LutTest, ReadByThePeers) {
  const dm::DisplayModel& model = *dm::FindModel("channel_interaction");
  const std::string ti3 = Ti3(model, CubeChart(6), true);
  const fs::path chart = folder_ / "chart.ti3";

  toolrun::WriteText(chart, ti3);
  for (const uint32_t version : {0x02020000u, 0x04020000u}) {
    SCOPED_TRACE(version);
    const Made m = Fit(ti3, TESSO_DISPLAY_MODEL_LUT, version);
    const fs::path file = Write(m, version == 0x02020000u ? "v2.icc" : "v4.icc");
    cmsHPROFILE p = cmsOpenProfileFromMem(m.bytes.data(), cmsUInt32Number(m.bytes.size()));
    ASSERT_NE(p, nullptr);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // Device colours well inside the gamut, to PCS and back.
    std::vector<double> rgb;
    for (int r = 1; r < 5; ++r)
      for (int g = 1; g < 5; ++g)
        for (int b = 1; b < 5; ++b) rgb.insert(rgb.end(), {r / 5.0, g / 5.0, b / 5.0});
    const std::size_t n = rgb.size() / 3;
    for (int intent = 0; intent < 4; ++intent) {
      SCOPED_TRACE(intent);
      cmsHTRANSFORM in = cmsCreateTransform(p, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, intent, cmsFLAGS_NOCACHE);
      cmsHTRANSFORM out = cmsCreateTransform(lab, TYPE_Lab_DBL, p, TYPE_RGB_DBL, intent, cmsFLAGS_NOCACHE);
      ASSERT_NE(in, nullptr);
      ASSERT_NE(out, nullptr);
      std::vector<cmsCIELab> l(n), again(n);
      std::vector<double> back(rgb.size());
      cmsDoTransform(in, rgb.data(), l.data(), cmsUInt32Number(n));
      cmsDoTransform(out, l.data(), back.data(), cmsUInt32Number(n));
      cmsDoTransform(in, back.data(), again.data(), cmsUInt32Number(n));
      double sum = 0.0;
      for (std::size_t i = 0; i < n; ++i) sum += cmsCIE2000DeltaE(&l[i], &again[i], 1.0, 1.0, 1.0);
      EXPECT_LE(sum / double(n), 0.2);
      cmsDeleteTransform(in);
      cmsDeleteTransform(out);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(p);

    const toolrun::Result dump = toolrun::Capture(toolrun::CommandLine("cd-iccdump", {file.string()}), folder_);
    if (dump.code != 127) {
      EXPECT_EQ(dump.code, 0) << dump.err;
      EXPECT_NE(dump.out.find("A2B0"), std::string::npos) << dump.out;
    }
    if (version != 0x02020000u) continue;  // ArgyllCMS reads version 2 profiles

    // xicclu: device to PCS as Little CMS gives it, and PCS back to device.
    std::string lines;
    for (std::size_t i = 0; i < n; ++i)
      lines += std::to_string(rgb[3 * i]) + " " + std::to_string(rgb[3 * i + 1]) + " " +
               std::to_string(rgb[3 * i + 2]) + "\n";
    toolrun::WriteText(folder_ / "rgb.txt", lines);
    const toolrun::Result fwd = toolrun::Capture(toolrun::CommandLine("xicclu", {"-ff", "-ir", "-pl", file.string()}),
                                                 folder_, (folder_ / "rgb.txt").string());
    ASSERT_EQ(fwd.code, 0) << fwd.err;
    std::istringstream fs(fwd.out);
    std::string line, labs;
    std::vector<dm::Vec3> argyll;
    while (std::getline(fs, line)) {
      const auto arrow = line.find("-> Lut -> ");
      if (arrow == std::string::npos) continue;
      dm::Vec3 v;
      std::sscanf(line.c_str() + arrow + 10, "%lf %lf %lf", &v[0], &v[1], &v[2]);
      argyll.push_back(v);
      labs += line.substr(arrow + 10, line.find(" [", arrow + 10) - arrow - 10) + "\n";
    }
    ASSERT_EQ(argyll.size(), n) << fwd.out;
    cmsHPROFILE q = cmsOpenProfileFromMem(m.bytes.data(), cmsUInt32Number(m.bytes.size()));
    cmsHPROFILE lab2 = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(q, TYPE_RGB_DBL, lab2, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    double worst = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      cmsCIELab ours, theirs{argyll[i][0], argyll[i][1], argyll[i][2]};
      cmsDoTransform(t, &rgb[3 * i], &ours, 1);
      worst = std::max(worst, cmsCIE2000DeltaE(&ours, &theirs, 1.0, 1.0, 1.0));
    }
    EXPECT_LT(worst, 0.1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab2);
    cmsCloseProfile(q);
    toolrun::WriteText(folder_ / "lab.txt", labs);
    const toolrun::Result bwd = toolrun::Capture(toolrun::CommandLine("xicclu", {"-fb", "-ir", "-pl", file.string()}),
                                                 folder_, (folder_ / "lab.txt").string());
    ASSERT_EQ(bwd.code, 0) << bwd.err;
    EXPECT_NE(bwd.out.find("[RGB]"), std::string::npos) << bwd.out;

    // profcheck: the readings against the profile, closer than against
    // the shaper+matrix profile.
    const auto Check = [&](const fs::path& profile) {
      const toolrun::Result check =
          toolrun::Capture(toolrun::CommandLine("profcheck", {"-k", chart.string(), profile.string()}), folder_);
      EXPECT_EQ(check.code, 0) << check.err;
      const auto at = check.out.find("avg. = ");
      EXPECT_NE(at, std::string::npos) << check.out;
      return at == std::string::npos ? 1e9 : std::stod(check.out.substr(at + 7));
    };
    const double lutCheck = Check(file);
    const double matrixCheck = Check(Write(Fit(ti3, TESSO_DISPLAY_MODEL_MATRIX, version), "matrix.icc"));
    EXPECT_LT(lutCheck, 0.6 * matrixCheck);
  }
}

// Options a LUT fit refuses, each with its reason.
TEST_F(LutTest, RefusesBadOptions) {
  const std::string ti3 = Ti3(*dm::FindModel("srgb"), CubeChart(3));
  int32_t readings = 0;
  ASSERT_EQ(TessoReadingsFromText(ti3.data(), uint32_t(ti3.size()), &readings), TessoErrorNone);
  struct Bad {
    uint32_t model, grid, reportSize;
    const char* says;
  };
  for (const Bad& b : {Bad{TESSO_DISPLAY_MODEL_LUT, 4, sizeof(TessoFitReport), "options.gridPoints 4"},
                       Bad{TESSO_DISPLAY_MODEL_LUT, 34, sizeof(TessoFitReport), "options.gridPoints 34"},
                       Bad{4, 0, sizeof(TessoFitReport), "options.displayModel 4"},
                       Bad{TESSO_DISPLAY_MODEL_AUTO, 0, 8, "report.size is 8"}}) {
    SCOPED_TRACE(b.says);
    TessoProfileOptions o;
    std::memset(&o, 0, sizeof o);
    o.size = sizeof o;
    o.displayModel = b.model;
    o.gridPoints = b.grid;
    TessoFitReport report;
    std::memset(&report, 0, sizeof report);
    report.size = b.reportSize;
    int32_t profile = 0;
    EXPECT_EQ(TessoFitDisplayProfileWithReport(readings, &o, &report, &profile), TessoErrorBadValue);
    EXPECT_EQ(profile, 0);
    EXPECT_NE(std::string(TessoGetLastErrorMessage()).find(b.says), std::string::npos) << TessoGetLastErrorMessage();
  }
}

}  // namespace
