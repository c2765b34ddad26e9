// The handle registry: every open profile, owned by the library and named
// by a handle issued from a process-wide counter.
//
// Threads: the registry's map and counter have a lock of their own, and each
// registered profile has one more, held by the exported call that works on
// it. Calls on different profiles run at once; calls on one profile take
// turns. A call holds the lock only while it works on the profile, never
// while it waits on the caller's I/O (a save writes its file after it lets
// go), so a close, and the unload at exit, wait for work, not for I/O. No
// call locks the registry while it waits for a profile, and no
// call holds two profiles, so the locks cannot deadlock; none is recursive,
// so code that holds a profile never calls an export on it.
//
// Beside profiles the registry holds objects of other kinds (readings,
// calibrations), under the same numbering. They never change once
// registered, so they take no lock: a lookup shares their ownership, and a
// close drops the registry's share.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "tessokit.h"

class CIccProfile;

namespace tesso {

// A registered profile and the lock of the calls on it.
struct RegisteredProfile;

// A registered profile, locked for its holder: calls on the same profile
// from other threads wait, and a close waits before it destroys the
// profile. Empty (false) for a handle that names no profile. Hold it for the
// whole body that uses the profile, never past the export's return.
class ProfileRef {
 public:
  ProfileRef() = default;
  ProfileRef(ProfileRef&& other) noexcept;
  ProfileRef& operator=(ProfileRef&& other) noexcept;
  ~ProfileRef();

  explicit operator bool() const { return profile_ != nullptr; }
  CIccProfile* get() const { return profile_; }
  CIccProfile& operator*() const { return *profile_; }
  CIccProfile* operator->() const { return profile_; }

 private:
  friend ProfileRef FindProfile(int32_t handle) noexcept;
  // The lock is released before the entry it belongs to.
  std::shared_ptr<RegisteredProfile> entry_;
  std::unique_lock<std::mutex> lock_;
  CIccProfile* profile_ = nullptr;
};

// The registered profile, locked; empty for an unknown handle.
ProfileRef FindProfile(int32_t handle) noexcept;

// The profile one exported call works on. Named by a handle, it is looked
// up and locked when first asked for, so the checks an operation makes
// before its lookup keep their place, and then held until the target is
// destroyed: every later step of the call sees the same profile. Or it is a
// profile the caller holds already (one not registered yet, say).
class ProfileTarget {
 public:
  explicit ProfileTarget(int32_t handle) : handle_(handle) {}
  explicit ProfileTarget(CIccProfile& held) : profile_(&held), looked_up_(true) {}
  ProfileTarget(const ProfileTarget&) = delete;
  ProfileTarget& operator=(const ProfileTarget&) = delete;

  // The profile; null when the handle names none.
  CIccProfile* Get() {
    if (!looked_up_) {
      ref_ = FindProfile(handle_);
      profile_ = ref_.get();
      looked_up_ = true;
    }
    return profile_;
  }

 private:
  int32_t handle_ = 0;
  CIccProfile* profile_ = nullptr;
  bool looked_up_ = false;
  ProfileRef ref_;
};

// An object of another kind than a profile, named by a handle of the same
// registry. Immutable once registered.
class RegisteredObject {
 public:
  virtual ~RegisteredObject() = default;
};

// The object of the handle when it is one of type T; null for an unknown
// handle, a profile or an object of another type.
std::shared_ptr<const RegisteredObject> FindObjectEntry(int32_t handle) noexcept;
template <typename T>
std::shared_ptr<const T> FindObject(int32_t handle) noexcept {
  return std::dynamic_pointer_cast<const T>(FindObjectEntry(handle));
}
// Issues the next handle for the object; 0 when every handle has been
// issued.
int32_t RegisterObject(std::shared_ptr<const RegisteredObject> object);

// Issues the next handle for the profile and takes ownership of it; 0 when
// every handle has been issued (the profile is then destroyed).
int32_t RegisterProfile(std::unique_ptr<CIccProfile> profile);
// Removes one profile (or object) and destroys it once no call uses it any more; false
// when the handle is unknown.
bool CloseProfile(int32_t handle);
// Destroys every profile (each once no call uses it) and restarts the
// numbering at 1.
void CloseAllProfiles();

}  // namespace tesso
