// tessokit: makes and inspects ICC display profiles from a shell, through
// the library's public interface only.
//
// Exit codes: 0 success, 1 bad input or a failed operation, 2 usage.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "plot.h"
#include "tessokit.h"
#include "verify.h"

namespace {

constexpr int kUsage = 2;

// The library packs its version in one 32-bit number, a byte for each part with the first part on
// top: 0x01020304 gives 1.2.3.4.
std::string LibraryVersion() {
  const uint32_t v = TessoLibVersion();
  char buf[64];
  std::snprintf(buf, sizeof buf, "tessokit (library %u.%u.%u.%u)", unsigned(v >> 24), unsigned((v >> 16) & 0xFF),
                unsigned((v >> 8) & 0xFF), unsigned(v & 0xFF));
  return buf;
}

// The loop variable must be unsigned: where plain char is signed, a byte such as 0xC3 would be
// negative and would pass the comparison with 0x80.
bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// An output path must name something.
const CLI::Validator kNonEmptyPath(
    [](std::string& path) { return path.empty() ? std::string("an empty path names no file") : std::string(); }, "");

// The subcommand the arguments name, when they name one the tool does not
// have (CLI11 would only say that one is required).
const char* UnknownSubcommand(const CLI::App& app, int argc, char** argv) {
  // The first argument that does not start with '-' decides the result: a known name gives
  // nullptr, any other is returned as a pointer into argv. With options alone the result is also
  // nullptr, and the parse that follows deals with them.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;  // an option of the tool itself
    // The empty filter makes CLI11 list all subcommands that were added; the overload without an
    // argument lists only those already parsed, which are none at this point.
    for (const CLI::App* sub : app.get_subcommands({}))
      if (sub->check_name(argv[i])) return nullptr;
    return argv[i];
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Makes and inspects ICC display profiles.", "tessokit"};
  app.set_version_flag("--version", LibraryVersion());
  // Exactly one subcommand must be given. The dispatch at the end of main relies on this, as its
  // last return runs without a test.
  app.require_subcommand(1);
  // Options are --name everywhere: a path such as /data/x.json is an
  // argument on Windows too, not a /name option.
  app.allow_windows_style_options(false);

  // CLI11 keeps references to the variables bound to options and fills them during app.parse, so
  // they are locals of main that live until the command has run. Their starting values are the
  // defaults, and must be set before capture_default_str copies them into the help.
  tool::CreateOptions create;
  std::string iccVersion = "4.2";
  CLI::App* createCmd =
      app.add_subcommand("create", "Makes a display profile from a measurement file (format: docs/measurements.md).");
  createCmd
      ->add_option("MEASUREMENTS", create.input,
                   "The measurement file: JSON, or a CGATS .ti3 as ArgyllCMS's dispread writes (- for standard input)")
      ->required();
  createCmd
      ->add_option("-o,--output", create.output,
                   "The profile to write (an existing file is replaced; - for standard output)")
      ->required()
      ->check(kNonEmptyPath);
  createCmd->add_option("--icc-version", iccVersion, "ICC version of the profile")
      ->check(CLI::IsMember({"2.2", "4.2"}))
      ->capture_default_str();
  createCmd->add_option("--description", create.description, "The profile description ('desc')")->capture_default_str();
  // The option is kept so that the code after the parse can ask whether it was given at all.
  CLI::Option* copyright = createCmd->add_option(
      "--copyright", create.copyright,
      "The copyright text ('cprt'); default: \"Copyright (C) <year> TAVI Corporation. All rights reserved.\"");
  // Each switch and its opposite, so that the help shows no default of its
  // own: the default depends on the input form.
  std::vector<std::pair<CLI::Option*, CLI::Option*>> blackSwitches;
  // Registers --name and --no-name for one setting. The parameters refer to fields of create, so
  // the callbacks that capture them stay valid after this lambda returns. A callback runs only
  // when its switch is on the command line: with neither switch, given keeps its initial value;
  // with --no-black-in-curves, value becomes false and given true, which tells a chosen "off" from
  // a default.
  const auto blackSwitch = [&](const std::string& name, bool& value, bool& given, const std::string& help) {
    CLI::Option* on = createCmd->add_flag_callback(
        "--" + name, [&value, &given] { value = given = true; }, help);
    CLI::Option* off = createCmd->add_flag_callback(
        "--no-" + name, [&value, &given] { value = false, given = true; }, "The opposite of --" + name);
    // Kept for the check after the parse: with both switches present, the last callback to run
    // would otherwise settle the value without a word.
    blackSwitches.emplace_back(on, off);
  };
  blackSwitch("black-in-primaries", create.blackInPrimaries, create.blackInPrimariesGiven,
              "Take the light the other channels emit at zero drive out of each primary "
              "(JSON; default off. A .ti3's fitted primaries hold no black)");
  blackSwitch("black-in-curves", create.blackInCurves, create.blackInCurvesGiven,
              "Lift the tone curves so that zero drive gives the measured black "
              "(default: off for JSON; on for a .ti3, with the black's colour)");
  createCmd->add_option("--table-size", create.tableSize, "Entries of each tone curve made from a .ti3 (default 256)")
      ->check(CLI::IsMember({256, 1024}));
  CLI::Option* calibrationFile = createCmd->add_option(
      "--calibration", create.calibrationFile,
      "Take the video-card gamma table ('vcgt') from this ArgyllCMS .cal file instead of the measurement file");
  // The excludes call makes CLI11 reject --no-calibration together with --calibration as a parse
  // error, which ends in exit code 2. It needs the calibrationFile option, so that one has to be
  // added first.
  createCmd
      ->add_flag("--no-calibration", create.noCalibration,
                 "Write a linear 'vcgt', whatever calibration the measurement file carries")
      ->excludes(calibrationFile);
  createCmd
      ->add_option("--model", create.model,
                   "The display model fitted to a .ti3: matrix (shaper curves and the primaries' matrix), lut (also "
                   "A2B0/B2A0-2 tables for a panel whose channels do not add up) or auto (the one that predicts "
                   "held-out patches better); default: matrix")
      ->check(CLI::IsMember({"matrix", "lut", "auto"}));
  // The limits are the library's own constants, both included, so a grid size out of range stops
  // at the parse and never reaches RunCreate.
  createCmd
      ->add_option("--grid", create.gridPoints,
                   "Grid points per axis of a LUT profile's tables (default: from the chart's patches)")
      ->check(CLI::Range(int(TESSO_PROFILE_MIN_GRID), int(TESSO_PROFILE_MAX_GRID)));
  createCmd->add_flag("--json", create.asJson, "Print what was made (the display model and its figures) as JSON");

  std::string showPath;
  bool showJson = false;
  CLI::App* showCmd = app.add_subcommand(
      "show", "Shows a profile: header, tag table, descriptions and, for a display profile, its display data.");
  showCmd->add_option("PROFILE", showPath, "The ICC profile to show (- for standard input)")->required();
  showCmd->add_flag("--json", showJson, "Print JSON instead of text");
  // Whether --json is there too is tested only after the parse, since the two flags may come in
  // either order.
  bool showCurves = false;
  showCmd->add_flag("--curves", showCurves, "With --json: the values of the 'vcgt' curves too");

  std::string calibrationPath, calibrationOutput;
  CLI::App* calibrationCmd = app.add_subcommand(
      "calibration", "Writes a profile's video-card gamma table ('vcgt') as an ArgyllCMS .cal file.");
  calibrationCmd->add_option("PROFILE", calibrationPath, "The ICC profile (- for standard input)")->required();
  calibrationCmd
      ->add_option("-o,--output", calibrationOutput,
                   "The .cal file to write (an existing file is replaced; - for standard output)")
      ->required()
      ->check(kNonEmptyPath);

  std::string which, defaultOutput;
  CLI::App* defaultCmd = app.add_subcommand(
      "default", "Writes the library's placeholder display profile of ICC version 2.2 (v2) or 4.2 (v4).");
  defaultCmd->add_option("VERSION", which, "v2 or v4")->required()->check(CLI::IsMember({"v2", "v4"}));
  defaultCmd
      ->add_option("-o,--output", defaultOutput,
                   "The profile to write (an existing file is replaced; - for standard output)")
      ->required()
      ->check(kNonEmptyPath);

  tool::PlotOptions plot;
  std::string plotKind = "all", plotSize;
  CLI::App* plotCmd = app.add_subcommand(
      "plot", "Draws a profile: its primaries and white on the chromaticity diagram, and its tone curves.");
  plotCmd->add_option("PROFILE", plot.input, "The ICC profile to draw (- for standard input)")->required();
  // The check turns down a name whose picture format FormatOf does not know, so RunPlot is reached
  // only with an output name of a known format.
  plotCmd->add_option("-o,--output", plot.output, "The picture to write: .png, .svg or .pdf (replaced)")
      ->required()
      ->check([](const std::string& s) {
        return tool::FormatOf(s) == tool::PictureFormat::Unknown
                   ? std::string("the name must end in .png, .svg or .pdf")
                   : std::string();
      });
  plotCmd->add_option("--kind", plotKind, "What to draw")
      ->check(CLI::IsMember({"gamut", "curves", "all"}))
      ->capture_default_str();
  // The validator also does the conversion: it writes the two numbers into plot, and plotSize only
  // holds the raw text. Without --size it does not run, and plot keeps its initial width and
  // height.
  plotCmd
      ->add_option("--size", plotSize,
                   "WIDTHxHEIGHT in pixels (points for PDF), each 100 ... 8000; "
                   "default 640 by 640 per panel")
      ->check([&plot](const std::string& s) {
        // "1280x640" is read as 1280, which stops at the 'x', then as 640, which must stop exactly
        // at the end. "1280" fails for want of an 'x', and "1280x640px" for the text left over. A
        // number too large for int gives an error code from from_chars and fails as well.
        int w = 0, h = 0;
        const char* const end = s.data() + s.size();
        auto r = std::from_chars(s.data(), end, w);
        // The comparison with end has to come before the dereference: when the text is only a
        // number, r.ptr equals end and there is no character to look at.
        bool ok = r.ec == std::errc() && r.ptr != end && *r.ptr == 'x';
        if (ok) {
          r = std::from_chars(r.ptr + 1, end, h);
          ok = r.ec == std::errc() && r.ptr == end;
        }
        if (!ok || w < 100 || h < 100 || w > 8000 || h > 8000)
          return std::string("expected WIDTHxHEIGHT, each 100 ... 8000, e.g. 1280x640");
        // Reached only when both numbers have passed, so a rejected text leaves plot as it was.
        plot.width = w;
        plot.height = h;
        return std::string();
      });
  plotCmd->add_flag("--uv", plot.uv, "Also draw the CIE 1976 u'v' diagram");

  std::string verifyChart, verifyProfile;
  bool verifyJson = false;
  CLI::App* verifyCmd = app.add_subcommand(
      "verify", "Shows how well a profile predicts a chart's measurements (dE2000, dE76, the worst patches).");
  verifyCmd
      ->add_option("CHART", verifyChart, "The measurements: a CGATS .ti3, or a JSON patch list (- for standard input)")
      ->required();
  verifyCmd->add_option("PROFILE", verifyProfile, "The ICC profile to check (- for standard input)")->required();
  verifyCmd->add_flag("--json", verifyJson, "Print JSON instead of text");
  std::string verifyMethod = "relative";
  verifyCmd
      ->add_option("--method", verifyMethod,
                   "relative: the chart relative to its white, adapted to D50 (the default); absolute: as ArgyllCMS "
                   "profcheck, the chart scaled to its brightest patch against the profile at its own white")
      ->check(CLI::IsMember({"relative", "absolute"}));

  // Set last, so that the subcommands do not take it over.
  app.footer(
      "Run 'tessokit SUBCOMMAND --help' for the options of each subcommand.\n"
      "Exit codes: 0 success, 1 bad input or a failed operation, 2 usage.");

  // Has to run before the parse, whose own error would hide the wrong name. The result of
  // tool::Fail is dropped here because a wrong subcommand counts as a usage error.
  if (const char* unknown = UnknownSubcommand(app, argc, argv)) {
    std::string names;
    for (const CLI::App* sub : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + sub->get_name();
    tool::Fail(std::string("no subcommand '") + unknown + "' (the subcommands: " + names + ")");
    return kUsage;
  }
  // The order of the handlers matters: CLI::Success derives from CLI::ParseError, so with the
  // general handler first, --help and --version would end with the usage code.
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Called for the message it prints; the separate codes CLI11 has for each kind of error are
    // replaced by the one usage code.
    app.exit(e);
    return kUsage;
  }

  // count() tells how often a switch was given, so repeating the same one is accepted and only a
  // mix of the two opposites is refused.
  for (const auto& [on, off] : blackSwitches)
    if (on->count() && off->count()) {
      tool::Fail(on->get_name() + " and " + off->get_name() + " say the opposite; give one of them");
      return kUsage;
    }

  try {
    // A subcommand converts to true when the parse met it, and since exactly one is required, at
    // most one of these branches is taken.
    if (*createCmd) {
      // The major version is in the top byte and the minor in the next one, so 2.2 becomes
      // 0x02020000. The IsMember check leaves "4.2" as the only other text possible here.
      create.version = iccVersion == "2.2" ? 0x02020000 : 0x04020000;
      create.hasCopyright = bool(*copyright);
      // A version 2 'desc' and 'cprt' hold 7-bit ASCII text.
      if (create.version == 0x02020000 && (!IsAscii(create.description) || !IsAscii(create.copyright))) {
        std::fprintf(stderr, "tessokit: with --icc-version 2.2, --description and --copyright take ASCII text only\n");
        return kUsage;
      }
      return tool::RunCreate(create);
    }
    if (*showCmd) {
      // Refused as a usage error instead of being ignored, because the curve values are part of
      // the JSON form only.
      if (showCurves && !showJson) {
        std::fprintf(stderr, "tessokit: --curves goes with --json\n");
        return kUsage;
      }
      return tool::RunShow(showPath, showJson, showCurves);
    }
    if (*calibrationCmd) return tool::RunCalibration(calibrationPath, calibrationOutput);
    if (*plotCmd) {
      // The last case stands for "all", which is both the default and the only other value the
      // option's check lets through.
      plot.kind = plotKind == "gamut"    ? tool::PlotKind::Gamut
                  : plotKind == "curves" ? tool::PlotKind::Curves
                                         : tool::PlotKind::All;
      return tool::RunPlot(plot);
    }
    if (*verifyCmd)
      return tool::RunVerify(verifyChart, verifyProfile, verifyJson,
                             verifyMethod == "absolute" ? TessoVerifyAbsolute : TessoVerifyRelative);
    // Only "default" is left here: one subcommand is required and each of the others has returned
    // above. A new subcommand needs its own branch before this line, or it would run RunDefault.
    return tool::RunDefault(which, defaultOutput);
  } catch (const std::exception& e) {  // out of memory
    return tool::Fail(e.what());
  }
}
