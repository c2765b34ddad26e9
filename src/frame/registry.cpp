#include "frame/registry.h"

#include <cassert>
#include <map>
#include <utility>

#include "IccProfile.h"
#include "platform/platform.h"

namespace tesso {

struct RegisteredProfile {
  explicit RegisteredProfile(std::unique_ptr<CIccProfile> p) : profile(std::move(p)) {}
  explicit RegisteredProfile(std::shared_ptr<const RegisteredObject> o) : object(std::move(o)) {}
  std::mutex calls;  // held by the call that uses the profile
  // Null once the profile is closed: a call that found the entry before
  // the close and locked it after finds no profile.
  std::unique_ptr<CIccProfile> profile;
  // Set instead of the profile for an object of another kind; it takes no
  // lock, being immutable, and never changes while the entry is registered.
  const std::shared_ptr<const RegisteredObject> object;
};

namespace {

struct Registry {
  std::mutex mutex;  // guards the two members below
  std::map<int32_t, std::shared_ptr<RegisteredProfile>> profiles;
  int64_t next = 1;  // wider than a handle, so running out is seen, not wrapped
};

// Never destroyed, so the unload hook below can run in any order relative
// to other static destructors.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// Unloading the library closes every profile still open. Not when the
// process is ending on Windows: its other threads are already gone, perhaps
// inside a call that holds a profile's lock (or the registry's) for ever,
// and the system takes the memory back; an unload saves nothing.
__attribute__((destructor)) void CloseAllAtUnload() {
  if (platform::ProcessIsEnding()) return;
  CloseAllProfiles();
}

// The profiles this thread holds locked. No call holds one while it looks
// up or closes a profile (that would wait for itself), so debug builds
// check it: a mistake fails at once instead of hanging.
#ifndef NDEBUG
thread_local int held = 0;
#endif
void Hold() {
#ifndef NDEBUG
  ++held;
#endif
}
void Release() {
#ifndef NDEBUG
  --held;
#endif
}
void CheckHoldsNone() { assert(held == 0 && "a profile is looked up or closed while one is held"); }

// Waits for the call using the entry's profile, if any, and destroys it.
void Destroy(RegisteredProfile& entry) {
  std::unique_ptr<CIccProfile> doomed;
  {
    std::lock_guard<std::mutex> wait(entry.calls);
    doomed = std::move(entry.profile);
  }
}

}  // namespace

ProfileRef::ProfileRef(ProfileRef&& other) noexcept
    : entry_(std::move(other.entry_)),
      lock_(std::move(other.lock_)),
      profile_(std::exchange(other.profile_, nullptr)) {}

ProfileRef& ProfileRef::operator=(ProfileRef&& other) noexcept {
  if (this != &other) {
    if (lock_.owns_lock()) Release();
    lock_ = std::move(other.lock_);  // releases the lock held before, if any
    entry_ = std::move(other.entry_);
    profile_ = std::exchange(other.profile_, nullptr);
  }
  return *this;
}

ProfileRef::~ProfileRef() {
  if (lock_.owns_lock()) {
    lock_.unlock();
    Release();
  }
}

ProfileRef FindProfile(int32_t handle) noexcept {
  CheckHoldsNone();
  ProfileRef ref;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    auto it = r.profiles.find(handle);
    if (it == r.profiles.end()) return ref;
    ref.entry_ = it->second;
  }
  // Waits here, with the registry free, for a call in progress on the
  // profile.
  ref.lock_ = std::unique_lock<std::mutex>(ref.entry_->calls);
  Hold();
  ref.profile_ = ref.entry_->profile.get();
  if (!ref.profile_) return ProfileRef();  // closed meanwhile
  return ref;
}

namespace {

int32_t Register(std::shared_ptr<RegisteredProfile> entry) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (r.next > INT32_MAX) return 0;
  const int32_t handle = int32_t(r.next);
  r.profiles.emplace(handle, std::move(entry));
  ++r.next;
  return handle;
}

}  // namespace

int32_t RegisterProfile(std::unique_ptr<CIccProfile> profile) {
  return Register(std::make_shared<RegisteredProfile>(std::move(profile)));
}

int32_t RegisterObject(std::shared_ptr<const RegisteredObject> object) {
  return Register(std::make_shared<RegisteredProfile>(std::move(object)));
}

std::shared_ptr<const RegisteredObject> FindObjectEntry(int32_t handle) noexcept {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto it = r.profiles.find(handle);
  if (it == r.profiles.end()) return nullptr;
  return it->second->object;
}

bool CloseProfile(int32_t handle) {
  CheckHoldsNone();
  std::shared_ptr<RegisteredProfile> entry;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    auto it = r.profiles.find(handle);
    if (it == r.profiles.end()) return false;
    entry = std::move(it->second);
    r.profiles.erase(it);
  }
  // The handle is dead from here on; the profile goes once no call uses it.
  Destroy(*entry);
  return true;
}

void CloseAllProfiles() {
  CheckHoldsNone();
  std::map<int32_t, std::shared_ptr<RegisteredProfile>> doomed;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    doomed.swap(r.profiles);
    r.next = 1;
  }
  for (auto& [handle, entry] : doomed) Destroy(*entry);  // ascending handles
}

}  // namespace tesso
