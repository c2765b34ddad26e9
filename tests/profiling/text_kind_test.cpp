// How a CGATS chart is told from a JSON file, by content and then by name.
#include <gtest/gtest.h>

#include "profiling/text_kind.h"
#include "tessokit.h"

namespace {

// Pins down how a measurement text is sorted into CGATS or JSON. The content is tried first, and a
// file name is consulted when the content settles nothing; text that neither decides counts as
// JSON. The C export is held to the same answers, and to its own rules for lengths and null
// pointers.
TEST(TextKind, TellsCgatsFromJson) {
  const struct {
    const char* text;
    bool cgats;
  } cases[] = {
      {"CTI3   \n\nDESCRIPTOR \"x\"\n", true},
      {"\xEF\xBB\xBF"
       "CGATS.17\r\nORIGINATOR \"instrument\"\r\n",
       true},
      {"# made by hand\nORIGINATOR \"x\"\nBEGIN_DATA_FORMAT\nA\n", true},
      {"  {\"white\": {}}", false},
      {"[1, 2]", false},
      {"true", false},
      {"", false},
      {"not json, not cgats", false},
      {"{\"note\": \"BEGIN_DATA_FORMAT\"}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tesso::profiling::LooksLikeCgats(c.text), c.cgats) << c.text;

  // The name decides only what the content leaves open.
  EXPECT_TRUE(tesso::profiling::IsCgatsText("chart.json", "CTI3\n"));
  EXPECT_FALSE(tesso::profiling::IsCgatsText("display.ti3", "{\"white\": 1}"));
  // The extension is matched without regard to case, and it must belong to the file itself: in the
  // next check .ti3 ends a folder's name and does not count.
  EXPECT_TRUE(tesso::profiling::IsCgatsText("dir/CHART.TI3", "not json, not cgats"));
  EXPECT_FALSE(tesso::profiling::IsCgatsText("dir.ti3/chart", "not json, not cgats"));
  EXPECT_FALSE(tesso::profiling::IsCgatsText("chart.json", "not json, not cgats"));
}

TEST(TextKind, TheExportTellsTheSameAndChecksItsPointers) {
  int32_t kind = 0;
  const char cgats[] = "CTI3\n";
  EXPECT_EQ(TessoGetMeasurementTextKind(cgats, 5, nullptr, &kind), TessoErrorNone);
  EXPECT_EQ(kind, TESSO_TEXT_CGATS);
  // "1 2" could be either kind, so the name settles it here and in the call after.
  EXPECT_EQ(TessoGetMeasurementTextKind("1 2", 3, "chart.ti3", &kind), TessoErrorNone);
  EXPECT_EQ(kind, TESSO_TEXT_CGATS);
  EXPECT_EQ(TessoGetMeasurementTextKind("1 2", 3, "chart.json", &kind), TessoErrorNone);
  EXPECT_EQ(kind, TESSO_TEXT_JSON);
  // Only the given length counts: the identifier line ends there.
  EXPECT_EQ(TessoGetMeasurementTextKind("{CTI3", 1, nullptr, &kind), TessoErrorNone);
  EXPECT_EQ(kind, TESSO_TEXT_JSON);
  // Null with length 0 is an empty text and so JSON; null with a length above 0 is refused.
  EXPECT_EQ(TessoGetMeasurementTextKind(nullptr, 0, nullptr, &kind), TessoErrorNone);
  EXPECT_EQ(kind, TESSO_TEXT_JSON);
  EXPECT_EQ(TessoGetMeasurementTextKind(nullptr, 3, nullptr, &kind), TessoErrorFailed);
  EXPECT_EQ(TessoGetMeasurementTextKind(cgats, 5, nullptr, nullptr), TessoErrorFailed);
  EXPECT_STRNE(TessoGetLastErrorMessage(), "");
}

}  // namespace
