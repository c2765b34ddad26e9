// `tessokit plot`: chromaticity diagrams and tone curves of a profile, drawn
// with Cairo. One drawing code path serves the three surfaces (PNG, SVG,
// PDF); the layout is a function of its own so that tests can find where a
// chromaticity lands on the picture.
#include "plot.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "cie1931.h"
#include "tessokit.h"

namespace tool {

// ---- Chromaticities ----

const std::array<ReferenceTriangle, 3> kReferenceTriangles = {{
    {"sRGB", {0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}},
    {"DCI-P3 (D65)", {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}},
    {"Rec. 2020", {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}},
}};

// Only ratios of the three matching functions count here, so their scale drops out. The order of
// kCie1931 is kept: DrawChromaticity joins the points in turn and draws the purple line from the
// last one to the first.
std::vector<LocusPoint> SpectralLocus() {
  std::vector<LocusPoint> locus;
  for (const Cmf& c : kCie1931) {
    const double s = c.x + c.y + c.z;
    locus.push_back({c.nm, {c.x / s, c.y / s}});
  }
  return locus;
}

// The mapping is projective, so a straight line in xy stays straight in u'v'. For D65 (0.3127,
// 0.3290) the denominator is 6.3226, which gives u' 0.1978 and v' 0.4683.
Xy ToUv(Xy c) {
  const double d = -2.0 * c.x + 12.0 * c.y + 3.0;
  return {4.0 * c.x / d, 9.0 * c.y / d};
}

// ---- Reading the profile ----

namespace {

constexpr uint32_t kCurv = 0x63757276;  // 'curv'
constexpr uint32_t kPara = 0x70617261;  // 'para'
constexpr int kCurveSamples = 1024;     // segments of a drawn curve

// Solves mid = 0.5^g for g: an output of 0.25 at input 0.5 gives 2. The test is written as a
// negation so that NaN fails it too, along with 0 (infinite logarithm) and 1 or more.
std::optional<double> EffectiveGamma(double mid) {
  if (!(mid > 0.0 && mid < 1.0)) return std::nullopt;
  return std::log(mid) / std::log(0.5);
}

// fmt must hold exactly one conversion, for a double; text beyond 63 characters is cut off by
// snprintf.
std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// Takes 1025 samples, both ends included, and finds the effective gamma from f at 0.5. f is called
// only before the return and is not kept, so callers can pass lambdas that capture their locals by
// reference.
template <typename F>
SampledCurve Sample(F f, std::string form) {
  SampledCurve c;
  c.form = std::move(form);
  for (int i = 0; i <= kCurveSamples; ++i) c.out.push_back(f(double(i) / kCurveSamples));
  c.effectiveGamma = EffectiveGamma(f(0.5));
  return c;
}

// Linear between the entries of a table over evenly spaced inputs (two or
// more).
double Lookup(const std::vector<double>& t, double x) {
  // With 5 entries, x = 0.3 gives pos 1.2, so the result lies a fifth of the way from t[1] to
  // t[2].
  const double pos = std::clamp(x, 0.0, 1.0) * double(t.size() - 1);
  // Capped at the last interval so that t[i + 1] exists: with 5 entries x = 1 gives pos 4 but i =
  // 3, and the fraction of 1 then yields t[4]. With fewer than two entries size() - 2 would wrap
  // around, hence the check in SampleTable.
  const std::size_t i = std::min(std::size_t(pos), t.size() - 2);
  return t[i] + (pos - double(i)) * (t[i + 1] - t[i]);
}

}  // namespace

SampledCurve SampleFunction(const std::function<double(double)>& f, const std::string& form) { return Sample(f, form); }

SampledCurve SampleTable(const std::vector<double>& table, const std::string& form) {
  // Keeps Lookup's precondition of two entries; a shorter table is drawn as the identity, under
  // the caller's form.
  if (table.size() < 2) return Sample([](double x) { return x; }, form);
  return Sample([&table](double x) { return Lookup(table, x); }, form);
}

std::string CurveLegend(const std::string& channel, const SampledCurve& c) {
  return channel + ": " + c.form + ", effective gamma " +
         (c.effectiveGamma ? Format("%.2f", *c.effectiveGamma) : std::string("-"));
}

namespace {

// The library has separate functions for each channel; gathering them by role lets ReadTrc serve
// all three. The order of kTrc is red, green, blue, the order in which ReadPlotData fills the
// curves.
struct TrcReaders {
  const char* tag;
  TessoError (*info)(int32_t, uint32_t*, uint32_t*);
  TessoError (*gamma)(int32_t, double*);
  TessoError (*entries)(int32_t, double*);
  TessoError (*params)(int32_t, uint16_t*, double*);
};
const TrcReaders kTrc[3] = {
    {"rTRC", TessoGetRedTRCtagInfo, TessoGetRedTRCtagGamma, TessoGetRedTRCtagEntries, TessoGetRedTRCtagParams},
    {"gTRC", TessoGetGreenTRCtagInfo, TessoGetGreenTRCtagGamma, TessoGetGreenTRCtagEntries, TessoGetGreenTRCtagParams},
    {"bTRC", TessoGetBlueTRCtagInfo, TessoGetBlueTRCtagGamma, TessoGetBlueTRCtagEntries, TessoGetBlueTRCtagParams},
};

// A gamma or parametric curve's output at x, as the library evaluates it.
double Record(const TessoExtTRC& t, double x) {
  // Starts as NaN so that an evaluation which leaves it unwritten stays recognisable:
  // EffectiveGamma then gives none, and DrawCurves puts the sample at 0.
  double out = NAN;
  TessoExtEvaluateTRC(&t, x, &out, nullptr);
  return out;
}

// One tone curve, or why it cannot be drawn.
std::optional<SampledCurve> ReadTrc(int32_t h, const TrcReaders& r, std::string& why) {
  // What count means depends on the type. For 'curv' 0 is the identity, 1 a single gamma and more
  // a table; for 'para' it is the number of parameters. The branches below follow that order, and
  // each failing one sets why before returning nothing.
  uint32_t count = 0, type = 0;
  const TessoError e = r.info(h, &count, &type);
  // A missing tag is reported by its bare name, since ReadPlotData puts "no " in front of the
  // joined reasons.
  if (e == TessoErrorNoTag) {
    why = r.tag;
    return std::nullopt;
  }
  if (e != TessoErrorNone || (type != kCurv && type != kPara)) {
    why = std::string(r.tag) + " (not a curve)";
    return std::nullopt;
  }
  if (type == kCurv && count == 0) return Sample([](double x) { return x; }, "identity");
  if (type == kCurv && count == 1) {
    double g = 0.0;
    // The comma expression sets why first and then returns the empty optional.
    if (r.gamma(h, &g) != TessoErrorNone) return why = r.tag, std::nullopt;
    // The gamma goes through the library's own evaluation instead of std::pow, so the drawn curve
    // follows the library's handling of it.
    TessoExtTRC t{};
    t.type = TessoExtTRCGamma;
    t.gamma = g;
    return Sample([&t](double x) { return Record(t, x); }, "gamma " + Format("%.2f", g));
  }
  if (type == kCurv) {
    std::vector<double> t(count);  // the entries the tag holds, backed by its bytes
    if (r.entries(h, t.data()) != TessoErrorNone) return why = r.tag, std::nullopt;
    return Sample([&t](double x) { return Lookup(t, x); }, "table of " + std::to_string(count) + " entries");
  }
  // At least seven elements, zero-filled, because t.params takes seven below whatever the function
  // type uses; those the call does not fill stay 0.
  std::vector<double> p(std::max<std::size_t>(count, 7), 0.0);
  uint16_t functionType = 0;
  // The count is tested first, so the parameters are not even read when there are more than the
  // seven that the record can take. The function types of the ICC specification run from 0 to 4.
  if (count > 7 || r.params(h, &functionType, p.data()) != TessoErrorNone || functionType > 4) {
    why = std::string(r.tag) + " (unknown parametric function)";
    return std::nullopt;
  }
  TessoExtTRC t{};
  t.type = TessoExtTRCParametric;
  t.functionType = functionType;
  std::copy(p.begin(), p.begin() + 7, t.params);
  return Sample([&t](double x) { return Record(t, x); }, "parametric type " + std::to_string(functionType));
}

// The separator goes in front of each part once s has text: "rXYZ" and "wtpt" become "rXYZ, wtpt".
std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : ", ") + p;
  return s;
}

}  // namespace

// All or nothing: if any one channel fails to read, no channel is returned and the calibration
// panel is left out.
std::optional<std::array<SampledCurve, 3>> ReadCalibrationChannels(int32_t profile) {
  int32_t form = 0;
  uint32_t channels = 0, entries = 0, entrySize = 0;
  if (TessoGetVCGTtagInfo(profile, &form, &channels, &entries, &entrySize) != TessoErrorNone ||
      form == TessoVCGTFormUnknown)
    return std::nullopt;
  // A table at its own entries, a formula at 256 inputs.
  const uint32_t n = form == TessoVCGTFormTable && entries >= 2 ? entries : 256;
  std::array<SampledCurve, 3> out;
  // One buffer serves the three channels in turn, which works because SampleTable copies its
  // samples out before the next read overwrites it.
  std::vector<double> values(n);
  for (int32_t c = 0; c < 3; ++c) {
    if (TessoGetVCGTtagChannel(profile, c, int32_t(n), values.data()) != TessoErrorNone) return std::nullopt;
    std::string name = "table of " + std::to_string(entries) + " entries";
    double gamma = 0.0, lo = 0.0, hi = 0.0;
    if (form == TessoVCGTFormFormula && TessoGetVCGTtagFormula(profile, c, &gamma, &lo, &hi) == TessoErrorNone) {
      char text[48];
      std::snprintf(text, sizeof text, "formula, gamma %.2f", gamma);
      name = text;
    }
    // Resampled to the same 1025 points as the tone curves, so both kinds go through DrawCurves
    // alike. The reference is to the element stored in out, so the effective gamma set below lands
    // in the result.
    SampledCurve& curve = out[std::size_t(c)] = SampleTable(values, name);
    // Relative to the channel's ends, as `show` gives it: NaN for none.
    double effective = 0.0;
    if (TessoGetVCGTtagChannelFigures(profile, c, nullptr, nullptr, nullptr, nullptr, &effective) != TessoErrorNone)
      return std::nullopt;
    // Replaces the figure SampleTable worked out from the output at 0.5 alone, which does not take
    // the channel's own ends into account.
    curve.effectiveGamma = std::isnan(effective) ? std::nullopt : std::optional<double>(effective);
  }
  return out;
}

namespace {

// A LUT profile's primaries, white and tone curves as colour management
// takes them: through its table (the library's display view), whatever its
// matrix/TRC tags say; false when the profile has no table or the library
// cannot take it through it.
bool ReadThroughTable(int32_t h, PlotData& d) {
  // The structure carries its own size, which must be set before the library is called.
  TessoDisplayView v{};
  v.size = sizeof v;
  // This is the only return of false, and it comes before d is changed, so ReadPlotData can go on
  // with the tags on an untouched PlotData.
  if (TessoGetDisplayView(h, &v) != TessoErrorNone || v.displayModel != TESSO_DISPLAY_MODEL_LUT) return false;
  char sig[5];
  // A signature is four characters, so sig needs five with the terminator. Padding spaces are
  // trimmed because the name goes into titles, legends and messages.
  std::string table = TessoSigToStr(v.table, sig);
  while (!table.empty() && table.back() == ' ') table.pop_back();
  d.table = table;
  auto xy = [](const colour& c) { return Xy{c.x, c.y}; };
  // A chromaticity is a quotient by X + Y + Z, so it means nothing when that sum is zero; such a
  // colour, or one that is not finite, counts as absent.
  auto valid = [](const colour& c) { return std::isfinite(c.x) && std::isfinite(c.y) && c.X + c.Y + c.Z > 0.0; };
  if (valid(v.white)) d.white = xy(v.white);
  // The triangle needs all three corners, so one invalid primary drops the other two as well. The
  // white stands on its own and can still be drawn.
  if (valid(v.red) && valid(v.green) && valid(v.blue)) {
    d.primaries = std::array<Xy, 3>{xy(v.red), xy(v.green), xy(v.blue)};
    d.primariesFromLut = true;
  }
  if (!d.primaries || !d.white) d.gamutMissing = "the " + table + " table gives no primaries or white";
  std::vector<double> tone[3];
  // Sized to the sample count of Sample. SampleTable then looks up positions i / 1024 * 1024,
  // which are exact, so each drawn sample is one of the library's values with nothing
  // interpolated.
  for (auto& t : tone) t.resize(kCurveSamples + 1);
  if (TessoGetDisplayTone(h, kCurveSamples + 1, tone[0].data(), tone[1].data(), tone[2].data()) == TessoErrorNone) {
    std::array<SampledCurve, 3> curves;
    for (std::size_t i = 0; i < 3; ++i) {
      curves[i] = SampleTable(tone[i], "through " + table);
      // The library's own figure takes the place of the one SampleTable derived; NaN from it means
      // there is none.
      const double g = v.effectiveGamma[i];
      curves[i].effectiveGamma = std::isnan(g) ? std::nullopt : std::optional<double>(g);
    }
    d.trc = std::move(curves);
  } else {
    // Taken straight after the failure, before ReadCalibrationChannels calls the library again.
    d.trcMissing = TessoGetLastErrorMessage();
  }
  d.vcgt = ReadCalibrationChannels(h);
  return true;
}

}  // namespace

// A profile that goes through its table is finished in ReadThroughTable. Otherwise the tags are
// read one by one, and whatever is absent is noted in gamutMissing or trcMissing for DrawMessage,
// so a profile lacking some tags still gives a picture.
PlotData ReadPlotData(int32_t h, const std::string& path) {
  PlotData d;
  d.name = std::filesystem::path(path).filename().string();
  if (ReadThroughTable(h, d)) return d;
  // The primaries and white as the display shows them: the colorants
  // adapted back from D50.
  std::vector<std::string> missing;
  // In step with colorantTags: the index that fails here names the tag in the message. The values
  // themselves are not used, only whether they can be read.
  TessoError (*const colorants[3])(int32_t, double*, double*, double*) = {TessoGetRedXYZtag, TessoGetGreenXYZtag,
                                                                          TessoGetBlueXYZtag};
  const char* const colorantTags[3] = {"rXYZ", "gXYZ", "bXYZ"};
  for (int i = 0; i < 3; ++i) {
    double x, y, z;
    if (colorants[i](h, &x, &y, &z) != TessoErrorNone) missing.push_back(colorantTags[i]);
  }
  // Must be taken before "wtpt" can join the list, or a missing white would count as a missing
  // colorant.
  const bool withColorants = missing.empty();
  double wx = 0, wy = 0, wz = 0;
  const bool withWhite = TessoGetWTPTtag(h, &wx, &wy, &wz) == TessoErrorNone;
  if (!withWhite) missing.push_back("wtpt");
  auto valid = [](const colour& c) { return std::isfinite(c.x) && std::isfinite(c.y) && c.X + c.Y + c.Z > 0.0; };
  if (withWhite) {
    colour w{};
    double luminance = 0.0;
    if (TessoExtGetWhite(h, &w, &luminance) == TessoErrorNone && valid(w)) d.white = Xy{w.x, w.y};
  }
  // Asked for only when the three colorants and the white are all there, since adapting back from
  // D50 needs the white too.
  if (withWhite && withColorants) {
    colour r{}, g{}, b{};
    if (TessoExtGetRGB(h, 0.0, 0.0, 0.0, &r, &g, &b) == TessoErrorNone && valid(r) && valid(g) && valid(b))
      d.primaries = std::array<Xy, 3>{Xy{r.x, r.y}, Xy{g.x, g.y}, Xy{b.x, b.y}};
  }
  // An empty list means the tags are present but gave no usable values. Otherwise it is spelled
  // out: without gXYZ and wtpt the text is "no gXYZ, wtpt tags", without wtpt alone "no wtpt tag".
  if (!d.primaries || !d.white)
    d.gamutMissing = missing.empty() || d.primaries ? "the colorants or the white point cannot be read"
                                                    : "no " + Join(missing) + " tag" + (missing.size() > 1 ? "s" : "");

  std::array<SampledCurve, 3> curves;
  std::vector<std::string> why;
  for (int i = 0; i < 3; ++i) {
    std::string w;
    if (auto c = ReadTrc(h, kTrc[i], w))
      curves[std::size_t(i)] = std::move(*c);
    else
      why.push_back(w);
  }
  // Three curves or none: a single unreadable channel withholds the others, and trcMissing then
  // lists the reason for each one that failed.
  if (why.empty())
    d.trc = std::move(curves);
  else
    d.trcMissing = "no " + Join(why);
  d.vcgt = ReadCalibrationChannels(h);
  return d;
}

// ---- Layout ----

namespace {

constexpr int kPanelSize = 640;  // default width and height of one panel

// Text and margins grow with the panel, and shrink with it no further than
// text stays readable.
double PanelScale(double width, double height) { return std::max(0.6, std::min(width, height) / kPanelSize); }

enum class Panel { Xy, Uv, Curves, Vcgt };

// The order here is the order from left to right. Each kind yields at least one panel, which
// LayoutPlot relies on when it divides by the count. uv has no effect for Curves, nor withVcgt for
// Gamut.
std::vector<Panel> Panels(PlotKind kind, bool uv, bool withVcgt) {
  std::vector<Panel> p;
  if (kind != PlotKind::Curves) {
    p.push_back(Panel::Xy);
    if (uv) p.push_back(Panel::Uv);
  }
  if (kind != PlotKind::Gamut) {
    p.push_back(Panel::Curves);
    if (withVcgt) p.push_back(Panel::Vcgt);
  }
  return p;
}

// The plot area of a panel whose data is x0...x1 by y0...y1, at equal scale.
Axes PanelAxes(double left, double width, double height, double x0, double x1, double y0, double y1) {
  // A panel of 640 by 640 has scale 1; one of 320 by 320 gets 0.6, not 0.5.
  const double s = PanelScale(width, height);
  const double ml = 62 * s, mr = 18 * s, mt = 40 * s, mb = 50 * s;
  // The lower bound of 1 keeps the plot area positive when the margins alone would fill a very
  // small picture.
  const double aw = std::max(1.0, width - ml - mr), ah = std::max(1.0, height - mt - mb);
  // The tighter direction decides, so a unit is equally long on both axes. For xy at 640 by 640
  // the area is 560 by 550 and the scale min(700, 611.1): the plot becomes 488.9 by 550, and the
  // 71.1 left over is split evenly, putting left at 97.6.
  const double scale = std::min(aw / (x1 - x0), ah / (y1 - y0));
  Axes a;
  a.width = scale * (x1 - x0);
  a.height = scale * (y1 - y0);
  a.left = left + ml + (aw - a.width) / 2;
  a.top = mt + (ah - a.height) / 2;
  a.x0 = x0;
  a.x1 = x1;
  a.y0 = y0;
  a.y1 = y1;
  return a;
}

}  // namespace

PlotLayout LayoutPlot(PlotKind kind, bool uv, bool withVcgt, int width, int height) {
  const std::vector<Panel> panels = Panels(kind, uv, withVcgt);
  PlotLayout l;
  // Only the default width grows with the panels: four of them give 2560 by 640. A width that was
  // asked for is shared out instead, so 1000 over three panels leaves 333.3 each.
  l.width = width > 0 ? width : kPanelSize * int(panels.size());
  l.height = height > 0 ? height : kPanelSize;
  const double pw = double(l.width) / double(panels.size());
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const double left = pw * double(i);
    switch (panels[i]) {
      // The ranges are whole multiples of the grid steps used when drawing: 16 by 18 steps of 0.05
      // for xy, 13 by 13 for u'v', and 10 by 10 steps of 0.1 for the curves. DrawAxes counts on
      // this to end its grid on the frame.
      case Panel::Xy: l.xy = PanelAxes(left, pw, l.height, 0.0, 0.8, 0.0, 0.9); break;
      case Panel::Uv: l.uv = PanelAxes(left, pw, l.height, 0.0, 0.65, 0.0, 0.65); break;
      case Panel::Curves: l.curves = PanelAxes(left, pw, l.height, 0.0, 1.0, 0.0, 1.0); break;
      case Panel::Vcgt: l.vcgt = PanelAxes(left, pw, l.height, 0.0, 1.0, 0.0, 1.0); break;
    }
  }
  return l;
}

// ---- Drawing ----

namespace {

struct Rgb {
  double r, g, b;
};
// From 0 ... 255 to Cairo's 0 ... 1: 230 becomes 0.902.
Rgb Of(const std::array<int, 3>& c) { return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0}; }

const Rgb kInk{0.1, 0.1, 0.1};
const Rgb kGrid{0.86, 0.86, 0.86};
const Rgb kReferenceColour[3] = {{0.45, 0.45, 0.45}, {0.90, 0.55, 0.0}, {0.0, 0.55, 0.80}};  // sRGB, P3, 2020

// Text from a file: printable ASCII only (Cairo takes UTF-8).
std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out += c >= 0x20 && c < 0x7F ? char(c) : '?';
  return out;
}

// Line widths, dashes, text sizes and disc radii are given for a 640 panel and multiplied by the
// scale here, while positions are final surface coordinates; callers scale their own offsets with
// S(). The context is borrowed and must outlive the painter.
class Painter {
 public:
  Painter(cairo_t* cr, double scale) : cr_(cr), s_(scale) {
    cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    // Without metric hinting the advances are not rounded to whole pixels, so text keeps its
    // proportions across scales and surfaces.
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, fo);
    // Cairo copies the options when they are set, so they can be freed at once.
    cairo_font_options_destroy(fo);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  }
  double S() const { return s_; }
  cairo_t* Cr() const { return cr_; }

  void Colour(Rgb c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
  // Sets the pen only; the caller strokes. Dashes are state of the context and would carry over,
  // so each call sets them anew, and a count of 0 turns them off.
  void Line(double width, Rgb c, bool dashed = false) {
    Colour(c);
    cairo_set_line_width(cr_, width * s_);
    const double dash[2] = {6 * s_, 4 * s_};
    cairo_set_dash(cr_, dash, dashed ? 2 : 0, 0);
  }
  // Text at (x, y): ax 0 left, 0.5 centred, 1 right; ay likewise from the top.
  void Text(const std::string& text, double x, double y, double size, double ax, double ay, Rgb c = kInk,
            bool bold = false) {
    // Chosen again on each call because the previous Text or TextWidth may have left the other
    // weight or another size.
    cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size * s_);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    cairo_font_extents_t f;
    cairo_font_extents(cr_, &f);
    Colour(c);
    // Cairo places text by its baseline. With ay 0 the baseline is one ascent below y, so the
    // line's top is at y; with ay 1 it is one descent above y, so the bottom is. Using the font's
    // extents and not the glyphs' keeps labels with and without descenders level.
    cairo_move_to(cr_, x - ax * e.x_advance, y - ay * (f.ascent + f.descent) + f.ascent);
    cairo_show_text(cr_, text.c_str());
  }
  // Size and weight must be those later given to Text, or boxes sized from this width will not fit
  // their contents.
  double TextWidth(const std::string& text, double size, bool bold = false) {
    cairo_select_font_face(cr_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size * s_);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    return e.x_advance;
  }
  void Disc(double x, double y, double r, Rgb fill, Rgb ring) {
    // Without a fresh path cairo_arc would draw a line to the circle from the current point, which
    // cairo_show_text, for one, leaves behind.
    cairo_new_path(cr_);
    cairo_arc(cr_, x, y, r * s_, 0, 2 * M_PI);
    Colour(fill);
    // The path is kept so that the ring can be stroked along the same circle.
    cairo_fill_preserve(cr_);
    Line(1.2, ring);
    cairo_stroke(cr_);
  }

 private:
  cairo_t* cr_;
  double s_;
};

// Grid, frame and tick labels of a panel; step: the grid spacing,
// every label-th line labelled.
void DrawAxes(Painter& p, const Axes& a, double step, int label, const char* xName, const char* yName,
              const std::string& title) {
  cairo_t* cr = p.Cr();
  p.Line(0.8, kGrid);
  // Rounded, not truncated: a quotient such as 0.65 / 0.05 may come out just under the whole
  // number, and truncation would then lose the last grid line.
  const int nx = int(std::lround((a.x1 - a.x0) / step)), ny = int(std::lround((a.y1 - a.y0) / step));
  for (int i = 0; i <= nx; ++i) {
    const double x = a.Px(a.x0 + i * step);
    cairo_move_to(cr, x, a.top);
    cairo_line_to(cr, x, a.top + a.height);
  }
  for (int i = 0; i <= ny; ++i) {
    const double y = a.Py(a.y0 + i * step);
    cairo_move_to(cr, a.left, y);
    cairo_line_to(cr, a.left + a.width, y);
  }
  cairo_stroke(cr);
  p.Line(1.2, kInk);
  cairo_rectangle(cr, a.left, a.top, a.width, a.height);
  cairo_stroke(cr);
  // Labels have one decimal, so step * label must be a multiple of 0.1, as 0.05 * 2 and 0.1 * 2
  // are. On the u'v' axes the last label is 0.6, and the edge at 0.65 has none.
  for (int i = 0; i <= nx; i += label)
    p.Text(Format("%.1f", a.x0 + i * step), a.Px(a.x0 + i * step), a.top + a.height + 5 * p.S(), 12, 0.5, 0.0);
  for (int i = 0; i <= ny; i += label)
    p.Text(Format("%.1f", a.y0 + i * step), a.left - 6 * p.S(), a.Py(a.y0 + i * step), 12, 1.0, 0.5);
  p.Text(xName, a.left + a.width / 2, a.top + a.height + 24 * p.S(), 14, 0.5, 0.0);
  // The origin is moved to the label's centre before the quarter turn, so the text turns about its
  // own middle and reads upwards. The restore is needed, as everything drawn later would otherwise
  // be turned too.
  cairo_save(cr);
  cairo_move_to(cr, 0, 0);
  cairo_translate(cr, a.left - 44 * p.S(), a.top + a.height / 2);
  cairo_rotate(cr, -M_PI / 2);
  p.Text(yName, 0, 0, 14, 0.5, 0.5);
  cairo_restore(cr);
  p.Text(title, a.left, a.top - 12 * p.S(), 15, 0.0, 1.0, kInk, true);
}

// A message in the middle of a plot area, saying what is missing.
void DrawMessage(Painter& p, const Axes& a, const std::string& line1, const std::string& line2) {
  // Measured with the same size and weight as the two Text calls below; the wider line sets the
  // box, with 12 units of margin on each side.
  const double w = std::max(p.TextWidth(line1, 14, true), p.TextWidth(line2, 14)) + 24 * p.S();
  const double cx = a.left + a.width / 2, cy = a.top + a.height / 2;
  cairo_rectangle(p.Cr(), cx - w / 2, cy - 26 * p.S(), w, 52 * p.S());
  p.Colour({1.0, 0.97, 0.90});
  cairo_fill_preserve(p.Cr());
  p.Line(1.0, {0.75, 0.45, 0.0});
  cairo_stroke(p.Cr());
  p.Text(line1, cx, cy - 3 * p.S(), 14, 0.5, 1.0, kInk, true);
  p.Text(line2, cx, cy + 3 * p.S(), 14, 0.5, 0.0);
}

struct LegendRow {
  enum Kind { Solid, Dashed, Marker, None } kind;
  Rgb colour;
  std::string text;
};

// A legend whose right edge is at right, its top at y (its bottom when
// below).
void DrawLegend(Painter& p, double right, double y0, const std::vector<LegendRow>& rows, bool below = false) {
  const double size = 12, rowH = 18 * p.S(), sample = 26 * p.S(), pad = 8 * p.S();
  double w = 0;
  for (const LegendRow& r : rows) w = std::max(w, p.TextWidth(r.text, size));
  // The three pads stand left of the sample, between sample and text, and right of the text.
  // DrawCurves repeats this sum to place a legend by its left edge, so the two must change
  // together.
  w += sample + 3 * pad;
  const double h = rowH * double(rows.size()) + pad;
  const double left = right - w, top = below ? y0 - h : y0;
  cairo_rectangle(p.Cr(), left, top, w, h);
  p.Colour({1, 1, 1});
  cairo_fill_preserve(p.Cr());
  p.Line(0.8, {0.6, 0.6, 0.6});
  cairo_stroke(p.Cr());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LegendRow& r = rows[i];
    const double y = top + pad / 2 + rowH * (double(i) + 0.5);
    const double x = left + pad;
    if (r.kind == LegendRow::Solid || r.kind == LegendRow::Dashed) {
      p.Line(2.0, r.colour, r.kind == LegendRow::Dashed);
      cairo_move_to(p.Cr(), x, y);
      cairo_line_to(p.Cr(), x + sample, y);
      cairo_stroke(p.Cr());
    } else if (r.kind == LegendRow::Marker) {
      p.Disc(x + sample / 2, y, 4.5, r.colour, kInk);
    }
    p.Text(r.text, x + sample + pad, y, size, 0.0, 0.5);
  }
  // The last row may have been dashed, and the dash would stay on for later strokes.
  cairo_set_dash(p.Cr(), nullptr, 0, 0);
}

// Only the corners go through map; that suffices for u'v' as well, where straight edges stay
// straight. The path is left on the context for the caller to fill or stroke, which uses it up.
template <typename Map>
void Polygon(cairo_t* cr, const std::vector<Xy>& points, Map map, bool close) {
  cairo_new_path(cr);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Xy q = map(points[i]);
    if (i == 0)
      cairo_move_to(cr, q.x, q.y);
    else
      cairo_line_to(cr, q.x, q.y);
  }
  if (close) cairo_close_path(cr);
}

std::string XyText(const char* label, Xy c) {
  return std::string(label) + Format("  x %.4f", c.x) + Format("  y %.4f", c.y);
}

// A chromaticity diagram: xy, or u'v' when uv.
void DrawChromaticity(Painter& p, const Axes& a, const PlotData& d, bool uv) {
  cairo_t* cr = p.Cr();
  auto map = [&](Xy c) {
    const Xy q = uv ? ToUv(c) : c;
    return Xy{a.Px(q.x), a.Py(q.y)};
  };
  DrawAxes(p, a, 0.05, 2, uv ? "u\u2032" : "x", uv ? "v\u2032" : "y",
           uv ? "CIE 1976 u\u2032v\u2032 chromaticity diagram" : "CIE 1931 xy chromaticity diagram");

  // The spectral locus closed by the purple line, filled lightly.
  const std::vector<LocusPoint> locus = SpectralLocus();
  std::vector<Xy> points;
  for (const LocusPoint& l : locus) points.push_back(l.xy);
  // Clipping to the plot area cuts off primaries that lie beyond the axes. The matching restore
  // comes before the legend and the message, which are drawn unclipped.
  cairo_save(cr);
  cairo_rectangle(cr, a.left, a.top, a.width, a.height);
  cairo_clip(cr);
  Polygon(cr, points, map, true);
  p.Colour({0.965, 0.965, 0.965});
  cairo_fill(cr);
  p.Line(1.6, Of(kLocusColour));
  // Built again because the fill consumed the first path, and left open because the purple line is
  // stroked separately below.
  Polygon(cr, points, map, false);
  cairo_stroke(cr);
  const Xy first = map(points.front()), last = map(points.back());
  cairo_move_to(cr, last.x, last.y);
  cairo_line_to(cr, first.x, first.y);
  cairo_stroke(cr);

  // Wavelength marks, pointing away from the equal-energy white.
  const Xy e = map({1.0 / 3, 1.0 / 3});
  for (const LocusPoint& l : locus) {
    // Labels come every 10 nm from 460 to 520 and every 20 nm from 540 to 620, plus 380 and 700.
    // Towards both ends the wavelengths crowd together on the locus and their numbers would
    // overlap.
    const bool labelled =
        (l.nm >= 460 && l.nm <= 620 && l.nm % 10 == 0 && (l.nm <= 520 || l.nm % 20 == 0)) || l.nm == 700 || l.nm == 380;
    if (!labelled) continue;
    const Xy q = map(l.xy);
    double dx = q.x - e.x, dy = q.y - e.y;
    const double n = std::hypot(dx, dy);
    // A point that falls on the white has no direction to point in, and dividing by its zero
    // length would give NaN.
    if (!(n > 0)) continue;
    dx /= n;
    dy /= n;
    p.Line(1.2, Of(kLocusColour));
    cairo_move_to(cr, q.x, q.y);
    cairo_line_to(cr, q.x + dx * 5 * p.S(), q.y + dy * 5 * p.S());
    cairo_stroke(cr);
    // Outside the locus, or inside where outside would leave the plot area.
    const double tx = q.x + dx * 9 * p.S(), ty = q.y + dy * 9 * p.S();
    const bool out = tx > a.left + 14 * p.S() && tx < a.left + a.width - 14 * p.S() && ty > a.top + 6 * p.S() &&
                     ty < a.top + a.height - 6 * p.S();
    const double f = out ? 1.0 : -1.0;
    // The anchor follows the direction, so the text extends away from the mark: pointing right (dx
    // 1) gives ax 0, pointing left ax 1, straight up or down 0.5. When f is -1 both position and
    // anchor flip to the inner side.
    p.Text(std::to_string(l.nm), q.x + f * dx * 9 * p.S(), q.y + f * dy * 9 * p.S(), 10, 0.5 - 0.5 * f * dx,
           0.5 - 0.5 * f * dy, {0.35, 0.35, 0.35});
  }

  // The references, then the profile on top.
  for (int i = 0; i < 3; ++i) {
    const ReferenceTriangle& r = kReferenceTriangles[std::size_t(i)];
    // Only sRGB, at index 0, is dashed; the legend rows below repeat this rule.
    p.Line(1.4, kReferenceColour[i], i == 0);
    Polygon(cr, {r.red, r.green, r.blue}, map, true);
    cairo_stroke(cr);
  }
  const Xy d65 = map(kD65);
  p.Line(1.0, {0.45, 0.45, 0.45});
  cairo_move_to(cr, d65.x - 6 * p.S(), d65.y);
  cairo_line_to(cr, d65.x + 6 * p.S(), d65.y);
  cairo_move_to(cr, d65.x, d65.y - 6 * p.S());
  cairo_line_to(cr, d65.x, d65.y + 6 * p.S());
  cairo_stroke(cr);
  if (d.primaries) {
    const auto& pr = *d.primaries;
    p.Line(2.2, kInk);
    Polygon(cr, {pr[0], pr[1], pr[2]}, map, true);
    cairo_stroke(cr);
    for (int i = 0; i < 3; ++i) {
      const Xy q = map(pr[std::size_t(i)]);
      p.Disc(q.x, q.y, 5.5, Of(kPrimaryMarker[std::size_t(i)]), {1, 1, 1});
    }
  }
  if (d.white) {
    const Xy q = map(*d.white);
    p.Disc(q.x, q.y, 4.5, {1, 1, 1}, kInk);
  }
  cairo_restore(cr);

  std::vector<LegendRow> rows;
  // The name comes from outside and passes through Printable; the fixed texts do not, as they hold
  // valid UTF-8 such as the degree sign.
  rows.push_back(
      {LegendRow::Solid, kInk, Printable(d.name) + (d.primariesFromLut ? " (from its " + d.table + " table)" : "")});
  if (d.primaries) {
    const char* const names[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i)
      rows.push_back(
          {LegendRow::Marker, Of(kPrimaryMarker[std::size_t(i)]), XyText(names[i], (*d.primaries)[std::size_t(i)])});
  }
  if (d.white) rows.push_back({LegendRow::Marker, {1, 1, 1}, XyText("White", *d.white)});
  for (int i = 0; i < 3; ++i)
    rows.push_back(
        {i == 0 ? LegendRow::Dashed : LegendRow::Solid, kReferenceColour[i], kReferenceTriangles[std::size_t(i)].name});
  rows.push_back({LegendRow::Solid, Of(kLocusColour), "Spectral locus (CIE 1931 2\u00B0)"});
  // Where the diagram is empty: above the red end in xy, below the purple
  // line in u'v'.
  if (uv)
    DrawLegend(p, a.left + a.width - 8 * p.S(), a.top + a.height - 8 * p.S(), rows, true);
  else
    DrawLegend(p, a.left + a.width - 8 * p.S(), a.top + 8 * p.S(), rows);

  // Drawn last so that it lies over the diagram. It also appears when only one of primaries and
  // white is missing and the other has been drawn.
  if (!d.gamutMissing.empty()) DrawMessage(p, a, "No primaries or white to draw", d.gamutMissing);
}

void DrawCurves(Painter& p, const Axes& a, const std::optional<std::array<SampledCurve, 3>>& curves,
                const std::string& missing, const std::string& title) {
  cairo_t* cr = p.Cr();
  DrawAxes(p, a, 0.1, 2, "input", "output", title);
  // The dashed diagonal is the identity, for comparison, and is drawn even when there are no
  // curves.
  p.Line(1.0, {0.6, 0.6, 0.6}, true);
  cairo_move_to(cr, a.Px(0), a.Py(0));
  cairo_line_to(cr, a.Px(1), a.Py(1));
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  if (!curves) {
    DrawMessage(p, a, "No curves to draw", missing);
    return;
  }
  const char* const names[3] = {"Red", "Green", "Blue"};
  std::vector<LegendRow> rows;
  cairo_save(cr);
  cairo_rectangle(cr, a.left, a.top, a.width, a.height);
  cairo_clip(cr);
  for (int i = 0; i < 3; ++i) {
    const SampledCurve& c = (*curves)[std::size_t(i)];
    const Rgb colour = Of(kPrimaryMarker[std::size_t(i)]);
    p.Line(2.0, colour);
    // On an empty path the first cairo_line_to acts as a move, so the loop needs no special case
    // for its first sample.
    cairo_new_path(cr);
    // Needs at least two samples, as SampledCurve promises; a single one would make this 0 and the
    // position 0 / 0.
    const double n = double(c.out.size() - 1);
    for (std::size_t k = 0; k < c.out.size(); ++k) {
      // Values out of range may go a tenth beyond the axes, where the clip cuts them off, so the
      // curve visibly leaves the plot instead of running along its edge. What is not finite is
      // drawn at 0.
      const double y = std::isfinite(c.out[k]) ? std::clamp(c.out[k], -0.1, 1.1) : 0.0;
      cairo_line_to(cr, a.Px(double(k) / n), a.Py(y));
    }
    cairo_stroke(cr);
    rows.push_back({LegendRow::Solid, colour, CurveLegend(names[i], c)});
  }
  cairo_restore(cr);
  // Upper left, where curves of a gamma above 1 leave room.
  double w = 0;
  for (const LegendRow& r : rows) w = std::max(w, p.TextWidth(r.text, 12));
  // DrawLegend takes a right edge, so the legend's own width is added to the wanted left edge:
  // text, 26 for the sample and 24 for three pads of 8.
  DrawLegend(p, a.left + 8 * p.S() + w + 26 * p.S() + 24 * p.S(), a.top + 8 * p.S(), rows);
}

void Draw(cairo_t* cr, const PlotLayout& l, const PlotData& d) {
  // A new image surface is black and the vector ones are empty, so the white ground has to be
  // painted.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const std::size_t panels =
      std::size_t(l.xy.has_value()) + l.uv.has_value() + l.curves.has_value() + l.vcgt.has_value();
  // Dividing the width by the number of panels gives the panel width LayoutPlot used, so text and
  // lines get the same scale as the margins reserved for them.
  Painter p(cr, PanelScale(double(l.width) / double(panels), double(l.height)));
  if (l.xy) DrawChromaticity(p, *l.xy, d, false);
  if (l.uv) DrawChromaticity(p, *l.uv, d, true);
  if (l.curves)
    DrawCurves(p, *l.curves, d.trc, d.trcMissing,
               d.table.empty() ? "Tone curves (rTRC, gTRC, bTRC)" : "Tone curves (through " + d.table + ")");
  if (l.vcgt) DrawCurves(p, *l.vcgt, d.vcgt, "", "Calibration curves (vcgt)");
}

}  // namespace

void ReleaseDrawingCaches() {
  // Cairo goes first because its font caches hold fontconfig objects. Every surface and context
  // must have been destroyed by then.
  cairo_debug_reset_static_data();
  FcFini();
}

PictureFormat FormatOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // Makes "Chart.PNG" count as PNG. The cast matters because std::tolower is undefined for
  // negative values, which a plain char above 0x7F can have.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".png") return PictureFormat::Png;
  if (ext == ".svg") return PictureFormat::Svg;
  if (ext == ".pdf") return PictureFormat::Pdf;
  return PictureFormat::Unknown;
}

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Cairo's writer into a string.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  // A C++ exception must not travel through Cairo's C code, so running out of memory is turned
  // into a status, which Cairo reports back and RenderPlot checks.
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
}

}  // namespace

bool RenderPlot(PictureFormat format, const PlotLayout& l, const PlotData& d, std::string& bytes) {
  bytes.clear();
  // The SVG and PDF surfaces write into bytes while they live, up to cairo_surface_finish, so
  // bytes has to outlive them. The PNG surface holds its pixels in memory and writes only at the
  // end. After a failure bytes may hold part of a picture.
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
  switch (format) {
    case PictureFormat::Png: surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, l.width, l.height)); break;
    case PictureFormat::Svg:
      surface.reset(cairo_svg_surface_create_for_stream(AppendBytes, &bytes, l.width, l.height));
      break;
    case PictureFormat::Pdf:
      surface.reset(cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, l.width, l.height));
      break;
    case PictureFormat::Unknown: return false;
  }
  // Cairo reports a failed creation through a surface in an error state, not a null pointer.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  {
    // The inner scope ends the context before the surface is written out or finished.
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    Draw(cr.get(), l, d);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  }
  if (format == PictureFormat::Png)
    return cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &bytes) == CAIRO_STATUS_SUCCESS;
  // Finishing writes out what remains of the document, so the status is conclusive only
  // afterwards.
  cairo_surface_finish(surface.get());
  return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

bool RenderPlot(PictureFormat format, const std::string& path, const PlotLayout& l, const PlotData& d) {
  std::string bytes;
  // The picture is complete in memory before the file is opened, so a failed drawing leaves an
  // existing file as it was.
  if (!RenderPlot(format, l, d, bytes)) return false;
  std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  // The flush brings out errors, such as a full disk, that buffering would otherwise hide until
  // the destructor. A file that could not be opened fails at the write.
  return file.write(bytes.data(), std::streamsize(bytes.size())) && file.flush();
}

}  // namespace tool
