// The tag directory, for the operations that hold their profile already.
#pragma once

#include <cstdint>

#include "IccDefs.h"
#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// TessoGetTagTypeByTagSig on the target's profile: type null 1 (before the
// lookup), no profile 2, no tag under sig 3.
TessoError GetTagType(ProfileTarget& target, icTagSignature sig, uint32_t* type);

}  // namespace tesso
