// The calling thread's message of its last failure and the warnings of its
// last call, which every client (the tool, Python, a host) shows as they
// are, so all of them say the same thing.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "tessokit.h"

namespace tesso::profiling {

// A failure of a profiling call: its result code and its message (the
// place and the reason, e.g. "line 30: 6 values, but the format has 7
// fields").
class Failure : public std::runtime_error {
 public:
  Failure(TessoError code, const std::string& message) : std::runtime_error(message), code_(code) {}
  TessoError Code() const { return code_; }

 private:
  TessoError code_;
};

// Sets the thread's message and returns code.
TessoError SetFailure(TessoError code, std::string message);
// Adds one line to the thread's warnings.
void AddWarning(const std::string& warning);
// Clears the thread's message and warnings.
void ClearMessages();

// Runs an export's body with the thread's messages cleared first: a
// Failure it throws sets the message and gives its code, exhausted memory
// gives TessoErrorFailed ("out of memory").
template <typename F>
TessoError MessageCall(F&& body) noexcept {
  ClearMessages();
  try {
    const TessoError e = body();
    return e;
  } catch (const Failure& f) {
    return SetFailure(f.Code(), f.what());
  } catch (const std::bad_alloc&) {
    return SetFailure(TessoErrorFailed, "out of memory");
  } catch (const std::length_error&) {
    return SetFailure(TessoErrorFailed, "out of memory");
  }
}

}  // namespace tesso::profiling
