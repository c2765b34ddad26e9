// Guard: the wrapper of an export's body that may allocate.
#pragma once

#include <new>

#include "tessokit.h"

namespace tesso {

// Runs an export's body; exhausted memory surfaces as TessoErrorFailed
// rather than escaping through the C interface.
template <typename F>
TessoError Guard(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return TessoErrorFailed;
  }
}

}  // namespace tesso
