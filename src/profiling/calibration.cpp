/*
 * Moves the three calibration curves between CGATS tables, JSON and .cal text. Both CGATS routes
 * pick a table with FindCalTable and check it in ReadCalTable, but a file with no such table gives
 * nullopt on one route and an InputError on the other. The JSON route does its own checks and
 * takes values strictly in 0 to 1, where the table route allows a little rounding and clamps it
 * away. CalFileText writes the same fields and even inputs that ReadCalTable expects.
 */
#include "profiling/calibration.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "profiling/chart.h"
#include "profiling/measurements.h"

namespace tesso::profiling {
namespace {

// The input comes first, so channel ch (0 to 2) has its field at index ch + 1.
const char* const kCalFields[4] = {"RGB_I", "RGB_R", "RGB_G", "RGB_B"};
const char* const kChannels[3] = {"red", "green", "blue"};
// How far a value may stray past 0 ... 1, or an input from its even place,
// and still be read: the rounding of the six or so digits a writer prints.
constexpr double kSlack = 1e-6;
constexpr double kInputSlack = 1e-5;

std::string Line(std::size_t line) { return "line " + std::to_string(line); }

[[noreturn]] void Fail(std::size_t line, const std::string& what) { throw InputError(Line(line) + ": " + what); }

// Eight significant digits keep a printed input far closer than kInputSlack: 1/255 becomes
// 0.0039215686, so a written file passes the even-spacing test when read back.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.8g", v);
  return buf;
}

// Either sign is enough, and the first match in file order wins. A table named CAL without RGB_I
// is therefore chosen too, and ReadCalTable refuses it rather than the search passing it over. The
// pointer leads into file and lasts only as long as its tables do.
const CgatsTable* FindCalTable(const CgatsFile& file) {
  for (const CgatsTable& t : file.tables)
    if (t.type == "CAL" || t.Field("RGB_I") >= 0) return &t;
  return nullptr;
}

CalibrationCurves ReadCalTable(const CgatsTable& t) {
  // Both keywords are optional; only one that is present with another value is refused.
  if (const CgatsKeyword* k = t.Keyword("DEVICE_CLASS"); k && k->value != "DISPLAY")
    Fail(k->line, "DEVICE_CLASS \"" + k->value + "\": not the calibration of a display (DISPLAY)");
  if (const CgatsKeyword* k = t.Keyword("COLOR_REP"); k && k->value != "RGB")
    Fail(k->line, "COLOR_REP \"" + k->value + "\": a display calibration has RGB curves");
  long column[4];
  for (int f = 0; f < 4; ++f) {
    column[f] = t.Field(kCalFields[f]);
    if (column[f] < 0)
      Fail(t.formatLine ? t.formatLine : t.line,
           std::string("the calibration table has no ") + kCalFields[f] + " field (it needs RGB_I RGB_R RGB_G RGB_B)");
  }
  // The lower limit of 2 also keeps n - 1, the divisor below, from being zero.
  const std::size_t n = t.SetCount();
  if (n < kCalibrationMinEntries || n > kCalibrationMaxEntries)
    Fail(t.line, "the calibration table has " + std::to_string(n) + " sets, expected 2 to 65535");
  CalibrationCurves c;
  for (auto& curve : c.curves) curve.resize(n);
  for (std::size_t s = 0; s < n; ++s) {
    const std::size_t line = t.setLines[s];
    // With 256 sets, set 51 must have the input 51/255 = 0.2. The inputs are checked but not
    // stored, since an entry's index already tells its input.
    const double want = double(s) / double(n - 1);
    const double input = CgatsNumber(t.Cell(s, std::size_t(column[0])), "RGB_I", line);
    if (std::fabs(input - want) > kInputSlack)
      Fail(line,
           "RGB_I is " + Num(input) + ", expected " + Num(want) + " (the inputs run evenly from 0 to 1, one set each)");
    for (int ch = 0; ch < 3; ++ch) {
      double v = CgatsNumber(t.Cell(s, std::size_t(column[ch + 1])), kCalFields[ch + 1], line);
      if (!(v >= -kSlack && v <= 1.0 + kSlack))
        Fail(line, std::string(kCalFields[ch + 1]) + " " + Num(v) + " is outside 0 to 1");
      // Rounding that passed the test above is removed here: 1.0000005 is stored as 1, so the
      // curves stay within 0 to 1.
      c.curves[std::size_t(ch)][s] = std::fmin(std::fmax(v, 0.0), 1.0);
    }
  }
  return c;
}

}  // namespace

// Only a file without the table gives nullopt; a table that is there but malformed throws.
// ReadingsFromCgats relies on this and keeps the message as calibrationFault.
std::optional<CalibrationCurves> CalibrationFromCgats(const CgatsFile& file) {
  const CgatsTable* t = FindCalTable(file);
  if (!t) return std::nullopt;
  return ReadCalTable(*t);
}

CalibrationCurves ReadCalFile(std::string_view text) {
  CgatsFile file;
  try {
    file = ParseCgats(text);
  } catch (const CgatsError& e) {
    // CgatsError is not an InputError, so it is rethrown as one to leave callers a single type to
    // catch.
    throw InputError(e.what());
  }
  const CgatsTable* t = FindCalTable(file);
  if (!t)
    Fail(file.tables.empty() ? 1 : file.tables[0].line, "no calibration table (CAL, with RGB_I RGB_R RGB_G RGB_B)");
  return ReadCalTable(*t);
}

std::optional<CalibrationCurves> CalibrationFromJson(const nlohmann::json& doc) {
  if (!doc.is_object()) return std::nullopt;
  const auto it = doc.find("calibration");
  if (it == doc.end()) return std::nullopt;
  const nlohmann::json& cal = *it;
  // A member that is present must be an object: null throws here and does not count as absent.
  if (!cal.is_object()) throw InputError("calibration: must be an object with the arrays red, green and blue");
  // Names starting with an underscore, such as "_note", pass and are ignored; other unknown names
  // are refused, so a misspelt channel is reported by its own name.
  for (const auto& [key, v] : cal.items())
    if (!(key == "red" || key == "green" || key == "blue" || (!key.empty() && key[0] == '_')))
      throw InputError("calibration." + key + ": unknown member (expected red, green, blue)");
  CalibrationCurves c;
  for (int ch = 0; ch < 3; ++ch) {
    const std::string path = std::string("calibration.") + kChannels[ch];
    const auto m = cal.find(kChannels[ch]);
    if (m == cal.end()) throw InputError(path + ": missing");
    if (!m->is_array()) throw InputError(path + ": must be an array of numbers");
    const std::size_t n = m->size();
    if (n < kCalibrationMinEntries || n > kCalibrationMaxEntries)
      throw InputError(path + ": " + std::to_string(n) + " entries, expected 2 to 65535");
    // Red is read first, so its length is the one green and blue are held to.
    if (ch > 0 && n != c.Entries())
      throw InputError(path + ": " + std::to_string(n) + " entries, but calibration.red has " +
                       std::to_string(c.Entries()) + " (the three curves need one length)");
    auto& curve = c.curves[std::size_t(ch)];
    for (std::size_t i = 0; i < n; ++i) {
      const nlohmann::json& v = (*m)[i];
      const std::string at = path + "[" + std::to_string(i) + "]";
      if (!v.is_number()) throw InputError(at + ": must be a number");
      const double d = v.get<double>();
      if (!(d >= 0.0 && d <= 1.0)) throw InputError(at + ": " + Num(d) + " is outside 0 to 1");
      curve.push_back(d);
    }
  }
  return c;
}

// The blanks after CAL do no harm on reading back, as Tokenize drops them and the table's type is
// still "CAL". The count is written before the data, so the loop below must write exactly
// c.Entries() rows.
std::string CalFileText(const CalibrationCurves& c, const std::string& created) {
  std::string out =
      "CAL    \n\n"
      "DESCRIPTOR \"Device Calibration Curves\"\n"
      "ORIGINATOR \"tessokit\"\n"
      "CREATED \"" +
      created +
      "\"\n"
      "DEVICE_CLASS \"DISPLAY\"\n"
      "COLOR_REP \"RGB\"\n\n"
      "NUMBER_OF_FIELDS 4\n"
      "BEGIN_DATA_FORMAT\n"
      "RGB_I RGB_R RGB_G RGB_B\n"
      "END_DATA_FORMAT\n\n"
      "NUMBER_OF_SETS " +
      std::to_string(c.Entries()) +
      "\n"
      "BEGIN_DATA\n";
  const std::size_t n = c.Entries();
  for (std::size_t i = 0; i < n; ++i) {
    out += Num(n > 1 ? double(i) / double(n - 1) : 0.0);
    // Indexing by the common n needs all three curves to have at least that many entries.
    for (const auto& curve : c.curves) out += " " + Num(curve[i]);
    out += "\n";
  }
  out += "END_DATA\n";
  return out;
}

}  // namespace tesso::profiling
