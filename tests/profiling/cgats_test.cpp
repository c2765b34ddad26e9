// The tool's CGATS reader and its .ti3 conversion: files laid out as
// ArgyllCMS writes them, charts "measured" from a known display model, and
// tables of malformed files with the error each gives.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "profiling/cgats.h"
#include "profiling/chart.h"
#include "ti3_chart.h"

namespace {

using tesso::profiling::CgatsError;
using tesso::profiling::InputError;
using tesso::profiling::Measurements;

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

// Replaces each newline by the given line end and keeps the number of lines, so one set of
// expected line numbers serves all three forms.
std::string WithLineEnds(const std::string& text, const std::string& end) {
  std::string out;
  for (char c : text) out += c == '\n' ? end : std::string(1, c);
  return out;
}

TEST(CgatsReader, ReadsTablesKeywordsFieldsAndSets) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // PrintToString escapes the control characters; streamed as they are, they would leave the
    // trace unreadable.
    SCOPED_TRACE(testing::PrintToString(end));
    const tesso::profiling::CgatsFile f = tesso::profiling::ParseCgats(WithLineEnds(kArgyllLike, end));
    ASSERT_EQ(f.tables.size(), 2u);

    const tesso::profiling::CgatsTable& t = f.tables[0];
    EXPECT_EQ(t.type, "CTI3");
    // Lines count from 1, and blank lines and comment lines count as well, as the expected numbers
    // below show.
    EXPECT_EQ(t.line, 1u);
    const tesso::profiling::CgatsKeyword* lum = t.Keyword("LUMINANCE_XYZ_CDM2");
    ASSERT_NE(lum, nullptr);
    EXPECT_EQ(lum->value, "114.05 120.00 130.67");
    EXPECT_EQ(lum->line, 6u);
    ASSERT_NE(t.Keyword("COLOR_REP"), nullptr);
    // The comment after the value is cut off and the quotes are gone.
    EXPECT_EQ(t.Keyword("COLOR_REP")->value, "RGB_XYZ");
    EXPECT_EQ(t.Keyword("KEYWORD")->value, "LUMINANCE_XYZ_CDM2");
    EXPECT_EQ(t.Keyword("DEVICE_CLASS"), nullptr);  // the second table's
    // The names stand on two lines of the text and must be joined into one list in order.
    EXPECT_EQ(t.fields, (std::vector<std::string>{"SAMPLE_ID", "RGB_R", "RGB_G", "RGB_B", "XYZ_X", "XYZ_Y", "XYZ_Z"}));
    EXPECT_EQ(t.formatLine, 11u);
    EXPECT_EQ(t.Field("XYZ_Y"), 5);
    // A field that is not there gives -1, so a caller has to test the result before using it as a
    // column.
    EXPECT_EQ(t.Field("LAB_L"), -1);
    ASSERT_EQ(t.SetCount(), 2u);
    // Sets carry their own line numbers, so that a later complaint about a value can point at its
    // line.
    EXPECT_EQ(t.setLines, (std::vector<std::size_t>{18, 19}));
    EXPECT_EQ(t.Cell(0, 4), "95.106");
    // A quoted cell is one value even with a space in it.
    EXPECT_EQ(t.Cell(1, 0), "A 2");
    EXPECT_EQ(t.Cell(1, 6), "0.12");

    const tesso::profiling::CgatsTable& cal = f.tables[1];
    EXPECT_EQ(cal.type, "CAL");
    // The second table begins right after the first one's END_DATA, with no blank line between
    // them. Its line is that of its type word, counted from the start of the file.
    EXPECT_EQ(cal.line, 21u);
    EXPECT_EQ(cal.Keyword("DEVICE_CLASS")->value, "DISPLAY");
    EXPECT_EQ(cal.fields.size(), 4u);
    EXPECT_EQ(cal.setLines, (std::vector<std::size_t>{30}));
  }
}

TEST(CgatsReader, MalformedFilesNameTheLine) {
  const struct {
    const char* name;
    // A std::string, not a C string, because the binary case holds a zero byte. It gives its
    // length, 7: four letters, the newline, 0x00 and 0x01. Cases whose size hangs on a limit of
    // the reader build their text in a lambda called on the spot.
    std::string text;
    std::string message;
  } cases[] = {
      {"empty", "", "no CGATS table: the file has no BEGIN_DATA_FORMAT and BEGIN_DATA"},
      {"unterminated quote", "CTI3\nDESCRIPTOR \"open\n", "line 2: a quoted string without its closing quote"},
      {"text after a quote", "CTI3\nDESCRIPTOR \"a\"b\n", "line 2: text right after a closing quote"},
      {"binary", std::string("CTI3\n\0\x01", 7), "line 2: a control character (0x00); this is not a text file"},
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
      // Keywords are bounded as fields and cells are, in count and in text.
      {"too many keywords",
       [] {
         std::string t = "CTI3\n";
         for (std::size_t i = 0; i <= tesso::profiling::kCgatsMaxKeywords; ++i) t += "K v\n";
         return t;
       }(),
       "line " + std::to_string(tesso::profiling::kCgatsMaxKeywords + 2) + ": more than " +
           std::to_string(tesso::profiling::kCgatsMaxKeywords) + " keywords in one file"},
      {"keywords too long",
       [] {
         std::string t = "CTI3\n";
         // Four of them hold the most there may be, with their names.
         const std::string value(tesso::profiling::kCgatsMaxKeywordBytes / 4 - 1, 'v');
         for (int i = 0; i < 5; ++i) t += "K " + value + "\n";
         return t;
       }(),
       "line 6: the keywords hold more than " + std::to_string(tesso::profiling::kCgatsMaxKeywordBytes >> 10) +
           " KiB of text in one file"},
      // Cells are counted over the whole file: two tables within the cap
      // each, past it together (the first has more than half of it).
      {"more cells in all than a file may hold",
       [] {
         std::string names, set;
         // A wide format of 1024 fields reaches the cap on cells with few lines, while each line
         // still holds few enough words.
         for (int i = 0; i < 1024; ++i) {
           names += " F" + std::to_string(i);
           set += " 1";
         }
         std::string t;
         for (int table = 0; table < 2; ++table) {
           t += "CTI3\nBEGIN_DATA_FORMAT\n" + names + "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
           // Half the sets that fit in the cap, plus one: each table alone is allowed, and the
           // second must run into the cap before its END_DATA.
           for (std::size_t s = 0; s < tesso::profiling::kCgatsMaxCells / 2048 + 1; ++s) t += set + "\n";
           t += "END_DATA\n";
         }
         return t;
       }(),
       [] {
         // The second table's sets start on line 12 + sets; the first set
         // past the cap is the one after those that still fit.
         const std::size_t sets = tesso::profiling::kCgatsMaxCells / 2048 + 1,
                           fit = tesso::profiling::kCgatsMaxCells / 1024 - sets;
         return "line " + std::to_string(12 + sets + fit) + ": more data than this reader takes";
       }()},
      // As is what one line may hold, whatever the format says.
      {"a line of too many values",
       "CTI3\nBEGIN_DATA_FORMAT\nA\nEND_DATA_FORMAT\nBEGIN_DATA\n" +
           [] {
             std::string t;
             // The line also has too many values for its one field. The expected message shows
             // that the limit on words is applied first, while the line is being split.
             for (std::size_t i = 0; i < tesso::profiling::kCgatsMaxWords + 1; ++i) t += "1 ";
             return t;
           }() +
           "\nEND_DATA\n",
       "line 6: more than " + std::to_string(tesso::profiling::kCgatsMaxWords) + " words on one line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only CgatsError is caught. Another type of exception leaves the test body and fails the
    // test, and a text that is read without an error is reported by the ADD_FAILURE.
    try {
      tesso::profiling::ParseCgats(c.text);
      ADD_FAILURE() << "no error";
    } catch (const CgatsError& e) {
      // The whole message is compared, line number included, so a changed wording has to be
      // changed here too.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A NUMBER_OF_FIELDS that is not the count of the named fields is read as
// ArgyllCMS reads it (its own ColorChecker.ti2 says 9 and names 8): the
// named fields decide, and a warning says so. A set still needs one value
// per named field.
TEST(CgatsReader, TheNamedFieldsDecideOverNumberOfFields) {
  const struct {
    const char* name;
    std::string text;
    // The line in front is the one at which both counts are known: the end of the format if
    // NUMBER_OF_FIELDS came before it, or the NUMBER_OF_FIELDS line if that came after.
    std::string warning;
  } cases[] = {
      {"more said than named",
       "CTI2\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n",
       "line 5: BEGIN_DATA_FORMAT (line 3) names 2 fields, but NUMBER_OF_FIELDS (line 2) says 3; the named fields "
       "are read"},
      {"fewer said, after the format",
       "CTI3\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\nNUMBER_OF_FIELDS 1\nBEGIN_DATA\n1 2\nEND_DATA\n",
       "line 5: BEGIN_DATA_FORMAT (line 2) names 2 fields, but NUMBER_OF_FIELDS (line 5) says 1; the named fields "
       "are read"},
      {"a count past every cap",
       "CTI3\nNUMBER_OF_FIELDS 99999999999\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n",
       "line 5: BEGIN_DATA_FORMAT (line 3) names 2 fields, but NUMBER_OF_FIELDS (line 2) says 99999999999; the named "
       "fields are read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tesso::profiling::CgatsFile f = tesso::profiling::ParseCgats(c.text);
    ASSERT_EQ(f.tables.size(), 1u);
    EXPECT_EQ(f.tables[0].fields, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(f.tables[0].SetCount(), 1u);
    EXPECT_EQ(f.tables[0].Cell(0, 1), "2");
    // Comparing the whole list also shows that there is no second warning. A huge NUMBER_OF_SETS
    // is refused in the test above, but a huge NUMBER_OF_FIELDS only warns, as it does not decide
    // how many values are read.
    EXPECT_EQ(f.warnings, std::vector<std::string>{c.warning});
  }
  // A file that agrees with itself has no warning.
  EXPECT_TRUE(tesso::profiling::ParseCgats(kArgyllLike).warnings.empty());
  // The sets are still as long as the named fields, not as the count says.
  try {
    tesso::profiling::ParseCgats(
        "CTI3\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\nA B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2 3\nEND_DATA\n");
    ADD_FAILURE() << "no error";
  } catch (const CgatsError& e) {
    EXPECT_EQ(std::string(e.what()), "line 7: 3 values, but the format (line 3) has 2 fields");
  }
}

// ---- The conversion: a chart measured from a display model ----

using ti3_chart::Display;
using ti3_chart::kFirstSetLine;
using ti3_chart::Patches;
using ti3_chart::Row;
using ti3_chart::Ti3;
using ti3_chart::Vec;

void ExpectColour(const tesso::profiling::Xyz& got, const Vec& want, double tolerance, const char* what) {
  EXPECT_NEAR(got.X, want[0], tolerance) << what;
  EXPECT_NEAR(got.Y, want[1], tolerance) << what;
  EXPECT_NEAR(got.Z, want[2], tolerance) << what;
}

// The rows that stay keep their order but move up, so an index found in the full chart does not
// fit the result. The refusals that use this expect messages without a line number.
void Erase(std::vector<Row>& rows, const std::function<bool(const Row&)>& which) { std::erase_if(rows, which); }

// The XYZ the measurements give for drive values 0 ... 1: the primaries
// times the curve tables (interpolated), as the profile will.
Vec Predict(const Measurements& m, double r, double g, double b) {
  const tesso::profiling::Xyz* col[3] = {&m.red, &m.green, &m.blue};
  const double drive[3] = {r, g, b};
  // No black is added. The light at zero drive has to come from the first entries of the curves,
  // times the primaries.
  Vec v{0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    const std::vector<double>& t = m.curves[c].table;
    // The position in the table, with its fraction. In 256 entries a drive of 0.5 is at 127.5,
    // halfway between entries 127 and 128.
    const double at = drive[c] * double(t.size() - 1);
    // Held to the last interval, because the next line reads entry i + 1. At full drive in 256
    // entries the position is 255, i becomes 254, and the whole step up to entry 255 is added.
    const std::size_t i = std::min(std::size_t(at), t.size() - 2);
    const double f = t[i] + (t[i + 1] - t[i]) * (at - double(i));
    v[0] += col[c]->X * f;
    v[1] += col[c]->Y * f;
    v[2] += col[c]->Z * f;
  }
  return v;
}

// The measurements reproduce the display over a grid of drive values, its
// black among them, within tolerance (in the chart's Y = 100 scale).
void ExpectDisplay(const Measurements& m, const Display& d, double tolerance) {
  for (int c = 0; c < 3; ++c) {
    const std::vector<double>& t = m.curves[c].table;
    ASSERT_EQ(m.curves[c].kind, tesso::profiling::Curve::Kind::Table);
    // Exactly 1, so that full drive gives the primary itself and white is the sum of the three.
    EXPECT_EQ(t.back(), 1.0);
    // A curve may stay level but never fall, or more drive would give less light.
    for (std::size_t i = 1; i < t.size(); ++i) ASSERT_GE(t[i], t[i - 1]) << c << " " << i;
  }
  // 9 x 9 x 9 = 729 colours. The same step is r / 8 for the curves and r x 12.5 for the display,
  // which takes percent: step 4 is 0.5 and 50. Step 0 on all three is the black.
  for (int r = 0; r <= 8; ++r)
    for (int g = 0; g <= 8; ++g)
      for (int b = 0; b <= 8; ++b) {
        const Vec got = Predict(m, r / 8.0, g / 8.0, b / 8.0), want = d.At(r * 12.5, g * 12.5, b * 12.5);
        for (int i = 0; i < 3; ++i) ASSERT_NEAR(got[i], want[i], tolerance) << r << " " << g << " " << b;
      }
}

TEST(Ti3Conversion, TheModelReproducesTheDisplay) {
  const Display d;
  // The curves must follow the display at either length, not only at the one the other tests use
  // most.
  for (std::size_t entries : {256, 1024}) {
    SCOPED_TRACE(entries);
    const Measurements m = tesso::profiling::ReadTi3(Ti3(Patches(d)), entries);
    ASSERT_EQ(m.curves[0].table.size(), entries);
    ExpectColour(m.white, d.White(), 0.02, "white");
    ExpectColour(m.black, d.black, 0.005, "black");
    // Zero stands for a chart that does not say how bright its white is.
    EXPECT_EQ(m.whiteLuminance, 0.0);
    ExpectDisplay(m, d, 0.05);
  }
}

// The black keeps its colour: a bluish black comes back bluish at zero
// drive, the white stays.
TEST(Ti3Conversion, AColouredBlack) {
  Display d;
  d.black = {0.3, 0.3, 0.9};
  const Measurements m = tesso::profiling::ReadTi3(Ti3(Patches(d)), 256);
  ExpectColour(m.black, d.black, 0.01, "black");
  ExpectDisplay(m, d, 0.05);
  // Without the black, zero drive gives no light.
  const Measurements none = tesso::profiling::ReadTi3(Ti3(Patches(d)), 256, false);
  // Exactly zero. The third argument turns the black off, and with it the offset in the curves.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(none.curves[c].table.front(), 0.0);
}

// Greys and primaries alone give each channel its own curve.
TEST(Ti3Conversion, GreyOnlyChartsGiveThreeCurves) {
  const Display d;  // gamma 2.0, 2.2, 2.4
  const Measurements m = tesso::profiling::ReadTi3(Ti3(Patches(d, false)), 256);
  // One curve made from the greys and used for all channels would make these two equal.
  EXPECT_NE(m.curves[0].table, m.curves[2].table);
  ExpectDisplay(m, d, 0.1);
  // Entry 128 of 256 is a drive of 0.502. A plain power gives 0.252 for gamma 2.0 and 0.191 for
  // 2.4, six tolerances apart, so no single curve could pass both this check and the next.
  EXPECT_NEAR(m.curves[0].table[128], d.Curve(0, 128 / 255.0), 0.01);
  EXPECT_NEAR(m.curves[2].table[128], d.Curve(2, 128 / 255.0), 0.01);
}

TEST(Ti3Conversion, TheWhiteLuminance) {
  const Display d;
  const std::vector<Row> rows = Patches(d);
  const std::string keywords = "KEYWORD \"LUMINANCE_XYZ_CDM2\"\nLUMINANCE_XYZ_CDM2 \"114.1 120.5 130.7\"\n";
  // The luminance is the second of the three numbers, the Y.
  EXPECT_DOUBLE_EQ(tesso::profiling::ReadTi3(Ti3(rows, keywords), 256).whiteLuminance, 120.5);
  // Not normalised: the XYZ are in cd/m², the white patches' Y among them.
  EXPECT_NEAR(tesso::profiling::ReadTi3(Ti3(rows, "NORMALIZED_TO_Y_100 \"NO\"\n"), 256).whiteLuminance, d.White()[1],
              1e-6);
}

TEST(Ti3Conversion, TheFirstTableWithDriveValuesAndXyz) {
  const Display d;
  // This table has the fields RGB_R, RGB_G and RGB_B but no XYZ, so it must be passed over
  // although it comes first in the file.
  const std::string cal =
      "CAL\n"
      "BEGIN_DATA_FORMAT\nRGB_I RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
      "BEGIN_DATA\n0 0 0 0\n1 1 1 1\nEND_DATA\n";
  Display other = d;
  // A different red, so that reading the second chart, or mixing it into the first, would show in
  // the comparison.
  other.primary[0] = {50.0, 25.0, 1.0};
  const Measurements m = tesso::profiling::ReadTi3(cal + Ti3(Patches(d)) + Ti3(Patches(other)), 256);
  ExpectDisplay(m, d, 0.05);
}

// One patch far off (a level of the red ramp measured as a darker one) is
// outweighed by the others: the curve stays the display's.
TEST(Ti3Conversion, AnOutlierIsOutweighed) {
  const Display d;
  std::vector<Row> rows = Patches(d);
  for (Row& r : rows)
    if (r.r == 56.25 && r.g == 0 && r.b == 0) r.xyz = d.At(37.5, 0, 0);
  const Measurements m = tesso::profiling::ReadTi3(Ti3(rows), 1024);
  // The tolerance is six times that of a clean chart: the outlier may pull the curve a little but
  // not bend it to itself.
  ExpectDisplay(m, d, 0.3);
}

// The row that matters last: a chart whose only white is its last set is
// read whole.
TEST(Ti3Conversion, TheOnlyWhiteInTheLastRow) {
  const Display d;
  std::vector<Row> rows = Patches(d);
  // All the whites have to go first; one left earlier in the chart would let the test pass without
  // the last row being read.
  Erase(rows, [](const Row& r) { return r.r == 100 && r.g == 100 && r.b == 100; });
  rows.push_back({100, 100, 100, d.White()});
  const Measurements m = tesso::profiling::ReadTi3(Ti3(rows), 256);
  ExpectDisplay(m, d, 0.05);
}

// ---- Charts that give no profile ----

// The line of the k-th set (from 0) of Ti3(rows) without extra keywords.
std::string LineOf(std::size_t k) { return "line " + std::to_string(kFirstSetLine + k); }

// The index of the first row at that drive.
std::size_t Find(const std::vector<Row>& rows, double r, double g, double b) {
  // Drives are compared exactly, which works for steps such as 12.5 and 56.25 that binary holds
  // exactly. Of repeated patches the first one counts.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].r == r && rows[i].g == g && rows[i].b == b) return i;
  ADD_FAILURE() << "no row " << r << " " << g << " " << b;
  // Row 0 exists in the charts used here, so the test can run on after the failure noted above.
  return 0;
}

TEST(Ti3Conversion, BadChartsAreRefused) {
  const Display d;
  const std::vector<Row> base = Patches(d);
  // Indexes into base. They name the right line only in cases that keep all rows in their places,
  // changing values but adding or removing none.
  const std::size_t red50 = Find(base, 50, 0, 0), red56 = Find(base, 56.25, 0, 0), white = Find(base, 100, 100, 100);
  const struct {
    const char* name;
    // A function, so each text is built when its case runs. The lambdas refer to base, d and the
    // indexes above, which live until the test ends.
    std::function<std::string()> text;
    std::string message;
  } cases[] = {
      {"not CGATS", [] { return std::string("CTI3\nBEGIN_DATA\n"); }, "line 2: BEGIN_DATA before BEGIN_DATA_FORMAT"},
      {"Lab, not XYZ",
       [&] {
         std::string t = Ti3(base);
         // Both lists of names are 17 characters long, so nothing else in the chart moves.
         t.replace(t.find("XYZ_X XYZ_Y XYZ_Z"), 17, "LAB_L LAB_A LAB_B");
         return t;
       },
       "no table with the fields RGB_R, RGB_G, RGB_B, XYZ_X, XYZ_Y and XYZ_Z (as a .ti3 from ArgyllCMS's dispread "
       "has)"},
      {"calibration curves",
       [] {
         // The table has no sets at all. It is judged by its type and fields, and the message adds
         // what the file does hold.
         return std::string("CAL\nBEGIN_DATA_FORMAT\nRGB_I RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n");
       },
       "no table with the fields RGB_R, RGB_G, RGB_B, XYZ_X, XYZ_Y and XYZ_Z (as a .ti3 from ArgyllCMS's dispread "
       "has): this file (CAL) holds calibration curves, not measurements"},
      {"not a number",
       [&] {
         std::string t = Ti3(base);
         // Sample numbers start at 1, hence red50 + 1. The newline in front ties the match to the
         // start of a set, and its last 8 characters are the RGB_G value, which the next line
         // replaces.
         const std::string set = "\n" + std::to_string(red50 + 1) + " 50.000000 0.000000";
         t.replace(t.find(set) + set.size() - 8, 8, "zero");
         return t;
       },
       LineOf(red50) + ": RGB_G is \"zero\", not a number"},
      {"drive in 0 ... 255",
       [&] {
         std::vector<Row> rows = base;
         // Drive values run from 0 to 100, so one patch at 255 is enough to tell that a chart uses
         // another scale.
         rows[red56].r = 255;
         return Ti3(rows);
       },
       LineOf(red56) + ": RGB_R is 255, outside 0 to 100 (a .ti3 gives drive values in percent)"},
      {"a printer's chart",
       [&] {
         std::string t = Ti3(base);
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
      {"too few patches",
       [&] {
         std::vector<Row> rows;
         for (const Row& r : base)
           if (rows.size() < 7 && (r.r == 100 || r.g == 0)) rows.push_back(r);
         return Ti3(rows);
       },
       "too few patches: 7; the display model needs at least 8 (a white, a black and others, e.g. targen -d3 -f 25)"},
      {"greys only",
       [&] {
         std::vector<Row> rows = base;
         // With equal drives in each patch, any split of the light among the channels fits equally
         // well.
         Erase(rows, [](const Row& r) { return !(r.r == r.g && r.g == r.b); });
         return Ti3(rows);
       },
       "the patches do not tell the three channels apart"},
      {"a bad value in the last row",
       [&] {
         std::string t = Ti3(base);
         const std::size_t end = t.rfind(" \n", t.rfind("END_DATA"));
         // Goes back from the last END_DATA to the newline before it, then to the last space in
         // that row. What stands between the two is the XYZ_Z of the last set.
         const std::size_t at = t.rfind(' ', t.rfind('\n', t.rfind("END_DATA")) - 1);
         (void)end;
         t.replace(at + 1, t.rfind('\n', t.rfind("END_DATA")) - at - 1, "x");
         return t;
       },
       LineOf(base.size() - 1) + ": XYZ_Z is \"x\", not a number"},
      {"a dark white",
       [&] {
         std::vector<Row> rows = base;
         for (Row& r : rows)
           if (r.r == 100 && r.g == 100 && r.b == 100) r.xyz = d.black;
         return Ti3(rows);
       },
       "the black (" + LineOf(Find(base, 0, 0, 0)) + ") is not darker than the white (" + LineOf(white) + ")"},
      {"a dead channel",
       [&] {
         std::vector<Row> rows = base;
         for (Row& r : rows)
           if (r.g == 0 && r.b == 0) r.xyz = d.black;
         return Ti3(rows);
       },
       "no display model fits the patches"},
      {"primaries on one line",
       [&] {
         Display flat = d;
         flat.black = {0, 0, 0};
         // Half of green has green's chromaticity, so two corners of the triangle fall together
         // and it has no area. The black is zero to keep its light from shifting the colours.
         flat.primary[2] = {d.primary[1][0] / 2, d.primary[1][1] / 2, d.primary[1][2] / 2};
         return Ti3(Patches(flat));
       },
       "the three channels' colours lie on one line of the chromaticity diagram"},
      {"a bad luminance", [&] { return Ti3(base, "LUMINANCE_XYZ_CDM2 \"120 cd/m2\"\n"); },
       "line 5: LUMINANCE_XYZ_CDM2 needs three numbers X Y Z, not \"120 cd/m2\""},
      {"no luminance", [&] { return Ti3(base, "LUMINANCE_XYZ_CDM2 \"0 0 0\"\n"); },
       "line 5: LUMINANCE_XYZ_CDM2 gives Y = 0; it must be above 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Errors in the CGATS text itself must also arrive as InputError, as the first case shows.
      tesso::profiling::ReadTi3(c.text(), 256);
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      // Only the start is compared, as far as the expected text goes, so a message may go on with
      // further advice. An actual message that is shorter does not match.
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
    }
  }
}

}  // namespace
