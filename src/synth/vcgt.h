// The 'vcgt' tag class lives in the ICC core, whose tag factory reads it.
#pragma once

#include "IccTagVcgt.h"
#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// TessoSetVCGTTagLiner on the target's profile: replaces its 'vcgt' by the
// linear table form.
TessoError SetLinearVcgt(ProfileTarget& target);

}  // namespace tesso
