#include "profiling/messages.h"

#include <cstddef>
#include <cstring>

namespace tesso::profiling {
namespace {

// Each thread's texts live in fixed arrays, not in strings: a thread-local
// object with a destructor is torn down out of order at a thread's end in
// a Windows DLL (the runtime frees its storage before the destructor runs,
// corrupting the heap), so only trivially destructible ones are kept. A
// message longer than its room is cut at a character's start.
constexpr std::size_t kErrorRoom = 2048;
constexpr std::size_t kWarningsRoom = 8192;

struct Texts {
  char error[kErrorRoom];
  char warnings[kWarningsRoom];
  std::size_t warningsLength;
};
thread_local Texts texts;  // zero-filled: both empty

// How many bytes of text fit in room - 1 without splitting a UTF-8 sequence.
std::size_t Fitting(const char* text, std::size_t length, std::size_t room) {
  if (length < room) return length;
  std::size_t n = room - 1;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

TessoError SetFailure(TessoError code, std::string message) {
  const std::size_t n = Fitting(message.data(), message.size(), kErrorRoom);
  std::memcpy(texts.error, message.data(), n);
  texts.error[n] = '\0';
  return code;
}

void AddWarning(const std::string& warning) {
  static const char kMore[] = "(more warnings)\n";
  std::size_t& used = texts.warningsLength;
  const std::size_t left = kWarningsRoom - used;  // at least 1, for the NUL
  if (warning.size() + 1 + sizeof kMore <= left) {
    std::memcpy(texts.warnings + used, warning.data(), warning.size());
    used += warning.size();
    texts.warnings[used++] = '\n';
  } else if (sizeof kMore <= left &&
             (used < sizeof kMore - 1 || std::strcmp(texts.warnings + used - (sizeof kMore - 1), kMore) != 0)) {
    std::memcpy(texts.warnings + used, kMore, sizeof kMore - 1);
    used += sizeof kMore - 1;
  }
  texts.warnings[used] = '\0';
}

void ClearMessages() {
  texts.error[0] = '\0';
  texts.warnings[0] = '\0';
  texts.warningsLength = 0;
}

}  // namespace tesso::profiling

TESSO_API const char* TessoGetLastErrorMessage(void) { return tesso::profiling::texts.error; }
TESSO_API const char* TessoGetLastWarnings(void) { return tesso::profiling::texts.warnings; }
