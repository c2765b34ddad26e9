// Header fields that the profile builders set on the profile they hold.
#pragma once

#include <cstdint>

#include "IccDefs.h"
#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// A raw 32-bit header field (frame/header_fields.def lists them).
using HeaderField = icUInt32Number icHeader::*;

// *value := the field (value null: TessoErrorFailed, before the lookup).
TessoError GetHeaderField(ProfileTarget& target, HeaderField field, uint32_t* value);
// Stores any 32-bit value in the field.
TessoError SetHeaderField(ProfileTarget& target, HeaderField field, uint32_t value);

// The operations of TessoSetVersion, TessoSetDateTime and
// TessoSetCurrentDateTime on the target's profile (no profile:
// TessoErrorNoProfile).
TessoError SetVersion(ProfileTarget& target, double version);
TessoError SetDateTime(ProfileTarget& target, const TessoDateTime& dateTime);
TessoError SetCurrentDateTime(ProfileTarget& target);

}  // namespace tesso
