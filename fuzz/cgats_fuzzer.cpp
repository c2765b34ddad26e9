// Fuzz target: the library's CGATS reader (src/profiling/cgats.h) and what
// reads its tables: the readings of a .ti3 (through TessoReadingsFromText
// too), the checks of the display measurements made from them, and the
// calibration of a .cal or of a .ti3's CAL table.
//
// Bad text may only be refused with the reader's own errors (CgatsError,
// InputError); anything else thrown escapes and is a finding. What the
// reader keeps stays within its bounds and within the bytes it was given,
// and what the tables give is in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "profiling/calibration.h"
#include "profiling/cgats.h"
#include "profiling/chart.h"
#include "profiling/fit.h"
#include "profiling/measurements.h"
#include "tessokit.h"

namespace {

namespace tool = tesso::profiling;

// An error message names its line, or says that there is no table.
void CheckMessage(const char* what, std::size_t lines) {
  const std::string_view m(what);
  FUZZ_CHECK(!m.empty(), "an error says something");
  if (m.rfind("line ", 0) != 0) return;
  std::size_t line = 0, i = 5;
  for (; i < m.size() && m[i] >= '0' && m[i] <= '9'; ++i) line = line * 10 + std::size_t(m[i] - '0');
  FUZZ_CHECK(i > 5 && line >= 1 && line <= lines + 1, "an error names a line of the file");
}

std::size_t LineCount(std::string_view text) {
  std::size_t n = 1;
  for (char c : text) n += c == '\n' || c == '\r';
  return n;
}

void CheckFile(const tool::CgatsFile& file, std::size_t size) {
  FUZZ_CHECK(!file.tables.empty() && file.tables.size() <= tool::kCgatsMaxTables, "a file has 1 to 64 tables");
  std::size_t cells = 0, keywords = 0, keywordBytes = 0, kept = 0;
  for (const tool::CgatsTable& t : file.tables) {
    FUZZ_CHECK(!t.fields.empty() && t.fields.size() <= tool::kCgatsMaxFields, "a table has 1 to 1024 fields");
    for (std::size_t i = 0; i < t.fields.size(); ++i)
      FUZZ_CHECK(t.Field(t.fields[i]) == long(i), "each field is named once");
    FUZZ_CHECK(t.CellCount() == t.fields.size() * t.SetCount(), "every set has one cell per field");
    for (std::size_t s = 1; s < t.setLines.size(); ++s)
      FUZZ_CHECK(t.setLines[s] > t.setLines[s - 1], "sets are in the order of their lines");
    for (const tool::CgatsKeyword& k : t.keywords) {
      FUZZ_CHECK(t.Keyword(k.name) != nullptr, "a keyword is found by its name");
      keywordBytes += k.name.size() + k.value.size();
    }
    keywords += t.keywords.size();
    cells += t.CellCount();
    for (const std::string& f : t.fields) kept += f.size();
    kept += t.cellText.size();
    kept += t.type.size();
  }
  FUZZ_CHECK(cells <= tool::kCgatsMaxCells, "a file holds at most kCgatsMaxCells cells");
  FUZZ_CHECK(keywords <= tool::kCgatsMaxKeywords, "a file holds at most kCgatsMaxKeywords keywords");
  FUZZ_CHECK(keywordBytes <= tool::kCgatsMaxKeywordBytes, "a file's keywords hold at most kCgatsMaxKeywordBytes");
  FUZZ_CHECK(kept + keywordBytes <= size, "the text kept is no more than the text given");
}

void CheckCalibration(const tool::CalibrationCurves& c) {
  const std::size_t n = c.Entries();
  FUZZ_CHECK(n >= tool::kCalibrationMinEntries && n <= tool::kCalibrationMaxEntries,
             "a calibration has 2 to 65535 entries");
  for (const auto& curve : c.curves) {
    FUZZ_CHECK(curve.size() == n, "the three curves have one length");
    for (double v : curve) FUZZ_CHECK(v >= 0.0 && v <= 1.0, "a calibration value is in 0 ... 1");
  }
}

void CheckTables(const tool::CgatsFile& file) {
  std::size_t patches = 0;
  std::shared_ptr<const tool::Readings> readings;
  try {
    readings = tool::ReadingsFromCgats(file);
    for (const tool::Patch& p : readings->patches) {
      for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(p.rgb[i] >= 0.0 && p.rgb[i] <= 1.0, "a drive value is in 0 ... 1");
        FUZZ_CHECK(std::isfinite(p.xyz[i]), "a measured XYZ is finite");
      }
      ++patches;
    }
    if (readings->calibration) CheckCalibration(*readings->calibration);
  } catch (const tool::InputError&) {
  }
  // The conversion's checks before the model fit, on charts too small to
  // fit. The fit itself (fit.cpp) is left out: under the sanitizers one
  // fit of a noisy chart costs seconds, as much as some ten thousand reads.
  if (patches && patches < tool::kFitMinPatches) {
    try {
      (void)tool::MeasurementsFromReadings(*readings, 256);
      FUZZ_CHECK(false, "a chart of fewer than kFitMinPatches patches is refused");
    } catch (const tool::InputError&) {
    }
  }
  try {
    if (const std::optional<tool::CalibrationCurves> c = tool::CalibrationFromCgats(file)) CheckCalibration(*c);
  } catch (const tool::InputError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The export, as a host calls it: readings or a message, never both.
  int32_t h = 0;
  if (TessoReadingsFromText(text.data(), uint32_t(text.size()), &h) == TessoErrorNone) {
    FUZZ_CHECK(h != 0 && *TessoGetLastErrorMessage() == '\0', "readings come without a message");
    TessoClose(h);
  } else {
    FUZZ_CHECK(*TessoGetLastErrorMessage() != '\0', "a refused text has its message");
  }
  try {
    const tool::CgatsFile file = tool::ParseCgats(text);
    CheckFile(file, size);
    CheckTables(file);
  } catch (const tool::CgatsError& e) {
    CheckMessage(e.what(), LineCount(text));
  }
  try {
    CheckCalibration(tool::ReadCalFile(text));
  } catch (const tool::InputError& e) {
    CheckMessage(e.what(), LineCount(text));
  }
  return 0;
}
