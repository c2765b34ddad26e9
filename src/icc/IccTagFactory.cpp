/*
 * Turns type signatures into empty tag objects and signatures into names by linear search of
 * constant tables. Creation falls back to a tag that keeps its bytes undecoded, while a name
 * lookup without a match gives null. A created tag holds no file data until its Read is called.
 */
#include "IccTagFactory.h"

#include "IccTagBasic.h"
#include "IccTagCurve.h"
#include "IccTagLut.h"
#include "IccTagText.h"
#include "IccTagVcgt.h"

namespace {

struct TypeRow {
  icTagTypeSignature type;
  CIccTag* (*make)();
};

// Gives each class a plain function with the same signature, so that its address can stand in a
// constant table.
template <typename T>
CIccTag* Make() {
  return new T;
}

// The types the core models, one row each.
constexpr TypeRow kModelled[] = {
    {icSigXYZType, Make<CIccTagXYZ>},
    {icSigS15Fixed16ArrayType, Make<CIccTagFixedNum>},
    {icSigTextType, Make<CIccTagText>},
    {icSigTextDescriptionType, Make<CIccTagTextDescription>},
    {icSigMultiLocalizedUnicodeType, Make<CIccTagMultiLocalizedUnicode>},
    {icSigCurveType, Make<CIccTagCurve>},
    {icSigParametricCurveType, Make<CIccTagParametricCurve>},
    {icSigLut8Type, Make<CIccTagLut8>},
    {icSigLut16Type, Make<CIccTagLut16>},
    {icSigLutAtoBType, Make<CIccTagLutAtoB>},
    {icSigLutBtoAType, Make<CIccTagLutBtoA>},
    {icSigVcgtType, Make<CIccTagVcgt>},
};

struct NameRow {
  icSignature sig;
  const char* name;
};

// The shared list is included twice; here the type macro expands to nothing, leaving only tag
// rows.
constexpr NameRow kTagNames[] = {
#define ICC_TAG_NAME(sig, name) {sig, name},
#define ICC_TYPE_NAME(sig, name)
#include "IccTagNames.inc"
#undef ICC_TAG_NAME
#undef ICC_TYPE_NAME
};

constexpr NameRow kTypeNames[] = {
#define ICC_TAG_NAME(sig, name)
#define ICC_TYPE_NAME(sig, name) {sig, name},
#include "IccTagNames.inc"
#undef ICC_TAG_NAME
#undef ICC_TYPE_NAME
};

template <size_t N>
const char* Lookup(const NameRow (&rows)[N], icSignature sig) {
  for (const NameRow& r : rows)
    if (r.sig == sig) return r.name;
  return nullptr;
}

}  // namespace

// The caller owns the result. The fallback object is not told the requested type: its signature is
// 0 until Read takes it from the stream.
CIccTag* CIccSpecTagFactory::CreateTag(icTagTypeSignature type) {
  for (const TypeRow& r : kModelled)
    if (r.type == type) return r.make();
  return new CIccTagUnknown;
}

const char* CIccSpecTagFactory::GetTagSigName(icTagSignature sig) { return Lookup(kTagNames, sig); }
const char* CIccSpecTagFactory::GetTagTypeSigName(icTagTypeSignature type) { return Lookup(kTypeNames, type); }
