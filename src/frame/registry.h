// The handle registry: every open profile, owned by the library and named
// by a handle issued from a process-wide counter.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "tessokit.h"

class CIccProfile;

namespace tesso {

// The registered profile, or null for an unknown handle.
CIccProfile* FindProfile(int32_t handle);
// Issues the next handle for the profile and takes ownership of it; 0 when
// every handle has been issued (the profile is then destroyed).
int32_t RegisterProfile(std::unique_ptr<CIccProfile> profile);
// Removes and destroys one profile; false when the handle is unknown.
bool CloseProfile(int32_t handle);
// Destroys every profile and restarts the numbering at 1.
void CloseAllProfiles();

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
