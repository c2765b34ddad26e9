// LUT display profiles in `show`, `plot`, `verify` and the gamut figures:
// white, primaries and tone through the A2B table, as colour management
// takes them, against Little CMS's own evaluation of the same profile and
// ArgyllCMS's xicclu for a profile of colprof's.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "plot.h"
#include "portable.h"
#include "tessokit.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using toolrun::Quote;

constexpr double kGamma[3] = {2.4, 2.2, 2.0};
constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};

// The D50-adapted colorants of an RGB space of white D65 (Little CMS's).
std::array<cmsCIEXYZ, 3> Colorants(const cmsCIExyYTRIPLE& primaries) {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE p = cmsCreateRGBProfile(&kD65, &primaries, curves);
  cmsFreeToneCurve(linear);
  std::array<cmsCIEXYZ, 3> c{};
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int i = 0; i < 3; ++i) c[std::size_t(i)] = *static_cast<cmsCIEXYZ*>(cmsReadTag(p, tags[i]));
  cmsCloseProfile(p);
  return c;
}

const cmsCIExyYTRIPLE kP3{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
constexpr double kP3x[3] = {0.680, 0.265, 0.150};
const cmsCIExyYTRIPLE kSrgb{{0.640, 0.330, 1}, {0.300, 0.600, 1}, {0.150, 0.060, 1}};

// A panel that does not add up: DCI-P3 primaries, a gamma per channel, and
// a white subpixel that adds min(R, G, B) of the white; relative XYZ of D50.
int Panel(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  const auto& c = *static_cast<const std::array<cmsCIEXYZ, 3>*>(cargo);
  double lin[3];
  for (int i = 0; i < 3; ++i) lin[i] = std::pow(in[i] / 65535.0, kGamma[i]);
  const double w = 0.1 * std::min({lin[0], lin[1], lin[2]});
  const cmsCIEXYZ* d50 = cmsD50_XYZ();
  const double xyz[3] = {(c[0].X * lin[0] + c[1].X * lin[1] + c[2].X * lin[2] + w * d50->X) / 1.1,
                         (c[0].Y * lin[0] + c[1].Y * lin[1] + c[2].Y * lin[2] + w * d50->Y) / 1.1,
                         (c[0].Z * lin[0] + c[1].Z * lin[1] + c[2].Z * lin[2] + w * d50->Z) / 1.1};
  for (int i = 0; i < 3; ++i) out[i] = cmsUInt16Number(std::clamp(std::lround(xyz[i] * 32768.0), 0L, 65535L));
  return 1;
}

// A version 2 LUT display profile of the panel above made with Little
// CMS's API: 'wtpt' (D65), an A2B0 of 17 points per axis and, with
// matrixTags, the colorant and TRC tags of sRGB at gamma 2.2 beside it,
// which disagree with the table.
std::vector<uint8_t> LutProfile(bool matrixTags) {
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.4);
  cmsSetDeviceClass(p, cmsSigDisplayClass);
  cmsSetColorSpace(p, cmsSigRgbData);
  cmsSetPCS(p, cmsSigXYZData);
  cmsCIEXYZ white;
  cmsxyY2XYZ(&white, &kD65);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, &white);
  std::array<cmsCIEXYZ, 3> p3 = Colorants(kP3);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, nullptr);
  cmsStageSampleCLut16bit(clut, Panel, &p3, 0);
  cmsPipelineInsertStage(lut, cmsAT_END, clut);
  cmsWriteTag(p, cmsSigAToB0Tag, lut);
  cmsPipelineFree(lut);
  if (matrixTags) {
    const std::array<cmsCIEXYZ, 3> srgb = Colorants(kSrgb);
    cmsWriteTag(p, cmsSigRedColorantTag, &srgb[0]);
    cmsWriteTag(p, cmsSigGreenColorantTag, &srgb[1]);
    cmsWriteTag(p, cmsSigBlueColorantTag, &srgb[2]);
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    for (cmsTagSignature s : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) cmsWriteTag(p, s, g);
    cmsFreeToneCurve(g);
  }
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(p, bytes.data(), &n);
  cmsCloseProfile(p);
  return bytes;
}

// What Little CMS itself makes of the profile: device values to relative
// XYZ of D50, and those adapted (Bradford) to the profile's 'wtpt'.
struct Peer {
  cmsHPROFILE profile;
  cmsHTRANSFORM toXyz;
  cmsCIEXYZ white{};
  explicit Peer(const std::vector<uint8_t>& bytes) {
    profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    toXyz = cmsCreateTransform(profile, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                               cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    cmsCloseProfile(xyz);
    white = *static_cast<cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag));
  }
  ~Peer() {
    cmsDeleteTransform(toXyz);
    cmsCloseProfile(profile);
  }
  cmsCIEXYZ Xyz(double r, double g, double b) const {
    const double rgb[3] = {r, g, b};
    cmsCIEXYZ out;
    cmsDoTransform(toXyz, rgb, &out, 1);
    return out;
  }
  // The chromaticity of device values as the display shows them.
  std::array<double, 2> Xy(double r, double g, double b) const {
    const cmsCIEXYZ d50 = Xyz(r, g, b);
    cmsCIEXYZ own;
    cmsAdaptToIlluminant(&own, cmsD50_XYZ(), &white, &d50);
    const double s = own.X + own.Y + own.Z;
    return {own.X / s, own.Y / s};
  }
  // A channel's tone: its Y at drive v over its Y at full drive.
  double Tone(int channel, double v) const {
    double in[3] = {0, 0, 0}, full[3] = {0, 0, 0};
    in[channel] = v;
    full[channel] = 1.0;
    return Xyz(in[0], in[1], in[2]).Y / Xyz(full[0], full[1], full[2]).Y;
  }
};

const char* const kChannels[3] = {"red", "green", "blue"};

class LutViews : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = portable::MakeTempDir("tessokit-lut-views");
    for (const bool withMatrix : {false, true}) {
      const std::vector<uint8_t> bytes = LutProfile(withMatrix);
      toolrun::WriteText(Path(withMatrix ? "both.icc" : "lut.icc"), std::string(bytes.begin(), bytes.end()));
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<uint8_t> Bytes(const std::string& name) const {
    const std::string s = toolrun::ReadText(Path(name));
    return {s.begin(), s.end()};
  }
  toolrun::Result Tool(const std::vector<std::string>& args) const {
    return toolrun::Capture(toolrun::CommandLine(TESSOKIT_TOOL, args), dir_);
  }
  fs::path dir_;
};

TEST_F(LutViews, ShowGivesTheFiguresThroughTheTable) {
  // With matrix/TRC tags or without, the display data is the table's (the
  // sRGB tags beside it are shown apart, as not used).
  for (const char* name : {"lut.icc", "both.icc"}) {
    SCOPED_TRACE(name);
    const Peer peer(Bytes(name));
    const toolrun::Result r = Tool({"show", "--json", Path(name)});
    ASSERT_EQ(r.code, 0) << r.err;
    const json d = json::parse(r.out)["display"];
    ASSERT_EQ(d.value("model", ""), "LUT") << d.dump();
    EXPECT_EQ(d["table"], "A2B0");
    const std::array<double, 2> white = peer.Xy(1, 1, 1);
    EXPECT_NEAR(d["white"]["x"].get<double>(), white[0], 1e-4);
    EXPECT_NEAR(d["white"]["y"].get<double>(), white[1], 1e-4);
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(kChannels[c]);
      double rgb[3] = {0, 0, 0};
      rgb[c] = 1;
      const std::array<double, 2> xy = peer.Xy(rgb[0], rgb[1], rgb[2]);
      EXPECT_NEAR(d[kChannels[c]]["x"].get<double>(), xy[0], 1e-4);
      EXPECT_NEAR(d[kChannels[c]]["y"].get<double>(), xy[1], 1e-4);
      EXPECT_NEAR(xy[0], kP3x[c], 2e-3);  // the panel's own primaries
      const double gamma = std::log(peer.Tone(c, 0.5)) / std::log(0.5);
      EXPECT_NEAR(d["trc"][kChannels[c]]["effectiveGamma"].get<double>(), gamma, 1e-6);
      EXPECT_NEAR(gamma, kGamma[c], 0.01);
    }
    const bool both = std::string(name) == "both.icc";
    ASSERT_EQ(d["matrixTRC"].is_object(), both);
    if (both) {
      EXPECT_NEAR(d["matrixTRC"]["red"]["x"].get<double>(), 0.640, 1e-3);
    }
    const toolrun::Result text = Tool({"show", Path(name)});
    EXPECT_NE(text.out.find("Display data (through the A2B0 table, as colour management takes it)"), std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("Matrix/TRC tags (not used by colour management: the A2B0 table is)") != std::string::npos,
              both);
  }
}

TEST_F(LutViews, TheGamutFiguresFollowTheTable) {
  // The matrix/TRC tags beside the table change nothing; the xy figures
  // come from the table's primaries (P3: DCI-P3's triangle all covered).
  json g[2];
  for (int i = 0; i < 2; ++i) {
    const toolrun::Result r = Tool({"show", "--json", Path(i ? "both.icc" : "lut.icc")});
    ASSERT_EQ(r.code, 0) << r.err;
    g[i] = json::parse(r.out)["gamut"];
  }
  EXPECT_EQ(g[0], g[1]);
  EXPECT_EQ(g[1]["model"], "LUT");
  for (const json& c : g[1]["coverage"])
    if (c["reference"] == "DCI-P3-D65") {
      ASSERT_TRUE(c["xyCovered"].is_number()) << c.dump();
      EXPECT_NEAR(c["xyCovered"].get<double>(), 1.0, 0.005);
      EXPECT_NEAR(c["xyAreaRatio"].get<double>(), 1.0, 0.01);
    }
}

TEST_F(LutViews, PlotDrawsTheTable) {
  const std::string both = Path("both.icc");
  const Peer peer(Bytes("both.icc"));
  int32_t h = 0;
  ASSERT_EQ(TessoOpen(both.c_str(), &h), TessoErrorNone);
  const tool::PlotData d = tool::ReadPlotData(h, both);
  TessoClose(h);
  ASSERT_TRUE(d.primaries && d.white && d.trc);
  EXPECT_TRUE(d.primariesFromLut);
  EXPECT_EQ(d.table, "A2B0");
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(kChannels[c]);
    double rgb[3] = {0, 0, 0};
    rgb[c] = 1;
    EXPECT_NEAR((*d.primaries)[std::size_t(c)].x, peer.Xy(rgb[0], rgb[1], rgb[2])[0], 1e-4);
    const std::vector<double>& out = (*d.trc)[std::size_t(c)].out;
    for (std::size_t i = 0; i < out.size(); i += out.size() / 7)
      EXPECT_NEAR(out[i], peer.Tone(c, double(i) / double(out.size() - 1)), 1e-6) << i;
  }
  const toolrun::Result r = Tool({"plot", both, "-o", Path("p.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("missing"), std::string::npos) << r.out;
}

TEST_F(LutViews, VerifyNamesTheTable) {
  // Patches that are the table's own predictions: no error, whatever the
  // sRGB tags beside it would predict.
  const Peer peer(Bytes("both.icc"));
  json patches = json::array();
  for (int i = 0; i < 27; ++i) {
    const double r = (i % 3) / 2.0, g = (i / 3 % 3) / 2.0, b = (i / 9) / 2.0;
    cmsCIEXYZ own;
    const cmsCIEXYZ d50 = peer.Xyz(r, g, b);
    cmsAdaptToIlluminant(&own, cmsD50_XYZ(), &peer.white, &d50);
    patches.push_back(json{{"rgb", {r, g, b}}, {"xyz", {own.X, own.Y, own.Z}}});
  }
  toolrun::WriteText(Path("chart.json"), json{{"patches", patches}}.dump());
  const toolrun::Result r = Tool({"verify", "--json", Path("chart.json"), Path("both.icc")});
  ASSERT_EQ(r.code, 0) << r.err;
  const json v = json::parse(r.out);
  EXPECT_EQ(v["model"], "LUT");
  EXPECT_EQ(v["table"], "A2B0");
  EXPECT_LT(v["deltaE2000"]["max"].get<double>(), 0.05);
  const toolrun::Result text = Tool({"verify", Path("chart.json"), Path("both.icc")});
  EXPECT_NE(text.out.find("(relative colorimetric, device to PCS through its A2B0 table)"), std::string::npos)
      << text.out;
}

TEST_F(LutViews, TheViewOfAMatrixProfileIsItsTags) {
  // DisplayP3: no table; the view's primaries, white and gammas are those
  // of the tags as TessoExtGetDisplayData reads them.
  int32_t h = 0;
  ASSERT_EQ(TessoOpen("/usr/share/color/argyll/ref/DisplayP3.icm", &h), TessoErrorNone);
  TessoDisplayView v{};
  v.size = sizeof v;
  ASSERT_EQ(TessoGetDisplayView(h, &v), TessoErrorNone) << TessoGetLastErrorMessage();
  TessoExtDisplayData10bit data{};
  ASSERT_EQ(TessoExtGetDisplayData10bit(h, &data), TessoErrorNone);
  EXPECT_EQ(v.displayModel, TESSO_DISPLAY_MODEL_MATRIX);
  EXPECT_EQ(v.table, 0u);
  EXPECT_EQ(v.matrixTags, 1);
  EXPECT_NEAR(v.white.x, data.white.x, 1e-4);
  EXPECT_NEAR(v.red.x, data.red.x, 1e-4);
  EXPECT_NEAR(v.blue.y, data.blue.y, 1e-4);
  double gamma = 0.0;
  ASSERT_EQ(TessoExtEvaluateTRC10bit(&data.greenTRC, 0.5, nullptr, &gamma), TessoErrorNone);
  EXPECT_NEAR(v.effectiveGamma[1], gamma, 1e-3);
  std::vector<double> tone(65);
  ASSERT_EQ(TessoGetDisplayTone(h, 65, tone.data(), nullptr, nullptr), TessoErrorNone);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    double out = 0.0;
    TessoExtEvaluateTRC10bit(&data.redTRC, double(i) / 64.0, &out, nullptr);
    EXPECT_NEAR(tone[i], out, 1e-4) << i;
  }
  // What the calls refuse.
  EXPECT_EQ(TessoGetDisplayTone(h, 1, tone.data(), nullptr, nullptr), TessoErrorBadValue);
  v.size = 8;
  EXPECT_EQ(TessoGetDisplayView(h, &v), TessoErrorBadValue);
  EXPECT_EQ(TessoGetDisplayView(h, nullptr), TessoErrorFailed);
  TessoClose(h);
  int32_t lab = 0;
  ASSERT_EQ(TessoOpen("/usr/share/color/argyll/ref/lab2lab.icm", &lab), TessoErrorNone);
  v.size = sizeof v;
  EXPECT_EQ(TessoGetDisplayView(lab, &v), TessoErrorFailed);
  EXPECT_STRNE(TessoGetLastErrorMessage(), "");
  TessoClose(lab);
}

TEST_F(LutViews, ColprofsProfileAgreesWithXicclu) {
  // A LUT display profile without matrix/TRC tags as colprof makes it from
  // readings through DisplayP3 (-ql: the quick one, 4 s of CPU; -qm takes
  // 20), its white, primaries and tone against ArgyllCMS's own evaluation.
  const std::string make = "cd " + Quote(dir_.string()) +
                           " && cp /usr/share/color/argyll/ref/DisplayP3.icm . && targen -d3 -f100 c >/dev/null && "
                           "fakeread DisplayP3.icm c >/dev/null && colprof -ql -ax -D LUT c >/dev/null";
  ASSERT_EQ(toolrun::Capture(make, dir_).code, 0);
  const toolrun::Result r = Tool({"show", "--json", Path("c.icc")});
  ASSERT_EQ(r.code, 0) << r.err;
  const json d = json::parse(r.out)["display"];
  ASSERT_EQ(d.value("model", ""), "LUT") << d.dump();
  EXPECT_TRUE(d["matrixTRC"].is_null());
  // xicclu: relative XYZ of D50 of the corners and half drives.
  const toolrun::Result x = toolrun::Capture(
      "(printf '1 1 1\\n1 0 0\\n0 1 0\\n0 0 1\\n0.5 0 0\\n0 0.5 0\\n0 0 0.5\\n' | xicclu -v0 -ff -ir -px " +
          Quote(Path("c.icc")) + ")",
      dir_);
  ASSERT_EQ(x.code, 0) << x.err;
  std::istringstream in(x.out);
  double v[7][3];
  for (auto& row : v) in >> row[0] >> row[1] >> row[2];
  ASSERT_TRUE(in) << x.out;
  // colprof's wtpt is the display's white (version 2, no 'chad').
  const cmsCIEXYZ white = Peer(Bytes("c.icc")).white;
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(kChannels[c]);
    const cmsCIEXYZ d50{v[1 + c][0], v[1 + c][1], v[1 + c][2]};
    cmsCIEXYZ own;
    cmsAdaptToIlluminant(&own, cmsD50_XYZ(), &white, &d50);
    const double s = own.X + own.Y + own.Z;
    EXPECT_NEAR(d[kChannels[c]]["x"].get<double>(), own.X / s, 2e-4);
    EXPECT_NEAR(d[kChannels[c]]["y"].get<double>(), own.Y / s, 2e-4);
    const double gamma = std::log(v[4 + c][1] / v[1 + c][1]) / std::log(0.5);
    EXPECT_NEAR(d["trc"][kChannels[c]]["effectiveGamma"].get<double>(), gamma, 2e-3);
  }
  EXPECT_NEAR(v[0][1], 1.0, 1e-3);  // device white at D50 (relative)
}

}  // namespace
