/*
 * Turns a profile's video-card gamma table into JSON, prints that JSON as a text section, and
 * writes the profile's calibration out as text. VcgtJson does the querying of the library.
 * PrintVcgt works from its result alone, so a key added, renamed or left out in the first has to
 * be matched in the second. RunCalibration is separate from both: it opens the profile itself,
 * derives a calibration handle from it and sends the text to a file or to standard output.
 */
#include "vcgt.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "files.h"
#include "tessokit.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

const char* const kChannels[3] = {"red", "green", "blue"};
// Inputs at which a formula is sampled, and a table of one entry.
constexpr int32_t kFormulaSamples = 256;

const char* FormName(int32_t form) {
  switch (form) {
    case TessoVCGTFormTable: return "table";
    case TessoVCGTFormFormula: return "formula";
  }
  return "unknown";
}

// A JSON null, such as the effective gamma of a flat channel, comes out as "-"; without the check,
// get<double>() would throw on it.
std::string Fixed(const Json& v, int decimals) {
  if (!v.is_number()) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v.get<double>());
  return buf;
}

// Samples of each channel: a table at its entries, a formula at 256.
int32_t SampleCount(int32_t form, uint32_t entries) {
  // A table of 1024 entries gives 1024 samples, while a table of one entry, or a formula whatever
  // its entries value, gives 256.
  return form == TessoVCGTFormTable && entries >= 2 ? int32_t(entries) : kFormulaSamples;
}

}  // namespace

Json VcgtJson(int32_t h, bool curves) {
  int32_t form = 0;
  uint32_t channels = 0, entries = 0, entrySize = 0;
  const TessoError e = TessoGetVCGTtagInfo(h, &form, &channels, &entries, &entrySize);
  // The null pointer becomes a JSON null, which PrintVcgt takes as "print nothing"; a tag that is
  // there but can't be read gets an object with "error" instead.
  if (e == TessoErrorNoTag) return nullptr;
  Json j;
  if (e != TessoErrorNone) {
    j["form"] = "unknown";
    j["error"] = "the 'vcgt' tag is not of the 'vcgt' type";
    return j;
  }
  j["form"] = FormName(form);
  j["channels"] = channels;
  if (form == TessoVCGTFormTable) {
    j["entries"] = entries;
    j["entrySize"] = entrySize;
  }
  // An unknown form keeps its channel count but has no "error" key, and that absence is how
  // PrintVcgt picks between its two messages.
  if (form == TessoVCGTFormUnknown) return j;
  const int32_t n = SampleCount(form, entries);
  std::vector<double> v(std::size_t(n), 0.0);
  for (int32_t c = 0; c < 3; ++c) {
    Json ch;
    double lo = 0.0, hi = 0.0, gamma = 0.0;
    // The curve is fetched only when asked for. A channel that fails either call is left out of
    // the object altogether, so readers must test for its key, as PrintVcgt does.
    if (TessoGetVCGTtagChannelFigures(h, c, nullptr, nullptr, &lo, &hi, &gamma) != TessoErrorNone ||
        (curves && TessoGetVCGTtagChannel(h, c, n, v.data()) != TessoErrorNone))
      continue;
    if (form == TessoVCGTFormFormula) {
      double g = 0.0, fl = 0.0, fh = 0.0;
      TessoGetVCGTtagFormula(h, c, &g, &fl, &fh);
      ch["formula"] = Json{{"gamma", g}, {"min", fl}, {"max", fh}};
    }
    ch["min"] = lo;
    ch["max"] = hi;
    // NaN for a channel without one (flat or falling).
    ch["effectiveGamma"] = std::isnan(gamma) ? Json(nullptr) : Json(gamma);
    if (curves) ch["values"] = v;
    j[kChannels[c]] = ch;
  }
  return j;
}

void PrintVcgt(const Json& vcgt) {
  if (vcgt.is_null()) return;
  std::printf("\nVideo-card gamma table (vcgt)\n");
  const std::string form = vcgt["form"].get<std::string>();
  if (form == "unknown") {
    std::printf(
        "  %-13s %s\n", "Form",
        vcgt.contains("error") ? vcgt["error"].get<std::string>().c_str() : "unknown (kept as it is, not evaluated)");
    return;
  }
  if (form == "table") {
    const uint32_t channels = vcgt["channels"].get<uint32_t>();
    // The entry size is in bytes, so 2 prints as 16-bit.
    std::printf("  %-13s table, %u channel%s of %u entries, %u-bit%s\n", "Form", unsigned(channels),
                channels == 1 ? "" : "s", unsigned(vcgt["entries"].get<uint32_t>()),
                unsigned(8 * vcgt["entrySize"].get<uint32_t>()), channels == 1 ? " (for all three)" : "");
  } else {
    std::printf("  %-13s formula, min + (max - min) * x^gamma\n", "Form");
  }
  for (const char* name : kChannels) {
    if (!vcgt.contains(name)) continue;
    const Json& c = vcgt[name];
    std::string label = name;
    // Moves an ASCII lower-case letter to upper case, "red" to "Red"; it relies on the names in
    // kChannels starting with a to z.
    label[0] = char(label[0] - 'a' + 'A');
    std::string what = Fixed(c["min"], 4) + " ... " + Fixed(c["max"], 4);
    if (c.contains("formula")) what = "gamma " + Fixed(c["formula"]["gamma"], 4) + ", " + what;
    std::printf("  %-13s %-30s effective gamma %s\n", label.c_str(), what.c_str(),
                Fixed(c["effectiveGamma"], 2).c_str());
  }
}

int RunCalibration(const std::string& path, const std::string& output) {
  const std::string name = InputName(path);
  if (const int rc = CheckFiles({{path, "profile"}}, output)) return rc;
  InputFile input;
  std::string why;
  if (!input.Open(path, why)) return Fail(name + ": " + why);
  int32_t h = 0;
  if (TessoOpen(input.Path().c_str(), &h) != TessoErrorNone)
    return Fail(name + ": not an ICC profile (or a damaged one)");
  int32_t c = 0;
  const TessoError e = TessoCalibrationFromProfile(h, &c);
  // Closed before the result is looked at, so success and failure both release the profile; from
  // here on only the calibration handle is used.
  TessoClose(h);
  if (e != TessoErrorNone) return Fail(name + ": " + TessoGetLastErrorMessage());
  uint32_t entries = 0, size = 0;
  std::string text;
  TessoCalibrationGetEntries(c, &entries);
  // The first call, with no buffer, asks for the size and the second fills the text. The last byte
  // counted is not part of the text: a size of 101 leaves 100 characters.
  if (TessoCalibrationGetText(c, nullptr, &size) == TessoErrorNone) {
    text.resize(size);
    if (TessoCalibrationGetText(c, text.data(), &size) != TessoErrorNone) size = 1;
    text.resize(size - 1);
  }
  TessoClose(c);

  // Standard output, a pipe or a device: the text alone, no report after it.
  const bool toStdout = IsStdout(output);
  bool direct = false;
  if (!WriteOutput(output, text, &direct, why)) return Fail(OutputName(output) + ": " + why);
  // Anything printed after the text would end up mixed into it for whoever reads the stream.
  if (direct || toStdout) return 0;
  std::printf("Wrote %s (%u entries per channel)\n", output.c_str(), unsigned(entries));
  return 0;
}

}  // namespace tool
