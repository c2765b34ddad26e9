// The profiling exports on many threads at once: readings made, verified
// and read back, gamut figures and device corners of shared profiles,
// readings closed while other threads verify them, and profiles fitted to
// shared readings and built from one document. Every thread's results
// are those one thread alone gives, or TessoErrorNoProfile for a handle
// another thread closed; each thread keeps its own last message.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tessokit.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 6;

// A small chart of a display near sRGB: device values and XYZ (white Y
// 100), slightly off the profile so that the figures are not all zero.
void Chart(std::vector<double>& rgb, std::vector<double>& xyz) {
  const double m[9] = {41.24, 35.76, 18.05, 21.26, 71.52, 7.22, 1.93, 11.92, 95.05};
  for (int r = 0; r <= 4; ++r)
    for (int g = 0; g <= 4; ++g)
      for (int b = 0; b <= 4; ++b) {
        const double d[3] = {r / 4.0, g / 4.0, b / 4.0};
        double lin[3];
        for (int c = 0; c < 3; ++c) lin[c] = std::pow(d[c], 2.2 + 0.01 * c);
        for (int k = 0; k < 3; ++k) {
          rgb.push_back(d[k]);
          xyz.push_back(m[3 * k] * lin[0] + m[3 * k + 1] * lin[1] + m[3 * k + 2] * lin[2]);
        }
      }
}

TEST(ProfilingThreads, ReadingsVerifyAndGamutAtOnce) {
  int32_t v4 = 0, v2 = 0;
  ASSERT_EQ(TessoV4CreateTaviProfile(&v4), TessoErrorNone);
  ASSERT_EQ(TessoV2CreateTaviProfile(&v2), TessoErrorNone);
  std::vector<double> rgb, xyz;
  Chart(rgb, xyz);
  const uint32_t n = uint32_t(rgb.size() / 3);

  // What one thread alone gives.
  int32_t shared = 0;
  ASSERT_EQ(TessoReadingsCreate(n, rgb.data(), xyz.data(), nullptr, 0, 0.0, &shared), TessoErrorNone);
  TessoVerifySummary expected[2][2] = {};
  const int32_t profiles[2] = {v4, v2};
  for (int p = 0; p < 2; ++p)
    for (int m = 0; m < 2; ++m)
      ASSERT_EQ(TessoVerify(profiles[p], shared, TessoVerifyMethod(m), &expected[p][m], nullptr, 0), TessoErrorNone)
          << TessoGetLastErrorMessage();
  TessoGamut gamut{};
  ASSERT_EQ(TessoGetGamut(v4, &gamut), TessoErrorNone) << TessoGetLastErrorMessage();
  double corners[12];
  ASSERT_EQ(TessoGetDeviceCorners(v2, corners), TessoErrorNone);
  TessoDisplayView view{};
  view.size = sizeof view;
  ASSERT_EQ(TessoGetDisplayView(v4, &view), TessoErrorNone) << TessoGetLastErrorMessage();

  // A handle the threads verify while one of them closes it.
  int32_t doomed = 0;
  ASSERT_EQ(TessoReadingsCreate(n, rgb.data(), xyz.data(), nullptr, 0, 0.0, &doomed), TessoErrorNone);

  std::atomic<int> wrong{0};
  std::vector<std::string> why(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const auto fail = [&](const std::string& w) {
        if (why[std::size_t(t)].empty()) why[std::size_t(t)] = w;
        ++wrong;
      };
      for (int round = 0; round < kRounds; ++round) {
        const int p = (t + round) % 2, m = (t / 2 + round) % 2;
        // Own readings, made and verified here.
        int32_t mine = 0;
        if (TessoReadingsCreate(n, rgb.data(), xyz.data(), nullptr, 0, 0.0, &mine) != TessoErrorNone) {
          fail("create");
          continue;
        }
        std::vector<TessoVerifyPatch> rows(n);
        TessoVerifySummary s{};
        if (TessoVerify(profiles[p], mine, TessoVerifyMethod(m), &s, rows.data(), n) != TessoErrorNone ||
            s.deltaE2000.mean != expected[p][m].deltaE2000.mean || s.deltaE76.max != expected[p][m].deltaE76.max)
          fail("verify of own readings");
        if (TessoVerify(profiles[p], shared, TessoVerifyMethod(m), &s, nullptr, 0) != TessoErrorNone ||
            s.deltaE2000.p95 != expected[p][m].deltaE2000.p95)
          fail("verify of shared readings");
        const TessoError e = TessoVerify(profiles[p], doomed, TessoVerifyMethod(m), &s, nullptr, 0);
        if (e != TessoErrorNone && e != TessoErrorNoProfile) fail("verify of closed readings");
        if (t == 3 && round == 2) TessoClose(doomed);
        double back[3];
        if (TessoReadingsGetPatches(mine, n - 1, 1, back, nullptr, nullptr) != TessoErrorNone || back[0] != 1.0)
          fail("patches");
        TessoClose(mine);
        // A failure sets this thread's message only.
        if (TessoVerify(profiles[p], mine, TessoVerifyRelative, &s, nullptr, 0) != TessoErrorNoProfile ||
            std::string(TessoGetLastErrorMessage()).find("names no readings") == std::string::npos)
          fail("message of a closed handle");

        if (round % 3 == t % 3) {
          TessoGamut g{};
          if (TessoGetGamut(v4, &g) != TessoErrorNone || g.volume != gamut.volume ||
              g.coverage[3].covered != gamut.coverage[3].covered)
            fail("gamut");
        }
        double c[12];
        if (TessoGetDeviceCorners(v2, c) != TessoErrorNone || c[10] != corners[10]) fail("corners");
        TessoDisplayView v{};
        v.size = sizeof v;
        if (TessoGetDisplayView(v4, &v) != TessoErrorNone || v.red.x != view.red.x ||
            v.effectiveGamma[2] != view.effectiveGamma[2])
          fail("display view");
        if (std::string(TessoGetLastErrorMessage()) != "") fail("message after a success");
      }
    });
  for (std::thread& t : threads) t.join();
  for (const std::string& w : why) EXPECT_EQ(w, "");
  EXPECT_EQ(wrong.load(), 0);
  TessoClose(shared);
  TessoClose(v4);
  TessoClose(v2);
}

// A profile's bytes with its date and ID blanked, the two parts that may
// differ between two makings of one profile.
std::vector<uint8_t> Bytes(int32_t profile) {
  uint8_t none = 0;
  uint32_t size = 0;
  if (TessoGetBytes(profile, &none, 0) != TessoErrorBufferSize || TessoGetSize(profile, &size) != TessoErrorNone)
    return {};
  std::vector<uint8_t> bytes(size);
  if (TessoGetBytes(profile, bytes.data(), size) != TessoErrorNone) return {};
  std::fill(bytes.begin() + 24, bytes.begin() + 36, 0);
  std::fill(bytes.begin() + 84, bytes.begin() + 100, 0);
  return bytes;
}

// Threads that end holding a message (a text longer than a short string
// keeps in place) leave the heap whole: profiles are made and written
// after them, while others end.
TEST(ProfilingThreads, ThreadsThatEndWithAMessageLeaveTheHeapWhole) {
  std::atomic<int> wrong{0};
  for (int wave = 0; wave < 3; ++wave) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        int32_t r = 0, h = 0;
        const double none[3] = {0, 0, 0};
        if (TessoReadingsCreate(0, none, none, nullptr, 0, 0.0, &r) != TessoErrorBadValue ||
            std::string(TessoGetLastErrorMessage()).size() < 32)
          ++wrong;
        if (TessoV4CreateTaviProfile(&h) != TessoErrorNone || Bytes(h).empty()) ++wrong;
        TessoClose(h);
      });
    for (std::thread& t : threads) t.join();
  }
  EXPECT_EQ(wrong.load(), 0);
}

TEST(ProfilingThreads, FitsAndDocumentsAtOnce) {
  std::vector<double> rgb, xyz;
  Chart(rgb, xyz);
  const uint32_t n = uint32_t(rgb.size() / 3);
  int32_t shared = 0;
  ASSERT_EQ(TessoReadingsCreate(n, rgb.data(), xyz.data(), nullptr, 0, 120.0, &shared), TessoErrorNone);
  TessoProfileOptions options{};
  options.size = sizeof options;
  options.description = "Threads";
  int32_t alone = 0;
  ASSERT_EQ(TessoFitDisplayProfile(shared, &options, &alone), TessoErrorNone) << TessoGetLastErrorMessage();
  const std::vector<uint8_t> fitted = Bytes(alone);
  ASSERT_FALSE(fitted.empty());
  TessoVerifySummary verified{};
  ASSERT_EQ(TessoVerify(alone, shared, TessoVerifyRelative, &verified, nullptr, 0), TessoErrorNone);
  TessoClose(alone);

  const std::string document =
      R"({"white": {"X": 95.05, "Y": 100, "Z": 108.9}, "black": {"X": 0.1, "Y": 0.1, "Z": 0.1},
          "red": {"x": 0.64, "y": 0.33, "Y": 21.26}, "green": {"x": 0.30, "y": 0.60, "Y": 71.52},
          "blue": {"x": 0.15, "y": 0.06, "Y": 7.22},
          "trc": {"red": {"gamma": 2.2}, "green": {"gamma": 2.2}, "blue": {"gamma": 2.4}}})";
  ASSERT_EQ(TessoCreateProfileFromDocument(document.data(), uint32_t(document.size()), nullptr, &alone), TessoErrorNone)
      << TessoGetLastErrorMessage();
  const std::vector<uint8_t> built = Bytes(alone);
  TessoClose(alone);

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        int32_t h = 0;
        if (t % 2 == 0) {
          TessoVerifySummary s{};
          if (TessoFitDisplayProfile(shared, &options, &h) != TessoErrorNone || Bytes(h) != fitted ||
              TessoVerify(h, shared, TessoVerifyRelative, &s, nullptr, 0) != TessoErrorNone ||
              s.deltaE2000.mean != verified.deltaE2000.mean)
            ++wrong;
        } else {
          // A bad document on the way fails on this thread alone.
          const char bad[] = R"({"white": 1})";
          if (TessoCreateProfileFromDocument(bad, sizeof bad - 1, nullptr, &h) != TessoErrorBadValue ||
              std::string(TessoGetLastErrorMessage()).empty())
            ++wrong;
          if (TessoCreateProfileFromDocument(document.data(), uint32_t(document.size()), nullptr, &h) !=
                  TessoErrorNone ||
              Bytes(h) != built || std::string(TessoGetLastErrorMessage()) != "")
            ++wrong;
        }
        if (h) TessoClose(h);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  TessoClose(shared);
}

}  // namespace
