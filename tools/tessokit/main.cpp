// tessokit: makes and inspects ICC display profiles from a shell, through
// the library's public interface only.
//
// Exit codes: 0 success, 1 bad input or a failed operation, 2 usage.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>

#include "commands.h"
#include "tessokit.h"

namespace {

constexpr int kUsage = 2;

std::string LibraryVersion() {
  const uint32_t v = TessoLibVersion();
  char buf[64];
  std::snprintf(buf, sizeof buf, "tessokit (library %u.%u.%u.%u)", unsigned(v >> 24), unsigned((v >> 16) & 0xFF),
                unsigned((v >> 8) & 0xFF), unsigned(v & 0xFF));
  return buf;
}

bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Makes and inspects ICC display profiles.", "tessokit"};
  app.set_version_flag("--version", LibraryVersion());
  app.require_subcommand(1);
  // Options are --name everywhere: a path such as /data/x.json is an
  // argument on Windows too, not a /name option.
  app.allow_windows_style_options(false);

  tool::CreateOptions create;
  std::string iccVersion = "4.2";
  CLI::App* createCmd = app.add_subcommand(
      "create", "Makes a display profile from a measurement file (format: docs/measurements.md).");
  createCmd->add_option("MEASUREMENTS", create.input,
                        "The measurement file: JSON, or a CGATS .ti3 as ArgyllCMS's dispread writes")
      ->required();
  createCmd->add_option("-o,--output", create.output, "The profile to write (an existing file is replaced)")
      ->required();
  createCmd->add_option("--icc-version", iccVersion, "ICC version of the profile")
      ->check(CLI::IsMember({"2.2", "4.2"}))
      ->capture_default_str();
  createCmd->add_option("--description", create.description, "The profile description ('desc')")
      ->capture_default_str();
  CLI::Option* copyright = createCmd->add_option(
      "--copyright", create.copyright,
      "The copyright text ('cprt'); default: \"Copyright (C) <year> TAVI Corporation. All rights reserved.\"");
  CLI::Option* blackInPrimaries =
      createCmd->add_flag("--black-in-primaries,!--no-black-in-primaries", create.blackInPrimaries,
                          "Take the light the other channels emit at zero drive out of each primary "
                          "(default: off for JSON, on for a .ti3)");
  CLI::Option* blackInCurves =
      createCmd->add_flag("--black-in-curves,!--no-black-in-curves", create.blackInCurves,
                          "Lift the tone curves so that zero drive gives the measured black "
                          "(default: off for JSON, on for a .ti3)");
  createCmd->add_option("--table-size", create.tableSize, "Entries of each tone curve made from a .ti3 (default 256)")
      ->check(CLI::IsMember({256, 1024}));

  std::string showPath;
  bool showJson = false;
  CLI::App* showCmd = app.add_subcommand(
      "show", "Shows a profile: header, tag table, descriptions and, for a display profile, its display data.");
  showCmd->add_option("PROFILE", showPath, "The ICC profile to show")->required();
  showCmd->add_flag("--json", showJson, "Print JSON instead of text");

  std::string which, defaultOutput;
  CLI::App* defaultCmd = app.add_subcommand(
      "default", "Writes the library's placeholder display profile of ICC version 2.2 (v2) or 4.2 (v4).");
  defaultCmd->add_option("VERSION", which, "v2 or v4")->required()->check(CLI::IsMember({"v2", "v4"}));
  defaultCmd->add_option("-o,--output", defaultOutput, "The profile to write (an existing file is replaced)")
      ->required();

  // Set last, so that the subcommands do not take it over.
  app.footer("Run 'tessokit SUBCOMMAND --help' for the options of each subcommand.\n"
             "Exit codes: 0 success, 1 bad input or a failed operation, 2 usage.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kUsage;
  }

  try {
    if (*createCmd) {
      create.version = iccVersion == "2.2" ? 0x02020000 : 0x04020000;
      create.hasCopyright = bool(*copyright);
      create.blackInPrimariesGiven = bool(*blackInPrimaries);
      create.blackInCurvesGiven = bool(*blackInCurves);
      // A version 2 'desc' and 'cprt' hold 7-bit ASCII text.
      if (create.version == 0x02020000 && (!IsAscii(create.description) || !IsAscii(create.copyright))) {
        std::fprintf(stderr, "tessokit: with --icc-version 2.2, --description and --copyright take ASCII text only\n");
        return kUsage;
      }
      return tool::RunCreate(create);
    }
    if (*showCmd) return tool::RunShow(showPath, showJson);
    return tool::RunDefault(which, defaultOutput);
  } catch (const std::exception& e) {  // out of memory
    return tool::Fail(e.what());
  }
}
