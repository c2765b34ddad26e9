// The tessokit tool end to end: the real binary makes profiles from
// measurement files, Little CMS reads them, `show --json` reads them back,
// and bad input is refused with the JSON path named and nothing written.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "portable.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using toolrun::Quote;
using toolrun::ReadText;
using toolrun::Result;
using toolrun::WriteText;

// Parses the file again on each call, so a test may edit what it gets without touching what the
// next caller sees.
json Example() { return json::parse(ReadText(TESSOKIT_EXAMPLE)); }

// Each test runs in a scratch folder of its own.
class Tool : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = portable::MakeTempDir("tessokit-tool"); }
  // Runs after a failed ASSERT too, since that merely returns from the test body, so a failing
  // test also clears its folder.
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  // Runs the tool with the arguments (each quoted for the shell), its
  // standard input from the file given.
  Result Run(const std::vector<std::string>& args, const std::string& input = portable::kNullDevice) const {
    // With the null device as default input, a tool that reads standard input meets the end of the
    // file at once instead of waiting on a terminal. What the tool prints lands in dir_ as the
    // files stdout and stderr; tests below list the folder or open that output and rely on those
    // names.
    return toolrun::Capture(toolrun::CommandLine(TESSOKIT_TOOL, args), dir_, input);
  }

  // Hands back the path as text, so the call can stand directly in an argument list for Run.
  std::string WriteJson(const std::string& name, const json& doc) const {
    WriteText(Path(name), doc.dump(2));
    return Path(name).string();
  }

  fs::path dir_;
};

// The example with its green table resampled to n entries.
json ExampleWithTable(std::size_t n) {
  json doc = Example();
  const std::vector<double> t = doc["trc"]["green"]["table"].get<std::vector<double>>();
  std::vector<double> r(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Spreads the n samples evenly so that the ends meet the ends: going from 256 entries to 1024,
    // sample 1 sits at 255 / 1023 = 0.249 and sample 1023 at 255. With n = 256 each position is a
    // whole number and the values stay as they were, up to rounding. n must be at least 2, or this
    // divides by zero.
    const double pos = double(i) * double(t.size() - 1) / double(n - 1);
    // The last sample falls exactly on the last entry, where k + 1 would run off the end. Holding
    // k at size - 2 gives a fraction of 1 there, which yields the last entry.
    const std::size_t k = std::min(std::size_t(pos), t.size() - 2);
    r[i] = t[k] + (pos - double(k)) * (t[k + 1] - t[k]);
  }
  doc["trc"]["green"]["table"] = r;
  return doc;
}

// ---- What the measurements say, computed here from the example ----

using Vec = std::array<double, 3>;

// Takes either form a colour may have in the file, XYZ or chromaticity with Y. For x = 0.3, y =
// 0.6, Y = 60 the result is {30, 60, 10}; y must not be zero.
Vec ColourOf(const json& c) {
  if (c.contains("X")) return {c["X"].get<double>(), c["Y"].get<double>(), c["Z"].get<double>()};
  const double x = c["x"], y = c["y"], Y = c["Y"];
  return {x * Y / y, Y, (1 - x - y) * Y / y};
}

// The scale of v cancels out, so a colour in measured units can be compared with one whose white
// has Y = 1: {30, 60, 10} and {0.3, 0.6, 0.1} both give 0.3, 0.6. The sum must not be zero.
std::array<double, 2> Xy(const Vec& v) {
  const double s = v[0] + v[1] + v[2];
  return {v[0] / s, v[1] / s};
}

// Bradford adaptation of v from the white w to D50.
Vec AdaptToD50(const Vec& v, const Vec& w) {
  static const double B[3][3] = {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
  // The inverse of B, rounded to seven decimals; the two matrices have to change together.
  static const double Binv[3][3] = {
      {0.9869929, -0.1470543, 0.1599627}, {0.4323053, 0.5183603, 0.0492912}, {-0.0085287, 0.0400428, 0.9684867}};
  const Vec d50 = {0.9642, 1.0, 0.8249};
  auto mul = [](const double(&m)[3][3], const Vec& a) {
    return Vec{m[0][0] * a[0] + m[0][1] * a[1] + m[0][2] * a[2], m[1][0] * a[0] + m[1][1] * a[1] + m[1][2] * a[2],
               m[2][0] * a[0] + m[2][1] * a[1] + m[2][2] * a[2]};
  };
  const Vec cw = mul(B, w), cd = mul(B, d50), cv = mul(B, v);
  // Scales each cone response by D50 over the source white, so v = w comes out as D50 itself, up
  // to the rounding of Binv. v and w must share one unit, which then cancels and leaves a result
  // relative to a white of Y = 1.
  return mul(Binv, Vec{cv[0] * cd[0] / cw[0], cv[1] * cd[1] / cw[1], cv[2] * cd[2] / cw[2]});
}

// A measured curve's output at x (tables interpolated linearly).
double CurveAt(const json& c, double x) {
  if (c.contains("gamma")) return std::pow(x, c["gamma"].get<double>());
  if (c.contains("table")) {
    const std::vector<double> t = c["table"].get<std::vector<double>>();
    // At x = 0.5 a table of 256 entries is read at 127.5, halfway between entries 127 and 128. The
    // clamp on the next line keeps x = 1 inside the table.
    const double pos = x * double(t.size() - 1);
    const std::size_t k = std::min(std::size_t(pos), t.size() - 2);
    return t[k] + (pos - double(k)) * (t[k + 1] - t[k]);
  }
  const json& p = c["parametric"];
  // A mismatch is recorded but does not stop the function, which goes on to use the five
  // parameters as type 3.
  EXPECT_EQ(p["type"], 3);  // the example's form
  const std::vector<double> g = p["params"].get<std::vector<double>>();
  // The parameters are ordered g, a, b, c, d: from d upwards the curve is (a x + b) to the power
  // g, below it the straight line c x.
  return x >= g[4] ? std::pow(g[1] * x + g[2], g[0]) : g[3] * x;
}

// ---- Little CMS as the reader ----

struct Lcms {
  // If the file cannot be opened, the other two handles stay null as well, so a non-null transform
  // shows that both steps worked. Tests must check it before they convert a colour.
  explicit Lcms(const fs::path& path) : profile(cmsOpenProfileFromFile(path.string().c_str(), "r")) {
    if (!profile) return;
    xyz = cmsCreateXYZProfile();
    // Relative colorimetric intent brings the device white to D50, which the expected values
    // assume. Without optimization Little CMS evaluates the profile's own curves and matrix rather
    // than a precomputed shortcut, so its approximations do not eat into the tolerances.
    transform = cmsCreateTransform(profile, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                   cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  }
  // Each handle is tested because the constructor may have stopped early. The transform goes
  // first, then the profiles it was built from.
  ~Lcms() {
    if (transform) cmsDeleteTransform(transform);
    if (xyz) cmsCloseProfile(xyz);
    if (profile) cmsCloseProfile(profile);
  }
  // RGB 0 ... 1 to PCS XYZ (Y of the white 1).
  Vec operator()(double r, double g, double b) const {
    // The layout must match the formats given to cmsCreateTransform: three doubles in, one
    // cmsCIEXYZ of doubles out. The final 1 in the call counts pixels, not channels.
    const double rgb[3] = {r, g, b};
    cmsCIEXYZ out{};
    cmsDoTransform(transform, rgb, &out, 1);
    return {out.X, out.Y, out.Z};
  }
  cmsHPROFILE profile = nullptr, xyz = nullptr;
  cmsHTRANSFORM transform = nullptr;
};

// ---- create -> show -> Little CMS, for both versions and both table lengths ----

struct Form {
  // Used both as the argument of --icc-version and as a number through std::stod, so it has to be
  // plain "major.minor" text.
  const char* version;
  std::size_t entries;
};

// GoogleTest finds this by argument-dependent lookup and prints it when a case fails; it must stay
// in the namespace of Form.
void PrintTo(const Form& f, std::ostream* os) { *os << "version " << f.version << ", " << f.entries << " entries"; }

class CreateProfile : public Tool, public ::testing::WithParamInterface<Form> {};

TEST_P(CreateProfile, LittleCmsReadsTheMeasurementsBack) {
  const Form form = GetParam();
  const json m = ExampleWithTable(form.entries);
  const std::string input = WriteJson("display.json", m);
  const fs::path icc = Path("display.icc");
  WriteText(icc, "an older file, replaced once the new profile is complete");

  const Result made = Run({"create", input, "-o", icc.string(), "--icc-version", form.version});
  // Stops here on failure, because all later steps read the profile this run should have written.
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(made.err, "");

  const Result shown = Run({"show", icc.string()});
  ASSERT_EQ(shown.code, 0) << shown.err;
  // The spaces are part of the match, so a change in the column width of the summary fails here.
  // Version 2.2 is expected as "2.2.0".
  EXPECT_NE(shown.out.find("Version           " + std::string(form.version) + ".0"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("table of " + std::to_string(form.entries) + " entries"), std::string::npos) << shown.out;

  const Lcms lcms(icc);
  ASSERT_NE(lcms.profile, nullptr);
  ASSERT_NE(lcms.transform, nullptr);
  EXPECT_NEAR(cmsGetProfileVersion(lcms.profile), std::stod(form.version), 1e-9);
  EXPECT_EQ(cmsGetDeviceClass(lcms.profile), cmsSigDisplayClass);
  char desc[64] = {};
  cmsGetProfileInfoASCII(lcms.profile, cmsInfoDescription, "en", "US", desc, sizeof desc);
  EXPECT_STREQ(desc, "Display");
  // The pointer from cmsReadTag belongs to the open profile: it must not be freed, and it is good
  // only while lcms lives. The same holds for the green curve below.
  const auto* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.profile, cmsSigLuminanceTag));
  ASSERT_NE(lumi, nullptr);
  EXPECT_NEAR(lumi->Y, m["whiteLuminance"].get<double>(), 1e-3);
  const auto* green = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.profile, cmsSigGreenTRCTag));
  ASSERT_NE(green, nullptr);
  // Shows that the table was stored at its full length, not thinned out or replaced by a fitted
  // gamma.
  EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(green), form.entries);

  // RGB white reaches D50; each primary has the chromaticity of the
  // measured one, adapted from the measured white to D50.
  const Vec white = lcms(1, 1, 1);
  EXPECT_NEAR(white[0], 0.9642, 2e-3);
  EXPECT_NEAR(white[1], 1.0, 2e-3);
  EXPECT_NEAR(white[2], 0.8249, 2e-3);
  const Vec measuredWhite = ColourOf(m["white"]);
  const char* const names[3] = {"red", "green", "blue"};
  std::array<Vec, 3> primaries;
  for (int c = 0; c < 3; ++c) {
    // The comparisons turn into 1.0 or 0.0, so each pass lights one channel fully and leaves the
    // other two dark.
    primaries[c] = lcms(c == 0, c == 1, c == 2);
    const auto got = Xy(primaries[c]);
    // Comparing chromaticities leaves out the luminance of each primary, which Xy divides away.
    // The expected side comes from the measurements alone, so an adaptation error in the tool
    // cannot hide in it.
    const auto want = Xy(AdaptToD50(ColourOf(m[names[c]]), measuredWhite));
    EXPECT_NEAR(got[0], want[0], 1e-3) << names[c];
    EXPECT_NEAR(got[1], want[1], 1e-3) << names[c];
  }
  // A mid grey mixes the primaries by each channel's curve at 0.5.
  double Y = 0.0;
  // In a matrix profile light adds up, so the Y of grey is each primary's Y times its curve's
  // output. If all three curves gave 0.2 at 0.5, the sum would be 0.2 of the white's Y. Taking the
  // primaries from Little CMS makes this a check of the curves and not of the matrix again.
  for (int c = 0; c < 3; ++c) Y += primaries[c][1] * CurveAt(m["trc"][names[c]], 0.5);
  EXPECT_NEAR(lcms(0.5, 0.5, 0.5)[1], Y, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Forms, CreateProfile,
                         ::testing::Values(Form{"2.2", 256}, Form{"2.2", 1024}, Form{"4.2", 256}, Form{"4.2", 1024}),
                         [](const auto& info) {
                           // Test names may hold letters, digits and underscores, so the dot of
                           // the version is left out: {"2.2", 256} becomes V2_256. Two forms with
                           // the same major version and length would clash.
                           return std::string("V") + info.param.version[0] + "_" + std::to_string(info.param.entries);
                         });

TEST_F(Tool, ShowJsonRoundTripsTheKeyValues) {
  const json m = Example();
  const fs::path icc = Path("display.icc");
  // No --icc-version is given, so the header check for 4.2.0 below also pins the default version.
  ASSERT_EQ(Run({"create", TESSOKIT_EXAMPLE, "-o", icc.string(), "--description", "Test display"}).code, 0);
  const Result shown = Run({"show", "--json", icc.string()});
  ASSERT_EQ(shown.code, 0) << shown.err;
  const json j = json::parse(shown.out);

  EXPECT_EQ(j["header"]["class"], "mntr");
  EXPECT_EQ(j["header"]["colourSpace"], "RGB");
  EXPECT_EQ(j["header"]["pcs"], "XYZ");
  EXPECT_EQ(j["header"]["version"], "4.2.0");
  EXPECT_EQ(j["header"]["creator"], "Tavi");
  EXPECT_EQ(j["header"]["manufacturer"], "Tavi");
  EXPECT_EQ(j["size"], fs::file_size(icc));
  // The size is asserted first because both records are indexed next. The description is stored
  // twice with the same text, the first time as en-US.
  ASSERT_EQ(j["description"].size(), 2u);
  EXPECT_EQ(j["description"][0], (json{{"language", "en"}, {"country", "US"}, {"text", "Test display"}}));
  EXPECT_EQ(j["description"][1]["text"], "Test display");

  std::string sigs;
  for (const json& t : j["tags"]) {
    // Joining the signatures in directory order lets one comparison catch a tag that is missing,
    // extra or moved.
    sigs += t["signature"].get<std::string>() + " ";
    EXPECT_TRUE(t["type"].is_string()) << t;
    // The sum is taken in 64 bits, so a huge offset and size cannot wrap around and appear to fit
    // in the file.
    EXPECT_LE(t["offset"].get<uint64_t>() + t["size"].get<uint64_t>(), fs::file_size(icc)) << t;
  }
  EXPECT_EQ(sigs, "desc cprt chad wtpt lumi rXYZ gXYZ bXYZ rTRC gTRC bTRC vcgt ");

  const json& d = j["display"];
  EXPECT_NEAR(d["whiteLuminance"].get<double>(), m["whiteLuminance"].get<double>(), 1e-3);
  const auto white = Xy(ColourOf(m["white"]));
  EXPECT_NEAR(d["white"]["x"].get<double>(), white[0], 1e-4);
  EXPECT_NEAR(d["white"]["y"].get<double>(), white[1], 1e-4);
  // Here the white's Y is expected in the unit of whiteLuminance, not scaled to 1.
  EXPECT_NEAR(d["white"]["Y"].get<double>(), m["whiteLuminance"].get<double>(), 1e-2);
  for (const char* c : {"red", "green", "blue"}) {
    // Compared with the measured values as they stand, without AdaptToD50: show has to undo the
    // adaptation stored in the profile to get back to them.
    EXPECT_NEAR(d[c]["x"].get<double>(), m[c]["x"].get<double>(), 1e-4) << c;
    EXPECT_NEAR(d[c]["y"].get<double>(), m[c]["y"].get<double>(), 1e-4) << c;
  }
  const json& trc = d["trc"];
  EXPECT_EQ(trc["red"]["kind"], "gamma");
  // The tolerance is one step of the 8.8 fixed-point number a curve tag uses for a lone gamma. 2.2
  // becomes 563 / 256 = 2.1992, which is off by 0.0008.
  EXPECT_NEAR(trc["red"]["gamma"].get<double>(), 2.2, 1.0 / 256);
  EXPECT_NEAR(trc["red"]["effectiveGamma"].get<double>(), 2.2, 1.0 / 256);
  EXPECT_EQ(trc["green"]["kind"], "table");
  EXPECT_EQ(trc["green"]["entries"], 256);
  // The effective gamma is that of the power curve with the same output at half input: an output
  // of 0.2176 at 0.5 gives log 0.2176 / log 0.5 = 2.2.
  EXPECT_NEAR(trc["green"]["effectiveGamma"].get<double>(), std::log(CurveAt(m["trc"]["green"], 0.5)) / std::log(0.5),
              1e-3);
  EXPECT_EQ(trc["blue"]["kind"], "parametric");
  EXPECT_EQ(trc["blue"]["functionType"], 3);
  const std::vector<double> want = m["trc"]["blue"]["parametric"]["params"].get<std::vector<double>>();
  const std::vector<double> got = trc["blue"]["params"].get<std::vector<double>>();
  // Must stop on a mismatch, or the loop could index past the end of got.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << i;
}

// The two black switches reach the profile: the curves start at the black
// ratio, and the primaries lose the other channels' light (more saturated).
TEST_F(Tool, BlackLevelSwitches) {
  const json m = Example();
  // Both Y values are in the same unit, so the ratio has none: a black of 0.2 against a white of
  // 100 gives 0.002.
  const double ratio = ColourOf(m["black"])[1] / ColourOf(m["white"])[1];
  const fs::path plain = Path("plain.icc"), curves = Path("curves.icc"), primaries = Path("primaries.icc");
  // The three profiles share one input and differ by at most one switch each, so a difference from
  // the plain one can be put down to that switch.
  ASSERT_EQ(Run({"create", TESSOKIT_EXAMPLE, "-o", plain.string()}).code, 0);
  ASSERT_EQ(Run({"create", TESSOKIT_EXAMPLE, "-o", curves.string(), "--black-in-curves"}).code, 0);
  ASSERT_EQ(Run({"create", TESSOKIT_EXAMPLE, "-o", primaries.string(), "--black-in-primaries"}).code, 0);
  const Lcms p(plain), c(curves), q(primaries);
  ASSERT_TRUE(p.transform && c.transform && q.transform);

  EXPECT_NEAR(p(0, 0, 0)[1], 0.0, 1e-5);
  // Red's gamma curve takes no offset; green's table and blue's curve do.
  EXPECT_NEAR(c(0, 0, 0)[1], (p(0, 1, 0)[1] + p(0, 0, 1)[1]) * ratio, 2e-5);
  // Lifting the foot of the curves must leave their top alone, so white still reaches 1.
  EXPECT_NEAR(c(1, 1, 1)[1], 1.0, 2e-3);
  // More saturated means a larger x for red and a larger y for green. The margin of 1e-4 keeps
  // mere rounding from passing as a change.
  EXPECT_GT(Xy(q(1, 0, 0))[0], Xy(p(1, 0, 0))[0] + 1e-4);
  EXPECT_GT(Xy(q(0, 1, 0))[1], Xy(p(0, 1, 0))[1] + 1e-4);
}

// ---- Bad measurement files: exit 1, the JSON path named, nothing written ----

struct BadCase {
  const char* name;
  std::function<void(json&)> edit;  // null: the text below is the whole file
  const char* text;
  const char* message;  // expected in stderr, after the file name
};

TEST_F(Tool, BadMeasurementFilesAreRefused) {
  // Each edit starts from the valid example and spoils one thing, so the message expected has a
  // single cause. Erasing index 255 takes the last of 256 entries. In the text that is not JSON,
  // the second comma is the 19th character, hence column 19.
  const BadCase cases[] = {
      {"missing white", [](json& d) { d.erase("white"); }, nullptr, "white: missing"},
      {"missing curve", [](json& d) { d["trc"].erase("blue"); }, nullptr, "trc.blue: missing"},
      {"missing Z", [](json& d) { d["white"].erase("Z"); }, nullptr, "white.Z: missing"},
      {"table of 255", [](json& d) { d["trc"]["green"]["table"].erase(255); }, nullptr,
       "trc.green.table: 255 entries, expected 256 or 1024"},
      {"value above 1", [](json& d) { d["trc"]["green"]["table"][17] = 1.5; }, nullptr,
       "trc.green.table[17]: 1.5 is outside 0 to 1"},
      {"negative value", [](json& d) { d["trc"]["green"]["table"][3] = -0.01; }, nullptr,
       "trc.green.table[3]: -0.01 is outside 0 to 1"},
      {"string number", [](json& d) { d["red"]["x"] = "0.64"; }, nullptr, "red.x: must be a number, not a string"},
      {"string in table", [](json& d) { d["trc"]["green"]["table"][9] = "x"; }, nullptr,
       "trc.green.table[9]: must be a number, not a string"},
      {"chromaticity Y = 0", [](json& d) { d["blue"]["Y"] = 0; }, nullptr, "blue.Y: must be above 0"},
      {"chromaticity y = 0", [](json& d) { d["green"]["y"] = 0; }, nullptr, "green.y: must be above 0"},
      {"white Y = 0", [](json& d) { d["white"]["Y"] = 0; }, nullptr, "white.Y: must be above 0"},
      {"gamma too large", [](json& d) { d["trc"]["red"]["gamma"] = 300; }, nullptr, "trc.red.gamma: 300 is outside"},
      {"parameter count", [](json& d) { d["trc"]["blue"]["parametric"]["params"] = {2.4}; }, nullptr,
       "trc.blue.parametric.params: 1 values, function type 3 takes 5"},
      {"unknown member", [](json& d) { d["whiteLuminence"] = 100; }, nullptr, "whiteLuminence: unknown member"},
      {"two forms", [](json& d) { d["trc"]["red"]["table"] = json::array(); }, nullptr,
       "trc.red: has more than one of gamma, table and parametric"},
      {"tables of two lengths", [](json& d) { d["trc"]["red"] = ExampleWithTable(1024)["trc"]["green"]; }, nullptr,
       "trc.green.table: 256 entries, but trc.red.table has 1024"},
      {"black above white", [](json& d) { d["black"]["Y"] = 200; }, nullptr, "black.Y: 200 is not below white.Y"},
      {"not JSON", nullptr, "{\"white\": {\"X\": 1,, }}", "not valid JSON: parse error at line 1, column 19"},
      {"top level array", nullptr, "[1, 2]", "(top level): must be an object, not an array"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path input = Path("bad.json"), icc = Path("out.icc");
    // An empty std::function tests false, which selects the cases given as raw text.
    if (c.edit) {
      json doc = Example();
      c.edit(doc);
      WriteJson("bad.json", doc);
    } else {
      WriteText(input, c.text);
    }
    const Result r = Run({"create", input.string(), "-o", icc.string()});
    EXPECT_EQ(r.code, 1);
    // A substring search, so the tool may add detail after the expected words; the program name,
    // file name and JSON path must come first in this order.
    EXPECT_NE(r.err.find("tessokit: " + input.string() + ": " + c.message), std::string::npos) << r.err;
    // One newline means one line of error, with no usage text or second complaint after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The output path is the same for all cases, so a profile written by one would also fail those
    // after it.
    EXPECT_FALSE(fs::exists(icc));
  }
}

TEST_F(Tool, BadInputLeavesAnExistingProfile) {
  const fs::path icc = Path("out.icc");
  WriteText(icc, "the profile of yesterday");
  json doc = Example();
  // 2 lies outside 0 to 1, so the refusal comes from checking the values, after the JSON itself
  // has parsed.
  doc["trc"]["green"]["table"][0] = 2;
  EXPECT_EQ(Run({"create", WriteJson("bad.json", doc), "-o", icc.string()}).code, 1);
  EXPECT_EQ(ReadText(icc), "the profile of yesterday");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before the comparison. An
  // exact list also catches a temporary file left behind; stdout and stderr come from Run.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bad.json", "out.icc", "stderr", "stdout"}));
}

// File names outside ASCII (and, on Windows, outside the ANSI code page)
// reach the tool and the library whole.
TEST_F(Tool, NonAsciiPaths) {
  const fs::path folder = dir_ / fs::path(u8"\u00C9cran \u65E5\u672C");
  fs::create_directory(folder);
  const fs::path in = folder / fs::path(u8"mesures \u00E9t\u00E9.json"), out = folder / fs::path(u8"\u2600.icc");
  WriteText(in, Example().dump());
  // PathText stands in for path::string(), which on Windows goes through the ANSI code page and
  // cannot carry all of these characters.
  const Result made = Run({"create", portable::PathText(in), "-o", portable::PathText(out)});
  ASSERT_EQ(made.code, 0) << made.err;
  ASSERT_TRUE(fs::exists(out));
  ASSERT_EQ(Run({"create", portable::PathText(in), "-o", portable::PathText(out)}).code, 0);  // over it
  const Result shown = Run({"show", portable::PathText(out)});
  EXPECT_EQ(shown.code, 0) << shown.err;
  EXPECT_NE(shown.out.find("mntr"), std::string::npos);
  // The measurements and the profile, nothing more: a leftover from either run would make it
  // three. The captured output goes to dir_, not to this folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// ---- The command line ----

TEST_F(Tool, ExitCodes) {
  const std::string example = TESSOKIT_EXAMPLE, out = Path("x.icc").string();
  const struct {
    std::vector<std::string> args;
    // 0 is for help, 2 for a command line the tool cannot accept, and 1 for a well-formed command
    // whose file cannot be read or written.
    int code;
    const char* output;  // expected in stdout (code 0) or stderr
  } cases[] = {
      {{"--help"}, 0, "create"},
      {{"create", "--help"}, 0, "--black-in-curves"},
      {{"show", "--help"}, 0, "--json"},
      {{"default", "--help"}, 0, "v2 or v4"},
      {{}, 2, "subcommand"},
      {{"frobnicate"}, 2, ""},
      {{"create", example}, 2, "--output"},
      {{"create", example, "-o", out, "--icc-version", "3.0"}, 2, "3.0"},
      {{"create", example, "-o", out, "--icc-version", "2.2", "--description",
        "\xC3\xA9"
        "cran"},
       2,
       "ASCII"},
      {{"default", "v3", "-o", out}, 2, "v3"},
      {{"show"}, 2, "PROFILE"},
      {{"show", example}, 1, "not an ICC profile"},
      {{"show", Path("absent.icc").string()}, 1, "cannot open the file"},
      {{"create", Path("absent.json").string(), "-o", out}, 1, "cannot open the file"},
      {{"create", example, "-o", Path("no/such/folder/x.icc").string()}, 1, "no folder"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    // Help is looked for on standard output and complaints on standard error, so text sent to the
    // wrong stream fails.
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.output), std::string::npos) << r.out << r.err;
    // The one-line rule is checked for file errors; a usage error may print more.
    if (c.code == 1) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(Tool, DefaultProfiles) {
  for (const char* v : {"v2", "v4"}) {
    SCOPED_TRACE(v);
    const fs::path icc = Path(std::string(v) + ".icc");
    ASSERT_EQ(Run({"default", v, "-o", icc.string()}).code, 0);
    const Lcms lcms(icc);
    ASSERT_NE(lcms.transform, nullptr);
    // v[1] is the digit after the "v": "v2" expects 2.2 and "v4" expects 4.2.
    EXPECT_NEAR(cmsGetProfileVersion(lcms.profile), v[1] == '2' ? 2.2 : 4.2, 1e-9);
    const Result shown = Run({"show", "--json", icc.string()});
    ASSERT_EQ(shown.code, 0) << shown.err;
    const json j = json::parse(shown.out);
    EXPECT_EQ(j["header"]["class"], "mntr");
    EXPECT_EQ(j["display"]["trc"]["red"]["kind"], "gamma");
  }
}

// Standard input and output, the null device, read-only targets and the
// input as its own output, the same on every system.
TEST_F(Tool, StreamsDevicesAndReadOnlyTargets) {
  // A copy in the scratch folder, because a later step names it as the output too and the shared
  // example must not be put at risk.
  const std::string example = WriteJson("m.json", Example());
  const fs::path file = Path("p.icc");
  ASSERT_EQ(Run({"create", example, "-o", file.string()}).code, 0);
  const std::string bytes = ReadText(file);

  // -o -: the profile's bytes on standard output, unchanged, and nothing else.
  Result r = Run({"create", example, "-o", "-"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.size(), bytes.size());
  // In an ICC header the date fills bytes 24 to 35 and the profile ID starts at 84. Two runs may
  // differ in both, so bytes 36 to 83 are compared, and the sizes above cover the length.
  EXPECT_EQ(r.out.substr(36, 48), bytes.substr(36, 48));  // past the date, up to the ID
  // Opens the captured output itself as a profile, so bytes altered on the way through the stream
  // would show beyond the header as well.
  EXPECT_NE(Lcms(Path("stdout")).transform, nullptr);

  // "-" as the input: measurements and profiles from standard input.
  r = Run({"create", "-", "-o", Path("q.icc").string()}, example);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadText(Path("q.icc")).size(), bytes.size());
  r = Run({"show", "-"}, file.string());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("(standard input)"), std::string::npos) << r.out;

  // The null device takes the bytes quietly.
  r = Run({"create", example, "-o", portable::kNullDevice});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");

  // A read-only profile is not replaced; nor is the input by its output.
  fs::permissions(file, fs::perms(0444));
  r = Run({"create", example, "-o", file.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("is read-only; not replaced"), std::string::npos) << r.err;
  // perm_options::add keeps the read bits; without it the file would be left with write permission
  // alone and ReadText below could fail. Restoring write access also matters for TearDown, since
  // Windows may refuse to delete a read-only file.
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(ReadText(file), bytes);
  r = Run({"create", example, "-o", example});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(fs::exists(example));
  // Existence alone would not show an input cut to nothing, so its size is checked too.
  EXPECT_GT(fs::file_size(example), 100u);

#ifdef _WIN32
  // Built without Cairo here: plot says so.
  r = Run({"plot", file.string(), "-o", Path("x.png").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("not built on this platform"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("x.png")));
#endif
}

}  // namespace
