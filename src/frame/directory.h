// The tag directory, for the operations that hold their profile already.
#pragma once

#include <cstdint>

#include "IccDefs.h"
#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// TessoGetTagTypeByTagSig on the target's profile: type null
// TessoErrorFailed (before the lookup), no profile TessoErrorNoProfile, no
// tag under sig TessoErrorNoTag.
TessoError GetTagType(ProfileTarget& target, icTagSignature sig, uint32_t* type);

}  // namespace tesso
