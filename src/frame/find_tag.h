// Finding a profile's tag as the class its type maps to: the first steps of
// every tag operation.
#pragma once

#include "IccProfile.h"
#include "IccTagBasic.h"
#include "IccTagCurve.h"
#include "IccTagLut.h"
#include "IccTagText.h"
#include "IccTagVcgt.h"
#include "frame/registry.h"
#include "tessokit.h"

namespace tesso {

// The tag types a tag class stands for: TagKind<T>::Is(type) is true for
// the types the tag factory makes a T (or a class derived from it) for.
template <typename T>
struct TagKind;

#define TESSO_TAG_KIND(Class, test)                                    \
  template <>                                                          \
  struct TagKind<Class> {                                              \
    static constexpr bool Is(icTagTypeSignature type) { return test; } \
  };
TESSO_TAG_KIND(CIccTag, (void(type), true))
TESSO_TAG_KIND(CIccTagXYZ, type == icSigXYZType)
TESSO_TAG_KIND(CIccTagFixedNum, type == icSigS15Fixed16ArrayType)
TESSO_TAG_KIND(CIccTagCurve, type == icSigCurveType)
TESSO_TAG_KIND(CIccTagParametricCurve, type == icSigParametricCurveType)
TESSO_TAG_KIND(CIccTagText, type == icSigTextType)
TESSO_TAG_KIND(CIccTagTextDescription, type == icSigTextDescriptionType)
TESSO_TAG_KIND(CIccTagMultiLocalizedUnicode, type == icSigMultiLocalizedUnicodeType)
TESSO_TAG_KIND(CIccTagVcgt, type == icSigVcgtType)
TESSO_TAG_KIND(CIccTagLutMft, type == icSigLut8Type || type == icSigLut16Type)
TESSO_TAG_KIND(CIccTagLutAB, type == icSigLutAtoBType || type == icSigLutBtoAType)
TESSO_TAG_KIND(CIccMBB,
               type == icSigLut8Type || type == icSigLut16Type || type == icSigLutAtoBType || type == icSigLutBtoAType)
#undef TESSO_TAG_KIND

// The tag as a T, or null when it is null or of another type. The type
// decides; the cast only confirms the class the factory made for it.
template <typename T>
const T* TagAs(const CIccTag* tag) {
  return tag && TagKind<T>::Is(tag->GetType()) ? dynamic_cast<const T*>(tag) : nullptr;
}
template <typename T>
T* TagAs(CIccTag* tag) {
  return tag && TagKind<T>::Is(tag->GetType()) ? dynamic_cast<T*>(tag) : nullptr;
}

// The profile's tag under sig as a T, or null when absent or of another type.
template <typename T>
const T* FindTagAs(const CIccProfile& profile, icTagSignature sig) {
  return TagAs<T>(profile.FindTag(sig));
}

// The target's tag under sig as a T, in the order every operation checks:
// TessoErrorNoProfile for an unknown handle, TessoErrorNoTag when the
// signature holds no tag, wrongType when it holds one of another type. The
// target keeps the profile locked while the caller uses the tag.
template <typename T>
TessoError FindTagAs(ProfileTarget& target, icTagSignature sig, TessoError wrongType, const T*& out) {
  const CIccProfile* profile = target.Get();
  if (!profile) return TessoErrorNoProfile;
  const CIccTag* tag = profile->FindTag(sig);
  if (!tag) return TessoErrorNoTag;
  out = TagAs<T>(tag);
  return out ? TessoErrorNone : wrongType;
}

}  // namespace tesso
