// The library on many threads at once: calls on different profiles run side
// by side, calls on one profile take turns, and a close waits for the call
// in progress. Every result is checked: a call gives the right value, or,
// on a profile that another thread closes, TessoErrorNoProfile, and after
// that only TessoErrorNoProfile. Workers record what went wrong; the test
// thread reports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api_support.h"
#include "colours.h"
#include "tessokit.h"

namespace {

constexpr int kThreads = 8;
constexpr int kEnglish = 0x656E, kUnitedStates = 0x5553;
constexpr uint32_t kMft2 = 0x6D667432, kRGB = 0x52474220;
constexpr uint32_t kV42 = 0x04020000;
// The shared profile's CLUT: 3 inputs of 17 points, 3 outputs.
constexpr uint32_t kGrid = 17, kPoints = kGrid * kGrid * kGrid, kValues = kPoints * 3;
constexpr int32_t kCurveEntries = 1024;

// A reusable barrier on a mutex and a condition variable. (std::barrier
// waits through std::atomic::wait, which can miss its wake-up and hang
// where the C++ library has no futex, as with MinGW-w64's.)
class Barrier {
 public:
  explicit Barrier(int count) : count_(count) {}
  void arrive_and_wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    const unsigned long long phase = phase_;
    if (++arrived_ == count_) {
      arrived_ = 0;
      ++phase_;
      lock.unlock();
      woken_.notify_all();
      return;
    }
    woken_.wait(lock, [&] { return phase_ != phase; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  const int count_;
  int arrived_ = 0;
  unsigned long long phase_ = 0;
};

// What one worker saw go wrong (the first few cases) and how often.
struct Log {
  std::vector<std::string> failures;
  int count = 0;

  void Check(bool ok, const std::string& what) {
    if (ok) return;
    if (failures.size() < 5) failures.push_back(what);
    ++count;
  }
};

std::string Code(TessoError e) { return " (result " + std::to_string(int(e)) + ")"; }

// Runs body(worker) on kThreads threads at once and reports every worker's
// failures.
void OnThreads(const std::function<void(int, Log&)>& body, int threads = kThreads) {
  std::vector<Log> logs(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) workers.emplace_back([&, t] { body(t, logs[size_t(t)]); });
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < threads; ++t) {
    const Log& log = logs[size_t(t)];
    EXPECT_EQ(log.count, 0) << "worker " << t;
    for (const std::string& f : log.failures) ADD_FAILURE() << "worker " << t << ": " << f;
  }
}

// The profile as TessoGetBytes writes it (empty, with the code, on failure).
std::vector<uint8_t> BytesOf(int32_t h, TessoError* error) {
  std::vector<uint8_t> buf(4096);
  TessoError e;
  while ((e = TessoGetBytes(h, buf.data(), uint32_t(buf.size()))) == TessoErrorBufferSize) buf.resize(buf.size() * 2);
  uint32_t size = 0;
  if (e == TessoErrorNone) e = TessoGetSize(h, &size);
  *error = e;
  buf.resize(e == TessoErrorNone ? size : 0);
  return buf;
}

// The bytes of a profile made now, without the two fields that depend on
// when it was made: the date and the profile ID.
std::vector<uint8_t> Undated(std::vector<uint8_t> bytes) {
  if (bytes.size() >= 100) {
    std::fill(bytes.begin() + 24, bytes.begin() + 36, 0);
    std::fill(bytes.begin() + 84, bytes.begin() + 100, 0);
  }
  return bytes;
}

TessoExtDisplayData Measurement() {
  TessoExtDisplayData d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.whiteLuminance = 100.0;
  d.white = kWhite;
  d.black = Scaled(kWhite, 0.002);
  d.red = kRed;
  d.green = kGreen;
  d.blue = kBlue;
  for (TessoExtTRC* trc : {&d.redTRC, &d.greenTRC, &d.blueTRC}) {
    trc->type = TessoExtTRCGamma;
    trc->gamma = 2.2;
  }
  return d;
}

// A profile whose tags decode on first use once it is read from bytes: a
// lut16 'A2B0' with a CLUT of kValues values and a 1024-entry red curve.
std::vector<uint8_t> LazyProfileBytes() {
  int32_t h = 0;
  EXPECT_EQ(TessoCreate(&h), TessoErrorNone);
  const uint32_t grid[3] = {kGrid, kGrid, kGrid};
  EXPECT_EQ(TessoSetAToB0TagBasic(h, 3, grid, 3, kMft2, 2), TessoErrorNone);
  std::vector<double> values(kValues);
  for (uint32_t i = 0; i < kValues; ++i) values[i] = double((i * 7919u) % 65536u) / 65535.0;
  EXPECT_EQ(TessoSetAToB0TagCLUTEntriesInLutType(h, kRGB, values.data()), TessoErrorNone);
  std::vector<double> curve(kCurveEntries);
  for (int32_t i = 0; i < kCurveEntries; ++i) curve[size_t(i)] = double(i) / double(kCurveEntries - 1);
  EXPECT_EQ(TessoSetRedTRCtagEntries(h, kCurveEntries, curve.data()), TessoErrorNone);
  EXPECT_EQ(TessoV4SetDESCtag(h, kEnglish, kUnitedStates, "Shared"), TessoErrorNone);
  TessoError e;
  std::vector<uint8_t> bytes = BytesOf(h, &e);
  EXPECT_EQ(e, TessoErrorNone);
  EXPECT_EQ(TessoClose(h), TessoErrorNone);
  return bytes;
}

// What a reader of the lazy profile must see, read on one thread.
struct LazyValues {
  std::vector<uint8_t> bytes;
  std::vector<double> clut;
  uint32_t space = 0;
  std::vector<double> curve;
};

LazyValues ReadLazyValues() {
  LazyValues v;
  v.bytes = LazyProfileBytes();
  const int32_t h = LoadImage(v.bytes);
  v.clut.resize(kValues);
  EXPECT_EQ(TessoGetAToB0TagCLUTEntriesInLutType(h, &v.space, v.clut.data()), TessoErrorNone);
  v.curve.resize(kCurveEntries);
  EXPECT_EQ(TessoGetRedTRCtagEntries(h, v.curve.data()), TessoErrorNone);
  TessoError e;
  // Written again unchanged, the profile is the same bytes.
  EXPECT_EQ(BytesOf(h, &e), v.bytes);
  EXPECT_EQ(TessoClose(h), TessoErrorNone);
  return v;
}

// One read of the lazy profile by worker t, call number i: the result must
// be the right value or, when the profile may have been closed,
// TessoErrorNoProfile. Returns the result.
TessoError ReadLazy(int32_t h, const LazyValues& want, int t, int i, Log& log) {
  std::string where = "read " + std::to_string(i % 5) + " of call " + std::to_string(i);
  TessoError e = TessoErrorNone;
  switch ((t + i) % 5) {
    case 0: {  // one grid point
      const int32_t point = int32_t((uint32_t(t) * 613u + uint32_t(i) * 97u) % kPoints);
      uint32_t space = 0;
      double v[3] = {};
      e = TessoGetAToB0TagCLUTEntryInLutType(h, point, &space, v);
      if (e == TessoErrorNone)
        log.Check(space == want.space && v[0] == want.clut[3 * size_t(point)] &&
                      v[1] == want.clut[3 * size_t(point) + 1] && v[2] == want.clut[3 * size_t(point) + 2],
                  where + ": CLUT point " + std::to_string(point));
      break;
    }
    case 1: {  // the whole table
      uint32_t space = 0;
      thread_local std::vector<double> v(kValues);
      e = TessoGetAToB0TagCLUTEntriesInLutType(h, &space, v.data());
      if (e == TessoErrorNone) log.Check(space == want.space && v == want.clut, where + ": CLUT table");
      break;
    }
    case 2: {  // the red curve
      thread_local std::vector<double> v(kCurveEntries);
      e = TessoGetRedTRCtagEntries(h, v.data());
      if (e == TessoErrorNone) log.Check(v == want.curve, where + ": red curve");
      break;
    }
    case 3: {  // the description
      char text[32] = {};
      e = TessoV4GetDESCtagByLang(h, kEnglish, kUnitedStates, text);
      if (e == TessoErrorNone) log.Check(std::string(text) == "Shared", where + ": description " + text);
      break;
    }
    case 4: {  // the whole profile written
      thread_local std::vector<uint8_t> buf;
      buf.resize(want.bytes.size());
      e = TessoGetBytes(h, buf.data(), uint32_t(buf.size()));
      if (e == TessoErrorNone) log.Check(buf == want.bytes, where + ": bytes written");
      break;
    }
  }
  log.Check(e == TessoErrorNone || e == TessoErrorNoProfile, where + Code(e));
  return e;
}

class Threads : public ApiTest {};

}  // namespace

TEST_F(Threads, EachThreadBuildsItsOwnProfiles) {
  constexpr int kRounds = 1500;
  // The one-call builders, made once on this thread to compare with.
  const TessoExtDisplayData data = Measurement();
  const int32_t display = TessoExtCreateDisplayProfile(kV42, "Display", "Copyright", data, TessoExtBlackLevelReflected,
                                                       TessoExtBlackLevelReflected);
  ASSERT_NE(display, 0);
  int32_t tavi = 0;
  ASSERT_EQ(TessoV4CreateTaviProfile(&tavi), TessoErrorNone);
  TessoError e;
  const std::vector<uint8_t> displayBytes = Undated(BytesOf(display, &e)), taviBytes = Undated(BytesOf(tavi, &e));
  ASSERT_EQ(TessoAllClose(), TessoErrorNone);

  std::vector<std::vector<int32_t>> issued(kThreads);
  OnThreads([&](int t, Log& log) {
    for (int i = 0; i < kRounds; ++i) {
      const std::string at = "round " + std::to_string(i);
      TessoError e;
      int32_t h = 0;
      if ((e = TessoCreate(&h)) != TessoErrorNone) {
        log.Check(false, at + ": create" + Code(e));
        continue;
      }
      issued[size_t(t)].push_back(h);
      const std::string text = "thread " + std::to_string(t) + " round " + std::to_string(i);
      const uint32_t model = uint32_t(t) << 16 | uint32_t(i);
      const double gamma = 1.0 + double(i % 128) / 64.0;
      TessoError e1 = TessoV4SetDESCtag(h, kEnglish, kUnitedStates, text.c_str());
      TessoError e2 = TessoSetModel(h, model);
      TessoError e3 = TessoSetRedTRCtagGamma(h, gamma);
      log.Check(!e1 && !e2 && !e3, at + ": setters" + Code(e1) + Code(e2) + Code(e3));
      TessoError written;
      const std::vector<uint8_t> bytes = BytesOf(h, &written);
      log.Check(written == TessoErrorNone, at + ": bytes" + Code(written));
      log.Check(TessoClose(h) == TessoErrorNone, at + ": close");
      log.Check(TessoClose(h) == TessoErrorNoProfile, at + ": second close");
      uint32_t unread = 0;
      log.Check(TessoGetModel(h, &unread) == TessoErrorNoProfile, at + ": call after close");

      // The bytes open again, on this thread, with every value set.
      int32_t again = 0;
      if ((e = TessoCreateWithBytes(bytes.data(), uint32_t(bytes.size()), &again)) != TessoErrorNone) {
        log.Check(false, at + ": reopen" + Code(e));
      } else {
        char read[64] = {};
        uint32_t readModel = 0;
        double readGamma = 0.0;
        e1 = TessoV4GetDESCtagByLang(again, kEnglish, kUnitedStates, read);
        e2 = TessoGetModel(again, &readModel);
        e3 = TessoGetRedTRCtagGamma(again, &readGamma);
        log.Check(!e1 && !e2 && !e3 && read == text && readModel == model && readGamma == gamma,
                  at + ": values read back");
      }
      if (again) issued[size_t(t)].push_back(again);
      log.Check(TessoClose(again) == TessoErrorNone, at + ": close reopened");

      // Now and then the one-call builders.
      if (i % 100 == 0) {
        const int32_t d = TessoExtCreateDisplayProfile(kV42, "Display", "Copyright", data, TessoExtBlackLevelReflected,
                                                       TessoExtBlackLevelReflected);
        int32_t v4 = 0;
        TessoError made = TessoV4CreateTaviProfile(&v4);
        log.Check(d != 0 && made == TessoErrorNone, at + ": builders" + Code(made));
        TessoError e4 = TessoErrorNone, e5 = TessoErrorNone;
        log.Check(Undated(BytesOf(d, &e4)) == displayBytes, at + ": display profile" + Code(e4));
        log.Check(Undated(BytesOf(v4, &e5)) == taviBytes, at + ": default profile" + Code(e5));
        for (int32_t made_h : {d, v4}) {
          if (made_h) issued[size_t(t)].push_back(made_h);
          log.Check(TessoClose(made_h) == TessoErrorNone, at + ": close built");
        }
      }
    }
  });

  // Every handle was issued once: the counter never gave one twice.
  std::vector<int32_t> all;
  for (const auto& list : issued) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_GT(all.size(), size_t(kThreads) * kRounds * 2);
}

TEST_F(Threads, ReadersShareOneProfileWhoseTagsDecodeOnFirstUse) {
  constexpr int kRounds = 80, kCalls = 10;
  const LazyValues want = ReadLazyValues();
  // Each round opens the bytes afresh, so its first reads race to decode.
  std::atomic<int32_t> shared{0};
  Barrier sync(kThreads + 1);
  std::thread opener([&] {
    for (int r = 0; r < kRounds; ++r) {
      int32_t h = 0;
      TessoCreateWithBytes(want.bytes.data(), uint32_t(want.bytes.size()), &h);
      shared = h;
      sync.arrive_and_wait();  // readers start
      sync.arrive_and_wait();  // readers are done
      TessoClose(h);
    }
  });
  OnThreads([&](int t, Log& log) {
    for (int r = 0; r < kRounds; ++r) {
      sync.arrive_and_wait();
      const int32_t h = shared;
      for (int i = 0; i < kCalls; ++i)
        log.Check(ReadLazy(h, want, t, i, log) == TessoErrorNone, "round " + std::to_string(r));
      sync.arrive_and_wait();
    }
  });
  opener.join();
}

TEST_F(Threads, WritersOnOneProfileTakeTurns) {
  constexpr int kRecords = 40;
  const LazyValues want = ReadLazyValues();
  const int32_t h = LoadImage(want.bytes);
  // The A2B0 values are read and written as device values.
  ASSERT_EQ(TessoSetPCS(h, kRGB), TessoErrorNone);
  // Each worker adds records of its own language to 'desc' (each a copy of
  // the whole tag, then a replacement) and sets the CLUT points of its own
  // share of the grid: a write that did not wait for the others would lose
  // theirs.
  OnThreads([&](int t, Log& log) {
    for (int i = 0; i < kRecords; ++i) {
      const std::string text = std::to_string(t) + "/" + std::to_string(i);
      TessoError e = TessoV4SetDESCtag(h, 0x6100 + t, 0x4100 + i, text.c_str());
      log.Check(e == TessoErrorNone, "record " + text + Code(e));
    }
    for (uint32_t point = uint32_t(t); point < kPoints; point += kThreads) {
      const double v[3] = {0.25, double(t) / 8.0, double(point % 1000) / 1000.0};
      TessoError e = TessoSetAToB0TagCLUTEntryInLutType(h, kRGB, int32_t(point), v);
      log.Check(e == TessoErrorNone, "point " + std::to_string(point) + Code(e));
    }
  });
  uint32_t count = 0;
  ASSERT_EQ(TessoV4GetNumDESCtag(h, &count), TessoErrorNone);
  EXPECT_EQ(count, 1u + kThreads * kRecords);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kRecords; ++i) {
      char text[32] = {};
      ASSERT_EQ(TessoV4GetDESCtagByLang(h, 0x6100 + t, 0x4100 + i, text), TessoErrorNone);
      EXPECT_EQ(std::string(text), std::to_string(t) + "/" + std::to_string(i));
    }
  }
  std::vector<double> clut(kValues);
  uint32_t space = 0;
  ASSERT_EQ(TessoGetAToB0TagCLUTEntriesInLutType(h, &space, clut.data()), TessoErrorNone);
  for (uint32_t point = 0; point < kPoints; ++point) {
    const float t = float(point % kThreads);
    EXPECT_EQ(clut[3 * point], double(0.25f));
    EXPECT_EQ(clut[3 * point + 1], double(float(t / 8.0f)));
    ASSERT_EQ(clut[3 * point + 2], double(float(double(point % 1000) / 1000.0))) << point;
  }
}

TEST_F(Threads, AVcgtTableIsSetWhileTheProfileIsRead) {
  constexpr int kRounds = 200;
  constexpr int32_t kEntries = 1024;
  const LazyValues want = ReadLazyValues();
  const int32_t h = LoadImage(want.bytes);
  // Two tables, and what each reads back as (16-bit entries).
  std::vector<double> tables[2], stored[2];
  for (int k = 0; k < 2; ++k) {
    for (int32_t i = 0; i < kEntries; ++i) {
      const double v = double(k ? kEntries - 1 - i : i) / double(kEntries - 1);
      tables[k].push_back(v);
      stored[k].push_back(double(std::lround(v * 65535.0)) / 65535.0);
    }
  }
  // One thread sets the table over and over while the other writes the
  // profile: each write holds one whole table or the other.
  OnThreads(
      [&](int t, Log& log) {
        for (int i = 0; i < kRounds; ++i) {
          const std::string at = "round " + std::to_string(i);
          if (t == 0) {
            const std::vector<double>& v = tables[i % 2];
            const TessoError e = TessoSetVCGTtagTable(h, kEntries, v.data(), v.data(), v.data());
            log.Check(e == TessoErrorNone, at + ": set" + Code(e));
            continue;
          }
          TessoError e;
          const std::vector<uint8_t> bytes = BytesOf(h, &e);
          log.Check(e == TessoErrorNone, at + ": bytes" + Code(e));
          int32_t read = 0;
          if (e != TessoErrorNone ||
              TessoCreateWithBytes(bytes.data(), uint32_t(bytes.size()), &read) != TessoErrorNone) {
            log.Check(false, at + ": the bytes open");
            TessoClose(read);
            continue;
          }
          uint32_t channels = 0, entries = 0;
          std::vector<double> red(kEntries);
          if (TessoGetVCGTtagInfo(read, nullptr, &channels, &entries, nullptr) == TessoErrorNone) {
            log.Check(channels == 3 && entries == uint32_t(kEntries), at + ": the table's counts");
            log.Check(TessoGetVCGTtagChannel(read, 0, kEntries, red.data()) == TessoErrorNone &&
                          (red == stored[0] || red == stored[1]),
                      at + ": one whole table");
          }
          TessoClose(read);
        }
      },
      2);
}

TEST_F(Threads, CloseWaitsForTheCallInProgress) {
  constexpr int kRounds = 150;
  const LazyValues want = ReadLazyValues();
  std::atomic<int32_t> shared{0};
  std::atomic<int> closes{0};
  Barrier sync(kThreads + 1);
  // Each round, the readers call on one profile until it is gone; the
  // opener closes it while they do, and one reader races a close of its
  // own. Exactly one of the two closes succeeds.
  std::thread opener([&] {
    for (int r = 0; r < kRounds; ++r) {
      int32_t h = 0;
      TessoCreateWithBytes(want.bytes.data(), uint32_t(want.bytes.size()), &h);
      shared = h;
      sync.arrive_and_wait();
      std::this_thread::sleep_for(std::chrono::microseconds(r % 10 * 20));
      if (TessoClose(h) == TessoErrorNone) ++closes;
      sync.arrive_and_wait();
    }
  });
  OnThreads([&](int t, Log& log) {
    for (int r = 0; r < kRounds; ++r) {
      sync.arrive_and_wait();
      const int32_t h = shared;
      bool gone = false;
      for (int i = 0; !gone; ++i) {
        gone = ReadLazy(h, want, t, i, log) == TessoErrorNoProfile;
        if (t == 0 && i == r % 7 && TessoClose(h) == TessoErrorNone) ++closes;
      }
      // Once gone, it stays gone.
      uint32_t size = 0;
      log.Check(TessoGetSize(h, &size) == TessoErrorNoProfile, "round " + std::to_string(r) + ": after close");
      sync.arrive_and_wait();
    }
  });
  opener.join();
  EXPECT_EQ(closes, kRounds);
}

TEST_F(Threads, AllCloseWaitsForTheCallsInProgress) {
  constexpr int kRounds = 40;
  const LazyValues want = ReadLazyValues();
  std::vector<int32_t> handles(kThreads);
  Barrier sync(kThreads + 1);
  std::thread closer([&] {
    for (int r = 0; r < kRounds; ++r) {
      for (int32_t& h : handles) TessoCreateWithBytes(want.bytes.data(), uint32_t(want.bytes.size()), &h);
      sync.arrive_and_wait();
      std::this_thread::sleep_for(std::chrono::microseconds(r % 10 * 50));
      TessoAllClose();
      sync.arrive_and_wait();
    }
  });
  OnThreads([&](int t, Log& log) {
    for (int r = 0; r < kRounds; ++r) {
      sync.arrive_and_wait();
      // Each worker reads its neighbour's profile and its own.
      const int32_t mine = handles[size_t(t)], theirs = handles[size_t((t + 1) % kThreads)];
      bool gone = false;
      for (int i = 0; !gone; ++i) gone = ReadLazy(i % 2 ? mine : theirs, want, t, i, log) == TessoErrorNoProfile;
      uint32_t size = 0;
      log.Check(TessoGetSize(mine, &size) == TessoErrorNoProfile && TessoGetSize(theirs, &size) == TessoErrorNoProfile,
                "round " + std::to_string(r) + ": after all-close");
      sync.arrive_and_wait();
    }
  });
  closer.join();
  // The numbering restarted with the last all-close.
  int32_t h = 0;
  ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
  EXPECT_EQ(h, 1);
}
