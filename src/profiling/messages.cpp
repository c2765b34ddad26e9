#include "profiling/messages.h"

namespace tesso::profiling {
namespace {

thread_local std::string lastError;
thread_local std::string lastWarnings;

}  // namespace

TessoError SetFailure(TessoError code, std::string message) {
  try {
    lastError = std::move(message);
  } catch (...) {
    lastError.clear();
  }
  return code;
}

void AddWarning(const std::string& warning) {
  lastWarnings += warning;
  lastWarnings += '\n';
}

void ClearMessages() {
  lastError.clear();
  lastWarnings.clear();
}

}  // namespace tesso::profiling

TESSO_API const char* TessoGetLastErrorMessage(void) { return tesso::profiling::lastError.c_str(); }
TESSO_API const char* TessoGetLastWarnings(void) { return tesso::profiling::lastWarnings.c_str(); }
