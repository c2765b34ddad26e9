// Calibration curves end to end, against ArgyllCMS: synthcal makes a .cal,
// fakeread -k a .ti3 measured through it, colprof -as the profile whose
// 'vcgt' tessokit must match; iccvcgt -x / -i extract and insert a 'vcgt',
// iccdump prints one. Also the .cal and JSON readers on their own.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bytes.h"
#include "portable.h"
#include "profile_image.h"
#include "profiling/calibration.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using toolrun::Quote;
using toolrun::ReadText;
using toolrun::Result;
using toolrun::WriteText;

// Quoted once here because each use pastes it into a shell command line, where a space in the
// tool's path would split it.
const std::string kTool = Quote(TESSOKIT_TOOL);
// A reference display for fakeread.
const char* const kDisplay = "/usr/share/color/argyll/ref/sRGB.icm";

// The shared scratch folder: one calibration, one chart measured through
// it and colprof's profile of it, made once for all tests.
fs::path g_dir;

// Runs a shell command in the scratch folder.
Result Sh(const std::string& command) {
  // The && keeps a command from running anywhere else if the folder cannot be entered. File names
  // in the commands are therefore relative to g_dir, and the formula test reads the file "stdout"
  // there after a command.
  return toolrun::Capture("cd " + Quote(g_dir.string()) + " && " + command, g_dir);
}

// Reports the command, its exit code and both outputs itself, then returns false. Callers wrap it
// in ASSERT_TRUE to stop the test, since the assertion alone would say only that something was
// false.
bool Ok(const std::string& command) {
  const Result r = Sh(command);
  if (r.code == 0) return true;
  ADD_FAILURE() << command << " failed (" << r.code << "):\n" << r.out << r.err;
  return false;
}

// The 'vcgt' values as iccdump prints them, per channel. This iccdump
// reads no version 4 header, so it is shown a copy that claims version 2.1
// (the 'vcgt' tag does not depend on it).
std::vector<std::vector<long>> Dump(const std::string& profile) {
  std::string bytes = ReadText(g_dir / profile);
  // An ICC header is 128 bytes long. Anything shorter gives no channels, which the callers'
  // assertion of three channels then reports, instead of the two writes below going past the end.
  if (bytes.size() < 128) return {};
  // Byte 8 of the header is the major version and byte 9 holds the minor one in its upper half, so
  // 02 10 reads as 2.1. The change is made to the bytes in memory; the profile under test stays as
  // it was.
  bytes[8] = 0x02;
  bytes[9] = 0x10;
  // One name for all calls: dump.icc holds the profile dumped last, so two dumps are compared by
  // their returned values and not by files.
  WriteText(g_dir / "dump.icc", bytes);
  // The exit code is not looked at. If iccdump prints no channel the result is empty, and the
  // callers assert that there are three.
  const Result r = Sh("iccdump -v3 -t vcgt dump.icc");
  std::vector<std::vector<long>> channels;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    long index, value;
    // A heading opens a new channel and each "index: value" line after it goes to the channel
    // opened last. Such lines before the first heading are passed over. The index only helps to
    // recognise a line; the order of the values is the order of printing.
    if (line.find("channel #") != std::string::npos)
      channels.emplace_back();
    else if (!channels.empty() && std::sscanf(line.c_str(), " %ld: %ld", &index, &value) == 2)
      channels.back().push_back(value);
  }
  return channels;
}

// The curves of a .cal file, by our reader.
tesso::profiling::CalibrationCurves Cal(const std::string& name) {
  // Files of tessokit and of ArgyllCMS go through this one reader, so a comparison sees their
  // values and not their layout or number of digits.
  return tesso::profiling::ReadCalFile(ReadText(g_dir / name));
}

// The tolerance counts steps of the 16-bit values: 1 lets two programs round the same curve to
// 32767 and 32768. A failed ASSERT leaves this function only, and the calling test goes on with
// its next line.
void ExpectSameTables(const std::vector<std::vector<long>>& a, const std::vector<std::vector<long>>& b, long tolerance,
                      const std::string& what) {
  ASSERT_EQ(a.size(), 3u) << what;
  ASSERT_EQ(b.size(), 3u) << what;
  for (size_t c = 0; c < 3; ++c) {
    ASSERT_EQ(a[c].size(), b[c].size()) << what << " channel " << c;
    // Two empty channels would have equal sizes and pass the loop below without one comparison, so
    // a table must have at least two entries.
    ASSERT_GT(a[c].size(), 1u) << what;
    for (size_t i = 0; i < a[c].size(); ++i)
      ASSERT_LE(std::labs(a[c][i] - b[c][i]), tolerance) << what << " channel " << c << " entry " << i;
  }
}

class Calibration : public ::testing::Test {
 protected:
  // Runs once before the first test. The order matters, as each command reads what the one before
  // it wrote: cal.cal, then the chart's patches, then chart.ti3 measured through cal.cal, then
  // peer.icc. The tests must leave these files unchanged, since they share them and may run in any
  // order.
  static void SetUpTestSuite() {
    g_dir = portable::MakeTempDir("tessokit-cal");
    // Looking for every tool first gives a message that names the missing one, rather than a
    // failure halfway through the chain.
    for (const char* peer : {"synthcal", "targen", "fakeread", "colprof", "iccvcgt", "iccdump", "applycal"})
      ASSERT_TRUE(Ok(std::string("command -v ") + peer)) << "ArgyllCMS's " << peer << " is missing";
    // Per channel powers, scales and offsets: three different curves.
    ASSERT_TRUE(Ok("synthcal -p 0.8,1.0,1.25 -s 0.95,1.0,0.9 -o 0.02,0,0.01 cal"));
    // An RGB display chart: 9 steps of each single channel, 9 greys, and spread patches up to the
    // total asked for.
    ASSERT_TRUE(Ok("targen -d3 -s 9 -g 9 -f 40 chart"));
    // With -k the values are read through the curves, and the .ti3 gets them as a CAL table after
    // its measurements. Tests below rely on that table being there.
    ASSERT_TRUE(Ok("fakeread -k cal.cal " + Quote(kDisplay) + " chart"));
    ASSERT_TRUE(Ok("colprof -as -D peer -O peer.icc chart"));
  }
  // Outputs of a test stay for the tests after it until this point, so a name that one test
  // expects to be absent must not be written by another.
  static void TearDownTestSuite() { fs::remove_all(g_dir); }
};

TEST_F(Calibration, ATi3sCalibrationIsWrittenAsColprofWritesIt) {
  // Without a CAL table in the chart, the comparison below would hold for two profiles that know
  // nothing of the calibration.
  ASSERT_NE(ReadText(g_dir / "chart.ti3").find("\nCAL"), std::string::npos) << "fakeread -k wrote no CAL table";
  ASSERT_TRUE(Ok(kTool + " create chart.ti3 -o ours.icc"));
  ExpectSameTables(Dump("ours.icc"), Dump("peer.icc"), 1, "tessokit against colprof");
}

TEST_F(Calibration, NoCalibrationWritesALinearTable) {
  ASSERT_TRUE(Ok(kTool + " create chart.ti3 --no-calibration -o linear.icc"));
  const auto t = Dump("linear.icc");
  ASSERT_EQ(t.size(), 3u);
  // With 256 entries a straight ramp in 16 bits goes up by 65535 / 255 = 257, exactly: entry 128
  // is 32896 and entry 255 is 65535. The chart carries curves that are not straight, so this also
  // shows that the option sets them aside.
  for (const auto& c : t)
    for (size_t i = 0; i < c.size(); ++i) ASSERT_EQ(c[i], long(i * 257));
}

TEST_F(Calibration, ExtractedCurvesAreThoseOfIccvcgt) {
  ASSERT_TRUE(Ok(kTool + " calibration peer.icc -o ours.cal"));
  ASSERT_TRUE(Ok("iccvcgt -x peer.icc peer.cal"));
  const tesso::profiling::CalibrationCurves ours = Cal("ours.cal"), peer = Cal("peer.cal");
  // Must come before the loops: they run to the length of our curves and index the other file's
  // with it.
  ASSERT_EQ(ours.Entries(), peer.Entries());
  for (size_t c = 0; c < 3; ++c)
    for (size_t i = 0; i < ours.Entries(); ++i)
      ASSERT_NEAR(ours.curves[c][i], peer.curves[c][i], 1e-5) << c << " " << i;  // iccvcgt prints 6 digits
  // And ours is a .cal that ArgyllCMS takes.
  ASSERT_TRUE(Ok("iccvcgt -i peer.icc ours.cal back.icc"));
  // The round trip goes through decimal text and back to 16 bits, which may move a value by one
  // step.
  ExpectSameTables(Dump("back.icc"), Dump("peer.icc"), 1, "iccvcgt -i of our .cal");
  // A second ArgyllCMS program that has to accept the file. Its exit code is the whole check;
  // applied.icc is not read.
  ASSERT_TRUE(Ok("applycal ours.cal peer.icc applied.icc"));

  // -o -: the same .cal on standard output, nothing else, and no file "-".
  const Result piped = Sh(kTool + " calibration peer.icc -o -");
  ASSERT_EQ(piped.code, 0) << piped.err;
  // A status line on standard output would end up inside the .cal of whoever pipes it on.
  EXPECT_EQ(piped.out.find("Wrote"), std::string::npos) << piped.out;
  // Exact equality is right here: the same text read by the same reader gives the same doubles.
  EXPECT_EQ(tesso::profiling::ReadCalFile(piped.out).curves, ours.curves);
  EXPECT_FALSE(fs::exists(g_dir / "-"));
}

TEST_F(Calibration, ACalFileGivesTheTableIccvcgtInserts) {
  // The chart has its own curves. Leaving them out of base.icc means the table in inserted.icc can
  // only be the one iccvcgt put there.
  ASSERT_TRUE(Ok(kTool + " create chart.ti3 --no-calibration --icc-version 2.2 -o base.icc"));
  ASSERT_TRUE(Ok("iccvcgt -i base.icc cal.cal inserted.icc"));
  ASSERT_TRUE(Ok(kTool + " create chart.ti3 --calibration cal.cal -o given.icc"));
  ExpectSameTables(Dump("given.icc"), Dump("inserted.icc"), 1, "--calibration against iccvcgt -i");
}

TEST_F(Calibration, AJsonCalibrationIsWrittenAndReadsBackInLittleCms) {
  json doc = json::parse(ReadText(TESSOKIT_EXAMPLE));
  json cal;
  // Not 256, so a table brought to that usual length on the way would be noticed.
  const size_t n = 1024;
  std::vector<double> curves[3];
  for (size_t i = 0; i < n; ++i) {
    const double x = double(i) / double(n - 1);
    // The three curves differ in kind, so that swapped channels show. Green runs from 0.05 to
    // 0.95, which also shows whether the ends are forced to 0 and 1.
    curves[0].push_back(std::pow(x, 1.1));
    curves[1].push_back(0.05 + 0.9 * x);
    curves[2].push_back(std::pow(x, 0.9));
  }
  cal["red"] = curves[0];
  cal["green"] = curves[1];
  cal["blue"] = curves[2];
  doc["calibration"] = cal;
  WriteText(g_dir / "cal.json", doc.dump());
  ASSERT_TRUE(Ok(kTool + " create cal.json -o json.icc"));
  const auto t = Dump("json.icc");
  ASSERT_EQ(t.size(), 3u);
  for (size_t c = 0; c < 3; ++c) {
    ASSERT_EQ(t[c].size(), n);
    // No tolerance: each value must be stored as its nearest 16-bit step. Green's first is 0.05 x
    // 65535 = 3276.75, stored as 3277.
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(t[c][i], std::lround(curves[c][i] * 65535.0)) << c << " " << i;
  }
  const std::string bytes = ReadText(g_dir / "json.icc");
  cmsHPROFILE p = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  ASSERT_NE(p, nullptr);
  // The three curves belong to the open profile. They are valid until cmsCloseProfile and must not
  // be freed here.
  auto** lc = static_cast<cmsToneCurve**>(cmsReadTag(p, cmsSigVcgtTag));
  ASSERT_NE(lc, nullptr);
  // Every 73rd entry from 0 to 1022 gives 15 points along the curve. The tolerance of 5e-5 is
  // about three 16-bit steps, for the rounding of both the input and the stored value.
  for (size_t c = 0; c < 3; ++c)
    for (size_t i = 0; i < n; i += 73)
      EXPECT_NEAR(cmsEvalToneCurveFloat(lc[c], float(double(i) / double(n - 1))), curves[c][i], 5e-5) << c << " " << i;
  cmsCloseProfile(p);

  // --json --curves gives the values back; show names the table.
  const Result shown = Sh(kTool + " show json.icc --json --curves");
  ASSERT_EQ(shown.code, 0) << shown.err;
  const json v = json::parse(shown.out)["vcgt"];
  EXPECT_EQ(v["form"], "table");
  EXPECT_EQ(v["entries"], n);
  EXPECT_EQ(v["entrySize"], 2);
  ASSERT_EQ(v["green"]["values"].size(), n);
  // A stored value is off by at most half a step, 0.5 / 65535 = 7.6e-6, which fits within 1e-5.
  EXPECT_NEAR(v["green"]["values"][512].get<double>(), curves[1][512], 1e-5);
  EXPECT_NEAR(v["green"]["min"].get<double>(), 0.05, 1e-5);
  EXPECT_NEAR(v["red"]["effectiveGamma"].get<double>(), 1.1, 0.01);
  const Result text = Sh(kTool + " show json.icc");
  EXPECT_NE(text.out.find("Video-card gamma table (vcgt)\n  Form          table, 3 channels of 1024 entries, 16-bit"),
            std::string::npos)
      << text.out;
}

TEST_F(Calibration, ShowPrintsColordsTables) {
  const Result r = Sh(kTool + " show /usr/share/color/icc/colord/Bluish.icc --json");
  ASSERT_EQ(r.code, 0) << r.err;
  const json v = json::parse(r.out)["vcgt"];
  EXPECT_EQ(v["form"], "table");
  EXPECT_EQ(v["channels"], 3);
  EXPECT_EQ(v["entries"], 256);
  // The values are listed only when --curves asks for them.
  EXPECT_FALSE(v["red"].contains("values"));
  // iccdump prints 0 ... 65279 for its blue (tests/api/vcgt_test.cpp
  // compares every value); it is a straight ramp.
  EXPECT_NEAR(v["blue"]["max"].get<double>() * 65535.0, 65279.0, 1e-6);
  EXPECT_NEAR(v["blue"]["effectiveGamma"].get<double>(), 1.0, 0.01);
  // --curves without --json is a usage error, code 2. Input that is read and refused gives code 1
  // in the tests below.
  EXPECT_EQ(Sh(kTool + " show /usr/share/color/icc/colord/Bluish.icc --curves").code, 2);
}

// ---- Refusals: a message with the line, and nothing written ----

std::string CalText(const std::vector<std::string>& sets, const std::string& keywords = "DEVICE_CLASS \"DISPLAY\"\n",
                    const std::string& fields = "RGB_I RGB_R RGB_G RGB_B") {
  std::string t = "CAL\n\n" + keywords + "\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n" + fields +
                  "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(sets.size()) + "\nBEGIN_DATA\n";
  for (const std::string& s : sets) t += s + "\n";
  return t + "END_DATA\n";
}

// Values that a writer's rounding puts just past 0 ... 1 are read as 0 and
// 1 and stored so, not refused when the profile is made.
TEST_F(Calibration, ValuesWithinTheSlackAreStoredClamped) {
  WriteText(g_dir / "slack.cal", CalText({"0 -0.0000004 0 0", "0.5 0.5 0.5 0.5", "1 1.0000005 1 1"}));
  ASSERT_TRUE(Ok(kTool + " create chart.ti3 --calibration slack.cal -o slack.icc"));
  const auto t = Dump("slack.icc");
  ASSERT_EQ(t.size(), 3u);
  // Three sets in, three entries out: the table keeps the length of the .cal.
  ASSERT_EQ(t[0].size(), 3u);
  EXPECT_EQ(t[0].front(), 0);
  EXPECT_EQ(t[0].back(), 65535);
}

TEST_F(Calibration, AMalformedCalIsRefusedWithItsLine) {
  struct Row {
    const char* why;
    std::string text;
    const char* message;
  };
  // The first set is on line 12.
  const Row rows[] = {
      {"uneven inputs", CalText({"0 0 0 0", "0.4 0.5 0.5 0.5", "1 1 1 1"}), "line 13: RGB_I is 0.4, expected 0.5"},
      {"above 1", CalText({"0 0 0 0", "1 1 1.5 1"}), "line 13: RGB_G 1.5 is outside 0 to 1"},
      {"not a number", CalText({"0 0 0 x", "1 1 1 1"}), "line 12: RGB_B is \"x\", not a number"},
      {"one set", CalText({"0 0 0 0"}), "1 sets, expected 2 to 65535"},
      {"no RGB_B", CalText({"0 0 0 0", "1 1 1 1"}, "DEVICE_CLASS \"DISPLAY\"\n", "RGB_I RGB_R RGB_G RGB_X"),
       "line 6: the calibration table has no RGB_B field"},
      {"a printer's", CalText({"0 0 0 0", "1 1 1 1"}, "DEVICE_CLASS \"OUTPUT\"\n"),
       "line 3: DEVICE_CLASS \"OUTPUT\": not the calibration of a display"},
      {"not CGATS", "hello\n", "line 1: "},
      {"no CAL table", "CTI1\n\nBEGIN_DATA_FORMAT\nSAMPLE_ID\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n",
       "line 1: no calibration table"},
  };
  const std::string before = ReadText(g_dir / "peer.icc");
  for (const Row& r : rows) {
    WriteText(g_dir / "bad.cal", r.text);
    // Each row starts from an existing, whole output file. A refusal must leave its bytes as they
    // are, not just avoid making a new file.
    fs::copy_file(g_dir / "peer.icc", g_dir / "kept.icc", fs::copy_options::overwrite_existing);
    const Result res = Sh(kTool + " create chart.ti3 --calibration bad.cal -o kept.icc");
    EXPECT_EQ(res.code, 1) << r.why;
    EXPECT_NE(res.err.find("bad.cal: "), std::string::npos) << r.why << ": " << res.err;
    EXPECT_NE(res.err.find(r.message), std::string::npos) << r.why << ": " << res.err;
    EXPECT_EQ(ReadText(g_dir / "kept.icc"), before) << r.why << ": the output was touched";
  }
  // The same inside a .ti3: its calibration is not dropped silently.
  std::string ti3 = ReadText(g_dir / "chart.ti3");
  const size_t at = ti3.find("\nCAL");
  ASSERT_NE(at, std::string::npos);
  // Keeps the newline before CAL and puts a broken table in place of everything after it.
  ti3 = ti3.substr(0, at + 1) + CalText({"0 0 0 0", "1 1 2 1"});
  WriteText(g_dir / "bad.ti3", ti3);
  const Result res = Sh(kTool + " create bad.ti3 -o none.icc");
  EXPECT_EQ(res.code, 1);
  // The line number is left out, because it depends on how long the measured part of the chart is.
  EXPECT_NE(res.err.find("RGB_G 2 is outside 0 to 1"), std::string::npos) << res.err;
  EXPECT_FALSE(fs::exists(g_dir / "none.icc"));
  // Two options that contradict each other are a usage error. No test may write none.icc, since
  // its absence is checked after each refusal.
  EXPECT_EQ(Sh(kTool + " create chart.ti3 --no-calibration --calibration cal.cal -o none.icc").code, 2);
}

TEST_F(Calibration, AMalformedJsonCalibrationIsRefused) {
  struct Row {
    const char* why;
    json cal;
    const char* message;
  };
  // In nlohmann's braces, a list whose members are all pairs starting with a string becomes an
  // object, and others become arrays. So {0, "1"} is an array of a number and a string. Apart from
  // the first, each row breaks one rule only, so that no other error can come first.
  const Row rows[] = {
      {"not an object", json::array({1, 2}), "calibration: must be an object"},
      {"no blue", json{{"red", {0, 1}}, {"green", {0, 1}}}, "calibration.blue: missing"},
      {"lengths differ", json{{"red", {0, 1}}, {"green", {0, 0.5, 1}}, {"blue", {0, 1}}},
       "calibration.green: 3 entries, but calibration.red has 2"},
      {"one entry", json{{"red", {0}}, {"green", {0}}, {"blue", {0}}},
       "calibration.red: 1 entries, expected 2 to 65535"},
      {"out of range", json{{"red", {0, 1}}, {"green", {0, 1}}, {"blue", {0, 1.25}}},
       "calibration.blue[1]: 1.25 is outside 0 to 1"},
      {"a string", json{{"red", {0, "1"}}, {"green", {0, 1}}, {"blue", {0, 1}}},
       "calibration.red[1]: must be a number"},
      {"misspelt", json{{"red", {0, 1}}, {"green", {0, 1}}, {"blue", {0, 1}}, {"gren", {0, 1}}},
       "calibration.gren: unknown member"},
  };
  for (const Row& r : rows) {
    json doc = json::parse(ReadText(TESSOKIT_EXAMPLE));
    doc["calibration"] = r.cal;
    WriteText(g_dir / "bad.json", doc.dump());
    const Result res = Sh(kTool + " create bad.json -o none.icc");
    EXPECT_EQ(res.code, 1) << r.why;
    EXPECT_NE(res.err.find(r.message), std::string::npos) << r.why << ": " << res.err;
    EXPECT_FALSE(fs::exists(g_dir / "none.icc")) << r.why;
  }
}

TEST_F(Calibration, AFormulaIsShownAndExtractedAsItSays) {
  // Red gamma 2.2 over 0 ... 1, green 1.8 over 0.1 ... 0.9, blue 1.0 over
  // 0.05 ... 0.95, each as a 16.16 number.
  const double f[9] = {2.2, 0.0, 1.0, 1.8, 0.1, 0.9, 1.0, 0.05, 0.95};
  Bytes tag;
  // The type word 1 says formula, where 0 would say table. The nine numbers follow as gamma,
  // minimum and maximum of red, then of green, then of blue.
  tag.sig("vcgt").u32(0).u32(1);
  for (double v : f) tag.s15(v);
  const std::vector<uint8_t> image = MakeProfileImage(
      {{"wtpt", Bytes().sig("XYZ ").u32(0).s15(0.9642).s15(1.0).s15(0.8249)}, {"vcgt", tag}}, 0x02100000);
  WriteText(g_dir / "formula.icc", std::string(image.begin(), image.end()));

  const Result shown = Sh(kTool + " show formula.icc --json");
  ASSERT_EQ(shown.code, 0) << shown.err;
  const json v = json::parse(shown.out)["vcgt"];
  EXPECT_EQ(v["form"], "formula");
  const char* const names[3] = {"red", "green", "blue"};
  for (int c = 0; c < 3; ++c) {
    // A 16.16 number has steps of 1 / 65536, about 1.5e-5, so 2.2 is stored as 144179 / 65536 =
    // 2.199997. The tolerance leaves room for that.
    EXPECT_NEAR(v[names[c]]["formula"]["gamma"].get<double>(), f[3 * c], 1e-4);
    EXPECT_NEAR(v[names[c]]["effectiveGamma"].get<double>(), f[3 * c], 1e-4) << names[c];
    EXPECT_NEAR(v[names[c]]["min"].get<double>(), f[3 * c + 1], 1e-4);
    EXPECT_NEAR(v[names[c]]["max"].get<double>(), f[3 * c + 2], 1e-4);
  }

  ASSERT_TRUE(Ok(kTool + " calibration formula.icc -o formula.cal"));
  const tesso::profiling::CalibrationCurves ours = Cal("formula.cal");
  // A formula has no entries of its own; the .cal gets it sampled at 256 even inputs, i / 255.
  ASSERT_EQ(ours.Entries(), 256u);
  for (size_t c = 0; c < 3; ++c)
    for (size_t i = 0; i < 256; ++i) {
      const double x = double(i) / 255.0;
      // Minimum plus range times the power. Green at entry 128: x = 0.502, x^1.8 = 0.289, so 0.1 +
      // 0.8 x 0.289 = 0.331.
      ASSERT_NEAR(ours.curves[c][i], f[3 * c + 1] + (f[3 * c + 2] - f[3 * c + 1]) * std::pow(x, f[3 * c]), 1e-4)
          << c << " " << i;
    }
  // ArgyllCMS's iccdump reads the same formula. (Its iccvcgt -x is no
  // oracle here: it extracts a formula as one wrong curve for all three.)
  ASSERT_TRUE(Ok("iccdump -v3 -t vcgt formula.icc"));
  // Read at once, before another command run through Sh can replace it.
  const std::string dumped = ReadText(g_dir / "stdout");
  const char* const parts[3] = {"gamma", "min", "max"};
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) {
      const std::string key = std::string(names[c]) + " " + parts[k];
      const size_t at = dumped.find(key);
      ASSERT_NE(at, std::string::npos) << key << " in\n" << dumped;
      const double peer = std::atof(dumped.c_str() + dumped.find('=', at) + 1);
      // Far below one 16.16 step, so both programs must have decoded the same stored number, not
      // merely one near the value in f.
      EXPECT_NEAR(v[names[c]]["formula"][parts[k]].get<double>(), peer, 1e-7) << key;
    }
}

TEST_F(Calibration, WithoutAVcgtThereIsNoCalFile) {
  // This profile comes without a 'vcgt', so there is nothing to extract: the tool must fail and
  // leave no empty .cal behind.
  ASSERT_TRUE(Ok(kTool + " default v4 -o plain.icc"));
  const Result r = Sh(kTool + " calibration plain.icc -o plain.cal");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("has no video-card gamma table"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(g_dir / "plain.cal"));
}

}  // namespace
