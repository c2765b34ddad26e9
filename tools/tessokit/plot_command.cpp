// `tessokit plot`: reads the profile through the library and writes the
// picture beside its place, then moves it there whole.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "commands.h"
#include "plot.h"
#include "tessokit.h"

namespace tool {

// Refuses bad names before any work, then copies what the plot needs out of the profile into a
// PlotData, so the handle is closed before layout and drawing start. Missing primaries or curves
// only add a note to the output, and the result is still 0.
int RunPlot(const PlotOptions& o) {
  namespace fs = std::filesystem;
  const PictureFormat format = FormatOf(o.output);
  if (format == PictureFormat::Unknown) return Fail(o.output + ": the picture's name must end in .png, .svg or .pdf");
  std::error_code ec;
  // Tested before the open below, because on some platforms opening a folder as a stream succeeds.
  if (fs::is_directory(o.input, ec)) return Fail(o.input + ": is a folder, not a file");
  if (!std::ifstream(o.input, std::ios::binary)) return Fail(o.input + ": cannot open the file");
  // A bare name such as "a.png" has an empty parent path, meaning the current folder, so the
  // folder test is skipped.
  const fs::path folder = fs::path(o.output).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec)) return Fail(o.output + ": no folder " + folder.string());
  if (fs::is_directory(o.output, ec)) return Fail(o.output + ": is a folder");

  int32_t h = 0;
  if (TessoOpen(o.input.c_str(), &h) != TessoErrorNone)
    return Fail(o.input + ": not an ICC profile (or a damaged one)");
  const PlotData d = ReadPlotData(h, o.input);
  TessoClose(h);

  const PlotLayout layout = LayoutPlot(o.kind, o.uv, d.vcgt.has_value(), o.width, o.height);
  // Drawn beside the picture, then put in its place whole.
  const std::string temp = o.output + ".part";
  // The format is passed along because the temporary name ends in ".part".
  const bool drawn = RenderPlot(format, temp, layout, d);
  ReleaseDrawingCaches();
  if (!drawn) {
    fs::remove(temp, ec);
    return Fail(o.output + ": cannot draw the picture");
  }
  // Both names share a folder, so the rename stays within one file system.
  fs::rename(temp, o.output, ec);
  if (ec) {
    fs::remove(temp, ec);
    return Fail(o.output + ": cannot write the picture");
  }
  std::printf("Wrote %s (%dx%d)\n", o.output.c_str(), layout.width, layout.height);
  if (o.kind != PlotKind::Curves && !d.gamutMissing.empty())
    std::printf("  chromaticity diagram without primaries: %s\n", d.gamutMissing.c_str());
  if (o.kind != PlotKind::Gamut && !d.trc) std::printf("  tone curves missing: %s\n", d.trcMissing.c_str());
  return 0;
}

}  // namespace tool
