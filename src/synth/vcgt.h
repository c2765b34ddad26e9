// The 'vcgt' tag class lives in the ICC core, whose tag factory reads it.
#pragma once

#include "IccTagVcgt.h"
