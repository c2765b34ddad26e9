// The inverse tables of LUT display profiles (src/profiling/lut_inverse.h),
// read by Little CMS and ArgyllCMS's xicclu: PCS to device and back, the
// clip of colours the display cannot show, every intent, both versions.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "portable.h"
#include "profiling/lut_inverse.h"
#include "profiling/messages.h"
#include "tessokit.h"
#include "tool_run.h"

namespace {

using Vec = std::array<double, 3>;
using tesso::profiling::ForwardFunction;

constexpr Vec kD50{0.9642, 1.0, 0.8249};

colour Colour(double X, double Y, double Z) {
  colour c;
  std::memset(&c, 0, sizeof c);
  c.X = X;
  c.Y = Y;
  c.Z = Z;
  return c;
}

// A display of sRGB-like primaries under a D50 white, gamma 2.2, black
// 0.3 % of white: its matrix/TRC profile.
int32_t DisplayProfile(uint32_t version) {
  TessoExtDisplayData d;
  std::memset(&d, 0, sizeof d);
  d.whiteLuminance = 120.0;
  d.white = Colour(96.42, 100.0, 82.49);
  d.black = Colour(0.29, 0.3, 0.25);
  d.red = Colour(43.9, 22.5, 1.6);
  d.green = Colour(38.7, 71.9, 10.0);
  d.blue = Colour(14.6, 6.4, 71.6);
  for (TessoExtTRC* t : {&d.redTRC, &d.greenTRC, &d.blueTRC}) {
    t->type = TessoExtTRCGamma;
    t->gamma = 2.2;
  }
  return TessoExtCreateDisplayProfile(version, "inverse test", nullptr, d, TessoExtBlackLevelNotReflected,
                                      TessoExtBlackLevelReflected);
}

std::vector<uint8_t> Bytes(int32_t h) {
  std::vector<uint8_t> bytes(1);
  uint32_t size = 0;
  EXPECT_EQ(TessoGetBytes(h, bytes.data(), 1), TessoErrorBufferSize);
  EXPECT_EQ(TessoGetSize(h, &size), TessoErrorNone);
  bytes.resize(size);
  EXPECT_EQ(TessoGetBytes(h, bytes.data(), size), TessoErrorNone);
  return bytes;
}

struct ProfileClose {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

Profile Open(const std::vector<uint8_t>& bytes) {
  return Profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

// The matrix/TRC model of a profile as Little CMS reads it.
struct MatrixModel {
  std::array<Vec, 3> colorant;
  std::array<const cmsToneCurve*, 3> curve;
  Profile profile;

  explicit MatrixModel(Profile p) : profile(std::move(p)) {
    const cmsTagSignature col[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    const cmsTagSignature trc[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
      const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), col[c]));
      colorant[c] = {xyz->X, xyz->Y, xyz->Z};
      curve[c] = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), trc[c]));
    }
  }
  Vec operator()(const Vec& rgb) const {
    Vec xyz{};
    for (int c = 0; c < 3; ++c) {
      const double l = cmsEvalToneCurveFloat(curve[c], cmsFloat32Number(rgb[c]));
      for (int i = 0; i < 3; ++i) xyz[i] += colorant[c][i] * l;
    }
    return xyz;
  }
};

// A panel with a white subpixel: the primaries add, and a white adds
// with the least of the three channels' light; scaled to D50 at full
// drive, over a black of 0.3 %.
Vec WhiteSubpixel(const Vec& rgb) {
  const std::array<Vec, 3> primary{Vec{0.30, 0.16, 0.012}, Vec{0.26, 0.50, 0.07}, Vec{0.10, 0.045, 0.50}};
  const Vec black{0.0029, 0.003, 0.0025};
  Vec light;
  for (int c = 0; c < 3; ++c) light[c] = std::pow(std::clamp(rgb[c], 0.0, 1.0), 2.2);
  const double w = std::min({light[0], light[1], light[2]});
  Vec xyz = black;
  for (int i = 0; i < 3; ++i) {
    const double sum = primary[0][i] + primary[1][i] + primary[2][i];
    const double white = kD50[i] - black[i] - sum;  // what the white subpixel adds
    for (int c = 0; c < 3; ++c) xyz[i] += primary[c][i] * light[c];
    xyz[i] += white * w;
  }
  return xyz;
}

// Channels that leak into each other by level: each channel's light
// gains a share of the product of the two others'; scaled to D50 at
// full drive, over a black of 0.3 %.
Vec Crosstalk(const Vec& rgb) {
  const std::array<Vec, 3> primary{Vec{0.4361, 0.2225, 0.0139}, Vec{0.3851, 0.7169, 0.0971},
                                   Vec{0.1431, 0.0606, 0.7141}};
  constexpr double leak = 0.08;
  Vec light;
  for (int c = 0; c < 3; ++c) light[c] = std::pow(std::clamp(rgb[c], 0.0, 1.0), 2.2);
  const Vec mixed{light[0] + leak * light[1] * light[2], light[1] + leak * light[0] * light[2],
                  light[2] + leak * light[0] * light[1]};
  Vec xyz{};
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) xyz[i] += primary[c][i] / (1.0 + leak) * mixed[c];
    xyz[i] = 0.003 * kD50[i] + 0.997 * xyz[i] * kD50[i] / (primary[0][i] + primary[1][i] + primary[2][i]);
  }
  return xyz;
}

// A model's A2B0, written through the exports: gamma input curves, a
// table of g points of the model in light, identity output curves. For
// the white-subpixel panel 5 points are exact under tetrahedral
// interpolation: the model is linear in light wherever the channels'
// order is fixed.
void WriteA2B0(int32_t h, uint32_t version, const ForwardFunction& model, int g) {
  const uint32_t grid[3] = {uint32_t(g), uint32_t(g), uint32_t(g)};
  std::vector<double> gamma(4096), table;
  for (int k = 0; k < 4096; ++k) gamma[k] = std::pow(k / 4095.0, 2.2);
  for (int r = 0; r < g; ++r)
    for (int gg = 0; gg < g; ++gg)
      for (int b = 0; b < g; ++b) {
        // The node's light, as drive for the model.
        const Vec xyz = model(
            {std::pow(r / (g - 1.0), 1 / 2.2), std::pow(gg / (g - 1.0), 1 / 2.2), std::pow(b / (g - 1.0), 1 / 2.2)});
        table.insert(table.end(), xyz.begin(), xyz.end());
      }
  const uint32_t xyzSpace = 0x58595A20;
  if ((version >> 24) == 2) {
    ASSERT_EQ(TessoSetAToB0TagBasic(h, 3, grid, 3, 0x6D667432, 2), TessoErrorNone);
    for (int c = 0; c < 3; ++c) ASSERT_EQ(TessoSetAToB0TagInputChannelInLutType(h, c, 4096, gamma.data()), 0);
    ASSERT_EQ(TessoSetAToB0TagCLUTEntriesInLutType(h, xyzSpace, table.data()), TessoErrorNone);
  } else {
    ASSERT_EQ(TessoSetAToB0TagBasic(h, 3, grid, 3, 0x6D414220, 2), TessoErrorNone);
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(TessoSetAToB0TagACurveEntriesInLutAtoBType(h, c, 4096, gamma.data()), TessoErrorNone);
      ASSERT_EQ(TessoSetAToB0TagBCurveIdentityInLutAtoBType(h, c), TessoErrorNone);
    }
    ASSERT_EQ(TessoSetAToB0TagCLUTEntriesInLutAtoBType(h, xyzSpace, table.data()), TessoErrorNone);
  }
}

struct TransformDelete {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Transform = std::unique_ptr<void, TransformDelete>;

// Lab (D50) to the profile's device values and back, through Little CMS.
struct RoundTrip {
  Profile lab{cmsCreateLab4Profile(nullptr)};
  Transform out[3], in;
  explicit RoundTrip(cmsHPROFILE p) {
    for (int intent = 0; intent < 3; ++intent) {
      out[intent].reset(cmsCreateTransform(lab.get(), TYPE_Lab_DBL, p, TYPE_RGB_DBL, cmsUInt32Number(intent),
                                           cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
      EXPECT_NE(out[intent], nullptr) << "intent " << intent;
    }
    in.reset(cmsCreateTransform(p, TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    EXPECT_NE(in, nullptr);
  }
  Vec Device(const cmsCIELab& lab, int intent = INTENT_RELATIVE_COLORIMETRIC) const {
    double rgb[3];
    cmsDoTransform(out[intent].get(), &lab, rgb, 1);
    return {rgb[0], rgb[1], rgb[2]};
  }
  cmsCIELab Lab(const Vec& rgb) const {
    cmsCIELab lab;
    const double v[3] = {rgb[0], rgb[1], rgb[2]};
    cmsDoTransform(in.get(), v, &lab, 1);
    return lab;
  }
};

cmsCIELab ToLab(const Vec& xyz) {
  const cmsCIEXYZ x{xyz[0], xyz[1], xyz[2]};
  cmsCIELab lab;
  cmsXYZ2Lab(cmsD50_XYZ(), &lab, &x);
  return lab;
}

enum class Model { Matrix, WhiteSubpixel, Crosstalk, CrosstalkThroughLcms };

struct Case {
  const char* name;
  uint32_t version;
  Model model;
  uint32_t grid;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A model sampled as WriteA2B0 writes it and interpolated as Little CMS
// interpolates that table (tetrahedral, in light), in double precision: a
// forward function of the kind a fitted LUT model is.
struct TableForward {
  int g;
  std::vector<Vec> node;
  TableForward(const ForwardFunction& model, int points) : g(points) {
    for (int r = 0; r < g; ++r)
      for (int gg = 0; gg < g; ++gg)
        for (int b = 0; b < g; ++b)
          node.push_back(model(
              {std::pow(r / (g - 1.0), 1 / 2.2), std::pow(gg / (g - 1.0), 1 / 2.2), std::pow(b / (g - 1.0), 1 / 2.2)}));
  }
  Vec operator()(const Vec& rgb) const {
    int base[3];
    double f[3];
    for (int c = 0; c < 3; ++c) {
      const double p = std::pow(std::clamp(rgb[c], 0.0, 1.0), 2.2) * (g - 1);
      base[c] = std::min(int(p), g - 2);
      f[c] = p - base[c];
    }
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return f[a] > f[b]; });
    const int stride[3] = {g * g, g, 1};
    int at = base[0] * stride[0] + base[1] * stride[1] + base[2] * stride[2];
    Vec xyz{};
    double last = 1.0;
    for (int k = 0; k <= 3; ++k) {
      const double w = last - (k < 3 ? f[order[k]] : 0.0);
      for (int i = 0; i < 3; ++i) xyz[i] += w * node[at][i];
      if (k < 3) {
        last = f[order[k]];
        at += stride[order[k]];
      }
    }
    return xyz;
  }
};

// The device-to-PCS transform of a profile through Little CMS, as a
// forward function.
struct LcmsForward {
  Profile profile;
  Transform transform;
  explicit LcmsForward(const std::vector<uint8_t>& bytes) : profile(Open(bytes)) {
    const Profile xyz(cmsCreateXYZProfile());
    transform.reset(cmsCreateTransform(profile.get(), TYPE_RGB_DBL, xyz.get(), TYPE_XYZ_DBL,
                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  }
  Vec operator()(const Vec& rgb) const {
    cmsCIEXYZ xyz;
    cmsDoTransform(transform.get(), rgb.data(), &xyz, 1);
    return {xyz.X, xyz.Y, xyz.Z};
  }
};
// The profile of each case, made once for all its tests.
struct Built {
  int32_t handle = 0;
  ForwardFunction forward;
  Profile profile;
};

class Inverse : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    std::unique_ptr<Built>& b = built_[c.name];
    if (!b) {
      b = std::make_unique<Built>();
      b->handle = DisplayProfile(c.version);
      ASSERT_NE(b->handle, 0);
      if (c.model == Model::WhiteSubpixel) {
        WriteA2B0(b->handle, c.version, WhiteSubpixel, 5);
        b->forward = WhiteSubpixel;
      } else if (c.model == Model::Crosstalk) {
        // The forward function is the A2B0's table, interpolated.
        WriteA2B0(b->handle, c.version, Crosstalk, 9);
        auto table = std::make_shared<TableForward>(Crosstalk, 9);
        b->forward = [table](const Vec& rgb) { return (*table)(rgb); };
      } else if (c.model == Model::CrosstalkThroughLcms) {
        // The same, its forward function Little CMS's reading of the A2B0
        // (16-bit tables: a function of limited precision).
        WriteA2B0(b->handle, c.version, Crosstalk, 9);
        auto lcms = std::make_shared<LcmsForward>(Bytes(b->handle));
        b->forward = [lcms](const Vec& rgb) { return (*lcms)(rgb); };
      } else {
        auto model = std::make_shared<MatrixModel>(Open(Bytes(b->handle)));
        b->forward = [model](const Vec& rgb) { return (*model)(rgb); };
      }
      tesso::profiling::WriteInverseTags(b->handle, c.version, b->forward, c.grid);
      b->profile = Open(Bytes(b->handle));
    }
    ASSERT_NE(b->profile, nullptr);
    h_ = b->handle;
    profile_ = b->profile.get();
  }
  static void TearDownTestSuite() {
    for (auto& [name, b] : built_) TessoClose(b->handle);
    built_.clear();
  }

  // The diagonal of a grid cell in CIELAB.
  static double Cell() { return std::sqrt(100.0 * 100.0 + 431.0 * 431.0 + 172.4 * 172.4) / (GetParam().grid - 1); }

  int32_t h_ = 0;
  cmsHPROFILE profile_ = nullptr;
  static std::map<std::string, std::unique_ptr<Built>> built_;
};
std::map<std::string, std::unique_ptr<Built>> Inverse::built_;

TEST_P(Inverse, InGamutColoursRoundTripThroughLittleCms) {
  const RoundTrip t(profile_);
  double sum = 0.0, worst = 0.0;
  int n = 0;
  // Device values inside the cube (a colour at its surface may sit in a
  // grid cell that reaches out of the gamut).
  for (int r = 0; r < 9; ++r)
    for (int g = 0; g < 9; ++g)
      for (int b = 0; b < 9; ++b) {
        const Vec rgb{0.04 + 0.115 * r, 0.04 + 0.115 * g, 0.04 + 0.115 * b};
        const cmsCIELab lab = t.Lab(rgb);
        const cmsCIELab back = t.Lab(t.Device(lab));
        const double e = cmsCIE2000DeltaE(&lab, &back, 1, 1, 1);
        if (e > 1.0) {
          const Vec d = t.Device(lab);
          std::printf("rgb %.3f %.3f %.3f lab %.2f %.2f %.2f -> %.4f %.4f %.4f -> %.2f %.2f %.2f\n", rgb[0], rgb[1],
                      rgb[2], lab.L, lab.a, lab.b, d[0], d[1], d[2], back.L, back.a, back.b);
        }
        sum += e;
        worst = std::max(worst, e);
        ++n;
      }
  const double mean = sum / n;
  std::printf("%s: PCS -> device -> PCS, %d colours: mean dE2000 %.4f, max %.4f\n", GetParam().name, n, mean, worst);
  EXPECT_LE(mean, 0.2);
  EXPECT_LE(worst, 2.0);

  // The white and the black come back as themselves.
  const Vec white = t.Device(ToLab(kD50));
  for (double v : white) EXPECT_NEAR(v, 1.0, 0.002);
  const Vec black = t.Device(t.Lab({0, 0, 0}));
  for (double v : black) EXPECT_NEAR(v, 0.0, 0.01);
}

TEST_P(Inverse, ColoursOutOfGamutLandOnTheSurfaceAtTheirLightnessAndHue) {
  const RoundTrip t(profile_);
  double worstL = 0.0, worstHue = 0.0, worstFace = 0.0;
  int out = 0, far = 0;
  for (double L : {25.0, 45.0, 65.0, 85.0})
    for (int hue = 0; hue < 360; hue += 30) {
      const double angle = hue * M_PI / 180.0;
      // Nine tenths of the way to the chroma past which X, Y or Z would
      // leave 0 ... D50's, where every RGB profile's colours are: colours
      // beyond this display's.
      double lo = 0.0, hi = 400.0;
      for (int k = 0; k < 40; ++k) {
        const double c = 0.5 * (lo + hi);
        const cmsCIELab l{L, c * std::cos(angle), c * std::sin(angle)};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(cmsD50_XYZ(), &xyz, &l);
        const bool real = std::min({xyz.X, xyz.Y, xyz.Z}) >= 0.0 && xyz.X <= kD50[0] && xyz.Z <= kD50[2];
        (real ? lo : hi) = c;
      }
      const double chroma = 0.9 * lo;
      const cmsCIELab lab{L, chroma * std::cos(angle), chroma * std::sin(angle)};
      const Vec rgb = t.Device(lab);
      const cmsCIELab got = t.Lab(rgb);
      // On a face of the cube: a channel at 0 or 1.
      const double face = std::min({rgb[0], rgb[1], rgb[2], 1 - rgb[0], 1 - rgb[1], 1 - rgb[2]});
      // The hue about the black-white axis (at a lightness this far from
      // black the axis is at a* = b* = 0 within 0.1).
      const double h = std::atan2(got.b, got.a) - angle;
      const double dh = std::fabs(std::remainder(h, 2 * M_PI)) * 180.0 / M_PI;
      // Colours this display shows (light blues, say) are not judged here.
      if (std::hypot(got.a, got.b) > chroma - 5.0) continue;
      ++out;
      // On the surface, or as near as the table's interpolation between
      // clipped grid points comes.
      EXPECT_LE(face, 0.1) << "L " << L << " hue " << hue;
      worstFace = std::max(worstFace, face);
      // Colours more than two grid cells out are clipped towards the axis;
      // nearer ones blend into the table's extension of the inside.
      std::printf("all L %.0f hue %d C %.1f -> L %.2f C %.1f dh %.2f rgb %.3f %.3f %.3f\n", L, hue, chroma, got.L,
                  std::hypot(got.a, got.b), dh, rgb[0], rgb[1], rgb[2]);
      if (chroma - std::hypot(got.a, got.b) < 2 * Cell()) continue;
      ++far;
      EXPECT_NEAR(got.L, L, 0.5) << "hue " << hue;
      EXPECT_LE(dh, 2.0) << "L " << L << " hue " << hue;
      worstL = std::max(worstL, std::fabs(got.L - L));
      worstHue = std::max(worstHue, dh);
    }
  std::printf(
      "%s: 48 colours out of gamut, a channel within %.4f of a face; the %d far out: lightness within %.3f, hue"
      " within %.3f deg\n",
      GetParam().name, worstFace, far, worstL, worstHue);
  EXPECT_GE(far, 20);
}

TEST_P(Inverse, EveryIntentHoldsTheColorimetricTable) {
  const RoundTrip t(profile_);
  const bool v4 = (GetParam().version >> 24) == 4;
  for (const cmsCIELab& lab : {cmsCIELab{50, 10, -20}, cmsCIELab{80, -30, 40}, cmsCIELab{20, 5, 5}}) {
    const Vec relative = t.Device(lab);
    for (int intent : {INTENT_PERCEPTUAL, INTENT_SATURATION}) {
      const Vec other = t.Device(lab, intent);
      // Little CMS adds black point compensation to the perceptual and
      // saturation intents of version 4 profiles: only near black do
      // these differ there.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(other[c], relative[c], v4 ? 0.02 : 1e-6) << "intent " << intent;
    }
  }
}

// Lines through the PCS, from the neutral axis out past the gamut's
// surface to the edge of real colours: small steps along them make small
// steps in the colours shown (no folds, no jumps); and the neutral axis
// rises in every device value.
TEST_P(Inverse, NeighbouringColoursGetNeighbouringDeviceValues) {
  const RoundTrip t(profile_);
  double worst = 0.0;
  for (double L : {20.0, 50.0, 80.0})
    for (int hue = 0; hue < 360; hue += 15) {
      const double angle = hue * M_PI / 180.0;
      cmsCIELab last = t.Lab(t.Device({L, 0.0, 0.0}));
      for (double c = 0.25;; c += 0.25) {
        const cmsCIELab lab{L, c * std::cos(angle), c * std::sin(angle)};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
        if (std::min({xyz.X, xyz.Y, xyz.Z}) < 0.0 || xyz.X > kD50[0] || xyz.Z > kD50[2]) break;
        const cmsCIELab shown = t.Lab(t.Device(lab));
        worst = std::max(worst, cmsDeltaE(&shown, &last));
        last = shown;
      }
    }
  Vec last = t.Device({0.0, 0.0, 0.0});
  for (double L = 0.25; L <= 100.0; L += 0.25) {
    const Vec d = t.Device({L, 0.0, 0.0});
    for (int i = 0; i < 3; ++i) EXPECT_GE(d[i], last[i] - 1e-4) << "L " << L;
    last = d;
  }
  std::printf("%s: a step of 0.25 in chroma moves the colour shown by at most %.4f (dE76)\n", GetParam().name, worst);
  EXPECT_LE(worst, 2.5);
}

const Case kCases[] = {
    {"MatrixV2", 0x02020000, Model::Matrix, 33},
    {"MatrixV4", 0x04020000, Model::Matrix, 17},
    {"WhiteSubpixelV2", 0x02020000, Model::WhiteSubpixel, 33},
    {"WhiteSubpixelV4", 0x04020000, Model::WhiteSubpixel, 25},
    {"CrosstalkV2", 0x02020000, Model::Crosstalk, 17},
    {"CrosstalkThroughLcmsV4", 0x04020000, Model::CrosstalkThroughLcms, 17},
};
INSTANTIATE_TEST_SUITE_P(Displays, Inverse, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// What cannot make a table is refused with a message, and no B2A tag is
// left half made: grids outside 5 ... 33, a forward function that gives
// no numbers, a display whose white is no lighter than its black.
TEST(InverseRefusals, BadGridsModelsAndDisplaysAreRefused) {
  const int32_t h = DisplayProfile(0x02020000);
  ASSERT_NE(h, 0);
  const ForwardFunction nan = [](const Vec&) { return Vec{NAN, 0.0, 0.0}; };
  const ForwardFunction flat = [](const Vec&) { return Vec{0.2, 0.2, 0.2}; };
  const struct {
    const char* what;
    ForwardFunction forward;
    uint32_t grid;
    TessoError code;
  } cases[] = {
      {"grid 4", WhiteSubpixel, 4, TessoErrorBadValue},         {"grid 34", WhiteSubpixel, 34, TessoErrorBadValue},
      {"no function", ForwardFunction(), 17, TessoErrorFailed}, {"not a number", nan, 17, TessoErrorBadValue},
      {"no lighter white", flat, 17, TessoErrorBadValue},
  };
  for (const auto& c : cases) {
    try {
      tesso::profiling::WriteInverseTags(h, 0x02020000, c.forward, c.grid);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const tesso::profiling::Failure& f) {
      EXPECT_EQ(f.Code(), c.code) << c.what << ": " << f.what();
      EXPECT_NE(std::string(f.what()), "") << c.what;
    }
    uint32_t type = 0;
    EXPECT_NE(TessoGetBToA0TagInfo(h, nullptr, nullptr, nullptr, nullptr, &type), TessoErrorNone) << c.what;
  }
  TessoClose(h);
}

// ArgyllCMS's xicclu reads the inverse table of a version 2 profile.
TEST(InverseXicclu, ReadsTheInverseTableOfAVersion2Profile) {
  const std::filesystem::path dir = portable::MakeTempDir("tessokit-inverse");
  const int32_t h = DisplayProfile(0x02020000);
  ASSERT_NE(h, 0);
  WriteA2B0(h, 0x02020000, WhiteSubpixel, 5);
  tesso::profiling::WriteInverseTags(h, 0x02020000, WhiteSubpixel, 17);
  ASSERT_EQ(TessoSave(h, portable::PathText(dir / "lut.icc").c_str()), TessoErrorNone);
  const Profile p = Open(Bytes(h));
  TessoClose(h);
  const RoundTrip t(p.get());
  // XYZ in, device values out; one line per colour.
  const std::vector<Vec> xyz{kD50, WhiteSubpixel({0.5, 0.5, 0.5}), WhiteSubpixel({0.8, 0.3, 0.1}),
                             WhiteSubpixel({0.2, 0.6, 0.9})};
  std::string input;
  for (const Vec& v : xyz)
    input += std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
  toolrun::WriteText(dir / "in.txt", input);
  const toolrun::Result r = toolrun::Capture("xicclu -v0 -fb -ir -px " + toolrun::Quote((dir / "lut.icc").string()),
                                             dir, (dir / "in.txt").string());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  std::istringstream lines(r.out);
  std::string line;
  size_t n = 0;
  while (std::getline(lines, line) && n < xyz.size()) {
    if (line.empty()) continue;
    Vec rgb;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf", &rgb[0], &rgb[1], &rgb[2]), 3) << line;
    const Vec ours = t.Device(ToLab(xyz[n]));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], ours[c], 0.002) << line;
    ++n;
  }
  EXPECT_EQ(n, xyz.size()) << r.out;
  std::filesystem::remove_all(dir);
}

}  // namespace
