// The exports that read measurement files and calibrations and make
// profiles of them, through the shared library as a host calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tessokit.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Seed(const std::string& name) { return ReadFile(std::string(TESSOKIT_SEEDS) + "/" + name); }

std::string Message() { return TessoGetLastErrorMessage(); }

TEST(ReadingsFromText, ReadsATi3WithItsCalibration) {
  const std::string text = Seed("cgats/dispread-with-cal.ti3");
  int32_t r = 0;
  ASSERT_EQ(TessoReadingsFromText(text.data(), uint32_t(text.size()), &r), TessoErrorNone) << Message();
  uint32_t count = 0;
  double lum = 0;
  int32_t cgats = 0;
  ASSERT_EQ(TessoReadingsGetInfo(r, &count, &lum, &cgats), TessoErrorNone);
  EXPECT_GT(count, 0u);
  EXPECT_EQ(cgats, 1);
  int32_t cal = 0;
  ASSERT_EQ(TessoReadingsGetCalibration(r, &cal), TessoErrorNone);
  EXPECT_NE(cal, 0);
  TessoClose(cal);
  TessoClose(r);
}

}  // namespace
