// The exports that read measurement files and calibrations and make
// profiles of them, through the shared library as a host calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "api_support.h"
#include "tessokit.h"

namespace {

// Drives the library's C exports through the int32_t handles they give out. Text or arrays go in
// and come back as a handle for readings, a calibration or a profile; the tests read that handle
// back through the getters, or pass it on to a fit and inspect the resulting profile. A refused
// call is judged by three things: its error code, the calling thread's last message, and an output
// handle that keeps the value it had. The small helpers above the tests build inputs whose line
// numbers are known, since the messages name lines.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file that can't be opened gives an empty string, not a failure here, so a missing seed shows
// up in the test that parses the text.
std::string Seed(const std::string& name) { return ReadFile(std::string(TESSOKIT_SEEDS) + "/" + name); }

// The message is copied into a string, so what a test holds does not change when a later call sets
// another message.
std::string Message() { return TessoGetLastErrorMessage(); }

// The length is passed beside the pointer, so the text may hold any bytes and its end does not
// rest on a terminator.
TessoError FromText(const std::string& text, int32_t* readings) {
  return TessoReadingsFromText(text.data(), uint32_t(text.size()), readings);
}

// The seed .ti3: 25 patches measured through a calibration of 256 entries.
const std::string& Ti3() {
  // Read from disk at the first call and then shared by reference; a test that wants to alter the
  // text takes a copy first.
  static const std::string text = Seed("cgats/dispread-with-cal.ti3");
  return text;
}

// A .ti3 of the given data lines (SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y
// XYZ_Z), its first set on line 9.
std::string Chart(const std::string& rows, const char* fields = "SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z") {
  return std::string("CTI3\n\nDEVICE_CLASS \"DISPLAY\"\nBEGIN_DATA_FORMAT\n") + fields +
         "\nEND_DATA_FORMAT\n\nBEGIN_DATA\n" + rows + "END_DATA\n";
}

// The profile's bytes without the header's date and profile ID.
std::vector<uint8_t> Comparable(int32_t h) {
  std::vector<uint8_t> b = WrittenBytes(h);
  // The date is bytes 24 to 35 and the ID bytes 84 to 99 of the ICC header, so both fills need at
  // least 100 bytes; anything shorter is returned as it is. The ID is a hash that covers the date,
  // so two otherwise equal profiles made a second apart would differ in both places.
  if (b.size() >= 100) {
    std::fill(b.begin() + 24, b.begin() + 36, 0);
    std::fill(b.begin() + 84, b.begin() + 100, 0);
  }
  return b;
}

TessoProfileOptions Options(uint32_t flags = 0) {
  TessoProfileOptions o;
  // Zero stands for the default in the fields a test leaves alone, so a test sets just what it is
  // about. The size has to be filled in afterwards, because the library checks it before it
  // accepts the options.
  std::memset(&o, 0, sizeof o);
  o.size = sizeof o;
  o.flags = flags;
  return o;
}

class Readers : public ApiTest {};

TEST_F(Readers, ReadATi3WithItsLinesIdsAndCalibration) {
  int32_t r = 0;
  ASSERT_EQ(FromText(Ti3(), &r), TessoErrorNone) << Message();
  EXPECT_EQ(Message(), "");
  uint32_t count = 0;
  double lum = -1;
  int32_t cgats = 0;
  ASSERT_EQ(TessoReadingsGetInfo(r, &count, &lum, &cgats), TessoErrorNone);
  EXPECT_EQ(count, 25u);
  EXPECT_EQ(cgats, 1);
  double rgb[3], xyz[3];
  uint32_t place = 0;
  // Asks for one patch starting at index 1, the second of the chart; the arrays need room for
  // three values per patch asked for.
  ASSERT_EQ(TessoReadingsGetPatches(r, 1, 1, rgb, xyz, &place), TessoErrorNone);
  EXPECT_EQ(place, 17u);  // "2 0.00000 0.00000 100 18.0809 7.23565 95.0555"
  // Drive values are 0 to 100 in the file and 0 to 1 in the readings, so 100 comes back as 1.0,
  // while XYZ keeps the file's scale.
  EXPECT_EQ(rgb[2], 1.0);
  EXPECT_EQ(xyz[1], 7.23565);
  char id[8];
  // The size goes in as the buffer's capacity.
  uint32_t size = sizeof id;
  ASSERT_EQ(TessoReadingsGetPatchId(r, 1, id, &size), TessoErrorNone);
  EXPECT_STREQ(id, "2");
  int32_t cal = 0;
  // The file's CAL table comes out as a handle of its own, which the calibration exports then
  // accept.
  ASSERT_EQ(TessoReadingsGetCalibration(r, &cal), TessoErrorNone);
  uint32_t entries = 0;
  ASSERT_EQ(TessoCalibrationGetEntries(cal, &entries), TessoErrorNone);
  EXPECT_EQ(entries, 256u);
}

TEST_F(Readers, ReadAJsonPatchListByIndex) {
  int32_t r = 0;
  ASSERT_EQ(FromText("{\"patches\": [{\"rgb\": [1, 1, 1], \"xyz\": [95, 100, 108]},"
                     " {\"rgb\": [0, 0.5, 0], \"xyz\": [10, 20, 3]}]}",
                     &r),
            TessoErrorNone)
      << Message();
  uint32_t count = 0;
  // Starts at 1, as place starts at 9 below, so the expected 0 can come from nothing but the call.
  // Outputs that are not wanted may be null, as the luminance is here.
  int32_t cgats = 1;
  ASSERT_EQ(TessoReadingsGetInfo(r, &count, nullptr, &cgats), TessoErrorNone);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(cgats, 0);
  double rgb[3];
  uint32_t place = 9;
  ASSERT_EQ(TessoReadingsGetPatches(r, 1, 1, rgb, nullptr, &place), TessoErrorNone);
  // JSON patches have no line to name, so the place is the index in the list: 1 for the second
  // patch, where a .ti3 gives a line number.
  EXPECT_EQ(place, 1u);
  EXPECT_EQ(rgb[1], 0.5);
}

// Bad text: TessoErrorBadValue and the place with the reason, nothing
// registered.
TEST_F(Readers, RefuseBadTextWithThePlaceAndTheReason) {
  // The SAMPLE_ID rows are the ways UTF-8 goes wrong: a lead byte without its continuation (C3
  // before a bracket), an overlong form (C0 AF), a surrogate (ED A0 80), a code point above
  // U+10FFFF (F4 90 80 80) and a sequence cut short (E2 82). The others cover a file of the wrong
  // kind, missing fields, a short set, and values that are no number or out of range.
  const struct {
    std::string text, message;
  } cases[] = {
      {Seed("cgats/targen-chart.ti1"), "line 1: a CTI1 file is a chart to be measured"},
      {Chart("1 100 100 100 95 100\n", "SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y"),
       "no table with the fields RGB_R, RGB_G, RGB_B, XYZ_X, XYZ_Y and XYZ_Z"},
      {Chart("1 100 100 100 95 100\n"), "line 9: 6 values, but the format (line 4) has 7 fields"},
      {Chart("1 100 100 100 95 nan 108\n"), "line 9: XYZ_Y is \"nan\", not a number"},
      {Chart("1 100 100 101 95 100 108\n"), "line 9: RGB_B is 101, outside 0 to 100"},
      {Chart("\xC3( 100 100 100 95 100 108\n"), "line 9: SAMPLE_ID is not valid UTF-8 text"},
      {Chart("\xC0\xAF 100 100 100 95 100 108\n"), "line 9: SAMPLE_ID is not valid UTF-8 text"},
      {Chart("\xED\xA0\x80 100 100 100 95 100 108\n"), "line 9: SAMPLE_ID is not valid UTF-8 text"},
      {Chart("\xF4\x90\x80\x80 100 100 100 95 100 108\n"), "line 9: SAMPLE_ID is not valid UTF-8 text"},
      {Chart("\xE2\x82 100 100 100 95 100 108\n"), "line 9: SAMPLE_ID is not valid UTF-8 text"},
      {"{\"patches\": [{\"rgb\": [1, 1, 1], \"xyz\": [\"\xFF\", 100, 108]}]}", "not valid JSON: "},
      {"{\"patches\": [{\"rgb\": [1, 1, 2], \"xyz\": [95, 100, 108]}]}", "patches[0].rgb: drive values are 0 to 1"},
      {"{\"white\": 1}", "patches: missing"},
  };
  for (const auto& c : cases) {
    int32_t r = 0;
    EXPECT_EQ(FromText(c.text, &r), TessoErrorBadValue) << c.message;
    EXPECT_EQ(r, 0);
    // rfind from position 0 matches at the start alone, so this is a prefix test. The table can
    // then give just the stable beginning of a message, as with "not valid JSON: ", where the
    // parser's own words follow.
    EXPECT_EQ(Message().rfind(c.message, 0), 0u) << Message();
  }
}

TEST_F(Readers, KeepUtf8Ids) {
  int32_t r = 0;
  // The ID mixes ASCII with a two-byte and a four-byte sequence: 9 bytes, or 10 with the
  // terminator, which fits the 16 below.
  ASSERT_EQ(FromText(Chart("gr\xC3\xBCn\xF0\x9F\x9F\xA9 100 100 100 95 100 108\n"), &r), TessoErrorNone) << Message();
  char id[16];
  uint32_t size = sizeof id;
  ASSERT_EQ(TessoReadingsGetPatchId(r, 0, id, &size), TessoErrorNone);
  EXPECT_STREQ(id, "gr\xC3\xBCn\xF0\x9F\x9F\xA9");
}

TEST_F(Readers, RefuseNullsAndTextOver16MiB) {
  int32_t r = 0;
  // Null pointers give TessoErrorFailed, whereas text that is present but unusable gives
  // TessoErrorBadValue. The two codes let a host tell a mistake in its call from a bad file.
  EXPECT_EQ(TessoReadingsFromText(nullptr, 0, &r), TessoErrorFailed);
  EXPECT_NE(Message(), "");
  EXPECT_EQ(TessoReadingsFromText("CTI3\n", 5, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoCalibrationFromText(nullptr, 0, &r), TessoErrorFailed);
  EXPECT_EQ(TessoCreateProfileFromDocument(nullptr, 0, nullptr, &r), TessoErrorFailed);
  EXPECT_EQ(TessoFitDisplayProfile(1, nullptr, nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoCalibrationGetText(1, nullptr, nullptr), TessoErrorFailed);

  // 16 << 20 is 16777216 bytes, exactly the limit; the one space added next makes 16777217, the
  // smallest size that is refused.
  std::string big(std::size_t(16) << 20, ' ');
  big += ' ';
  EXPECT_EQ(FromText(big, &r), TessoErrorBadValue);
  EXPECT_EQ(Message(), "the text is 16777217 bytes; at most 16 MiB (16777216 bytes) are read");
  EXPECT_EQ(TessoCalibrationFromText(big.data(), uint32_t(big.size()), &r), TessoErrorBadValue);
  EXPECT_EQ(TessoCreateProfileFromDocument(big.data(), uint32_t(big.size()), nullptr, &r), TessoErrorBadValue);
  // The same r went through every refused call above, so none of them wrote a handle.
  EXPECT_EQ(r, 0);
}

TEST_F(Readers, WarnOfAFieldCountThatDisagrees) {
  std::string text = Ti3();
  // Both strings are 18 characters long and just the digit changes, so the line numbers in the
  // expected warning stay those of the seed file.
  text.replace(text.find("NUMBER_OF_FIELDS 7"), 18, "NUMBER_OF_FIELDS 8");
  int32_t r = 0;
  ASSERT_EQ(FromText(text, &r), TessoErrorNone) << Message();
  EXPECT_EQ(std::string(TessoGetLastWarnings()),
            "line 12: BEGIN_DATA_FORMAT (line 10) names 7 fields, but NUMBER_OF_FIELDS (line 9) says 8; the named "
            "fields are read\n");
  // The next call starts with none.
  uint32_t count = 0;
  ASSERT_EQ(TessoReadingsGetInfo(r, &count, nullptr, nullptr), TessoErrorNone);
  EXPECT_EQ(std::string(TessoGetLastWarnings()), "");
}

// A set of readings from the host's arrays is fitted as the same patches
// read from a .ti3: the same profile, byte for byte.
TEST_F(Readers, ReadingsFromArraysFitAsTheTi3) {
  int32_t ti3 = 0;
  ASSERT_EQ(FromText(Ti3(), &ti3), TessoErrorNone) << Message();
  uint32_t n = 0;
  double lum = 0;
  // The luminance is fetched along with the patches because it is handed to TessoReadingsCreate
  // too; both sets must agree in it for the profiles to be compared byte for byte.
  ASSERT_EQ(TessoReadingsGetInfo(ti3, &n, &lum, nullptr), TessoErrorNone);
  std::vector<double> rgb(3 * n), xyz(3 * n);
  ASSERT_EQ(TessoReadingsGetPatches(ti3, 0, n, rgb.data(), xyz.data(), nullptr), TessoErrorNone);
  int32_t arrays = 0;
  ASSERT_EQ(TessoReadingsCreate(n, rgb.data(), xyz.data(), nullptr, 0, lum, &arrays), TessoErrorNone) << Message();
  for (uint32_t flags : {0u, unsigned(TESSO_PROFILE_NO_BLACK)}) {
    for (uint32_t tableSize : {256u, 1024u}) {
      // The .ti3 brings a CAL table that a fit carries by default. With calibrations switched off
      // on both sides, the comparison rests on the patches and the options alone.
      TessoProfileOptions o = Options(flags | TESSO_PROFILE_NO_CALIBRATION);
      o.tableSize = tableSize;
      int32_t a = 0, b = 0;
      ASSERT_EQ(TessoFitDisplayProfile(ti3, &o, &a), TessoErrorNone) << Message();
      ASSERT_EQ(TessoFitDisplayProfile(arrays, &o, &b), TessoErrorNone) << Message();
      EXPECT_EQ(Comparable(a), Comparable(b)) << flags << " " << tableSize;
    }
  }
}

// The profile carries the calibration asked for: the readings' own CAL
// table by default, the caller's, or a linear one.
TEST_F(Readers, FitCarriesTheCalibrationAskedFor) {
  int32_t r = 0, own = 0, cal = 0;
  ASSERT_EQ(FromText(Ti3(), &r), TessoErrorNone);
  ASSERT_EQ(TessoReadingsGetCalibration(r, &own), TessoErrorNone);
  const std::string calText = Seed("cgats/synthcal.cal");
  ASSERT_EQ(TessoCalibrationFromText(calText.data(), uint32_t(calText.size()), &cal), TessoErrorNone) << Message();
  // TessoCalibrationGetCurves is told no buffer size, so these must be as long as the calibrations
  // read into them: 256 entries.
  std::vector<double> want(256), got(256);
  // Takes the calibration back out of a finished profile and reads one of its three curves; got is
  // filled by reference and returned as a copy.
  const auto redOf = [&](int32_t profile) {
    int32_t c = 0;
    EXPECT_EQ(TessoCalibrationFromProfile(profile, &c), TessoErrorNone) << Message();
    EXPECT_EQ(TessoCalibrationGetCurves(c, got.data(), nullptr, nullptr), TessoErrorNone);
    return got;
  };
  // The curves come back from the profile rounded to 16 bits, so a value may move by half a step,
  // 0.5 / 65535 or about 0.0000076. The extra 1e-12 absorbs floating-point error at exactly half a
  // step.
  const auto near = [](const std::vector<double>& a, const std::vector<double>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::fabs(a[i] - b[i]) > 0.5 / 65535 + 1e-12) return false;
    return true;
  };
  int32_t p = 0;
  ASSERT_EQ(TessoFitDisplayProfile(r, nullptr, &p), TessoErrorNone) << Message();
  TessoCalibrationGetCurves(own, want.data(), nullptr, nullptr);
  EXPECT_TRUE(near(redOf(p), want));
  TessoProfileOptions o = Options();
  o.calibration = cal;
  ASSERT_EQ(TessoFitDisplayProfile(r, &o, &p), TessoErrorNone) << Message();
  TessoCalibrationGetCurves(cal, want.data(), nullptr, nullptr);
  EXPECT_TRUE(near(redOf(p), want));
  o = Options(TESSO_PROFILE_NO_CALIBRATION);
  ASSERT_EQ(TessoFitDisplayProfile(r, &o, &p), TessoErrorNone) << Message();
  // The linear curve runs from 0 at entry 0 to 1 at entry 255, hence the division by 255 and not
  // 256.
  for (int i = 0; i < 256; ++i) want[std::size_t(i)] = i / 255.0;
  EXPECT_TRUE(near(redOf(p), want));
  // The options still hold TESSO_PROFILE_NO_CALIBRATION from above; asking for a calibration and
  // for none at once is a contradiction, and it is refused.
  o.calibration = cal;
  EXPECT_EQ(TessoFitDisplayProfile(r, &o, &p), TessoErrorBadValue);
}

// The first form of the options (without the model and the grid) is read
// as that; a model, a grid or a report out of range is refused by name.
TEST_F(Readers, OptionsOfTheFirstFormAndTheModelAreChecked) {
  int32_t r = 0, a = 0, b = 0;
  ASSERT_EQ(FromText(Ti3(), &r), TessoErrorNone);
  TessoProfileOptions o = Options();
  ASSERT_EQ(TessoFitDisplayProfile(r, &o, &a), TessoErrorNone) << Message();
  // The size says how far the structure may be read. With the first form's size the fields after
  // it are ignored, so the profile must equal the one fitted with a full structure of defaults.
  o.size = TESSO_PROFILE_OPTIONS_SIZE_1;
  o.displayModel = 77;  // past the first form: not read
  ASSERT_EQ(TessoFitDisplayProfile(r, &o, &b), TessoErrorNone) << Message();
  EXPECT_EQ(Comparable(a), Comparable(b));
  const struct {
    // The grids 4 and 34 lie just outside the accepted 5 to 33.
    uint32_t model, grid;
    const char* message;
  } bad[] = {
      {4, 0, "options.displayModel 4: TESSO_DISPLAY_MODEL_DEFAULT, _MATRIX, _LUT or _AUTO"},
      {TESSO_DISPLAY_MODEL_LUT, 4, "options.gridPoints 4: 5 to 33, or 0 for the chart's choice"},
      {TESSO_DISPLAY_MODEL_LUT, 34, "options.gridPoints 34: 5 to 33, or 0 for the chart's choice"},
  };
  for (const auto& c : bad) {
    o = Options();
    o.displayModel = c.model;
    o.gridPoints = c.grid;
    int32_t p = 0;
    EXPECT_EQ(TessoFitDisplayProfile(r, &o, &p), TessoErrorBadValue);
    EXPECT_EQ(Message(), c.message);
    EXPECT_EQ(p, 0);
  }
  o = Options();
  // A size between two known forms is refused, not rounded down to the smaller one. The first form
  // is 48 bytes, so this asks for 52, the number in the message.
  o.size = TESSO_PROFILE_OPTIONS_SIZE_1 + 4;
  EXPECT_EQ(TessoFitDisplayProfile(r, &o, &a), TessoErrorBadValue);
  EXPECT_EQ(Message(), "options.size is 52; set it to " + std::to_string(sizeof(TessoProfileOptions)));
  TessoFitReport report;
  std::memset(&report, 0, sizeof report);
  // The report carries its own size as the options do, and one that is 8 bytes short is refused
  // before the full size is tried.
  report.size = sizeof report - 8;
  EXPECT_EQ(TessoFitDisplayProfileWithReport(r, nullptr, &report, &a), TessoErrorBadValue);
  report.size = sizeof report;
  ASSERT_EQ(TessoFitDisplayProfileWithReport(r, nullptr, &report, &a), TessoErrorNone) << Message();
  // With default options this chart of 25 patches gets the matrix model. That model has no grid,
  // so gridPoints is reported as 0.
  EXPECT_EQ(report.displayModel, TESSO_DISPLAY_MODEL_MATRIX);
  EXPECT_EQ(report.gridPoints, 0u);
  EXPECT_EQ(report.patches, 25u);
  EXPECT_STRNE(report.reason, "");
  // A document describes a matrix/TRC display: the matrix model (or the
  // default) only, no grid.
  const std::string doc = ReadFile(TESSOKIT_EXAMPLE);
  for (const auto& [model, grid, code] : {std::tuple{TESSO_DISPLAY_MODEL_MATRIX, 0u, TessoErrorNone},
                                          std::tuple{TESSO_DISPLAY_MODEL_LUT, 0u, TessoErrorBadValue},
                                          std::tuple{TESSO_DISPLAY_MODEL_AUTO, 0u, TessoErrorBadValue},
                                          std::tuple{TESSO_DISPLAY_MODEL_DEFAULT, 9u, TessoErrorBadValue}}) {
    o = Options();
    o.displayModel = model;
    o.gridPoints = grid;
    EXPECT_EQ(TessoCreateProfileFromDocument(doc.data(), uint32_t(doc.size()), &o, &a), code) << model << " " << grid;
  }
}

TEST_F(Readers, FitRefusesWhatMakesNoDisplay) {
  int32_t r = 0, p = 0;
  // Seven patches: too few for the model.
  std::string rows;
  // The first row is white and the other six are the same black, so a white and a black are
  // present and the count of 7, one short of the 8 needed, is what the fit refuses.
  for (int i = 0; i < 7; ++i)
    rows += std::to_string(i + 1) + (i ? " 0 0 0 0.1 0.1 0.1\n" : " 100 100 100 95 100 108\n");
  ASSERT_EQ(FromText(Chart(rows), &r), TessoErrorNone) << Message();
  EXPECT_EQ(TessoFitDisplayProfile(r, nullptr, &p), TessoErrorBadValue);
  EXPECT_EQ(Message(),
            "too few patches: 7; the display model needs at least 8 (a white, a black and others, e.g. targen -d3 -f "
            "25)");
  // No white; read from arrays, the places are the patches' indices.
  const double rgb[] = {0, 0, 0, 0.5, 0.5, 0.5};
  const double xyz[] = {0.1, 0.1, 0.1, 20, 21, 22};
  // Two patches are also fewer than 8, yet the message expected below is the one about white, so
  // the search for a white has to come before the count.
  ASSERT_EQ(TessoReadingsCreate(2, rgb, xyz, nullptr, 0, 0.0, &r), TessoErrorNone);
  EXPECT_EQ(TessoFitDisplayProfile(r, nullptr, &p), TessoErrorBadValue);
  EXPECT_EQ(Message(), "no white patch (RGB_R, RGB_G, RGB_B 100 100 100)");
  // Options that are not.
  TessoProfileOptions o = Options();
  o.tableSize = 512;
  EXPECT_EQ(TessoFitDisplayProfile(r, &o, &p), TessoErrorBadValue);
  o = Options();
  o.size = 4;
  EXPECT_EQ(TessoFitDisplayProfile(r, &o, &p), TessoErrorBadValue);
  o = Options(0x100);
  EXPECT_EQ(TessoFitDisplayProfile(r, &o, &p), TessoErrorBadValue);
  // A calibration where readings belong.
  int32_t cal = 0;
  const double line[2] = {0, 1};
  ASSERT_EQ(TessoCalibrationCreate(2, line, line, line, &cal), TessoErrorNone);
  // The handle is valid but of another kind, so the code is TessoErrorNoProfile and not the
  // TessoErrorBadValue given for unusable readings.
  EXPECT_EQ(TessoFitDisplayProfile(cal, nullptr, &p), TessoErrorNoProfile);
  EXPECT_EQ(p, 0);
}

// The arrays' values: NaN, negative values, luminance, and 0 to 10^6 patches.
TEST_F(Readers, ArraysAreChecked) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double rgb[] = {1, 1, 1};
  const double xyz[] = {95, 100, 108};
  const double bad[] = {95, nan, 108};
  const double negative[] = {95, -1, 108};
  int32_t r = 0;
  EXPECT_EQ(TessoReadingsCreate(1, rgb, bad, nullptr, 0, 0.0, &r), TessoErrorBadValue);
  EXPECT_EQ(TessoReadingsCreate(1, rgb, negative, nullptr, 0, 0.0, &r), TessoErrorBadValue);  // no light at all
  const char* const badId[] = {"\xC0\xAF"};
  EXPECT_EQ(TessoReadingsCreate(1, rgb, xyz, badId, 0, 0.0, &r), TessoErrorBadValue);
  // Here bad stands in for the drive values: it holds a NaN, and its other numbers are above 1.
  EXPECT_EQ(TessoReadingsCreate(1, bad, xyz, nullptr, 0, 0.0, &r), TessoErrorBadValue);
  EXPECT_EQ(TessoReadingsCreate(1, rgb, xyz, nullptr, 0, -1.0, &r), TessoErrorBadValue);
  EXPECT_EQ(TessoReadingsCreate(1, rgb, xyz, nullptr, 0, nan, &r), TessoErrorBadValue);
  EXPECT_EQ(TessoReadingsCreate(0, rgb, xyz, nullptr, 0, 0.0, &r), TessoErrorBadValue);
  // The arrays hold a single patch, so the count has to be refused before any element is read;
  // checking it later would run past their end.
  EXPECT_EQ(TessoReadingsCreate(TESSO_READINGS_MAX_PATCHES + 1, rgb, xyz, nullptr, 0, 0.0, &r), TessoErrorBadValue);
  // A missing array is a mistake in the call, so the code is TessoErrorFailed as with null text.
  EXPECT_EQ(TessoReadingsCreate(1, nullptr, xyz, nullptr, 0, 0.0, &r), TessoErrorFailed);
  EXPECT_EQ(r, 0);
  // A noisy black's slightly negative X and Z are kept, as a .ti3's are.
  const double two[] = {1, 1, 1, 0, 0, 0}, noisy[] = {95, 100, 108, -0.0004, 0.0001, -0.0002};
  ASSERT_EQ(TessoReadingsCreate(2, two, noisy, nullptr, 0, 0.0, &r), TessoErrorNone);
  double back[6] = {};
  ASSERT_EQ(TessoReadingsGetPatches(r, 0, 2, nullptr, back, nullptr), TessoErrorNone);
  // Index 3 is the X of the second patch, the black. The comparison is exact, so the value must be
  // stored as given, neither clamped to zero nor rounded.
  EXPECT_EQ(back[3], -0.0004);
  TessoClose(r);
  // Zero luminance is an unknown one.
  ASSERT_EQ(TessoReadingsCreate(1, rgb, xyz, nullptr, 0, 0.0, &r), TessoErrorNone);
  const std::size_t million = 1000000;
  // 0.5 is valid both as a drive value and as an XYZ value, so one array of 3,000,000 doubles can
  // serve as both arguments.
  std::vector<double> many(3 * million, 0.5);
  ASSERT_EQ(TessoReadingsCreate(uint32_t(million), many.data(), many.data(), nullptr, 0, 80.0, &r), TessoErrorNone);
  uint32_t count = 0;
  ASSERT_EQ(TessoReadingsGetInfo(r, &count, nullptr, nullptr), TessoErrorNone);
  EXPECT_EQ(count, million);
}

TEST_F(Readers, DocumentMakesTheProfileAndNamesItsFaults) {
  const std::string doc = ReadFile(TESSOKIT_EXAMPLE);
  int32_t p = 0;
  ASSERT_EQ(TessoCreateProfileFromDocument(doc.data(), uint32_t(doc.size()), nullptr, &p), TessoErrorNone) << Message();
  double version = 0;
  ASSERT_EQ(TessoGetVersion(p, &version), TessoErrorNone);
  EXPECT_NEAR(version, 4.2, 1e-6);
  TessoProfileOptions o = Options();
  o.version = 0x02020000;
  o.manufacturer = 0x54455354;  // 'TEST'
  o.model = 7;
  ASSERT_EQ(TessoCreateProfileFromDocument(doc.data(), uint32_t(doc.size()), &o, &p), TessoErrorNone) << Message();
  uint32_t maker = 0, model = 0;
  // Both numbers are read back from the finished profile, which shows that the options reached it.
  ASSERT_EQ(TessoGetManufacturer(p, &maker), TessoErrorNone);
  ASSERT_EQ(TessoGetModel(p, &model), TessoErrorNone);
  EXPECT_EQ(maker, 0x54455354u);
  EXPECT_EQ(model, 7u);

  std::string bad = doc;
  const std::size_t at = bad.find("\"green\": {\"table\": [");
  ASSERT_NE(at, std::string::npos) << "the example's green curve is no longer a table";
  // One more entry at the front makes the 256 of the example's table 257, a length that is neither
  // of the two accepted.
  bad.insert(at + std::strlen("\"green\": {\"table\": ["), "0.0, ");
  // p still holds the handle of the profile made above; it is cleared so that the check at the end
  // can show that the failed call wrote none.
  p = 0;
  EXPECT_EQ(TessoCreateProfileFromDocument(bad.data(), uint32_t(bad.size()), nullptr, &p), TessoErrorBadValue);
  EXPECT_EQ(Message(), "trc.green.table: 257 entries, expected 256 or 1024");
  EXPECT_EQ(p, 0);
}

TEST_F(Readers, CalibrationsRoundTripThroughTextAndProfile) {
  const std::string text = Seed("cgats/synthcal.cal");
  int32_t cal = 0;
  ASSERT_EQ(TessoCalibrationFromText(text.data(), uint32_t(text.size()), &cal), TessoErrorNone) << Message();
  uint32_t size = 0;
  // With a null buffer the call just reports the size needed. That size counts the terminator,
  // which is why the string is cut to size - 1 after the second call.
  ASSERT_EQ(TessoCalibrationGetText(cal, nullptr, &size), TessoErrorNone);
  std::string out(size, '\0');
  ASSERT_EQ(TessoCalibrationGetText(cal, out.data(), &size), TessoErrorNone);
  out.resize(size - 1);
  EXPECT_EQ(out.rfind("CAL    \n\nDESCRIPTOR \"Device Calibration Curves\"\n", 0), 0u);
  int32_t again = 0;
  ASSERT_EQ(TessoCalibrationFromText(out.data(), uint32_t(out.size()), &again), TessoErrorNone) << Message();
  std::vector<double> a(256), b(256);
  TessoCalibrationGetCurves(cal, nullptr, nullptr, a.data());
  TessoCalibrationGetCurves(again, nullptr, nullptr, b.data());
  // Text holds a limited number of digits, so the curves agree to 1e-8 and not exactly.
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(a[std::size_t(i)], b[std::size_t(i)], 1e-8);

  int32_t p = 0, none = 0;
  ASSERT_EQ(TessoCreate(&p), TessoErrorNone);
  // A newly created profile has no 'vcgt' tag yet, and that has a code of its own,
  // TessoErrorNoTag, apart from the one for a handle of the wrong kind.
  EXPECT_EQ(TessoCalibrationFromProfile(p, &none), TessoErrorNoTag);
  EXPECT_EQ(Message(), "the profile has no video-card gamma table ('vcgt')");
  ASSERT_EQ(TessoSetVCGTtagFromCalibration(p, cal), TessoErrorNone) << Message();
  int32_t back = 0;
  ASSERT_EQ(TessoCalibrationFromProfile(p, &back), TessoErrorNone) << Message();
  TessoCalibrationGetCurves(back, nullptr, nullptr, b.data());
  // Through the profile the curve is rounded to 16 bits, so the tolerance is half a step as in the
  // fit test, much wider than the one for text.
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(a[std::size_t(i)], b[std::size_t(i)], 0.5 / 65535 + 1e-12);
  // Three mix-ups of handles: a profile where the calibration belongs, a calibration where the
  // profile belongs, and a calibration given as the profile to read from.
  EXPECT_EQ(TessoSetVCGTtagFromCalibration(p, p), TessoErrorNoProfile);
  EXPECT_EQ(TessoSetVCGTtagFromCalibration(cal, cal), TessoErrorNoProfile);
  EXPECT_EQ(TessoCalibrationFromProfile(cal, &none), TessoErrorNoProfile);

  // This text is a good set of readings, so what is refused is the lack of a CAL table and not the
  // file's syntax.
  const std::string noTable = Chart("1 100 100 100 95 100 108\n");
  EXPECT_EQ(TessoCalibrationFromText(noTable.data(), uint32_t(noTable.size()), &none), TessoErrorBadValue);
  EXPECT_EQ(Message(), "line 1: no calibration table (CAL, with RGB_I RGB_R RGB_G RGB_B)");
  EXPECT_EQ(none, 0);
}

// Each thread has its own last message and warnings.
TEST_F(Readers, MessagesArePerThread) {
  int32_t r = 0;
  ASSERT_EQ(FromText("{\"white\": 1}", &r), TessoErrorBadValue);
  std::string other = "unset";
  // Joining at once means the other thread has finished before its string is read here, so sharing
  // it by reference is no race.
  std::thread([&] {
    int32_t h = 0;
    other = Message();  // none yet on this thread
    EXPECT_EQ(FromText(Ti3(), &h), TessoErrorNone);
    other += "|" + Message();
  }).join();
  // Both halves are empty: a new thread starts without a message, and its successful call leaves
  // none. The first thread's message then has to be intact, though a shared one would have been
  // cleared by that success.
  EXPECT_EQ(other, "|");
  EXPECT_EQ(Message().rfind("patches: missing", 0), 0u);
}

}  // namespace
