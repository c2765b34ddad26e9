// Replacing a tag: what every tag setter does.
#pragma once

#include <memory>

#include "IccProfile.h"
#include "tessokit.h"

namespace tesso {

// Removes every entry under sig (a malformed source may hold more than one)
// and attaches the new tag under it, at the end of the tag table. An object
// that another signature still shares stays with that signature.
// TessoErrorFailed when the tag cannot be attached.
inline TessoError ReplaceTag(CIccProfile& profile, icTagSignature sig, std::unique_ptr<CIccTag> tag) {
  while (profile.DeleteTag(sig)) {
  }
  if (!tag || !profile.AttachTag(sig, tag.get())) return TessoErrorFailed;
  tag.release();
  return TessoErrorNone;
}

}  // namespace tesso
