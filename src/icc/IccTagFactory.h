// The tag factory: a new tag object for a type signature, and the names of
// tag signatures and tag types.
#pragma once

#include "IccTag.h"

class CIccSpecTagFactory {
 public:
  // A new, empty object for the type; a type the core does not model gives
  // a CIccTagUnknown.
  static CIccTag* CreateTag(icTagTypeSignature type);
  // The name of a tag signature or a tag type, or null when it has none.
  static const char* GetTagSigName(icTagSignature sig);
  static const char* GetTagTypeSigName(icTagTypeSignature type);
};
