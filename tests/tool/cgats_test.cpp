// The tool's CGATS reader and its .ti3 conversion: files laid out as
// ArgyllCMS writes them, charts "measured" from a known display model, and
// tables of malformed files with the error each gives.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cgats.h"
#include "ti3.h"
#include "ti3_chart.h"

namespace {

using tool::CgatsError;
using tool::InputError;
using tool::Measurements;

// ---- The reader ----

// As a dispread .ti3 with a calibration table after the measurements.
const char* const kArgyllLike =
    "CTI3   \n"
    "\n"
    "DESCRIPTOR \"Argyll Calibration Target chart information 3\"\n"
    "ORIGINATOR \"Argyll dispread\"\n"
    "KEYWORD \"LUMINANCE_XYZ_CDM2\"\n"
    "LUMINANCE_XYZ_CDM2 \"114.05 120.00 130.67\"\n"
    "# a comment line\n"
    "COLOR_REP \"RGB_XYZ\"   # and a comment after a value\n"
    "\n"
    "NUMBER_OF_FIELDS 7\n"
    "BEGIN_DATA_FORMAT\n"
    "SAMPLE_ID RGB_R RGB_G\n"
    "RGB_B XYZ_X XYZ_Y XYZ_Z \n"
    "END_DATA_FORMAT\n"
    "\n"
    "NUMBER_OF_SETS 2\n"
    "BEGIN_DATA\n"
    "1 100 100 100 95.106 100 108.84 \n"
    "\"A 2\" 0.00000 0.00000 0.00000 0.1 0.105 0.12\n"
    "END_DATA\n"
    "CAL    \n"
    "\n"
    "DEVICE_CLASS \"DISPLAY\"\n"
    "NUMBER_OF_FIELDS 4\n"
    "BEGIN_DATA_FORMAT\n"
    "RGB_I RGB_R RGB_G RGB_B\n"
    "END_DATA_FORMAT\n"
    "NUMBER_OF_SETS 1\n"
    "BEGIN_DATA\n"
    "0.0 0.0 0.0 0.0\n"
    "END_DATA\n";

// Lets one fixture, written with \n, serve for all three line-end styles; the other characters are
// kept as they are.
std::string WithLineEnds(const std::string& text, const std::string& end) {
  std::string out;
  for (char c : text) out += c == '\n' ? end : std::string(1, c);
  return out;
}

TEST(CgatsReader, ReadsTablesKeywordsFieldsAndSets) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // PrintToString escapes the line end, so a failure shows \r\n as readable text and not as a
    // line break.
    SCOPED_TRACE(testing::PrintToString(end));
    const tool::CgatsFile f = tool::ParseCgats(WithLineEnds(kArgyllLike, end));
    ASSERT_EQ(f.tables.size(), 2u);

    const tool::CgatsTable& t = f.tables[0];
    EXPECT_EQ(t.type, "CTI3");
    // Lines are counted from 1, and the numbers must be the same for all three line ends: \r\n
    // counts as one break, not two.
    EXPECT_EQ(t.line, 1u);
    const tool::CgatsKeyword* lum = t.Keyword("LUMINANCE_XYZ_CDM2");
    ASSERT_NE(lum, nullptr);
    EXPECT_EQ(lum->value, "114.05 120.00 130.67");
    EXPECT_EQ(lum->line, 6u);
    ASSERT_NE(t.Keyword("COLOR_REP"), nullptr);
    EXPECT_EQ(t.Keyword("COLOR_REP")->value, "RGB_XYZ");
    EXPECT_EQ(t.Keyword("KEYWORD")->value, "LUMINANCE_XYZ_CDM2");
    EXPECT_EQ(t.Keyword("DEVICE_CLASS"), nullptr);  // the second table's
    // The names stand on two lines in the fixture, so a format runs on until END_DATA_FORMAT and
    // does not stop at the end of a line.
    EXPECT_EQ(t.fields,
              (std::vector<std::string>{"SAMPLE_ID", "RGB_R", "RGB_G", "RGB_B", "XYZ_X", "XYZ_Y", "XYZ_Z"}));
    EXPECT_EQ(t.formatLine, 11u);
    // Field gives a position counted from 0, with SAMPLE_ID as 0 and XYZ_X as 4; a name the format
    // lacks gives -1.
    EXPECT_EQ(t.Field("XYZ_Y"), 5);
    EXPECT_EQ(t.Field("LAB_L"), -1);
    ASSERT_EQ(t.SetCount(), 2u);
    EXPECT_EQ(t.setLines, (std::vector<std::size_t>{18, 19}));
    EXPECT_EQ(t.Cell(0, 4), "95.106");
    // The quotes keep "A 2" together as one value and are dropped from the cell. Split at its
    // space, the set would have eight values for seven fields.
    EXPECT_EQ(t.Cell(1, 0), "A 2");
    EXPECT_EQ(t.Cell(1, 6), "0.12");

    const tool::CgatsTable& cal = f.tables[1];
    EXPECT_EQ(cal.type, "CAL");
    // Line numbers go on through the whole file and do not start again at a new table.
    EXPECT_EQ(cal.line, 21u);
    EXPECT_EQ(cal.Keyword("DEVICE_CLASS")->value, "DISPLAY");
    EXPECT_EQ(cal.fields.size(), 4u);
    EXPECT_EQ(cal.setLines, (std::vector<std::size_t>{30}));
  }
}

TEST(CgatsReader, MalformedFilesNameTheLine) {
  const struct {
    const char* name;
    // A std::string and not a char pointer, because the binary case contains a zero byte: its
    // length of 7 (CTI3, the line end and two control bytes) is passed explicitly, or the text
    // would end at the zero.
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "no CGATS table: the file has no BEGIN_DATA_FORMAT and BEGIN_DATA"},
      {"unterminated quote", "CTI3\nDESCRIPTOR \"open\n", "line 2: a quoted string without its closing quote"},
      {"text after a quote", "CTI3\nDESCRIPTOR \"a\"b\n", "line 2: text right after a closing quote"},
      {"binary", std::string("CTI3\n\0\x01", 7), "line 2: a control character (0x00); this is not a text file"},
      {"field count", "CTI3\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\n",
       "line 5: BEGIN_DATA_FORMAT (line 3) names 2 fields, but NUMBER_OF_FIELDS (line 2) says 3"},
      {"field named twice", "CTI3\nBEGIN_DATA_FORMAT\nRGB_R RGB_R\n", "line 3: the field RGB_R is named twice"},
      {"no field names", "CTI3\nBEGIN_DATA_FORMAT\nEND_DATA_FORMAT\n", "line 3: a format with no field names"},
      {"format not ended", "CTI3\nBEGIN_DATA_FORMAT\nA B\n", "line 3: the file ends inside BEGIN_DATA_FORMAT (line 2)"},
      {"format runs into data", "CTI3\nBEGIN_DATA_FORMAT\nA B\nBEGIN_DATA\n",
       "line 4: BEGIN_DATA inside the format (END_DATA_FORMAT missing?)"},
      {"count not a number", "CTI3\nNUMBER_OF_SETS many\n",
       "line 2: NUMBER_OF_SETS needs a whole number, not \"many\""},
      {"count given twice", "CTI3\nNUMBER_OF_SETS 1\nNUMBER_OF_SETS 2\n",
       "line 3: NUMBER_OF_SETS given twice (also on line 2)"},
      {"huge count", "CTI3\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 99999999999\n",
       "line 5: NUMBER_OF_SETS 99999999999 is more than this reader takes"},
      {"data before format", "CTI3\nBEGIN_DATA\n", "line 2: BEGIN_DATA before BEGIN_DATA_FORMAT"},
      {"end without begin", "CTI3\nEND_DATA\n", "line 2: END_DATA without BEGIN_DATA"},
      {"short set", "CTI3\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\n3\nEND_DATA\n",
       "line 7: 1 values, but the format (line 2) has 2 fields"},
      {"fewer sets than said",
       "CTI3\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 2\nEND_DATA\n",
       "line 8: 1 sets, but NUMBER_OF_SETS (line 5) says 2"},
      {"more sets than said",
       "CTI3\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1 2\n3 4\nEND_DATA\n",
       "line 8: more sets than NUMBER_OF_SETS (line 5) says (1), or END_DATA missing"},
      {"data not ended", "CTI3\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\n\n",
       "line 7: the file ends inside BEGIN_DATA (line 5): END_DATA missing"},
      {"format without data", "CTI3\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\n",
       "line 2: a format with no BEGIN_DATA after it"},
      {"keywords only", "CTI3\nDESCRIPTOR \"x\"\n", "line 1: a table with no BEGIN_DATA_FORMAT and BEGIN_DATA"},
      {"a second table cut short",
       "CTI3\nBEGIN_DATA_FORMAT\nA\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\nCAL\nDESCRIPTOR \"x\"\n",
       "line 8: a table with no BEGIN_DATA_FORMAT and BEGIN_DATA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      tool::ParseCgats(c.text);
      // This failure is not fatal, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const CgatsError& e) {
      // The whole message is compared, so a change to the wording in the reader has to be made in
      // this table as well.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(CgatsReader, TellsCgatsFromJson) {
  const struct {
    // The byte order mark is a literal of its own: the C of CGATS is a hex digit, and written in
    // the same literal it would become part of the escape \xBF.
    const char* text;
    bool cgats;
  } cases[] = {
      {"CTI3   \n\nDESCRIPTOR \"x\"\n", true},
      {"\xEF\xBB\xBF" "CGATS.17\r\nORIGINATOR \"instrument\"\r\n", true},
      {"# made by hand\nORIGINATOR \"x\"\nBEGIN_DATA_FORMAT\nA\n", true},
      {"  {\"white\": {}}", false},
      {"[1, 2]", false},
      {"true", false},
      {"", false},
      {"not json, not cgats", false},
      {"{\"note\": \"BEGIN_DATA_FORMAT\"}", false},
  };
  // Neither a byte order mark nor a leading comment line hides a CGATS file, and a CGATS keyword
  // inside a JSON string does not make one.
  for (const auto& c : cases) EXPECT_EQ(tool::LooksLikeCgats(c.text), c.cgats) << c.text;

  // The name decides only what the content leaves open.
  EXPECT_TRUE(tool::IsCgatsInput("chart.json", "CTI3\n"));
  // Content that is clearly JSON wins over the .ti3 name.
  EXPECT_FALSE(tool::IsCgatsInput("display.ti3", "{\"white\": 1}"));
  // The content is open here, so the extension decides, whatever its case.
  EXPECT_TRUE(tool::IsCgatsInput("dir/CHART.TI3", "not json, not cgats"));
  // Only the extension of the file itself counts, not a .ti3 in the name of a folder.
  EXPECT_FALSE(tool::IsCgatsInput("dir.ti3/chart", "not json, not cgats"));
  EXPECT_FALSE(tool::IsCgatsInput("chart.json", "not json, not cgats"));
}

// ---- The conversion: a chart measured from a display model ----

using ti3_chart::Display;
using ti3_chart::kFirstSetLine;
using ti3_chart::Patches;
using ti3_chart::Row;
using ti3_chart::Ti3;
using ti3_chart::Vec;

// The tolerance is absolute and applies to X, Y and Z alike, on the scale of the measurements.
void ExpectColour(const tool::Xyz& got, const Vec& want, double tolerance, const char* what) {
  EXPECT_NEAR(got.X, want[0], tolerance) << what;
  EXPECT_NEAR(got.Y, want[1], tolerance) << what;
  EXPECT_NEAR(got.Z, want[2], tolerance) << what;
}

// Each table follows the curve it was measured from.
void ExpectCurves(const Measurements& m, const Display& d, std::size_t entries, double tolerance) {
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    // A failed ASSERT leaves only this function: the remaining channels are skipped, but the
    // calling test goes on.
    ASSERT_EQ(m.curves[c].kind, tool::Curve::Kind::Table);
    const std::vector<double>& t = m.curves[c].table;
    ASSERT_EQ(t.size(), entries);
    // The ends are compared exactly: a table has to start at 0 and finish at 1 without any
    // rounding error left.
    EXPECT_EQ(t.front(), 0.0);
    EXPECT_EQ(t.back(), 1.0);
    double worst = 0.0;
    for (std::size_t i = 0; i < entries; ++i) {
      // Entry i stands for the input i / (entries - 1), so that the last one is exactly 1: with
      // 256 entries, entry 255. The largest error is collected and checked once, which gives one
      // failure per channel and not one per entry.
      worst = std::max(worst, std::fabs(t[i] - d.Curve(c, double(i) / double(entries - 1))));
      if (i) {
        EXPECT_GE(t[i], t[i - 1]) << i;
      }
    }
    EXPECT_LT(worst, tolerance);
  }
}

TEST(Ti3Conversion, ColoursAndCurvesFromTheRamps) {
  const Display d;
  for (std::size_t entries : {256, 1024}) {
    SCOPED_TRACE(entries);
    const Measurements m = tool::ReadTi3(Ti3(Patches(d)), entries);
    ExpectColour(m.white, d.White(), 1e-5, "white");
    ExpectColour(m.black, d.black, 1e-6, "black");
    ExpectColour(m.red, d.primary[0], 1e-6, "red");
    ExpectColour(m.green, d.primary[1], 1e-6, "green");
    ExpectColour(m.blue, d.primary[2], 1e-6, "blue");
    // No luminance keyword was passed for this chart, and 0 is how the result says that the
    // luminance is not known.
    EXPECT_EQ(m.whiteLuminance, 0.0);
    ExpectCurves(m, d, entries, 5e-4);
  }
}

TEST(Ti3Conversion, OneCurveFromTheGreyRampWithoutSingleChannelSteps) {
  Display d;
  // One curve has to stand for all three channels here, which can match the model only if their
  // gammas are equal.
  d.gamma = {2.2, 2.2, 2.2};
  const Measurements m = tool::ReadTi3(Ti3(Patches(d, false)), 256);
  EXPECT_EQ(m.curves[0].table, m.curves[1].table);
  EXPECT_EQ(m.curves[0].table, m.curves[2].table);
  ExpectCurves(m, d, 256, 5e-4);
  // The primaries at full drive are still in the chart; only the steps between are left out.
  ExpectColour(m.green, d.primary[1], 1e-6, "green");
}

TEST(Ti3Conversion, TheWhiteLuminance) {
  const Display d;
  const std::vector<Row> rows = Patches(d);
  // The three numbers are X, Y and Z, so the luminance expected below is the middle one, 120.5.
  const std::string keywords = "KEYWORD \"LUMINANCE_XYZ_CDM2\"\nLUMINANCE_XYZ_CDM2 \"114.1 120.5 130.7\"\n";
  EXPECT_DOUBLE_EQ(tool::ReadTi3(Ti3(rows, keywords), 256).whiteLuminance, 120.5);
  // Not normalised: the XYZ are in cd/m², the white's Y among them.
  EXPECT_DOUBLE_EQ(tool::ReadTi3(Ti3(rows, "NORMALIZED_TO_Y_100 \"NO\"\n"), 256).whiteLuminance,
                   tool::ReadTi3(Ti3(rows), 256).white.Y);
}

TEST(Ti3Conversion, TheFirstTableWithDriveValuesAndXyz) {
  const Display d;
  // This table has the RGB fields but no XYZ, so the conversion has to pass over it although it
  // comes first.
  const std::string cal =
      "CAL\n"
      "BEGIN_DATA_FORMAT\nRGB_I RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
      "BEGIN_DATA\n0 0 0 0\n1 1 1 1\nEND_DATA\n";
  Display other = d;
  // A second usable chart with another red: if the conversion took the last match and not the
  // first, the red would come out as 50, 25, 1.
  other.primary[0] = {50.0, 25.0, 1.0};
  const Measurements m = tool::ReadTi3(cal + Ti3(Patches(d)) + Ti3(Patches(other)), 256);
  ExpectColour(m.red, d.primary[0], 1e-6, "red");
}

// A step back within measurement noise is averaged with the level before
// it; the curve is monotonic and, away from the step, the display's.
TEST(Ti3Conversion, SmallStepsBackAreSmoothedOver) {
  const Display d;
  std::vector<Row> rows = Patches(d);
  // The red curve gives 0.25 at 0.5, so this level is 0.246. The step back of 0.004 is within the
  // 0.01 that the conversion accepts as noise.
  const double back = d.Curve(0, 0.5) - 0.004;  // at 56.25, below the 0.25 of 50
  for (Row& r : rows)
    if (r.r == 56.25 && r.g == 0 && r.b == 0) {
      // Places the patch on the straight line from black to the red primary, where 0 is black and
      // 1 is full red, so that the conversion reads back as its level.
      for (int i = 0; i < 3; ++i) r.xyz[i] = d.black[i] + back * (d.primary[0][i] - d.black[i]);
    }
  // The table is copied, because the Measurements it belongs to is a temporary that ends with this
  // statement.
  const std::vector<double> t = tool::ReadTi3(Ti3(rows), 1024).curves[0].table;
  for (std::size_t i = 1; i < t.size(); ++i) ASSERT_GE(t[i], t[i - 1]) << i;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double x = double(i) / 1023;
    // Inputs between 0.4 and 0.7 are left out, since averaging the levels at 0.5 and 0.5625 also
    // bends the curve between their neighbours.
    if (x <= 0.4 || x >= 0.7) {
      EXPECT_NEAR(t[i], d.Curve(0, x), 2e-3) << i;
    }
  }
  // Both levels averaged: 0.25 - 0.002 (with the spline through them).
  EXPECT_NEAR(t[512], 0.248, 1e-3);
  // Entry 575 is at 575 / 1023, about 0.562, next to the changed patch. The display's own curve
  // would give about 0.316 there.
  EXPECT_NEAR(t[575], 0.248, 1e-3);
}

// ---- Charts that give no profile ----

// The line of the k-th set (from 0) of Ti3(rows) without extra keywords.
std::string LineOf(std::size_t k) { return "line " + std::to_string(kFirstSetLine + k); }

// The index of the first row at that drive.
std::size_t Find(const std::vector<Row>& rows, double r, double g, double b) {
  // The drives are compared exactly, which works because values such as 56.25 and 37.5 have an
  // exact binary form.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].r == r && rows[i].g == g && rows[i].b == b) return i;
  // An ASSERT cannot be used in a function that returns a value, so a missing row is recorded as a
  // failure and index 0 lets the caller go on.
  ADD_FAILURE() << "no row " << r << " " << g << " " << b;
  return 0;
}

// Works in place, so each case passes its own copy of base. Removing rows moves the later ones to
// other lines, and LineOf with an index from base no longer holds; the cases that erase rows
// expect messages without line numbers.
void Erase(std::vector<Row>& rows, const std::function<bool(const Row&)>& which) {
  std::erase_if(rows, which);
}

TEST(Ti3Conversion, BadChartsAreRefused) {
  const Display d;
  const std::vector<Row> base = Patches(d);
  // These positions in base also give the expected line numbers, so they hold for the cases that
  // change rows without adding or removing one.
  const std::size_t red50 = Find(base, 50, 0, 0), red56 = Find(base, 56.25, 0, 0), white = Find(base, 100, 100, 100);
  const struct {
    const char* name;
    // A function and not a finished text, so that a chart is built only when its case runs.
    std::function<std::string()> text;
    std::string message;
  } cases[] = {
      {"not CGATS", [] { return std::string("CTI3\nBEGIN_DATA\n"); }, "line 2: BEGIN_DATA before BEGIN_DATA_FORMAT"},
      {"Lab, not XYZ",
       [&] {
         // Both strings are 17 characters long. The drive fields stay, but without XYZ no table in
         // the file qualifies.
         std::string t = Ti3(base);
         t.replace(t.find("XYZ_X XYZ_Y XYZ_Z"), 17, "LAB_L LAB_A LAB_B");
         return t;
       },
       "no table with the fields RGB_R, RGB_G, RGB_B, XYZ_X, XYZ_Y and XYZ_Z (as a .ti3 from ArgyllCMS's dispread "
       "has)"},
      {"not a number",
       [&] {
         std::string t = Ti3(base);
         // A set starts with its number counted from 1, hence red50 + 1. The leading line end
         // keeps the search from matching the tail of a longer number, such as 5 within 15.
         const std::string set = "\n" + std::to_string(red50 + 1) + " 50.000000 0.000000";
         // The last 8 characters of the match are the 0.000000 of RGB_G, which is the field the
         // message has to name.
         t.replace(t.find(set) + set.size() - 8, 8, "zero");
         return t;
       },
       LineOf(red50) + ": RGB_G is \"zero\", not a number"},
      {"drive in 0 ... 255",
       [&] {
         std::vector<Row> rows = base;
         rows[red56].r = 255;
         return Ti3(rows);
       },
       LineOf(red56) + ": RGB_R is 255, outside 0 to 100 (a .ti3 gives drive values in percent)"},
      {"a printer's chart",
       [&] {
         std::string t = Ti3(base);
         // The 9 characters are the word DISPLAY and its two quotes.
         t.replace(t.find("\"DISPLAY\""), 9, "\"OUTPUT\"");
         return t;
       },
       "line 3: DEVICE_CLASS is OUTPUT; a display profile is made from display measurements"},
      {"no white",
       [&] {
         std::vector<Row> rows = base;
         Erase(rows, [](const Row& r) { return r.r == 100 && r.g == 100 && r.b == 100; });
         return Ti3(rows);
       },
       "no white patch (RGB_R, RGB_G, RGB_B 100 100 100)"},
      {"no black",
       [&] {
         std::vector<Row> rows = base;
         Erase(rows, [](const Row& r) { return r.r == 0 && r.g == 0 && r.b == 0; });
         return Ti3(rows);
       },
       "no black patch (RGB_R, RGB_G, RGB_B 0 0 0)"},
      {"no green primary",
       [&] {
         std::vector<Row> rows = base;
         Erase(rows, [](const Row& r) { return r.r == 0 && r.g == 100 && r.b == 0; });
         return Ti3(rows);
       },
       "no green primary patch (RGB_R, RGB_G, RGB_B 0 100 0)"},
      {"too few steps",
       [&] {
         std::vector<Row> rows = base;
         // Both sources of the blue curve have to go, as the conversion can fall back on the grey
         // ramp. Black, white and the blue primary stay, and so do the blue steps up to 12.5:
         // these are the 2 levels in the message, one fewer than needed.
         Erase(rows, [](const Row& r) {
           const bool grey = r.r == r.g && r.g == r.b && r.r > 0 && r.r < 100;
           const bool blue = r.r == 0 && r.g == 0 && r.b > 12.5 && r.b < 100;
           return grey || blue;
         });
         return Ti3(rows);
       },
       "too few patches for the blue curve: 2 levels between 0 and 100 on its ramp (RGB_B with the other channels "
       "at 0) and 0 on the grey ramp (RGB_R = RGB_G = RGB_B); at least 3 are needed (targen -s makes "
       "single-channel steps, -g grey steps)"},
      {"a ramp that falls back",
       [&] {
         std::vector<Row> rows = base;
         // The patch at 56.25 gets the colour of drive 37.5, whose level is 0.375 squared,
         // 0.140625. The fall of about 0.11 from the 0.25 before it is far above the 0.01 allowed
         // for noise.
         rows[red56].xyz = d.At(37.5, 0, 0);
         return Ti3(rows);
       },
       "the red ramp is not monotonic: 0.25 at RGB_R 50 (" + LineOf(red50) + "), then 0.140625 at RGB_R 56.25 (" +
           LineOf(red56) + "); that is more than measurement noise (0.01 of full output) to smooth over"},
      {"a step brighter than the primary",
       [&] {
         std::vector<Row> rows = base;
         // A little green and blue on top of full red puts this step above the primary, so the
         // ramp has to fall again after it. Only the start of the message is expected.
         rows[red56].xyz = d.At(100, 5, 5);
         return Ti3(rows);
       },
       "the red ramp is not monotonic"},
      {"a dark white",
       [&] {
         std::vector<Row> rows = base;
         // With the white's XYZ equal to the black's, the case also shows that equality is
         // refused, not only a white darker than the black.
         for (Row& r : rows)
           if (r.r == 100 && r.g == 100 && r.b == 100) r.xyz = d.black;
         return Ti3(rows);
       },
       "the black (" + LineOf(Find(base, 0, 0, 0)) + ") is not darker than the white (" + LineOf(white) + ")"},
      {"a dead channel",
       [&] {
         std::vector<Row> rows = base;
         // Matches the whole red ramp with its primary; the black patch matches as well but keeps
         // its value.
         for (Row& r : rows)
           if (r.g == 0 && r.b == 0) r.xyz = d.black;
         return Ti3(rows);
       },
       "the red primary (" + LineOf(Find(base, 100, 0, 0)) + ") is no brighter than the black (" +
           LineOf(Find(base, 0, 0, 0)) + ")"},
      {"primaries on one line",
       [&] {
         // Blue becomes the midpoint of red and green in XYZ. A mixture of two colours lies on the
         // line between them in the chromaticity diagram, so the three primaries span no triangle.
         Display flat = d;
         flat.primary[2] = {(d.primary[0][0] + d.primary[1][0]) / 2, (d.primary[0][1] + d.primary[1][1]) / 2,
                            (d.primary[0][2] + d.primary[1][2]) / 2};
         return Ti3(Patches(flat));
       },
       "the primaries (" + LineOf(Find(base, 100, 0, 0)) + ", " + LineOf(Find(base, 0, 100, 0)) + ", " +
           LineOf(Find(base, 0, 0, 100)) + ") lie on one line of the chromaticity diagram"},
      {"a bad luminance",
       [&] { return Ti3(base, "LUMINANCE_XYZ_CDM2 \"120 cd/m2\"\n"); },
       "line 5: LUMINANCE_XYZ_CDM2 needs three numbers X Y Z, not \"120 cd/m2\""},
      {"no luminance",
       [&] { return Ti3(base, "LUMINANCE_XYZ_CDM2 \"0 0 0\"\n"); },
       "line 5: LUMINANCE_XYZ_CDM2 gives Y = 0; it must be above 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The text is built inside the try block, but only an InputError counts as a refusal. The
      // first case therefore needs the CGATS reader's error to arrive as an InputError too.
      tool::ReadTi3(c.text(), 256);
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      // Only as much of the error as the case gives is compared, so a case may state just the
      // beginning; the full text is printed on failure.
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
    }
  }
}

}  // namespace
