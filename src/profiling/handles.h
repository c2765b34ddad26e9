// What the profiling exports share: their objects looked up by handle, new
// ones registered, texts handed out into the caller's room.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "profiling/objects.h"
#include "tessokit.h"

namespace tesso::profiling {

// The readings (calibration) of the handle; throws Failure with
// TessoErrorNoProfile for a handle that names none.
std::shared_ptr<const Readings> TheReadings(int32_t handle);
std::shared_ptr<const Calibration> TheCalibration(int32_t handle);
// Registers the object and stores its handle; TessoErrorFailed with the
// message when every handle has been issued.
TessoError Register(std::shared_ptr<const RegisteredObject> object, int32_t* handle);
// The readings' white: the mean of the full-drive patches, else the
// brightest patch.
std::array<double, 3> WhiteOf(const std::vector<Patch>& patches);
// Hands a text out as every Sized reader does: size in, the room in text
// (not read when text is null); out, the text's length plus 1.
TessoError SizedText(const std::string& s, char* text, uint32_t* size);

}  // namespace tesso::profiling
