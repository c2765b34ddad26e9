// `tessokit show`: what a profile holds, as text or JSON. The header, the tag
// table and the descriptions come from the library's summary reader; the
// tag types and the display data from the profile opened by the library.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "files.h"
#include "gamut_show.h"
#include "tessokit.h"
#include "vcgt.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

std::string SigText(uint32_t sig) {
  char buf[5];
  std::string s = TessoSigToStr(sig, buf);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A header signature as JSON: null when the field is 0 (not set).
Json SigJson(uint32_t sig) { return sig ? Json(SigText(sig)) : Json(nullptr); }

const char* ClassName(uint32_t sig) {
  switch (sig) {
    case 0x73636E72: return "input device";    // 'scnr'
    case 0x6D6E7472: return "display device";  // 'mntr'
    case 0x70727472: return "output device";   // 'prtr'
    case 0x6C696E6B: return "device link";     // 'link'
    case 0x73706163: return "colour space";    // 'spac'
    case 0x61627374: return "abstract";        // 'abst'
    case 0x6E6D636C: return "named colour";    // 'nmcl'
  }
  return "unknown class";
}

const char* IntentName(uint32_t intent) {
  switch (intent) {
    case 0: return "perceptual";
    case 1: return "media-relative colorimetric";
    case 2: return "saturation";
    case 3: return "ICC-absolute colorimetric";
  }
  return "unknown";
}

std::string Code(uint16_t code) {
  char buf[3];
  return TessoUINT16ToStr(code, buf);
}

// What show prints of a profile's texts stays within a fixed multiple of
// the file, however many records share one long string: the first records
// of each list, the first characters of each text, and how many more.
constexpr int32_t kMaxRecords = 16;
constexpr std::size_t kMaxCharacters = 1000;

// A text record as JSON, its text cut to kMaxCharacters (UTF-8 characters)
// with "textOmitted" saying how many were left out.
Json TextRecord(Json language, Json country, const std::string& text) {
  std::size_t characters = 0, cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (characters == kMaxCharacters) cut = i;
    ++characters;
  }
  Json r{{"language", std::move(language)}, {"country", std::move(country)}, {"text", text.substr(0, cut)}};
  if (characters > kMaxCharacters) r["textOmitted"] = characters - kMaxCharacters;
  return r;
}

// The first kMaxRecords records of the multi-localized description or of
// 'dscm', into records; returns how many more there are.
template <typename Count, typename Get>
int32_t LocalizedRecords(const TessoSummary* s, Count count, Get get, Json& records) {
  const int32_t n = count(s);
  int32_t i = 0;
  for (int32_t shown = 0; i < n && shown < kMaxRecords; ++i) {
    uint16_t language = 0, country = 0;
    uint32_t size = 0;
    if (get(s, uint32_t(i), &language, &country, nullptr, &size) != TessoErrorNone || size == 0) continue;
    std::string text(size, '\0');
    if (get(s, uint32_t(i), &language, &country, text.data(), &size) != TessoErrorNone) continue;
    if (const auto end = text.find('\0'); end != std::string::npos) text.resize(end);
    records.push_back(TextRecord(Code(language), Code(country), text));
    ++shown;
  }
  return n - i;
}

// ---- Display data ----

// The curve's effective gamma as the library gives it (null for none).
Json EffectiveGamma(const TessoExtTRC& t) {
  double gamma = NAN;
  if (TessoExtEvaluateTRC(&t, 0.5, nullptr, &gamma) != TessoErrorNone || std::isnan(gamma)) return nullptr;
  return gamma;
}
Json EffectiveGamma(const TessoExtTRC10bit& t) {
  double gamma = NAN;
  if (TessoExtEvaluateTRC10bit(&t, 0.5, nullptr, &gamma) != TessoErrorNone || std::isnan(gamma)) return nullptr;
  return gamma;
}

Json ColourJson(const colour& c, bool withXyz) {
  Json j = Json::object();
  if (withXyz) j.update(Json{{"X", c.X}, {"Y", c.Y}, {"Z", c.Z}});
  j.update(Json{{"x", c.x}, {"y", c.y}});
  return j;
}

using TrcInfo = TessoError (*)(int32_t, uint32_t*, uint32_t*);
constexpr TrcInfo kTrcInfo[3] = {TessoGetRedTRCtagInfo, TessoGetGreenTRCtagInfo, TessoGetBlueTRCtagInfo};
const char* const kChannels[3] = {"red", "green", "blue"};

template <typename Data, typename Read>
Json DisplayData(int32_t h, Read read, const uint32_t (&entries)[3]) {
  auto data = std::make_unique<Data>();
  const TessoError e = read(h, data.get());
  if (e == TessoErrorNoTag) return Json{{"error", "a colorant, tone curve or white point tag is missing"}};
  if (e == TessoErrorFailed) return Json{{"error", "a tone curve has a form the library does not read back"}};
  if (e != TessoErrorNone) return Json{{"error", ErrorText(e)}};
  Json j;
  j["whiteLuminance"] = data->whiteLuminance > 0.0 ? Json(data->whiteLuminance) : Json(nullptr);
  j["white"] = ColourJson(data->white, true);
  j["red"] = ColourJson(data->red, false);
  j["green"] = ColourJson(data->green, false);
  j["blue"] = ColourJson(data->blue, false);
  const decltype(data->redTRC)* trcs[3] = {&data->redTRC, &data->greenTRC, &data->blueTRC};
  Json curves;
  for (int i = 0; i < 3; ++i) {
    const auto& t = *trcs[i];
    Json c;
    if (t.type == TessoExtTRCGamma) {
      c["kind"] = "gamma";
      c["gamma"] = t.gamma;
    } else if (t.type == TessoExtTRCTable) {
      c["kind"] = "table";
      c["entries"] = entries[i];
    } else {
      c["kind"] = "parametric";
      c["functionType"] = t.functionType;
      static constexpr std::size_t kCount[5] = {1, 3, 4, 5, 7};
      const std::size_t n = t.functionType >= 0 && t.functionType <= 4 ? kCount[t.functionType] : 7;
      c["params"] = std::vector<double>(t.params, t.params + n);
    }
    c["effectiveGamma"] = EffectiveGamma(t);
    curves[kChannels[i]] = c;
  }
  j["trc"] = curves;
  return j;
}

// The display data of the matrix/TRC tags of a profile with an XYZ PCS.
Json MatrixDisplayData(int32_t h) {
  // Tables longer than 256 entries are read in the 1024-entry form.
  uint32_t entries[3] = {0, 0, 0};
  bool wide = false;
  for (int i = 0; i < 3; ++i) {
    uint32_t count = 0, type = 0;
    if (kTrcInfo[i](h, &count, &type) == TessoErrorNone && type == 0x63757276) entries[i] = count;  // 'curv'
    wide = wide || entries[i] > 256;
  }
  return wide ? DisplayData<TessoExtDisplayData10bit>(h, TessoExtGetDisplayData10bit, entries)
              : DisplayData<TessoExtDisplayData>(h, TessoExtGetDisplayData, entries);
}

// The display data of a LUT profile, as colour management takes it: through
// the table the library names; what its matrix/TRC tags say beside it (not
// used by colour management) under "matrixTRC", null without those tags.
Json LutDisplayData(int32_t h, const TessoDisplayView& v, const TessoSummaryHeader& header) {
  Json j;
  j["model"] = "LUT";
  j["table"] = SigText(v.table);
  j["whiteLuminance"] = v.whiteLuminance > 0.0 ? Json(v.whiteLuminance) : Json(nullptr);
  j["white"] = ColourJson(v.white, true);
  j["red"] = ColourJson(v.red, false);
  j["green"] = ColourJson(v.green, false);
  j["blue"] = ColourJson(v.blue, false);
  j["black"] = ColourJson(v.black, true);
  Json curves;
  for (int i = 0; i < 3; ++i) {
    const double g = v.effectiveGamma[i];
    curves[kChannels[i]] =
        Json{{"kind", "lut"}, {"table", SigText(v.table)}, {"effectiveGamma", std::isnan(g) ? Json(nullptr) : Json(g)}};
  }
  j["trc"] = curves;
  j["matrixTRC"] = v.matrixTags && header.pcs == 0x58595A20 ? MatrixDisplayData(h) : Json(nullptr);
  return j;
}

// The display data of an RGB display profile; null for any other profile,
// {"error": ...} for a display profile whose data cannot be read. A LUT
// profile's comes through its table; a matrix/TRC profile's from its tags.
Json ReadDisplayData(int32_t h, const TessoSummaryHeader& header) {
  if (header.deviceClass != 0x6D6E7472 || header.colorSpace != 0x52474220) return nullptr;  // 'mntr', 'RGB '
  TessoDisplayView v{};
  v.size = sizeof v;
  if (TessoGetDisplayView(h, &v) == TessoErrorNone && v.displayModel == TESSO_DISPLAY_MODEL_LUT)
    return LutDisplayData(h, v, header);
  if (header.pcs != 0x58595A20) return nullptr;  // a matrix/TRC profile's PCS is 'XYZ '
  return MatrixDisplayData(h);
}

// ---- Rendering ----

std::string Fixed(const Json& v, int decimals) {
  if (!v.is_number()) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v.get<double>());
  return buf;
}

// A text from the file, its control characters shown as '?'.
std::string Text(const Json& v) {
  if (!v.is_string()) return "-";
  std::string s = v.get<std::string>();
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return s;
}

// A record's text, and what was cut from it.
std::string RecordText(const Json& r) {
  std::string text = Text(r["text"]);
  if (r.contains("textOmitted"))
    text += "\u2026 and " + std::to_string(r["textOmitted"].get<std::size_t>()) + " more characters";
  return text;
}

// The white, primaries and curves of a display data section.
void PrintDisplayData(const Json& d) {
  const Json& w = d["white"];
  std::printf("  %-13s X %s  Y %s  Z %s   x %s  y %s\n", "White", Fixed(w["X"], 4).c_str(), Fixed(w["Y"], 4).c_str(),
              Fixed(w["Z"], 4).c_str(), Fixed(w["x"], 4).c_str(), Fixed(w["y"], 4).c_str());
  std::printf("  %-13s %s\n", "Luminance",
              d["whiteLuminance"].is_null() ? "not given" : (Fixed(d["whiteLuminance"], 2) + " cd/m2").c_str());
  for (const char* ch : kChannels) {
    std::string label = ch;
    label[0] = char(label[0] - 'a' + 'A');
    std::printf("  %-13s x %s  y %s\n", label.c_str(), Fixed(d[ch]["x"], 4).c_str(), Fixed(d[ch]["y"], 4).c_str());
  }
  if (d.contains("black")) {
    const Json& b = d["black"];
    std::printf("  %-13s X %s  Y %s  Z %s\n", "Black", Fixed(b["X"], 4).c_str(), Fixed(b["Y"], 4).c_str(),
                Fixed(b["Z"], 4).c_str());
  }
  for (const char* ch : kChannels) {
    const Json& c = d["trc"][ch];
    std::string label = std::string(ch) + " curve";
    label[0] = char(label[0] - 'a' + 'A');
    std::string kind;
    if (c["kind"] == "gamma")
      kind = "gamma " + Fixed(c["gamma"], 4);
    else if (c["kind"] == "table")
      kind = "table of " + std::to_string(c["entries"].get<uint32_t>()) + " entries";
    else if (c["kind"] == "lut")
      kind = "through " + c["table"].get<std::string>();
    else
      kind = "parametric, function type " + std::to_string(c["functionType"].get<int>());
    std::printf("  %-13s %-30s effective gamma %s\n", label.c_str(), kind.c_str(),
                Fixed(c["effectiveGamma"], 2).c_str());
  }
}

void PrintText(const Json& info) {
  const Json& h = info["header"];
  auto row = [](const char* label, const std::string& value) { std::printf("%-17s %s\n", label, value.c_str()); };
  auto more = [&](const char* label, const Json& omitted) {
    if (omitted.get<int64_t>() > 0)
      row(label, "\u2026 and " + std::to_string(omitted.get<int64_t>()) + " more records");
  };
  row("File", Text(info["file"]));
  const uint64_t size = info["size"].get<uint64_t>(), fileSize = info["fileSize"].get<uint64_t>();
  if (size == fileSize)
    row("Size", std::to_string(size) + " bytes");
  else
    row("Size", std::to_string(size) + " bytes in the header, " + std::to_string(fileSize) + " in the file" +
                    (fileSize < size ? " (cut short)" : ""));
  row("Class", Text(h["class"]) + " (" + h["className"].get<std::string>() + ")");
  row("Colour space", Text(h["colourSpace"]));
  row("PCS", Text(h["pcs"]));
  row("Version", h["version"].get<std::string>());
  row("Created", h["created"].get<std::string>());
  row("Creator", Text(h["creator"]));
  row("Manufacturer", Text(h["manufacturer"]));
  row("Model", Text(h["model"]));
  row("Rendering intent", h["renderingIntent"].get<std::string>());
  for (const Json& d : info["description"]) {
    if (d["language"].is_null())
      row("Description", RecordText(d));
    else
      row(("Description " + Text(d["language"]) + "-" + Text(d["country"])).c_str(), RecordText(d));
  }
  more("Description", info["descriptionOmitted"]);
  for (const Json& d : info["dscm"])
    row(("Localized " + Text(d["language"]) + "-" + Text(d["country"])).c_str(), RecordText(d));
  more("Localized", info["dscmOmitted"]);

  std::printf("\nTags (%zu)\n", info["tags"].size());
  std::printf("  %-4s  %-34s  %-4s  %-30s  %8s  %8s\n", "sig", "name", "type", "type name", "offset", "size");
  for (const Json& t : info["tags"])
    std::printf("  %-4s  %-34s  %-4s  %-30s  %8u  %8u%s\n", Text(t["signature"]).c_str(), Text(t["name"]).c_str(),
                Text(t["type"]).c_str(), Text(t["typeName"]).c_str(), t["offset"].get<uint32_t>(),
                t["size"].get<uint32_t>(), t["readable"].get<bool>() ? "" : "  beyond the end of the file");

  if (!info["opened"].get<bool>()) std::printf("  (tag types unknown: the library cannot open this profile)\n");

  const Json& d = info["display"];
  if (d.is_null()) return;
  if (d.contains("model")) {
    const std::string table = d["table"].get<std::string>();
    std::printf("\nDisplay data (through the %s table, as colour management takes it)\n", table.c_str());
    PrintDisplayData(d);
    const Json& m = d["matrixTRC"];
    if (m.is_null()) return;
    std::printf("\nMatrix/TRC tags (not used by colour management: the %s table is)\n", table.c_str());
    if (m.contains("error"))
      std::printf("  none: %s\n", m["error"].get<std::string>().c_str());
    else
      PrintDisplayData(m);
    return;
  }
  std::printf("\nDisplay data\n");
  if (d.contains("error")) {
    std::printf("  none as a matrix/TRC profile: %s\n", d["error"].get<std::string>().c_str());
    return;
  }
  PrintDisplayData(d);
}

}  // namespace

int RunShow(const std::string& path, bool asJson, bool curves) {
  const std::string name = InputName(path);
  InputFile input;
  std::string why;
  if (!input.Open(path, why)) return Fail(name + ": " + why);
  TessoSummary* raw = nullptr;
  if (TessoSummaryCreate(input.Path().c_str(), &raw) != TessoErrorNone)
    return Fail(name + ": not an ICC profile (or a damaged one)");
  std::unique_ptr<TessoSummary, void (*)(TessoSummary*)> summary(raw, TessoSummaryRelease);
  const TessoSummaryHeader hd = TessoSummaryGetHeader(summary.get());

  Json info;
  info["file"] = name;
  info["size"] = hd.size;
  info["fileSize"] = input.Size();
  char version[32], created[64];
  std::snprintf(version, sizeof version, "%u.%u.%u", unsigned(hd.version >> 24), unsigned((hd.version >> 20) & 0xF),
                unsigned((hd.version >> 16) & 0xF));
  const TessoDateTime& t = hd.dateTime;
  std::snprintf(created, sizeof created, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hours, t.minutes,
                t.seconds);
  info["header"] = Json{{"class", SigJson(hd.deviceClass)},
                        {"className", ClassName(hd.deviceClass)},
                        {"colourSpace", SigJson(hd.colorSpace)},
                        {"pcs", SigJson(hd.pcs)},
                        {"version", version},
                        {"created", created},
                        {"creator", SigJson(hd.creator)},
                        {"manufacturer", SigJson(hd.manufacturer)},
                        {"model", SigJson(hd.model)},
                        {"renderingIntent", IntentName(hd.renderingIntent)}};

  // Descriptions: the version 2 text as one record without language.
  Json descriptions = Json::array();
  if (const char* v2 = TessoSummaryGetV2Desc(summary.get())) descriptions.push_back(TextRecord(nullptr, nullptr, v2));
  const int32_t descriptionOmitted =
      LocalizedRecords(summary.get(), TessoSummaryGetV4DescNum, TessoSummaryGetV4DescByIndex, descriptions);
  info["description"] = descriptions;
  info["descriptionOmitted"] = descriptionOmitted;
  Json dscm = Json::array();
  info["dscmOmitted"] = LocalizedRecords(summary.get(), TessoSummaryGetDscmNum, TessoSummaryGetDscmByIndex, dscm);
  info["dscm"] = dscm;

  // The tag table, with each tag's type from the opened profile (the same
  // entries in the same order); without it, types are unknown.
  uint32_t count = 0;
  TessoSummaryGetTagInfo(summary.get(), nullptr, &count);
  std::vector<TessoSummaryTagInfo> entries(count);
  if (count && TessoSummaryGetTagInfo(summary.get(), entries.data(), &count) != TessoErrorNone) entries.clear();
  int32_t h = 0;
  std::string openError;
  if (TessoOpen(input.Path().c_str(), &h) != TessoErrorNone) {
    h = 0;
    openError = TessoGetLastErrorMessage();
  }
  info["opened"] = h != 0;
  uint32_t opened = 0;
  const bool typed = h && TessoGetNumTag(h, &opened) == TessoErrorNone && opened == entries.size();
  Json tags = Json::array();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    char name[34], typeName[30];
    uint32_t type = 0;
    const bool known = typed && TessoGetTagTypeByTagIndex(h, int32_t(i), &type) == TessoErrorNone;
    tags.push_back(Json{{"signature", SigText(entries[i].signature)},
                        {"name", TessoGetTagSigStr(entries[i].signature, name)},
                        {"type", known ? Json(SigText(type)) : Json(nullptr)},
                        {"typeName", known ? Json(TessoGetTagTypeStr(type, typeName)) : Json(nullptr)},
                        {"offset", entries[i].offset},
                        {"size", entries[i].size},
                        {"readable", uint64_t(entries[i].offset) + entries[i].size <= input.Size()}});
  }
  info["tags"] = tags;
  info["display"] = h ? ReadDisplayData(h, hd) : Json(nullptr);
  info["vcgt"] = h ? VcgtJson(h, curves) : Json(nullptr);
  info["gamut"] = GamutSection(hd, h, openError);
  if (h) TessoClose(h);

  if (asJson)
    std::cout << info.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";  // bad UTF-8: U+FFFD
  else {
    PrintText(info);
    PrintVcgt(info["vcgt"]);
    PrintGamutSection(info["gamut"]);
  }
  std::fflush(stdout);
  // What the summary could read is shown; a profile the library cannot
  // read whole is still a failure.
  if (!h)
    return Fail(name + ": the library cannot read this profile whole" +
                (input.Size() < hd.size ? std::string(" (the file is cut short)") : std::string()));
  return 0;
}

}  // namespace tool
