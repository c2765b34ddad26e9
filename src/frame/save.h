// The roads by which the library writes a whole file (src/frame/lifetime.cpp):
// a profile's save and any caller's bytes take the same ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tesso {

// Looks at the path a write goes to; false, with errno set, when nothing
// may be written there (an empty path, a folder, a read-only file: EACCES).
bool FindWriteTarget(const char* path, platform::SaveTarget* target);

// The bytes to the target, made whole in memory first: a regular file
// through a temporary beside it and a rename (a failure leaves the old file
// whole), in place when its folder takes no new file; a pipe or a device
// directly. False with errno set.
bool WriteToTarget(const platform::SaveTarget& target, const std::vector<uint8_t>& image);

// The system's reason for error, lower case ("no such file or directory");
// otherwise when error is 0.
std::string SystemReason(int error, const char* otherwise);

}  // namespace tesso
