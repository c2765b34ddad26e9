// `tessokit plot`: a profile as pictures, drawn with Cairo (PNG, SVG or PDF
// from one code path): the CIE 1931 xy chromaticity diagram (and, asked
// for, the CIE 1976 u'v' one) with the profile's primaries and white
// against sRGB, DCI-P3 (D65) and Rec. 2020, and its tone curves.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tool {

// A chromaticity.
struct Xy {
  double x = 0.0, y = 0.0;
};

// A standard RGB gamut drawn beside the profile's, by its chromaticities.
struct ReferenceTriangle {
  const char* name;  // as the legend says it
  Xy red, green, blue;
};
// sRGB, DCI-P3 (D65), Rec. 2020, all of white D65.
extern const std::array<ReferenceTriangle, 3> kReferenceTriangles;
constexpr Xy kD65{0.3127, 0.3290};

enum class PlotKind { Gamut, Curves, All };

struct PlotOptions {
  std::string input, output;  // the profile; the picture (.png, .svg, .pdf)
  PlotKind kind = PlotKind::All;
  int width = 0, height = 0;  // 0: the default for the panels drawn
  bool uv = false;            // also the u'v' diagram
};

int RunPlot(const PlotOptions& options);

// ---- What is drawn, read from the profile through the library ----

// One channel's curve sampled at evenly spaced inputs 0 ... 1.
struct SampledCurve {
  std::vector<double> out;               // at least 2 samples
  std::string form;                      // "gamma 2.20", "table of 256 entries", "parametric type 3"
  std::optional<double> effectiveGamma;  // g for which the output at 0.5 is 0.5^g ('vcgt': relative to its ends)
};

struct PlotData {
  std::string name;                            // the profile's file name
  std::optional<std::array<Xy, 3>> primaries;  // red, green, blue
  bool primariesFromLut = false;               // from the profile's A2B table (colour management takes it)
  std::string table;                           // that table ("A2B0", ...): the tone curves come through it too
  std::optional<Xy> white;
  std::string gamutMissing;  // why there are no primaries or white ("" when both are there)
  std::optional<std::array<SampledCurve, 3>> trc;
  std::string trcMissing;
  std::optional<std::array<SampledCurve, 3>> vcgt;  // the calibration channels, when the profile has them
};

// profile: opened by the library from path (which names it). A LUT profile's
// primaries, white and tone curves come through its A2B table, as colour
// management takes them (TessoGetDisplayView, TessoGetDisplayTone, through
// Little CMS), whatever matrix/TRC tags it has beside; a matrix/TRC
// profile's from its tags.
PlotData ReadPlotData(int32_t profile, const std::string& path);

// A curve sampled from a function of 0 ... 1, or from a table over evenly
// spaced inputs (linear between entries; fewer than 2 entries: identity),
// with its effective gamma; form: how the legend names it.
SampledCurve SampleFunction(const std::function<double(double)>& f, const std::string& form);
SampledCurve SampleTable(const std::vector<double>& table, const std::string& form);
// The legend's line for a channel's curve: "Red: gamma 2.20, effective
// gamma 2.20" ("-" without an effective gamma).
std::string CurveLegend(const std::string& channel, const SampledCurve& c);

// The 'vcgt' channels of the profile (red, green, blue), sampled with the
// two functions above, each with the library's effective gamma (none for a
// flat or falling channel); none when it has no 'vcgt' or one of unknown
// form.
// The calibration panel is drawn whenever this returns channels.
std::optional<std::array<SampledCurve, 3>> ReadCalibrationChannels(int32_t profile);

// ---- Layout: where each panel's axes fall on the picture ----

struct Axes {
  double left = 0, top = 0, width = 0, height = 0;  // the plot area, in pixels (points for PDF)
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;            // the data at its edges
  double Px(double x) const { return left + (x - x0) / (x1 - x0) * width; }
  double Py(double y) const { return top + height - (y - y0) / (y1 - y0) * height; }
};

struct PlotLayout {
  int width = 0, height = 0;
  std::optional<Axes> xy, uv, curves, vcgt;
};

// The panels of the kind side by side; width, height 0 take the default.
PlotLayout LayoutPlot(PlotKind kind, bool uv, bool withVcgt, int width, int height);

// The spectral locus, 360 ... 830 nm every 5 nm, as xy chromaticities.
struct LocusPoint {
  int nm;
  Xy xy;
};
std::vector<LocusPoint> SpectralLocus();
// CIE 1976 u'v' of an xy chromaticity.
Xy ToUv(Xy xy);

enum class PictureFormat { Png, Svg, Pdf, Unknown };
// The format a picture's name asks for, by its extension.
PictureFormat FormatOf(const std::string& path);
// Draws the panels of the layout as the bytes of a picture of the format;
// false on any failure of Cairo's.
bool RenderPlot(PictureFormat format, const PlotLayout& layout, const PlotData& data, std::string& bytes);
// The same into the file at path, opened and written as a plain open does.
bool RenderPlot(PictureFormat format, const std::string& path, const PlotLayout& layout, const PlotData& data);

// Frees what Cairo and fontconfig keep between pictures (their font
// caches); call once no more is drawn, so that leak checkers see none.
void ReleaseDrawingCaches();

// Marker colours of the primaries (RGB 0 ... 255), which tests look for.
constexpr std::array<std::array<int, 3>, 3> kPrimaryMarker = {{{230, 0, 0}, {0, 170, 0}, {0, 0, 230}}};
constexpr std::array<int, 3> kLocusColour = {40, 40, 40};

}  // namespace tool
