// The subcommands of the tessokit tool. Each returns the process exit code:
// 0 success, 1 bad input or a failed operation (the message on stderr).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tessokit.h"

namespace tool {

struct CreateOptions {
  std::string input;              // the measurement file
  std::string output;             // the profile to write
  uint32_t version = 0x04020000;  // 0x02020000 or 0x04020000
  std::string description = "Display";
  bool hasCopyright = false;  // else the library's default text
  std::string copyright;
  bool blackInPrimaries = false;
  bool blackInCurves = false;
  // Whether each black switch was given: for a CGATS (.ti3) file one not
  // given is on.
  bool blackInPrimariesGiven = false;
  bool blackInCurvesGiven = false;
  std::size_t tableSize = 0;  // --table-size for a .ti3 file (256, 1024); 0: not given, 256
  // The 'vcgt': from this .cal file when given, else linear with
  // noCalibration, else the calibration the measurement file carries.
  std::string calibrationFile;
  bool noCalibration = false;
  // A .ti3's display model: "" (the library's default), "matrix", "lut" or
  // "auto"; the LUT's grid points per axis (0: from the chart).
  std::string model;
  uint32_t gridPoints = 0;
  bool asJson = false;  // what was made, as JSON on standard output
};

int RunCreate(const CreateOptions& options);
// curves: the 'vcgt' values too (with asJson).
int RunShow(const std::string& path, bool asJson, bool curves = false);
// Writes the profile's 'vcgt' as an ArgyllCMS .cal file ("-": to standard
// output).
int RunCalibration(const std::string& path, const std::string& output);
// which: "v2" or "v4".
int RunDefault(const std::string& which, const std::string& output);

// Prints "tessokit: message" on stderr; returns 1.
int Fail(const std::string& message);
// Prints each line of warnings (as TessoGetLastWarnings gives them) as
// "tessokit: NAME: warning: LINE" on stderr.
void PrintWarnings(const std::string& name, const std::string& warnings);

// A file a subcommand reads: its path ("-": standard input) and what it is,
// for messages ("measurement file").
struct NamedInput {
  std::string path;
  const char* what;
};
// The rules every subcommand keeps before it reads or writes anything:
// standard input is read once (else 2, a usage error), and the output, when
// there is one ("" for none), is none of the inputs by file identity
// (WritesOver: any path, link or hard link to it, or standard input
// redirected from it; else 1, "OUTPUT: is the WHAT itself"). 0 when both
// hold; a message on stderr when not.
int CheckFiles(const std::vector<NamedInput>& inputs, const std::string& output = "");
// What a library result means, for messages.
std::string ErrorText(TessoError e);
// Saves the profile under path (the library replaces an existing file only
// once the new one is complete) and says so on stdout; "-" writes the
// profile to standard output instead, and a pipe or device gets the bytes
// alone. A read-only file is not replaced. 1 and a message on failure.
// Does not close the profile.
// announce, when given, says what was written (its path, ICC version and
// size) in place of the "Wrote ..." line; neither is printed when the
// profile goes to standard output, a pipe or a device.
int SaveProfile(int32_t profile, const std::string& path,
                const std::function<void(const std::string& path, double version, uint32_t size)>& announce = {});
// Writes bytes to path ("-": standard output) through the library
// (TessoWriteFile: a regular file replaced only once the new one is
// complete, keeping its permission bits; a read-only file never replaced; a
// pipe or device written directly). *direct: the bytes went to standard
// output, a pipe or a device. False with why set, the tail of a message
// after "path: ".
bool WriteOutput(const std::string& path, std::string_view bytes, bool* direct, std::string& why);

}  // namespace tool
