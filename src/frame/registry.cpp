#include "frame/registry.h"

#include <map>

#include "IccProfile.h"

namespace tesso {
namespace {

struct Registry {
  std::map<int32_t, std::unique_ptr<CIccProfile>> profiles;
  int64_t next = 1;  // wider than a handle, so running out is seen, not wrapped
};

// Never destroyed, so the unload hook below can run in any order relative
// to other static destructors.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// The process detaching the library closes every profile still open.
__attribute__((destructor)) void CloseAllAtUnload() { CloseAllProfiles(); }

}  // namespace

CIccProfile* FindProfile(int32_t handle) {
  auto& profiles = TheRegistry().profiles;
  auto it = profiles.find(handle);
  return it == profiles.end() ? nullptr : it->second.get();
}

int32_t RegisterProfile(std::unique_ptr<CIccProfile> profile) {
  Registry& r = TheRegistry();
  if (r.next > INT32_MAX) return 0;
  const int32_t handle = int32_t(r.next);
  r.profiles.emplace(handle, std::move(profile));
  ++r.next;
  return handle;
}

bool CloseProfile(int32_t handle) {
  auto& profiles = TheRegistry().profiles;
  auto it = profiles.find(handle);
  if (it == profiles.end() || !it->second) return false;
  std::unique_ptr<CIccProfile> doomed = std::move(it->second);
  profiles.erase(it);
  return true;
}

void CloseAllProfiles() {
  Registry& r = TheRegistry();
  for (auto& [handle, profile] : r.profiles) profile.reset();  // ascending handles
  r.profiles.clear();
  r.next = 1;
}

}  // namespace tesso
