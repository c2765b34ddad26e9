// `tessokit plot` where the tool is built without Cairo (Windows): the
// subcommand is there, takes its options, and says it is not built.
#include "commands.h"
#include "plot.h"

namespace tool {

// Every name passes the option check, so the command itself gives the
// reason.
PictureFormat FormatOf(const std::string&) { return PictureFormat::Png; }

int RunPlot(const PlotOptions&) {
  return Fail("plot: not built on this platform (the tool is built without Cairo here)");
}

}  // namespace tool
