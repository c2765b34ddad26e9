// `tessokit plot`: reads the profile through the library, draws the picture
// and writes it as the library saves a profile.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "commands.h"
#include "files.h"
#include "plot.h"
#include "tessokit.h"

namespace tool {

int RunPlot(const PlotOptions& o) {
  namespace fs = std::filesystem;
  const PictureFormat format = FormatOf(o.output);
  if (format == PictureFormat::Unknown) return Fail(o.output + ": the picture's name must end in .png, .svg or .pdf");
  const std::string name = InputName(o.input);
  if (const int rc = CheckFiles({{o.input, "profile"}}, o.output)) return rc;
  if (const std::string refusal = OutputRefusal(o.output); !refusal.empty())
    return Fail(OutputName(o.output) + ": " + refusal);
  InputFile input;
  std::string why;
  if (!input.Open(o.input, why)) return Fail(name + ": " + why);

  int32_t h = 0;
  if (TessoOpen(input.Path().c_str(), &h) != TessoErrorNone)
    return Fail(name + ": not an ICC profile (or a damaged one)");
  PlotData d = ReadPlotData(h, input.Path());
  TessoClose(h);
  // A copy of standard input or of a pipe goes by the name given.
  if (input.Path() != o.input) d.name = IsStdStream(o.input) ? name : fs::path(o.input).filename().string();

  const PlotLayout layout = LayoutPlot(o.kind, o.uv, d.vcgt.has_value(), o.width, o.height);
  // Drawn whole, then written as the library saves a profile.
  std::string picture;
  const bool drawn = RenderPlot(format, layout, d, picture);
  ReleaseDrawingCaches();
  if (!drawn) return Fail(o.output + ": cannot draw the picture");
  const bool toStdout = IsStdout(o.output);
  bool direct = false;
  if (!WriteOutput(o.output, picture, &direct, why)) return Fail(o.output + ": " + why);
  if (direct || toStdout) return 0;
  std::printf("Wrote %s (%dx%d)\n", o.output.c_str(), layout.width, layout.height);
  if (o.kind != PlotKind::Curves && !d.gamutMissing.empty())
    std::printf("  chromaticity diagram without primaries: %s\n", d.gamutMissing.c_str());
  if (o.kind != PlotKind::Gamut && !d.trc) std::printf("  tone curves missing: %s\n", d.trcMissing.c_str());
  return 0;
}

}  // namespace tool
