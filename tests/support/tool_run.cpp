/*
 * Builds a quoted command line, runs it through the shell with its streams redirected to files,
 * and reads those files back into a Result.
 */
#include "tool_run.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace toolrun {

std::string ReadText(const fs::path& path, bool textMode) {
  std::ifstream in(path, textMode ? std::ios::in : std::ios::in | std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::string cmd = Quote(program);
  for (const std::string& a : args) cmd += " " + Quote(a);
  return cmd;
}

Result Capture(const std::string& line, const fs::path& folder, const std::string& input, bool textMode) {
  const fs::path out = folder / "stdout", err = folder / "stderr";
  // The redirections bind to the last command of the line: in "cd x && prog" they apply to prog
  // alone.
  const std::string cmd = line + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " <" + Quote(input);
  Result r;
  r.code = portable::RunShell(cmd);
  r.out = ReadText(out, textMode);
  r.err = ReadText(err, textMode);
  return r;
}

}  // namespace toolrun
