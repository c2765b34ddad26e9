// `tessokit create` and the display model: --model and --grid reach the
// library's fit, what was made is told (a line, or --json), and the
// options that make no sense for the input are usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "portable.h"
#include "ti3_chart.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class CreateModel : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = portable::MakeTempDir("tessokit-model");
    toolrun::WriteText(dir_ / "chart.ti3", ti3_chart::Ti3(ti3_chart::Patches(ti3_chart::Display())));
  }
  void TearDown() override { fs::remove_all(dir_); }

  toolrun::Result Create(std::vector<std::string> args) const {
    args.insert(args.begin(), "create");
    return toolrun::Capture(toolrun::CommandLine(TESSOKIT_TOOL, args), dir_, portable::kNullDevice, true);
  }

  fs::path dir_;
};

// --json tells the model made, with its figures, for each model asked.
TEST_F(CreateModel, JsonTellsWhatWasMade) {
  const fs::path chart = dir_ / "chart.ti3", out = dir_ / "p.icc";
  for (const char* model : {"matrix", "lut", "auto"}) {
    SCOPED_TRACE(model);
    const toolrun::Result r = Create({chart.string(), "-o", out.string(), "--model", model, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["output"], out.string());
    EXPECT_EQ(j["bytes"], fs::file_size(out));
    EXPECT_EQ(j["iccVersion"], 4.2);
    const json& fit = j["fit"];
    EXPECT_EQ(fit["patches"], ti3_chart::Patches(ti3_chart::Display()).size());
    EXPECT_FALSE(fit["reason"].get<std::string>().empty());
    if (std::string(model) != "auto") {
      EXPECT_EQ(fit["displayModel"], model);
    }
    EXPECT_EQ(fit["gridPoints"].is_null(), fit["displayModel"] == "matrix");
  }
  // A grid asked for is the LUT's.
  const toolrun::Result r = Create({chart.string(), "-o", out.string(), "--model", "lut", "--grid", "9", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["fit"]["gridPoints"], 9);
  // A measurement document is no fit.
  const toolrun::Result doc = Create({TESSOKIT_EXAMPLE, "-o", out.string(), "--json"});
  ASSERT_EQ(doc.code, 0) << doc.err;
  EXPECT_TRUE(json::parse(doc.out)["fit"].is_null());
}

// A model asked for is told, and why, on a line of its own before the
// "Wrote" line; the default (the shaper+matrix) and a document only what
// was written.
TEST_F(CreateModel, TheModelAskedForIsTold) {
  const fs::path chart = dir_ / "chart.ti3", out = dir_ / "p.icc";
  for (const char* model : {"lut", "auto"}) {
    const toolrun::Result told = Create({chart.string(), "-o", out.string(), "--model", model});
    ASSERT_EQ(told.code, 0) << told.err;
    EXPECT_EQ(told.out.rfind("Display model: ", 0), 0u) << told.out;
    EXPECT_NE(told.out.find("\nWrote "), std::string::npos) << told.out;
    EXPECT_EQ(std::count(told.out.begin(), told.out.end(), '\n'), 2) << told.out;
  }
  for (const std::string& input : {chart.string(), std::string(TESSOKIT_EXAMPLE)}) {
    const toolrun::Result plain = Create({input, "-o", out.string()});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out.rfind("Wrote ", 0), 0u) << plain.out;
  }
}

// Options that do not fit the input are usage errors; nothing is written.
TEST_F(CreateModel, OptionsThatDoNotFitAreUsageErrors) {
  const std::string chart = (dir_ / "chart.ti3").string(), out = (dir_ / "x.icc").string();
  const std::vector<std::vector<std::string>> cases = {
      {TESSOKIT_EXAMPLE, "-o", out, "--model", "lut"},
      {TESSOKIT_EXAMPLE, "-o", out, "--grid", "9"},
      {chart, "-o", out, "--model", "cube"},
      {chart, "-o", out, "--model", "lut", "--grid", "4"},
      {chart, "-o", out, "--model", "lut", "--grid", "34"},
      {chart, "-o", "-", "--json"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const toolrun::Result r = Create(args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty()) << r.out.size() << " bytes on standard output";
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
