// Fuzz target: the profile summary, the light reader hosts run on any file.
//
// The bytes are written to a file, summarised, and every accessor is called
// over everything the summary holds, with caller buffers of exactly the
// size asked for and one byte short, and with indices just out of range.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "tessokit.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/tesso-summary-fuzz-" + std::to_string(getpid()) + ".icc";
  }();
  static const bool removedAtExit = std::atexit([] { std::remove(InputPath().c_str()); }) == 0;
  (void)removedAtExit;
  return path;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

using RecordGetter = TessoError (*)(const TessoSummary*, uint32_t, uint16_t*, uint16_t*, char*, uint32_t*);

// Every record of a multi-localized text: size query, exact buffer, a buffer
// one short, and the first index past the end.
void CheckRecords(const TessoSummary* summary, int32_t count, RecordGetter get, bool multiLocalized) {
  FUZZ_CHECK(count >= 0, "a record count is never negative");
  for (int32_t i = 0; i < count; ++i) {
    uint16_t language = 0, country = 0;
    uint32_t needed = 0;
    FUZZ_CHECK(get(summary, uint32_t(i), &language, &country, nullptr, &needed) == TessoErrorNone,
               "a record below the count has a size");
    FUZZ_CHECK(needed >= 1, "a record's size counts its NUL");
    std::vector<char> text(needed);
    uint32_t room = needed;
    FUZZ_CHECK(get(summary, uint32_t(i), nullptr, nullptr, text.data(), &room) == TessoErrorNone,
               "a record fits the size it asked for");
    FUZZ_CHECK(std::memchr(text.data(), 0, needed) == text.data() + needed - 1, "a record text ends at its NUL");
    if (needed > 1) {
      std::vector<char> shorter(needed - 1, 'x');
      room = needed - 1;
      FUZZ_CHECK(get(summary, uint32_t(i), nullptr, nullptr, shorter.data(), &room) == TessoErrorBufferSize,
                 "a buffer one short is refused");
      for (char c : shorter) FUZZ_CHECK(c == 'x', "a refused buffer is left untouched");
    }
  }
  uint32_t needed = 0;
  const TessoError past = get(summary, uint32_t(count), nullptr, nullptr, nullptr, &needed);
  if (multiLocalized)
    FUZZ_CHECK(past == TessoErrorIndex, "the index past the records is refused");
  else
    FUZZ_CHECK(past != TessoErrorNone, "a text with no records has none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  FUZZ_CHECK(WriteFile(path, data, size), "the input can be written to a file");
  TessoSummary* summary = nullptr;
  const TessoError made = TessoSummaryCreate(path.c_str(), &summary);
  if (made != TessoErrorNone) {
    FUZZ_CHECK(made == TessoErrorFailed, "a summary that fails says TessoErrorFailed");
    FUZZ_CHECK(summary == nullptr, "a summary that fails stores nothing");
    return 0;
  }
  FUZZ_CHECK(summary != nullptr, "a summary made is stored");

  const TessoSummaryHeader header = TessoSummaryGetHeader(summary);
  FUZZ_CHECK(header.magic == 0x61637370u, "a summarised file has 'acsp'");

  uint32_t count = 0;
  FUZZ_CHECK(TessoSummaryGetTagInfo(summary, nullptr, &count) == TessoErrorNone, "the tag count is known");
  FUZZ_CHECK(uint64_t(count) * 12 <= size, "every tag entry was in the file");
  std::vector<TessoSummaryTagInfo> entries(count);
  uint32_t room = count;
  FUZZ_CHECK(TessoSummaryGetTagInfo(summary, entries.data(), &room) == TessoErrorNone && room == count,
             "the tag table fits its count");
  if (count > 0) {
    // new[] of 0 items is still a pointer, not the null that asks for the count.
    std::unique_ptr<TessoSummaryTagInfo[]> shorter(new TessoSummaryTagInfo[count - 1]);
    room = count - 1;
    FUZZ_CHECK(TessoSummaryGetTagInfo(summary, shorter.get(), &room) == TessoErrorBufferSize,
               "a tag table one short is refused");
  }

  const char* v2 = TessoSummaryGetV2Desc(summary);
  if (v2) FUZZ_CHECK(std::strlen(v2) < size, "a description comes from the file");
  const int32_t v4 = TessoSummaryGetV4DescNum(summary);
  FUZZ_CHECK(!(v2 && v4 > 0), "a description is of one form");
  CheckRecords(summary, v4, TessoSummaryGetV4DescByIndex, v4 > 0);
  CheckRecords(summary, TessoSummaryGetDscmNum(summary), TessoSummaryGetDscmByIndex,
               TessoSummaryGetDscmNum(summary) > 0);

  TessoSummaryRelease(summary);
  return 0;
}
