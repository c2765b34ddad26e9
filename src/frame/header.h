// Header fields that the profile builders set on the profile they hold.
#pragma once

#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// The operations of TessoSetVersion, TessoSetDateTime and
// TessoSetCurrentDateTime on the target's profile (no profile:
// TessoErrorNoProfile).
TessoError SetVersion(ProfileTarget& target, double version);
TessoError SetDateTime(ProfileTarget& target, const TessoDateTime& dateTime);
TessoError SetCurrentDateTime(ProfileTarget& target);

}  // namespace tesso
