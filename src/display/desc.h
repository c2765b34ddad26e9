// The description, copyright and header of a display profile made by this
// library: the operations behind TessoExtSetDesc and TessoExtSetHeader, on
// the profile a builder holds. Each raises an ExtFailure (display/ext.h) at
// the first failing step.
#pragma once

#include <cstdint>

#include "frame/registry.h"

namespace tesso {

// Sets the header version (2.2 or 4.2 from the caller's version code) and
// writes 'desc' and 'cprt' in that version's text form; a null copyright
// gives the library's own text.
void SetExtDesc(ProfileTarget& target, uint32_t version, const char* description, const char* copyright);
// Makes the header that of an RGB display profile of the maker, dated now
// in UTC.
void SetExtHeader(ProfileTarget& target);

}  // namespace tesso
