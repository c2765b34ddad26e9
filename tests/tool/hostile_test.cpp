// The tessokit tool tried as a hostile user would: bad values refused with
// their place, outputs that are inputs, read-only files, links, pipes and
// devices, endless inputs, profiles built to make `show` print without end,
// and cut-short profiles.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "portable.h"
#include "ti3_chart.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using toolrun::Quote;
using toolrun::ReadText;
using toolrun::Result;
using toolrun::WriteText;

// Parses the example file again on each call, so a test can edit the document it gets without
// changing what another test or loop pass sees.
json Example() { return json::parse(ReadText(TESSOKIT_EXAMPLE)); }

// Each test gets its own fixture object and with it its own scratch folder, dir_. A test writes an
// input there, runs the tool through Run, or through Shell where it needs a pipe or a background
// job, and then looks at the exit code, the captured output and the files left in the folder.
class Hostile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = portable::MakeTempDir("tessokit-hostile"); }
  void TearDown() override {
    // Some tests take write permission away from files and folders, and entries cannot be removed
    // from a folder its owner may not write. The loop gives each entry its owner rights back
    // before the iterator steps into it; the error code keeps a dangling link from throwing here.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_);
  }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  // The tool with the arguments, as a shell command (each quoted).
  static std::string Command(const std::vector<std::string>& args) { return toolrun::CommandLine(TESSOKIT_TOOL, args); }

  // Runs a shell command line; stdin from the file given (else /dev/null).
  Result Shell(const std::string& line, const std::string& input = "/dev/null") const {
    // The braces make one compound command of a pipeline or a background job, so a redirection
    // placed after them holds for the whole line and not just for its last command.
    return toolrun::Capture("{ " + line + "; }", dir_, input);
  }
  // With /dev/null as the default input, a command that reads standard input unexpectedly meets
  // the end of the file at once instead of waiting on a terminal.
  Result Run(const std::vector<std::string>& args, const std::string& input = "/dev/null") const {
    return Shell(Command(args), input);
  }

  std::string WriteJson(const std::string& name, const json& doc) const {
    WriteText(Path(name), doc.dump(2));
    return Path(name).string();
  }
  // This member hides the free function of the same name inside the fixture, which is why the
  // tests write ::Example() when they want the document and Example(name) when they want a file.
  std::string Example(const std::string& name) const { return WriteJson(name, ::Example()); }

  fs::path dir_;
};

// Tells a display profile from anything else by letting Little CMS open the bytes. Opening reads
// the header and the tag directory but not the contents of each tag, so a true result does not
// vouch for every curve or text inside.
bool IsProfile(const std::string& bytes) {
  cmsHPROFILE p = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  if (!p) return false;
  const bool display = cmsGetDeviceClass(p) == cmsSigDisplayClass;
  // The device class is read before this close, because the handle is invalid afterwards.
  cmsCloseProfile(p);
  return display;
}

// ---- Values a profile cannot hold, or that make no display ----

struct BadValue {
  const char* name;
  std::function<void(json&)> edit;  // of the example
  const char* message;              // expected after "tessokit: FILE: "
};

// Builds {"parametric": {"type": ..., "params": [...]}}. The params follow the order of the ICC
// 'para' type: g first, then a, b, c, d, e, f as far as the function type uses them.
json Para(int type, std::vector<double> params) { return json{{"parametric", {{"type", type}, {"params", params}}}}; }

// Each case spoils one value of an otherwise sound document, so the message must name exactly that
// place. The expected text may stop before the end of the real message, since it is searched for
// as a part.
TEST_F(Hostile, ValuesWithoutSenseAreRefusedWithTheirPlace) {
  const BadValue cases[] = {
      {"gamma below 0 as a parametric exponent", [](json& d) { d["trc"]["blue"] = Para(0, {-2.2}); },
       "trc.blue.parametric.params[0]: the exponent g is -2.2; it must be above 0"},
      {"exponent 0",
       [](json& d) {
         // In type 3 the order is g, a, b, c, d, so only g is wrong here. With exponent 0 the
         // power part would be 1 at every x from d = 0.05 up.
         d["trc"]["blue"] = Para(3, {0, 1, 0, 0.1, 0.05});
       },
       "trc.blue.parametric.params[0]: the exponent g is 0"},
      {"type 1 with a = 0 never rises",
       [](json& d) {
         // Type 1 starts its power part at x = -b/a, which does not exist for a = 0; without a,
         // the power part is the constant 0.5^2.2.
         d["trc"]["blue"] = Para(1, {2.2, 0, 0.5});
       },
       "trc.blue.parametric.params[1]: a is 0, so the curve never rises"},
      {"falling power part",
       [](json& d) {
         // With a = -1 and b = 1 the curve is (1 - x)^2.2, which is 1 at x = 0 and 0 at x = 1.
         d["trc"]["blue"] = Para(3, {2.2, -1, 1, 0, 0});
       },
       "trc.blue.parametric: falls from 1 to"},
      {"falling at the threshold",
       [](json& d) {
         // Each part rises by itself, but they do not meet: the linear part 10x comes up to 5 at d
         // = 0.5, where the power part starts at (0.5 * 0.5)^2.4, about 0.036. Checking the two
         // parts separately would miss this.
         d["trc"]["blue"] = Para(3, {2.4, 0.5, 0, 10, 0.5});
       },
       "trc.blue.parametric: falls from 5 to"},
      {"no finite value",
       [](json& d) {
         // The base is x - 2, so at x = 0 the exponent 0.5 asks for the square root of -2, which
         // is not a number.
         d["trc"]["blue"] = Para(3, {0.5, 1, -2, 0, 0});
       },
       "trc.blue.parametric: has no finite value at x = 0"},
      {"ends above 1",
       [](json& d) {
         // Type 2 adds its fourth parameter to the power part, so at x = 1 the value is 1^2.2 +
         // 0.5 = 1.5.
         d["trc"]["blue"] = Para(2, {2.2, 1, 0, 0.5});
       },
       "trc.blue.parametric: ends at 1.5 at x = 1; a tone curve ends between 0 and 1"},
      {"ends at 0",
       [](json& d) {
         // With a and b both 0 the base is 0 everywhere. The curve does not fall, so only the
         // check of its end value can catch it.
         d["trc"]["blue"] = Para(3, {2.2, 0, 0, 0, 0});
       },
       "trc.blue.parametric: ends at 0 at x = 1"},
      {"decreasing table", [](json& d) { d["trc"]["green"]["table"][100] = 0.01; },
       "trc.green.table[100]: 0.01 is below the entry before it"},
      {"table of zeros", [](json& d) { d["trc"]["green"]["table"] = std::vector<double>(256, 0.0); },
       "trc.green.table: every entry is 0"},
      {"luminance beyond 'lumi'", [](json& d) { d["whiteLuminance"] = 1e300; },
       "whiteLuminance: 1e+300 cd/m² is more than a profile's 'lumi' holds"},
      {"white of 1e300",
       [](json& d) {
         // The numbers are finite and equal, so the chromaticity is that of an ordinary
         // near-white; only the size of X is out of range.
         d["white"] = {{"X", 1e300}, {"Y", 1e300}, {"Z", 1e300}};
       },
       "white: X is 1e+300, more than a profile's XYZ numbers hold"},
      {"white outside the spectral locus",
       [](json& d) {
         // x is 500 / 1001 = 0.4995 and y is 1 / 1001 = 0.0010, which lies below the line joining
         // the two ends of the spectral locus.
         d["white"] = {{"X", 500}, {"Y", 1}, {"Z", 500}};
       },
       "white: x 0.4995, y 0.0010 lies outside the spectral locus"},
      {"white outside the primaries",
       [](json& d) {
         // x + y is 0.99, so the point is still just inside the locus, whose red end runs along x
         // + y = 1. It lies to the right of the red primary at x 0.6402, so the triangle check has
         // to answer.
         d["white"] = {{"x", 0.7}, {"y", 0.29}, {"Y", 120}};
       },
       "white: x 0.7000, y 0.2900 lies outside the triangle of the primaries (red x 0.6402"},
  };
  for (const BadValue& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document for each case keeps one edit from reaching the next, where it could be
    // reported in place of the intended fault.
    json doc = ::Example();
    c.edit(doc);
    const std::string input = WriteJson("bad.json", doc);
    const Result r = Run({"create", input, "-o", Path("out.icc").string()});
    EXPECT_EQ(r.code, 1);
    // The prefix ties the message to the program and the input file, so the same words printed for
    // another file would not match.
    EXPECT_NE(r.err.find("tessokit: " + input + ": " + c.message), std::string::npos) << r.err;
    // Exactly one line break means the refusal is one line, without a second message following
    // from the first.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // All cases share this output name, so a file left by one refused run would show at once.
    EXPECT_FALSE(fs::exists(Path("out.icc")));
  }
}

// Sound curves of every function type pass the same checks.
TEST_F(Hostile, SoundParametricCurvesAreAccepted) {
  // The last curve has a jump at d = 0.04: the linear part reaches 0.07 * 0.04 = 0.0028, the power
  // part starts at 0.086^2.4 + 0.01, about 0.013. A jump upwards is accepted, and so is the end at
  // 0.95^2.4 + 0.01, about 0.89, since a curve need not end at 1.
  const json curves[] = {Para(0, {2.2}), Para(1, {2.2, 1, 0}), Para(2, {2.2, 1, 0, 0}),
                         Para(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}),
                         Para(4, {2.4, 0.9, 0.05, 0.07, 0.04, 0.01, 0.0})};
  for (const json& curve : curves) {
    SCOPED_TRACE(curve.dump());
    json doc = ::Example();
    doc["trc"]["blue"] = curve;
    const Result r = Run({"create", WriteJson("ok.json", doc), "-o", Path("ok.icc").string()});
    EXPECT_EQ(r.code, 0) << r.err;
  }
}

// ---- The JSON document itself ----

TEST_F(Hostile, DuplicateMembersAndDeepNestingAreRefusedWhileParsing) {
  // A json object keeps one value per name, so a document with duplicates cannot be built as a
  // json value. The example is turned into text and new members are spliced in around its body.
  const std::string example = ::Example().dump();
  const std::string body = example.substr(1, example.size() - 2);  // without the outer braces
  const struct {
    const char* name;
    std::string text;
    // The path in the message shows how far the parser got. For deep nesting it is cut after three
    // steps, so the message stays short however deep the document is.
    const char* message;
  } cases[] = {
      {"a member twice at the top", "{\"whiteLuminance\": 80, " + body + "}", "whiteLuminance: given twice"},
      {"a member twice inside", "{" + body + ", \"_c\": [0, {\"a\": 1, \"a\": 2}]}", "_c[1].a: given twice"},
      {"deep arrays in an ignored member",
       "{" + body + ", \"_deep\": " + std::string(1 << 20, '[') + std::string(1 << 20, ']') + "}",
       "_deep[0][0][0]...: nested deeper than 64 levels"},
      {"deep objects",
       "{" + body + ", \"_o\": " +
           [] {
             // 70 objects inside each other pass the limit of 64 by a few levels, while the array
             // case goes a million deep. That one makes about 2 MiB of text, below the 16 MiB
             // input limit, so depth and not size is what gets refused.
             std::string s;
             for (int i = 0; i < 70; ++i) s += "{\"k\": ";
             return s + "0" + std::string(70, '}');
           }() +
           "}",
       "_o.k.k.k...: nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(Path("doc.json"), c.text);
    const Result r = Run({"create", Path("doc.json").string(), "-o", Path("out.icc").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(Path("doc.json").string() + ": " + c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("out.icc")));
  }
  // Nesting up to the limit is only the document's own business.
  std::string ok = "{" + body + ", \"_ok\": " + std::string(63, '[') + std::string(63, ']') + "}";
  // The document's own object is level 1 and the 63 arrays bring the depth to exactly 64, the
  // deepest that is still accepted.
  WriteText(Path("doc.json"), ok);
  EXPECT_EQ(Run({"create", Path("doc.json").string(), "-o", Path("out.icc").string()}).code, 0);
}

// ---- Version 2 has no 'para' ----

TEST_F(Hostile, Version2HoldsTheParametricCurveAsATable) {
  const json m = ::Example();
  // The test needs a parametric curve to start from; if the example held a table here, finding a
  // table in the profile would prove nothing.
  ASSERT_TRUE(m["trc"]["blue"].contains("parametric"));
  const fs::path icc = Path("v2.icc");
  ASSERT_EQ(Run({"create", TESSOKIT_EXAMPLE, "-o", icc.string(), "--icc-version", "2.2"}).code, 0);
  const Result shown = Run({"show", "--json", icc.string()});
  ASSERT_EQ(shown.code, 0) << shown.err;
  const json j = json::parse(shown.out);
  // The check covers every tag, so a 'para' left in the red or green curve would fail as well.
  for (const json& t : j["tags"]) EXPECT_NE(t["type"], "para") << t;
  EXPECT_EQ(j["display"]["trc"]["blue"]["kind"], "table");
  EXPECT_EQ(j["display"]["trc"]["blue"]["entries"], 1024);

  // Little CMS reads the table as the measured curve.
  cmsHPROFILE p = cmsOpenProfileFromFile(icc.c_str(), "r");
  ASSERT_NE(p, nullptr);
  // The curve belongs to the profile handle and is freed by cmsCloseProfile, so it is not freed
  // here and must not be used after the close below.
  const auto* blue = static_cast<const cmsToneCurve*>(cmsReadTag(p, cmsSigBlueTRCTag));
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(blue), 1024u);
  // The comparison reads five parameters in the order g, a, b, c, d, so the example's blue curve
  // has to be of function type 3.
  const std::vector<double> g = m["trc"]["blue"]["parametric"]["params"].get<std::vector<double>>();
  // 1/32 is exact in binary, so the sum has no rounding error and the loop visits 33 points, x = 1
  // included.
  for (double x = 0.0; x <= 1.0; x += 1.0 / 32) {
    const double want = x >= g[4] ? std::pow(g[1] * x + g[2], g[0]) : g[3] * x;
    // The tolerance leaves room for the 16-bit rounding of the entries and for straight lines
    // between 1024 of them.
    EXPECT_NEAR(cmsEvalToneCurveFloat(blue, float(x)), want, 1e-3) << x;
  }
  cmsCloseProfile(p);

  // ArgyllCMS's strict reader takes every tag.
  if (std::system("command -v iccdump >/dev/null 2>&1") == 0) {
    // Runs only where iccdump is installed. Standard error is merged into the output so that a
    // complaint on either stream is found.
    const Result dump = Shell("iccdump -v3 " + Quote(icc.string()) + " 2>&1");
    EXPECT_EQ(dump.out.find("Wrong tag type"), std::string::npos) << dump.out;
    // An empty dump would also be free of "Wrong tag type"; finding the blue curve's tag shows
    // that the dump really listed the tags.
    EXPECT_NE(dump.out.find("'bTRC'"), std::string::npos) << dump.out;
  }
}

// ---- Outputs ----

TEST_F(Hostile, TheInputIsNeverItsOwnOutput) {
  const std::string input = Example("m.json");
  // Kept to compare with after each run: an error code alone would not show that the file had been
  // emptied before the refusal.
  const std::string original = ReadText(input);
  // The target is relative, so it is resolved from the folder that holds the link and not from the
  // working directory of the test.
  fs::create_symlink("m.json", Path("link.json"));
  // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
  // cannot find it out; the device and inode numbers can.
  fs::create_hard_link(input, Path("hard.json"));
  for (const std::string& output : {input, Path("link.json").string(), Path("hard.json").string()}) {
    SCOPED_TRACE(output);
    const Result r = Run({"create", input, "-o", output});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("is the measurement file itself"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(input), original);
  }
  // Standard input that is the output file.
  const Result r = Run({"create", "-", "-o", input}, input);
  // The shell redirects the file into standard input, so the command line names it only as the
  // output and no input path is there to compare.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(ReadText(input), original);
}

// Every subcommand that writes refuses an output that is one of its inputs,
// by path, link, hard link or standard input, and leaves the input whole.
TEST_F(Hostile, NoSubcommandWritesOverItsInput) {
  const std::string m = Example("m.json");
  const std::string profile = Path("p.icc").string(), svg = Path("p.svg").string(), cal = Path("c.cal").string();
  ASSERT_EQ(Run({"create", m, "-o", profile}).code, 0);
  ASSERT_EQ(Run({"create", m, "-o", svg}).code, 0);  // a profile whose name asks for a picture
  ASSERT_EQ(Run({"calibration", profile, "-o", cal}).code, 0);
  fs::create_symlink("p.icc", Path("link.icc"));
  fs::create_hard_link(profile, Path("hard.icc"));
  const struct {
    std::vector<std::string> args;
    std::string input;  // the file that must stay whole; also standard input
    const char* message;
  } cases[] = {
      {{"calibration", profile, "-o", profile}, profile, "p.icc: is the profile itself; give another output"},
      {{"calibration", profile, "-o", Path("link.icc").string()}, profile, "is the profile itself"},
      {{"calibration", Path("link.icc").string(), "-o", Path("hard.icc").string()}, profile, "is the profile itself"},
      {{"calibration", "-", "-o", profile}, profile, "is the profile itself"},
      {{"plot", svg, "-o", svg}, svg, "p.svg: is the profile itself; give another output"},
      {{"plot", "-", "-o", svg}, svg, "is the profile itself"},
      {{"create", m, "--calibration", cal, "-o", cal}, cal, "c.cal: is the calibration file itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " -o " + c.args.back());
    const std::string before = ReadText(c.input);
    const Result r = Run(c.args, c.input);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadText(c.input), before);
  }
  EXPECT_TRUE(fs::is_symlink(Path("link.icc")));
}

TEST_F(Hostile, OutputsOfEveryKind) {
  const std::string input = Example("m.json");

  // Standard output: the profile's bytes and nothing else.
  Result r = Run({"create", input, "-o", "-"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(IsProfile(r.out));
  EXPECT_EQ(r.err, "");
  // The length of this run is the reference for the ones below. Sizes and not bytes are compared
  // there, so a header field that changes between runs, such as the creation time, would not
  // matter.
  const std::string bytes = r.out;
  // The pipe to cat makes /dev/stdout a pipe in place of whatever the capture uses. The exit code
  // is that of cat, so the size and the profile check are what show the tool's success.
  r = Shell(Command({"create", input, "-o", "/dev/stdout"}) + " | cat");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.size(), bytes.size());
  EXPECT_TRUE(IsProfile(r.out));
  r = Run({"default", "v2", "-o", "-"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(IsProfile(r.out));

  // A FIFO with a reader: written directly, not replaced by a file.
  const fs::path fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader goes to the background first, because opening a FIFO for writing blocks until
  // someone opens it for reading. The final wait lets cat finish its copy before the test reads
  // it, and runs only if the tool succeeded.
  r = Shell("cat " + Quote(fifo.string()) + " >" + Quote(Path("from-fifo").string()) + " & " +
            Command({"create", input, "-o", fifo.string()}) + " && wait");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(ReadText(Path("from-fifo")).size(), bytes.size());

  // A dangling link: its target is created, the link stays.
  fs::create_symlink("made.icc", Path("link.icc"));
  r = Run({"create", input, "-o", Path("link.icc").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(Path("link.icc")));
  EXPECT_TRUE(IsProfile(ReadText(Path("made.icc"))));

  // A read-only file is kept, though its folder is writable.
  WriteText(Path("locked.icc"), "kept");
  // Replacing a file by renaming another over it needs write permission on the folder only, so the
  // file's own mode would not stop it.
  fs::permissions(Path("locked.icc"), fs::perms(0444));
  r = Run({"create", input, "-o", Path("locked.icc").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("locked.icc: is read-only; not replaced"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(Path("locked.icc")), "kept");

  // An empty path is a usage error.
  r = Run({"create", input, "-o", ""});
  // Code 2 stands for a mistake in the command line, while inputs and outputs that cannot be used
  // give 1.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("empty path"), std::string::npos) << r.err;
}

// The tool's writers, each with what its file begins with: a profile, a
// .cal, the pictures of `plot`.
struct Writer {
  const char* name;
  std::vector<std::string> args;  // before -o
  std::string ending;             // of the output's name
  std::string begins;             // the first bytes written ("" for a profile)
};

std::vector<Writer> Writers(const std::string& measurements, const std::string& profile) {
  return {{"create", {"create", measurements}, ".icc", ""},
          {"calibration", {"calibration", profile}, ".cal", "CAL"},
          {"svg", {"plot", profile}, ".svg", "<?xml"},
          {"png", {"plot", profile}, ".png", "\x89PNG"}};
}

bool IsWritten(const Writer& w, const std::string& bytes) {
  return w.begins.empty() ? IsProfile(bytes) : bytes.rfind(w.begins, 0) == 0;
}

// Every file the tool writes, not its profiles alone, is written as the
// library saves a profile: a read-only file is kept, a link is followed
// and stays a link, a dangling link gets the file it names, a FIFO is
// written directly, an existing file keeps its permission bits, and no
// temporary stays beside it.
TEST_F(Hostile, EveryOutputIsWrittenAsAProfileIsSaved) {
  const std::string m = Example("m.json"), profile = Path("p.icc").string();
  ASSERT_EQ(Run({"create", m, "-o", profile}).code, 0);
  for (const Writer& w : Writers(m, profile)) {
    SCOPED_TRACE(w.name);
    const fs::path folder = Path(w.name);
    fs::create_directory(folder);
    const auto at = [&](const std::string& name) { return (folder / (name + w.ending)).string(); };
    const auto run = [&](const std::string& output) {
      std::vector<std::string> args = w.args;
      args.insert(args.end(), {"-o", output});
      return Run(args);
    };

    WriteText(at("locked"), "kept");
    fs::permissions(at("locked"), fs::perms(0444));
    Result r = run(at("locked"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("locked" + w.ending + ": is read-only; not replaced"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(at("locked")), "kept");

    WriteText(at("real"), "yesterday's");
    fs::permissions(at("real"), fs::perms(0640));
    fs::create_symlink("real" + w.ending, at("link"));
    r = run(at("link"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(at("link")));
    EXPECT_TRUE(IsWritten(w, ReadText(at("real"))));
    EXPECT_EQ(fs::status(at("real")).permissions(), fs::perms(0640));

    fs::create_symlink("made" + w.ending, at("dangling"));
    r = run(at("dangling"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(at("dangling")));
    EXPECT_TRUE(IsWritten(w, ReadText(at("made"))));

    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    std::vector<std::string> args = w.args;
    args.insert(args.end(), {"-o", at("fifo")});
    // The reader gives up after a while should the FIFO not be written.
    r = Shell("timeout 20 cat " + Quote(at("fifo")) + " >" + Quote(at("from-fifo")) + " & " + Command(args) +
              " && wait");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_fifo(at("fifo")));
    EXPECT_TRUE(IsWritten(w, ReadText(at("from-fifo"))));
    EXPECT_EQ(r.out, "");  // no report of a file written

    // A name as long as a folder takes but for a few bytes: its temporary's
    // name is cut to fit.
    const std::string longName = (folder / (std::string(250 - w.ending.size(), 'n') + w.ending)).string();
    r = run(longName);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsWritten(w, ReadText(longName)));

    // locked, real, link, dangling, made, fifo, from-fifo, the long name:
    // no temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 8);
  }
}

// A writable file in a folder that takes no new file (owned by another
// user) is rewritten in place, by every writer.
TEST_F(Hostile, AWritableFileInAClosedFolderIsRewrittenInPlace) {
  const std::string input = Example("m.json"), profile = Path("p.icc").string();
  ASSERT_EQ(Run({"create", input, "-o", profile}).code, 0);
  const fs::path folder = Path("closed");
  fs::create_directory(folder);
  std::string asNobody;  // how a command line is run as nobody, when root
  if (geteuid() == 0) {
    // Root may write any folder: run as nobody, the folder root's.
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root";
    fs::permissions(dir_, fs::perms(0755));
    fs::permissions(folder, fs::perms(0755));
    fs::permissions(input, fs::perms(0644));
    fs::permissions(profile, fs::perms(0644));
    // The build tree may lie in a folder nobody cannot enter (a checkout in
    // a mktemp -d folder): nobody runs a copy of the tool and the library.
    const fs::path bin = Path("bin");
    fs::create_directory(bin);
    fs::copy_file(TESSOKIT_TOOL, bin / "tessokit");
    fs::copy_file(TESSOKIT_LIBRARY_FILE, bin / "libtessokit.so.1");
    fs::permissions(bin, fs::perms(0755));
    asNobody = "LD_LIBRARY_PATH=" + Quote(bin.string()) + " setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const std::vector<Writer> writers = Writers(input, profile);
  for (const Writer& w : writers) {
    const fs::path target = folder / ("display" + w.ending);
    WriteText(target, "yesterday's file");
    fs::permissions(target, fs::perms(0666));
  }
  if (asNobody.empty()) fs::permissions(folder, fs::perms(0555));
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    const fs::path target = folder / ("display" + w.ending);
    std::vector<std::string> args = w.args;
    args.insert(args.end(), {"-o", target.string()});
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    const Result r = Shell(
        asNobody.empty() ? Command(args) : asNobody + toolrun::CommandLine((Path("bin") / "tessokit").string(), args));
    ASSERT_EQ(r.code, 0) << r.err;
    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, not a new one
    EXPECT_TRUE(IsWritten(w, ReadText(target)));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), long(writers.size()));
}

// ---- Inputs ----

TEST_F(Hostile, InputsOfEveryKind) {
  const std::string input = Example("m.json"), m = input;
  Result r = Run({"create", "-", "-o", Path("stdin.icc").string()}, input);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(IsProfile(ReadText(Path("stdin.icc"))));

  r = Shell("cat " + Quote(input) + " | " + Command({"create", "-", "-o", "-"}) + " | " +
            Command({"show", "--json", "-"}));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["file"], "(standard input)");

  const fs::path fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  r = Shell("cat " + Quote(input) + " >" + Quote(fifo.string()) + " & " +
            Command({"create", fifo.string(), "-o", Path("fifo.icc").string()}) + " && wait");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(IsProfile(ReadText(Path("fifo.icc"))));

  // "-" wherever a file is read: each reads standard input as it reads the file.
  const std::string profile = Path("stdin.icc").string();
  WriteText(Path("chart.ti3"), ti3_chart::Ti3(ti3_chart::Patches(ti3_chart::Display())));
  const std::string chart = Path("chart.ti3").string();
  const struct {
    std::vector<std::string> args;
    std::string input;
    const char* output;  // in stdout
  } dash[] = {
      {{"calibration", "-", "-o", Path("stdin.cal").string()}, profile, "Wrote "},
      {{"plot", "-", "-o", Path("stdin.svg").string()}, profile, "Wrote "},
      {{"verify", "-", profile}, chart, "Chart    (standard input) ("},
      {{"verify", chart, "-"}, profile, "Profile  (standard input)"},
      {{"create", m, "--calibration", "-", "-o", Path("cal.icc").string()}, Path("stdin.cal").string(), "Wrote "},
  };
  for (const auto& c : dash) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    r = Run(c.args, c.input);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
  }
  // Standard input is read once.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"verify", "-", "-"},
        std::vector<std::string>{"create", "-", "--calibration", "-", "-o", Path("twice.icc").string()}}) {
    r = Run(args, chart);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("standard input is read once"), std::string::npos) << r.err;
  }

  const struct {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{"calibration", Path("absent.icc").string(), "-o", Path("x.cal").string()},
       "absent.icc: cannot open the file: no such file or directory"},
      {{"plot", Path("absent.icc").string(), "-o", Path("x.png").string()},
       "absent.icc: cannot open the file: no such file or directory"},
      {{"verify", Path("absent.ti3").string(), profile}, "absent.ti3: cannot open the file: no such file or directory"},
      {{"verify", chart, Path("absent.icc").string()}, "absent.icc: cannot open the file: no such file or directory"},
      {{"create", m, "--calibration", Path("absent.cal").string(), "-o", Path("x.icc").string()},
       "absent.cal: cannot open the file: no such file or directory"},
      {{"calibration", "/dev/zero", "-o", Path("x.cal").string()}, "/dev/zero: holds more than the 16 MiB"},
      {{"verify", chart, dir_.string()}, "is a folder, not a file"},
      {{"create", "/dev/zero", "-o", Path("zero.icc").string()}, "/dev/zero: holds more than the 16 MiB"},
      {{"show", "/dev/zero"}, "/dev/zero: holds more than the 16 MiB"},
      {{"create", Path("absent.json").string(), "-o", Path("x.icc").string()},
       "absent.json: cannot open the file: no such file or directory"},
      {{"show", Path("absent.icc").string()}, "absent.icc: cannot open the file: no such file or directory"},
      {{"create", dir_.string(), "-o", Path("x.icc").string()}, "is a folder, not a file"},
      {{"show", dir_.string()}, "is a folder, not a file"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.args[1]);
    r = Run(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(Path("zero.icc")));
}

// ---- show stays bounded ----

void Put32(std::string& b, uint32_t v) {
  // Appends the number with its highest byte first, as ICC files store it: 12 becomes the bytes 0,
  // 0, 0, 12.
  for (int s = 24; s >= 0; s -= 8) b += char((v >> s) & 0xFF);
}

// A display profile whose only tag is a 'desc' of `records` records that
// all point to one string of `characters` characters, each the UTF-16 code
// unit given.
std::string ManyRecordProfile(uint32_t records, uint32_t characters, char16_t unit = u'A') {
  std::string tag = "mluc";
  Put32(tag, 0);
  Put32(tag, records);
  Put32(tag, 12);
  const uint32_t stringAt = 16 + 12 * records;
  for (uint32_t i = 0; i < records; ++i) {
    tag += "enUS";
    Put32(tag, characters * 2);
    Put32(tag, stringAt);
  }
  for (uint32_t i = 0; i < characters; ++i) {
    tag += char(unit >> 8);
    tag += char(unit & 0xFF);
  }
  std::string p(128, '\0');
  const uint32_t offset = 128 + 4 + 12;
  const uint32_t total = offset + uint32_t(tag.size());
  std::string size;
  Put32(size, total);
  p.replace(0, 4, size);
  p.replace(8, 4, std::string("\x04\x20\0\0", 4));
  p.replace(12, 12, "mntrRGB XYZ ");
  p.replace(36, 4, "acsp");
  Put32(p, 1);
  p += "desc";
  Put32(p, offset);
  Put32(p, uint32_t(tag.size()));
  return p + tag;
}

TEST_F(Hostile, ShowCapsRecordsAndCharacters) {
  // Printed in full, 20000 records of 32000 characters would be 640 million characters, from a
  // file of only 304160 bytes.
  const std::string profile = ManyRecordProfile(20000, 32000);
  WriteText(Path("many.icc"), profile);
  Result r = Run({"show", Path("many.icc").string()});
  // What the summary read is printed; the library refuses the profile.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("the library cannot read this profile whole"), std::string::npos) << r.err;
  EXPECT_LT(r.out.size(), profile.size() / 10);
  // 16 records with 1000 characters each are shown. The exact count also needs the rest of the
  // output to be free of a capital A.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 'A'), 16 * 1000);
  EXPECT_NE(r.out.find("\u2026 and 31000 more characters"), std::string::npos);
  EXPECT_NE(r.out.find("Description       \u2026 and 19984 more records"), std::string::npos);

  r = Run({"show", "--json", Path("many.icc").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_LT(r.out.size(), profile.size() / 10);
  const json j = json::parse(r.out);
  // 20000 records less the 16 shown leave 19984; in each text, 32000 characters less 1000 leave
  // 31000.
  EXPECT_EQ(j["descriptionOmitted"], 19984);
  EXPECT_EQ(j["dscmOmitted"], 0);
  ASSERT_EQ(j["description"].size(), 16u);
  EXPECT_EQ(j["description"][0]["text"].get<std::string>(), std::string(1000, 'A'));
  EXPECT_EQ(j["description"][0]["textOmitted"], 31000);
  EXPECT_FALSE(j["opened"].get<bool>());

  // Short texts and few records are shown whole, with nothing said.
  WriteText(Path("few.icc"), ManyRecordProfile(3, 1000));
  // 1000 characters are exactly the most that is shown, so this also checks that a text at the
  // limit is not marked as shortened.
  const json few = json::parse(Run({"show", "--json", Path("few.icc").string()}).out);
  EXPECT_EQ(few["descriptionOmitted"], 0);
  ASSERT_EQ(few["description"].size(), 3u);
  EXPECT_FALSE(few["description"][2].contains("textOmitted"));
}

// The cap counts characters, not bytes: a Japanese text of 1,200 characters
// (3 bytes each in UTF-8) shows 1,000 of them.
TEST_F(Hostile, ShowCapsCharactersNotBytes) {
  WriteText(Path("jp.icc"), ManyRecordProfile(1, 1200, u'\u65E5'));
  const std::string sun = "\u65E5";
  const Result r = Run({"show", Path("jp.icc").string()});
  std::size_t shown = 0;
  for (std::size_t at = r.out.find(sun); at != std::string::npos; at = r.out.find(sun, at + sun.size())) ++shown;
  EXPECT_EQ(shown, 1000u) << r.out;
  EXPECT_NE(r.out.find(sun + "\u2026 and 200 more characters"), std::string::npos) << r.out;

  const json j = json::parse(Run({"show", "--json", Path("jp.icc").string()}).out);
  ASSERT_EQ(j["description"].size(), 1u);
  EXPECT_EQ(j["description"][0]["text"].get<std::string>().size(), 3000u);
  EXPECT_EQ(j["description"][0]["textOmitted"], 200);
}

TEST_F(Hostile, ShowOnACutProfileSaysBothSizesAndFails) {
  const fs::path icc = Path("whole.icc");
  ASSERT_EQ(Run({"create", TESSOKIT_EXAMPLE, "-o", icc.string()}).code, 0);
  const std::string whole = ReadText(icc);
  const std::size_t cut = whole.size() - 600;  // inside the last tag, 'vcgt'
  // Only the end is missing: the header still states the full size and the directory still lists
  // each tag, which lets show report both sizes.
  WriteText(Path("cut.icc"), whole.substr(0, cut));

  Result r = Run({"show", Path("cut.icc").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Size              " + std::to_string(whole.size()) + " bytes in the header, " +
                       std::to_string(cut) + " in the file (cut short)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("vcgt  vcgt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("beyond the end of the file"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("cut.icc: the library cannot read this profile whole (the file is cut short)"),
            std::string::npos)
      << r.err;

  r = Run({"show", "--json", Path("cut.icc").string()});
  EXPECT_EQ(r.code, 1);
  const json j = json::parse(r.out);
  EXPECT_EQ(j["size"], whole.size());
  EXPECT_EQ(j["fileSize"], cut);
  EXPECT_FALSE(j["opened"].get<bool>());
  // The comparison works both ways: 'vcgt' must be marked unreadable, and each other tag, lying
  // wholly before the cut, must stay readable.
  for (const json& t : j["tags"]) EXPECT_EQ(t["readable"].get<bool>(), t["signature"] != "vcgt") << t;

  // The whole file: one size, every tag readable.
  const json w = json::parse(Run({"show", "--json", icc.string()}).out);
  EXPECT_EQ(w["fileSize"], w["size"]);
  EXPECT_TRUE(w["opened"].get<bool>());
}

// ---- The command line ----

TEST_F(Hostile, CommandLineMistakes) {
  const std::string input = Example("m.json");
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;  // in stderr, or in stdout for code 0
  } cases[] = {
      {{"bogus"}, 2, "no subcommand 'bogus' (the subcommands: create, show"},
      {{"--version", "bogus"}, 2, "no subcommand 'bogus'"},
      {{"create", input, "-o", Path("x.icc").string(), "--table-size", "1024"}, 2, "--table-size is for a .ti3 file"},
      {{"create", input, "-o", Path("x.icc").string(), "--black-in-curves", "--no-black-in-curves"},
       2,
       "say the opposite"},
      {{"default", "v4", "-o", ""}, 2, "empty path"},
      {{"calibration", input, "-o", ""}, 2, "empty path"},
      {{"plot", input, "-o", ""}, 2, "the name must end in .png, .svg or .pdf"},
      {{"create", "--help"}, 0, "(default: off for JSON; on for a .ti3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE((c.code ? r.err : r.out).find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(fs::exists(Path("x.icc")));
  }
  // The help gives no default of its own to a switch whose default
  // depends on the input form.
  const Result help = Run({"create", "--help"});
  EXPECT_EQ(help.out.find("{false}"), std::string::npos) << help.out;
}

// ---- .ti3 ----

TEST_F(Hostile, TwoDifferentWhitePatchesAreWarnedOf) {
  ti3_chart::Display d;
  std::vector<ti3_chart::Row> rows = ti3_chart::Patches(d);
  // Makes sure that the fourth row is a full-drive patch before it is spoilt; on another row the
  // change would not concern the whites.
  ASSERT_EQ(rows[3].r, 100);
  rows[3].xyz = {70, 80, 90};  // the fourth white, far from the first
  WriteText(Path("chart.ti3"), ti3_chart::Ti3(rows));
  const Result r = Run({"create", Path("chart.ti3").string(), "-o", Path("x.icc").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string first = "line " + std::to_string(ti3_chart::kFirstSetLine);
  // The first data row is on line kFirstSetLine, so the row with index 3 is three lines further
  // down.
  const std::string fourth = "line " + std::to_string(ti3_chart::kFirstSetLine + 3);
  EXPECT_NE(r.err.find("warning: the white patches of " + first + " and " + fourth + " differ"), std::string::npos)
      << r.err;
  // The profile is still made, and the warning is the only line on standard error.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  // The chart as made (whites within noise of each other): no warning.
  const Result plain =
      Run({"create", (WriteText(Path("plain.ti3"), ti3_chart::Ti3(ti3_chart::Patches(d))), Path("plain.ti3").string()),
           "-o", Path("y.icc").string()});
  EXPECT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
}

TEST_F(Hostile, Ti3ColoursNameTheirLines) {
  // The mix lies on the line between red and green, so the three colours are nearly dependent. The
  // added 0.001 in the third component alone keeps them from being exactly so, which a plain test
  // for a zero determinant would let through.
  ti3_chart::Display d;
  // Blue a mix of red and green, with a trace of its own: the fitted
  // primaries span no gamut.
  for (int i = 0; i < 3; ++i) d.primary[2][i] = (d.primary[0][i] + d.primary[1][i]) / 2 + 0.001 * (i == 2);
  WriteText(Path("mix.ti3"), ti3_chart::Ti3(ti3_chart::Patches(d)));
  const Result r = Run({"create", Path("mix.ti3").string(), "-o", Path("x.icc").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("mix.ti3: the three channels' colours span almost no gamut"), std::string::npos) << r.err;
  // The colours must be refused by the specific check and not by a general failure later, when the
  // profile is built.
  EXPECT_EQ(r.err.find("could not build"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("x.icc")));

  // A luminance beyond 'lumi', named by its keyword's line.
  WriteText(Path("bright.ti3"), ti3_chart::Ti3(ti3_chart::Patches(ti3_chart::Display{}),
                                               "LUMINANCE_XYZ_CDM2 \"1000000 1000000 1000000\"\n"));
  const Result bright = Run({"create", Path("bright.ti3").string(), "-o", Path("x.icc").string()});
  EXPECT_EQ(bright.code, 1);
  EXPECT_NE(
      bright.err.find("bright.ti3: line 5: LUMINANCE_XYZ_CDM2: 1000000 cd/m² is more than a profile's 'lumi' holds"),
      std::string::npos)
      << bright.err;
  EXPECT_FALSE(fs::exists(Path("x.icc")));
}

}  // namespace
