// Fuzz target: the library's JSON measurement-document reader
// (src/profiling/measurements.h) and what reads the document: the
// measurements of a profile (through TessoCreateProfileFromDocument too),
// the calibration it may carry, and the patch list of readings.
//
// Bad text may only be refused with InputError; a JSON library error or
// anything else thrown escapes and is a finding. A document read is nested
// no deeper than the reader allows, and what it gives passes the checks
// the reader promises.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "profiling/calibration.h"
#include "profiling/measurements.h"
#include "tessokit.h"

namespace {

namespace tool = tesso::profiling;

using nlohmann::json;

// The deepest nesting of a document, without recursion.
int Depth(const json& doc) {
  int deepest = 0;
  std::vector<std::pair<const json*, int>> stack{{&doc, 0}};
  while (!stack.empty()) {
    const auto [v, depth] = stack.back();
    stack.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const json& child : *v) stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

void CheckMeasurements(const tool::Measurements& m) {
  // What the reader gives passes its own colour checks again.
  try {
    tool::CheckColours(m);
  } catch (const tool::InputError&) {
    FUZZ_CHECK(false, "measurements read pass the colour checks");
  }
  FUZZ_CHECK(m.black.Y < m.white.Y, "the black is darker than the white");
  std::size_t length = 0;
  for (const tool::Curve& c : m.curves) {
    switch (c.kind) {
      case tool::Curve::Kind::Gamma: FUZZ_CHECK(c.gamma > 0.0 && std::isfinite(c.gamma), "a gamma is above 0"); break;
      case tool::Curve::Kind::Table:
        FUZZ_CHECK(c.table.size() == 256 || c.table.size() == 1024, "a table has 256 or 1024 entries");
        FUZZ_CHECK(!length || length == c.table.size(), "the tables of a file have one length");
        length = c.table.size();
        for (std::size_t i = 0; i < c.table.size(); ++i) {
          FUZZ_CHECK(c.table[i] >= 0.0 && c.table[i] <= 1.0, "a table entry is in 0 ... 1");
          FUZZ_CHECK(i == 0 || c.table[i] >= c.table[i - 1], "a table does not fall");
        }
        break;
      case tool::Curve::Kind::Parametric:
        FUZZ_CHECK(c.functionType >= 0 && c.functionType <= 4, "a parametric curve has a function type 0 to 4");
        break;
    }
  }
  FUZZ_CHECK(m.TableLength() == length, "the table length is that of the tables");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<json> doc;
  try {
    doc = tool::ReadJsonDocument(text);
  } catch (const tool::InputError&) {
  }
  if (doc) {
    FUZZ_CHECK(Depth(*doc) <= tool::kMaxJsonDepth, "a document read is nested at most kMaxJsonDepth deep");
    try {
      CheckMeasurements(tool::MeasurementsFromJson(*doc));
    } catch (const tool::InputError&) {
    }
    try {
      if (const std::optional<tool::CalibrationCurves> c = tool::CalibrationFromJson(*doc)) {
        const std::size_t n = c->Entries();
        FUZZ_CHECK(n >= tool::kCalibrationMinEntries && n <= tool::kCalibrationMaxEntries,
                   "a calibration has 2 to 65535 entries");
        for (const auto& curve : c->curves) {
          FUZZ_CHECK(curve.size() == n, "the three curves have one length");
          for (double v : curve) FUZZ_CHECK(v >= 0.0 && v <= 1.0, "a calibration value is in 0 ... 1");
        }
      }
    } catch (const tool::InputError&) {
    }
  }
  try {
    const auto readings = tool::JsonChartReadings(text);
    for (const tool::Patch& p : readings->patches)
      for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(p.rgb[i] >= 0.0 && p.rgb[i] <= 1.0, "a drive value is in 0 ... 1");
        FUZZ_CHECK(std::isfinite(p.xyz[i]), "a measured XYZ is finite");
      }
    FUZZ_CHECK(doc.has_value(), "a patch list is a document the reader reads");
  } catch (const tool::InputError&) {
  }
  // The export, as a host calls it: a profile or a message, never both.
  int32_t h = 0;
  if (TessoCreateProfileFromDocument(text.data(), uint32_t(text.size()), nullptr, &h) == TessoErrorNone) {
    FUZZ_CHECK(h != 0 && doc.has_value(), "a profile comes of a document the reader reads");
    TessoClose(h);
  } else {
    FUZZ_CHECK(*TessoGetLastErrorMessage() != '\0', "a refused document has its message");
  }
  return 0;
}
