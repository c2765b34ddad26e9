// Failures inside the display-profile builder: raised as an exception that
// carries the TessoError, caught at the boundary of each TessoExt export.
#pragma once

#include <new>

#include "tessokit.h"

namespace tesso {

struct ExtFailure {
  TessoError code;
};

// Raises any result other than TessoErrorNone.
inline void ExtCheck(TessoError result) {
  if (result != TessoErrorNone) throw ExtFailure{result};
}

// Runs the body of a TessoExt export: a raised failure becomes its code,
// exhausted memory TessoErrorFailed.
template <typename F>
TessoError ExtBoundary(F&& body) noexcept {
  try {
    body();
    return TessoErrorNone;
  } catch (const ExtFailure& failure) {
    return failure.code;
  } catch (const std::bad_alloc&) {
    return TessoErrorFailed;
  }
}

}  // namespace tesso
