// How the tool tells a CGATS chart from a JSON file before it hands either
// to the library.
#include <gtest/gtest.h>

#include "cgats.h"

namespace {

TEST(ChartInput, TellsCgatsFromJson) {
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
  for (const auto& c : cases) EXPECT_EQ(tool::LooksLikeCgats(c.text), c.cgats) << c.text;

  // The name decides only what the content leaves open.
  EXPECT_TRUE(tool::IsCgatsInput("chart.json", "CTI3\n"));
  EXPECT_FALSE(tool::IsCgatsInput("display.ti3", "{\"white\": 1}"));
  EXPECT_TRUE(tool::IsCgatsInput("dir/CHART.TI3", "not json, not cgats"));
  EXPECT_FALSE(tool::IsCgatsInput("dir.ti3/chart", "not json, not cgats"));
  EXPECT_FALSE(tool::IsCgatsInput("chart.json", "not json, not cgats"));
}

}  // namespace
