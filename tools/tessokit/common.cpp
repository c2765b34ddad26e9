/*
 * Shared plumbing of the subcommands: messages, checks on inputs and outputs, and the writing of
 * profiles and other bytes. Failures go through Fail, whose return value doubles as the exit code.
 * WriteOutput instead hands its reason back to the caller. Both writing paths ask OutputRefusal
 * before they write, then branch on standard output or a named path, and look at the target
 * beforehand to learn whether it is a pipe or device.
 */
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

#include "commands.h"
#include "files.h"

namespace tool {

int Fail(const std::string& message) {
  std::string line = message;  // one line, whatever a file's names hold
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  std::cerr << "tessokit: " << line << "\n";
  return 1;
}

void PrintWarnings(const std::string& name, const std::string& warnings) {
  for (std::size_t at = 0, end; (end = warnings.find('\n', at)) != std::string::npos; at = end + 1)
    Fail(name + ": warning: " + warnings.substr(at, end - at));
}

int CheckFiles(const std::vector<NamedInput>& inputs, const std::string& output) {
  const NamedInput* fromStdin = nullptr;
  for (const NamedInput& in : inputs) {
    // Named files need no check here; a second standard input ends the loop with 2, before the
    // output is looked at.
    if (!IsStdStream(in.path)) continue;
    if (fromStdin) {
      Fail(std::string("standard input is read once: give - for the ") + fromStdin->what + " or for the " + in.what +
           ", not both");
      return 2;
    }
    fromStdin = &in;
  }
  if (output.empty()) return 0;
  for (const NamedInput& in : inputs)
    if (WritesOver(output, in.path))
      return Fail((IsStdStream(output) ? std::string("(standard output)") : output) + ": is the " + in.what +
                  " itself; give another output");
  return 0;
}

std::string ErrorText(TessoError e) {
  switch (e) {
    case TessoErrorNone: return "no error";
    case TessoErrorFailed: return "the operation failed";
    case TessoErrorNoProfile: return "no such profile";
    case TessoErrorNoTag: return "a tag is missing";
    case TessoErrorTagType: return "a tag has another type";
    case TessoErrorBadValue: return "a value outside the accepted range";
    case TessoErrorIndex: return "an index out of range";
    case TessoErrorBufferSize: return "a buffer too small";
  }
  // Reached by a value outside the cases above, which is shown as its number.
  return "error " + std::to_string(int(e));
}

namespace {

// The profile's bytes on standard output.
int WriteToStdout(int32_t profile) {
  uint8_t probe[1];
  uint32_t size = 0;
  // A call with room for zero bytes has to answer "buffer too small"; another answer means the
  // bytes cannot be made. The size is asked for after that, and the buffer is allocated to fit it.
  if (TessoGetBytes(profile, probe, 0) != TessoErrorBufferSize || TessoGetSize(profile, &size) != TessoErrorNone)
    return Fail("(standard output): cannot make the profile's bytes");
  std::vector<uint8_t> bytes(size);
  if (TessoGetBytes(profile, bytes.data(), size) != TessoErrorNone)
    return Fail("(standard output): cannot make the profile's bytes");
  // Has to precede the write: a text-mode stream on Windows would expand 0x0A bytes to 0x0D 0x0A
  // and spoil the profile.
  BinaryStdout();
  // fwrite may merely fill the buffer, so the flush is what brings out an error such as a full
  // disk.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
    return Fail("(standard output): cannot write the profile: " + SystemReason(errno));
  return 0;
}

}  // namespace

bool WriteOutput(const std::string& path, std::string_view bytes, bool* direct, std::string& why) {
  *direct = false;
  if (IsStdStream(path)) {
    *direct = true;
    if (WriteStdout(bytes)) return true;
    why = "cannot write the file: " + SystemReason(errno);
    return false;
  }
  if (std::string refusal = OutputRefusal(path); !refusal.empty()) {
    why = refusal;
    return false;
  }
  // The library takes a 32-bit size; 4294967296 bytes would be cast to 0.
  if (bytes.size() > UINT32_MAX) {
    why = "cannot write the file: more than 4 GiB";
    return false;
  }
  const OutputFile out = LookAtOutput(path);
  *direct = out.exists && !out.regular;
  if (TessoWriteFile(path.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())) !=
      TessoErrorNone) {
    why = "cannot write the file: " + std::string(TessoGetLastErrorMessage());
    return false;
  }
  return true;
}

int SaveProfile(int32_t profile, const std::string& path,
                const std::function<void(const std::string& path, double version, uint32_t size)>& announce) {
  if (const std::string refusal = OutputRefusal(path); !refusal.empty()) return Fail(OutputName(path) + ": " + refusal);
  if (IsStdStream(path)) return WriteToStdout(profile);
  const OutputFile out = LookAtOutput(path);
  // A pipe, a device or the file standard output goes to: the profile's
  // bytes only, no report after them.
  const bool quiet = (out.exists && !out.regular) || IsStdout(path);
  // Cleared so that a reason left by an earlier call is not blamed for this save; if errno is
  // still 0 afterwards, the message goes without a reason.
  errno = 0;
  if (TessoSave(profile, path.c_str()) != TessoErrorNone)
    return Fail(path + ": cannot write the profile" + (errno ? ": " + SystemReason(errno) : std::string()));
  if (quiet) return 0;
  uint32_t size = 0;
  double version = 0.0;
  TessoGetSize(profile, &size);
  TessoGetVersion(profile, &version);
  if (announce)
    announce(path, version, size);
  else
    std::printf("Wrote %s (ICC version %.1f, %u bytes)\n", path.c_str(), version, unsigned(size));
  return 0;
}

int RunDefault(const std::string& which, const std::string& output) {
  int32_t h = 0;
  // Any name other than "v2" gives the version 4 profile.
  const TessoError e = which == "v2" ? TessoV2CreateTaviProfile(&h) : TessoV4CreateTaviProfile(&h);
  if (e != TessoErrorNone) {
    // A failed call may still have set the handle, so a non-zero one is closed.
    if (h) TessoClose(h);
    return Fail("cannot make the default profile: " + ErrorText(e));
  }
  // The result is held until the profile is closed, since SaveProfile leaves it open on success
  // and failure alike.
  const int rc = SaveProfile(h, output);
  TessoClose(h);
  return rc;
}

}  // namespace tool
