// `tessokit plot` end to end: the real binary draws real profiles, Cairo
// reads the PNG back, and the pixels sit where the axes say.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bytes.h"
#include "plot.h"
#include "portable.h"
#include "profile_image.h"
#include "tessokit.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the tessokit tool on ArgyllCMS's reference profiles and on profiles made in a scratch
// folder, then checks exit codes, messages and the files written. Most picture checks follow one
// path: the tool draws a PNG, the test computes a layout in its own process with LayoutPlot, the
// layout's axes turn chart values into pixel positions, and Picture compares the colours found
// there. This holds only if the layout gets the same kind, panels and size as the command line. A
// few tests call the plotting functions directly, to reach data or legends that the tool's output
// does not expose.
const std::string kRef = "/usr/share/color/argyll/ref/";

using toolrun::Quote;
using toolrun::ReadText;
using toolrun::Result;

// A PNG read back with Cairo.
struct Picture {
  // The deleter frees the Cairo surface with the Picture, and the unique_ptr makes a Picture
  // movable but not copyable.
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface{nullptr, cairo_surface_destroy};
  int width = 0, height = 0;

  // Cairo returns an error surface rather than null when the file cannot be read. Width and height
  // then stay 0, so At treats every coordinate as outside.
  explicit Picture(const fs::path& path) {
    surface.reset(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
    width = cairo_image_surface_get_width(surface.get());
    height = cairo_image_surface_get_height(surface.get());
  }
  bool Valid() const { return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS; }
  // The pixel's red, green, blue (0 ... 255) at pixel coordinates (x, y).
  std::array<int, 3> At(double x, double y) const {
    // Floor rather than a plain cast: -0.5 becomes -1 and is rejected below, where truncation
    // would turn it into pixel 0.
    const int px = int(std::floor(x)), py = int(std::floor(y));
    // The -1 channels mark a position outside the picture; Nearest skips them by testing the first
    // channel.
    if (px < 0 || py < 0 || px >= width || py >= height) return {-1, -1, -1};
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    uint32_t v;
    // Cairo keeps a 32-bit pixel as one native-endian word with red in bits 16 to 23, so the
    // shifts below work on either byte order. Rows are stride bytes apart, which need not equal
    // width * 4.
    std::memcpy(&v, data + py * stride + px * 4, 4);
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
  }
  // The smallest channel distance to the colour within radius pixels of (x, y).
  int Nearest(double x, double y, const std::array<int, 3>& c, int radius = 1) const {
    // Far above the largest real distance, 255, so it survives only if every sample lies outside
    // the picture, and a check for a close colour then fails.
    int best = 1 << 20;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const auto p = At(x + dx, y + dy);
        if (p[0] < 0) continue;
        // A pixel's distance is its worst channel: (250, 10, 0) against (255, 0, 0) gives max(5,
        // 10, 0) = 10. The best pixel in the square wins, which forgives a position that is off by
        // a pixel.
        best = std::min(best, std::max({std::abs(p[0] - c[0]), std::abs(p[1] - c[1]), std::abs(p[2] - c[2])}));
      }
    return best;
  }
};

// Whether the plot of the profile has a panel of calibration curves, which
// moves the others.
bool WithVcgt(const std::string& profile) {
  // The answer goes to LayoutPlot as its calibration flag, so that the test's layout has the same
  // panels as the tool's picture. A profile that does not open counts as having none.
  int32_t h = 0;
  if (TessoOpen(profile.c_str(), &h) != TessoErrorNone) return false;
  const bool has = tool::ReadCalibrationChannels(h).has_value();
  TessoClose(h);
  return has;
}

// Gives each test its own scratch folder, removed afterwards with all it holds, and runs the tool
// with its exit code and both output streams captured.
class Plot : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = portable::MakeTempDir("tessokit-plot"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Path(const std::string& name) const { return dir_ / name; }

  Result Run(const std::vector<std::string>& args) const {
    return toolrun::Capture(toolrun::CommandLine(TESSOKIT_TOOL, args), dir_);
  }

  // A display profile from the example measurements with other curves:
  // red a gamma of 1.6, green one of 2.4, blue the example's sRGB curve.
  std::string MadeProfile() const {
    // Only two channels of the example are replaced, so blue keeps its own curve and the three
    // channels can be told apart in the plot.
    json doc = json::parse(ReadText(TESSOKIT_EXAMPLE));
    doc["trc"]["red"] = json{{"gamma", 1.6}};
    doc["trc"]["green"] = json{{"gamma", 2.4}};
    // The temporary stream closes at the end of this statement, so the JSON is complete on disk
    // before the tool reads it.
    std::ofstream(Path("m.json")) << doc.dump();
    const Result r = Run({"create", Path("m.json").string(), "-o", Path("m.icc").string()});
    // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_EQ(r.code, 0) << r.err;
    return Path("m.icc").string();
  }

  fs::path dir_;
};

TEST(PlotLocus, PassesTheKnownChromaticities) {
  const std::vector<tool::LocusPoint> locus = tool::SpectralLocus();
  // 360 to 830 nm in steps of 5 nm makes 470 / 5 + 1 = 95 points. The assertion is fatal because
  // front() and back() need a non-empty list.
  ASSERT_EQ(locus.size(), 95u);
  EXPECT_EQ(locus.front().nm, 360);
  EXPECT_EQ(locus.back().nm, 830);
  struct Known {
    int nm;
    double x, y;
  };
  // CIE 015 Table T.4's chromaticities of the spectrum.
  const Known known[] = {{380, 0.1741, 0.0050}, {450, 0.1566, 0.0177}, {500, 0.0082, 0.5384}, {520, 0.0743, 0.8338},
                         {550, 0.3016, 0.6923}, {600, 0.6270, 0.3725}, {700, 0.7347, 0.2653}};
  for (const Known& k : known) {
    const auto it = std::find_if(locus.begin(), locus.end(), [&](const tool::LocusPoint& p) { return p.nm == k.nm; });
    ASSERT_NE(it, locus.end()) << k.nm;
    EXPECT_NEAR(it->xy.x, k.x, 1e-4) << k.nm << " nm";
    EXPECT_NEAR(it->xy.y, k.y, 1e-4) << k.nm << " nm";
  }
  // u'v' of D65.
  const tool::Xy uv = tool::ToUv({0.3127, 0.3290});
  // u' = 4x / (-2x + 12y + 3) = 1.2508 / 6.3226 = 0.1978, and v' = 9y over the same divisor =
  // 2.961 / 6.3226 = 0.4683.
  EXPECT_NEAR(uv.x, 0.1978, 1e-4);
  EXPECT_NEAR(uv.y, 0.4683, 1e-4);
}

TEST_F(Plot, PngIsOfTheAskedSize) {
  struct Case {
    std::vector<std::string> options;
    int width, height;
  };
  const Case cases[] = {
      {{}, 1280, 640},                  // both panels, 640 x 640 each
      {{"--kind", "gamut"}, 640, 640},  // one
      {{"--uv"}, 1920, 640},            // xy, u'v', curves
      {{"--kind", "curves", "--size", "300x200"}, 300, 200},
      {{"--size", "1000x400", "--uv", "--kind", "gamut"}, 1000, 400},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"plot", kRef + "sRGB.icm", "-o", Path("p.png").string()};
    // The options go after the profile and the output, so this also covers options that follow the
    // positional argument.
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const Picture pic(Path("p.png"));
    ASSERT_TRUE(pic.Valid());
    EXPECT_EQ(pic.width, c.width);
    EXPECT_EQ(pic.height, c.height);
    // No partial file may remain beside the finished picture.
    EXPECT_FALSE(fs::exists(Path("p.png.part")));
  }
}

TEST_F(Plot, SvgParsesAndPdfIsWhole) {
  ASSERT_EQ(Run({"plot", kRef + "DisplayP3.icm", "-o", Path("p.svg").string(), "--uv"}).code, 0);
  // ElementTree puts the namespace in front of a tag name, hence endswith. The width is three
  // default panels, 3 * 640 = 1920.
  const std::string check =
      "python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
      "sys.exit(0 if r.tag.endswith('svg') and r.get('width') == '1920pt' else 1)\" " +
      Quote(Path("p.svg").string());
  EXPECT_EQ(std::system(check.c_str()), 0);
  // Text is drawn as glyphs; the SVG holds them.
  EXPECT_NE(ReadText(Path("p.svg")).find("id=\"glyph"), std::string::npos);

  // The upper-case extension checks that the format is chosen without regard to case.
  ASSERT_EQ(Run({"plot", kRef + "DisplayP3.icm", "-o", Path("p.PDF").string()}).code, 0);
  const std::string pdf = ReadText(Path("p.PDF"));
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  // The end marker has to start within the last 16 bytes, so a file cut short fails.
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos);
}

TEST_F(Plot, PrimariesLandWhereTheAxesSay) {
  struct Case {
    std::string profile;
    std::array<tool::Xy, 3> primaries;  // as the profile's maker gives them
    tool::Xy white;
  };
  const Case cases[] = {
      {kRef + "sRGB.icm", {{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}}, {0.3127, 0.3290}},
      {kRef + "Rec2020.icm", {{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}}}, {0.3127, 0.3290}},
      {MadeProfile(), {{{0.6402, 0.3301}, {0.3005, 0.6003}, {0.1502, 0.0601}}}, {0.3138, 0.3305}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    // Must mirror the command below: all kinds, with u'v', at 1500 x 500. Any difference would
    // move the panels and send the lookups to the wrong pixels.
    const tool::PlotLayout l = tool::LayoutPlot(tool::PlotKind::All, true, WithVcgt(c.profile), 1500, 500);
    // The panels are optional, and the loop dereferences them.
    ASSERT_TRUE(l.xy && l.uv && l.curves);
    ASSERT_EQ(Run({"plot", c.profile, "-o", Path("p.png").string(), "--uv", "--size", "1500x500"}).code, 0);
    const Picture pic(Path("p.png"));
    ASSERT_TRUE(pic.Valid());
    for (int i = 0; i < 3; ++i) {
      // The same primary is looked up in both diagrams, which also ties the tool's u'v' panel to
      // ToUv.
      const tool::Xy xy = c.primaries[std::size_t(i)], uv = tool::ToUv(xy);
      EXPECT_LE(pic.Nearest(l.xy->Px(xy.x), l.xy->Py(xy.y), tool::kPrimaryMarker[std::size_t(i)]), 8) << i;
      EXPECT_LE(pic.Nearest(l.uv->Px(uv.x), l.uv->Py(uv.y), tool::kPrimaryMarker[std::size_t(i)]), 8) << i;
      // Well away from it, the marker colour is gone.
      EXPECT_GT(pic.Nearest(l.xy->Px(xy.x + 0.04), l.xy->Py(xy.y), tool::kPrimaryMarker[std::size_t(i)]), 60);
    }
    // The white: a white disc ringed in black.
    EXPECT_LE(pic.Nearest(l.xy->Px(c.white.x), l.xy->Py(c.white.y), {255, 255, 255}, 0), 8);
  }
}

TEST_F(Plot, LocusAndCurvesPassWhereTheirValuesSay) {
  const std::string profile = MadeProfile();
  ASSERT_EQ(Run({"plot", profile, "-o", Path("p.png").string(), "--size", "2000x1000"}).code, 0);
  const Picture pic(Path("p.png"));
  ASSERT_TRUE(pic.Valid());
  const tool::PlotLayout l = tool::LayoutPlot(tool::PlotKind::All, false, WithVcgt(profile), 2000, 1000);
  // 520 nm at x 0.0743, y 0.8338, and a few other wavelengths.
  for (const tool::LocusPoint& p : tool::SpectralLocus()) {
    // Four points spread along the locus are enough; each is looked up at the coordinates
    // SpectralLocus itself gives.
    if (p.nm != 520 && p.nm != 480 && p.nm != 560 && p.nm != 600) continue;
    EXPECT_LE(pic.Nearest(l.xy->Px(p.xy.x), l.xy->Py(p.xy.y), tool::kLocusColour), 40) << p.nm << " nm";
  }
  // Unlike the loop, this takes 520 nm from fixed numbers, so an error shared by SpectralLocus and
  // the drawing would still show.
  EXPECT_LE(pic.Nearest(l.xy->Px(0.0743), l.xy->Py(0.8338), tool::kLocusColour), 40);
  // Inside the locus, no line: its light fill.
  EXPECT_GT(pic.Nearest(l.xy->Px(0.2), l.xy->Py(0.5), tool::kLocusColour, 0), 150);

  // Red a gamma of 1.6, green 2.4, blue the sRGB curve, at 0.3 and 0.7.
  auto srgb = [](double x) { return x >= 0.04045 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92; };
  // At 0.3 the curves are well apart: 0.3^1.6 = 0.146, 0.3^2.4 = 0.056 and sRGB 0.073. A line in
  // the wrong channel's colour is therefore noticed.
  for (double x : {0.3, 0.7}) {
    const double y[3] = {std::pow(x, 1.6), std::pow(x, 2.4), srgb(x)};
    for (int i = 0; i < 3; ++i)
      EXPECT_LE(pic.Nearest(l.curves->Px(x), l.curves->Py(y[i]), tool::kPrimaryMarker[std::size_t(i)]), 40)
          << "channel " << i << " at " << x;
  }
}

TEST_F(Plot, ALutProfileHasItsPrimariesFromItsTable) {
  // ArgyllCMS's colprof makes a LUT display profile (no colorant tags) from
  // readings through DisplayP3.
  fs::copy_file(kRef + "DisplayP3.icm", Path("DisplayP3.icm"));
  // The steps hand files on by base name: targen writes lut.ti1, fakeread turns it into lut.ti3,
  // and colprof makes lut.icc. They run inside the scratch folder, and && stops at the first
  // failure.
  const std::string make = "cd " + Quote(dir_.string()) +
                           " && targen -d3 -f125 lut && fakeread DisplayP3.icm lut && colprof -ql -al -D LUT lut"
                           " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string lut = Path("lut.icc").string();
  int32_t h = 0;
  ASSERT_EQ(TessoOpen(lut.c_str(), &h), TessoErrorNone);
  double x, y, z;
  // Confirms the premise: without a red colorant tag, the primaries read below have to come from
  // the table.
  EXPECT_EQ(TessoGetRedXYZtag(h, &x, &y, &z), TessoErrorNoTag);
  const tool::PlotData d = tool::ReadPlotData(h, lut);
  // Closed before the fatal assertion, which would otherwise return with the handle still open.
  TessoClose(h);
  ASSERT_TRUE(d.primaries && d.white);
  EXPECT_TRUE(d.primariesFromLut);
  const tool::Xy p3[3] = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}};
  for (int i = 0; i < 3; ++i) {
    // The table is fitted to 125 patches, so the primaries get a wider tolerance, 0.01, than the
    // white's 0.002.
    EXPECT_NEAR((*d.primaries)[std::size_t(i)].x, p3[i].x, 0.01) << i;
    EXPECT_NEAR((*d.primaries)[std::size_t(i)].y, p3[i].y, 0.01) << i;
  }
  EXPECT_NEAR(d.white->x, 0.3127, 0.002);
  EXPECT_NEAR(d.white->y, 0.3290, 0.002);

  const Result r = Run({"plot", lut, "-o", Path("p.png").string(), "--kind", "gamut"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("without primaries"), std::string::npos) << r.out;
  const Picture pic(Path("p.png"));
  // A size of 0 x 0 asks for the default, matching the command, which gives no --size.
  const tool::PlotLayout l = tool::LayoutPlot(tool::PlotKind::Gamut, false, false, 0, 0);
  for (int i = 0; i < 3; ++i) {
    // Uses the primaries read from the table, not the nominal P3 ones, so the fit's error does not
    // count against the drawing.
    const tool::Xy q = (*d.primaries)[std::size_t(i)];
    EXPECT_LE(pic.Nearest(l.xy->Px(q.x), l.xy->Py(q.y), tool::kPrimaryMarker[std::size_t(i)]), 8) << i;
  }
}

TEST_F(Plot, AProfileWithoutTheTagsSaysWhatIsMissing) {
  // A Lab abstract profile: no colorants, no tone curves.
  const Result r = Run({"plot", kRef + "lab2lab.icm", "-o", Path("p.png").string()});
  // Missing tags are not a failure: the plot is still written, and the output names what is
  // absent.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("no rXYZ, gXYZ, bXYZ tags"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("no rTRC, gTRC, bTRC"), std::string::npos) << r.out;
  const Picture pic(Path("p.png"));
  ASSERT_TRUE(pic.Valid());
  // The message box sits in the middle of each plot area.
  const tool::PlotLayout l = tool::LayoutPlot(tool::PlotKind::All, false, WithVcgt(kRef + "lab2lab.icm"), 0, 0);
  for (const tool::Axes& a : {*l.xy, *l.curves}) {
    const double cx = a.left + a.width / 2, cy = a.top + a.height / 2;
    int filled = 0;
    // Counts box-coloured pixels along a row of 121, 20 pixels below the centre. More than half
    // must match, which leaves room for text crossing the row.
    for (int dx = -60; dx <= 60; ++dx) filled += pic.Nearest(cx + dx, cy + 20, {255, 247, 230}, 0) <= 4;
    EXPECT_GT(filled, 60);
  }
}

TEST_F(Plot, CalibrationCurvesGetAPanelOfTheirOwn) {
  // Drawn in one process from data: tone curves of gamma 2.2 and
  // calibration channels of gamma 0.8, 1.0 (a table) and 1.3.
  tool::PlotData d;
  d.name = "made";
  d.primaries = std::array<tool::Xy, 3>{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};
  d.white = tool::Xy{0.3127, 0.3290};
  const tool::SampledCurve g22 = tool::SampleFunction([](double x) { return std::pow(x, 2.2); }, "gamma 2.20");
  d.trc = std::array<tool::SampledCurve, 3>{g22, g22, g22};
  d.vcgt =
      std::array<tool::SampledCurve, 3>{tool::SampleFunction([](double x) { return std::pow(x, 0.8); }, "formula"),
                                        tool::SampleTable({0.0, 0.25, 0.5, 0.75, 1.0}, "table of 5 entries"),
                                        tool::SampleFunction([](double x) { return std::pow(x, 1.3); }, "formula")};
  EXPECT_NEAR(*(*d.vcgt)[0].effectiveGamma, 0.8, 1e-9);
  // Evenly spaced entries equal to their inputs form the identity, so the gamma is 1.
  EXPECT_NEAR(*(*d.vcgt)[1].effectiveGamma, 1.0, 1e-9);

  const tool::PlotLayout l = tool::LayoutPlot(tool::PlotKind::All, false, true, 0, 0);
  ASSERT_TRUE(l.xy && l.curves && l.vcgt);
  // Three default panels of 640: xy, tone curves and calibration.
  EXPECT_EQ(l.width, 1920);
  const bool drawn = tool::RenderPlot(tool::PictureFormat::Png, Path("p.png").string(), l, d);
  // Runs before the assertion on the result, so the caches are released even when drawing fails.
  tool::ReleaseDrawingCaches();
  ASSERT_TRUE(drawn);
  const Picture pic(Path("p.png"));
  ASSERT_TRUE(pic.Valid());
  EXPECT_EQ(pic.width, 1920);
  const double gamma[3] = {0.8, 1.0, 1.3};
  for (int i = 0; i < 3; ++i)
    for (double x : {0.3, 0.7})
      EXPECT_LE(pic.Nearest(l.vcgt->Px(x), l.vcgt->Py(std::pow(x, gamma[i])), tool::kPrimaryMarker[std::size_t(i)]), 40)
          << i << " at " << x;
  // Without channels, no such panel.
  EXPECT_FALSE(tool::LayoutPlot(tool::PlotKind::All, false, false, 0, 0).vcgt);
  // The gamut kind leaves the calibration panel out even when the profile has channels.
  EXPECT_FALSE(tool::LayoutPlot(tool::PlotKind::Gamut, false, true, 0, 0).vcgt);
}

// A channel that does not span 0 ... 1 has the effective gamma of `show`
// in the plot's legend: the curve's, relative to its ends.
TEST_F(Plot, CalibrationLegendGivesTheGammaShowGives) {
  // A missing synthcal fails the test instead of skipping it.
  ASSERT_EQ(std::system("command -v synthcal >/dev/null"), 0) << "ArgyllCMS's synthcal is missing";
  // Red 0.95 x^1.05, as ArgyllCMS makes it, put in a profile by `create`.
  const Result cal = toolrun::Capture("cd " + Quote(dir_.string()) + " && synthcal -p 1.05 -s 0.95 s", dir_);
  ASSERT_EQ(cal.code, 0) << cal.out << cal.err;
  const Result made =
      Run({"create", TESSOKIT_EXAMPLE, "--calibration", Path("s.cal").string(), "-o", Path("synthcal.icc").string()});
  ASSERT_EQ(made.code, 0) << made.err;
  // Red a formula of gamma 1.0 over 0 ... 0.9, green one falling from 0.8
  // to 0.2 (which has none).
  Bytes formula;
  // After the signature and a reserved zero, type 1 selects the formula form: gamma, minimum and
  // maximum for red, then green, then blue. Green's minimum of 0.8 exceeds its maximum of 0.2,
  // which makes it fall.
  formula.sig("vcgt").u32(0).u32(1);
  for (double v : {1.0, 0.0, 0.9, 1.0, 0.8, 0.2, 1.0, 0.0, 1.0}) formula.s15(v);
  const std::vector<uint8_t> image = MakeProfileImage(
      {{"wtpt", Bytes().sig("XYZ ").u32(0).s15(0.9642).s15(1.0).s15(0.8249)}, {"vcgt", formula}}, 0x02100000);
  std::ofstream(Path("formula.icc"), std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));

  // NaN equals nothing, itself included, so the loop tests for it with isnan.
  const double none = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* file;
    int channel;
    double gamma;  // relative to the channel's ends; NaN: none
  };
  const char* const names[3] = {"red", "green", "blue"};
  const char* const labels[3] = {"Red", "Green", "Blue"};
  for (const Case& c : {Case{"synthcal.icc", 0, 1.05}, Case{"formula.icc", 0, 1.0}, Case{"formula.icc", 1, none}}) {
    const std::string path = Path(c.file).string();
    const std::string what = std::string(c.file) + " " + names[c.channel];
    const Result json = Run({"show", path, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    // The local result hides the json alias, so the type is spelled out in full. Before ::, lookup
    // ignores variables, so json::parse still means the class.
    const nlohmann::json shown = json::parse(json.out)["vcgt"][names[c.channel]]["effectiveGamma"];
    if (std::isnan(c.gamma))
      EXPECT_TRUE(shown.is_null()) << what;
    else
      EXPECT_NEAR(shown.get<double>(), c.gamma, 2e-3) << what;
    const Result text = Run({"show", path});
    ASSERT_EQ(text.code, 0) << text.err;
    const size_t section = text.out.find("Video-card gamma table (vcgt)");
    // The search starts at the vcgt section, so a line with the same label earlier in the report
    // is not taken. If either is missing, the result is npos and the assertion stops the test.
    const size_t at = text.out.find("\n  " + std::string(labels[c.channel]) + " ", section);
    ASSERT_NE(at, std::string::npos) << text.out;
    const std::string line = text.out.substr(at + 1, text.out.find('\n', at + 1) - at - 1);
    // The figure is whatever follows the last space on the channel's line; the legend is cut the
    // same way below.
    const std::string figure = line.substr(line.rfind(' ') + 1);

    int32_t h = 0;
    ASSERT_EQ(TessoOpen(path.c_str(), &h), TessoErrorNone);
    const auto channels = tool::ReadCalibrationChannels(h);
    TessoClose(h);
    ASSERT_TRUE(channels) << what;
    const tool::SampledCurve& curve = (*channels)[std::size_t(c.channel)];
    EXPECT_EQ(curve.effectiveGamma.has_value(), !shown.is_null()) << what;
    if (curve.effectiveGamma && shown.is_number()) {
      // Exact equality is intended: the JSON number reads back to the same double, so both sides
      // must come from the same calculation.
      EXPECT_EQ(*curve.effectiveGamma, shown.get<double>()) << what;
    }
    const std::string legend = tool::CurveLegend(labels[c.channel], curve);
    // Compared as text, so rounding and the wording for a channel without a gamma must agree too.
    EXPECT_EQ(legend.substr(legend.rfind(' ') + 1), figure) << what << ": " << legend << "\nagainst " << line;
  }
}

TEST_F(Plot, RefusesWhatItCannotDo) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const std::string out = Path("p.png").string();
  const Case cases[] = {
      {{"plot", kRef + "sRGB.icm", "-o", Path("p.gif").string()}, 2},     // no such format
      {{"plot", kRef + "sRGB.icm", "-o", out, "--size", "640"}, 2},       // not WxH
      {{"plot", kRef + "sRGB.icm", "-o", out, "--size", "50x50"}, 2},     // too small
      {{"plot", kRef + "sRGB.icm", "-o", out, "--size", "9000x640"}, 2},  // too large
      {{"plot", kRef + "sRGB.icm", "-o", out, "--kind", "vcgt"}, 2},      // no such kind
      {{"plot", kRef + "sRGB.icm"}, 2},                                   // no output
      {{"plot", kRef + "ColorChecker.cie", "-o", out}, 1},                // not a profile
      {{"plot", Path("none.icc").string(), "-o", out}, 1},                // no file
      {{"plot", kRef + "sRGB.icm", "-o", Path("no/p.png").string()}, 1},  // no folder
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    // Exit code 2 means the command line is wrong; 1 means it was understood but a file could not
    // be read or written.
    EXPECT_EQ(r.code, c.code) << c.args.back() << ": " << r.err;
    EXPECT_FALSE(r.err.empty());
    // The cases share one folder, so a p.png left by any of them also fails those that follow.
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
