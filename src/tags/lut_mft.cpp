// LUT tags: Info and new tags of every LUT type, and the lut8/lut16 matrix
// and tables; the exports of the seven tags are generated from
// tags/lut_mft_ops.def.
#include "tags/lut_mft.h"

#include <cmath>
#include <memory>
#include <new>

#include "IccProfile.h"
#include "frame/directory.h"
#include "frame/family.h"
#include "frame/find_tag.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "frame/replace_tag.h"
#include "tags/lut_ab.h"
#include "tags/lut_tags.h"
#include "tags/trc.h"
#include "tessokit.h"

namespace tesso {

// ---- Shared by the LUT units ----

CIccMBB* EditLutTag(CIccProfile& profile, icTagSignature sig) {
  if (!FindTagAs<CIccMBB>(profile, sig)) return nullptr;
  return static_cast<CIccMBB*>(profile.EditTag(sig));  // checked by FindTagAs
}

namespace {

// Largest number of CLUT values (N × nOut) a new tag may have: 64 MiB of
// single-precision values.
constexpr icUInt64Number kMaxNewLutValues = icUInt64Number(1) << 24;
// Table lengths the ICC format allows a lut16Type.
constexpr int32_t kLut16MinEntries = 2, kLut16MaxEntries = 4096;

void Put(uint32_t* out, uint32_t v) {
  if (out) *out = v;
}

// The shape checks of a new lut8/lut16 tag (every dimension g points).
TessoError CheckMftShape(int32_t nIn, icUInt8Number g, int32_t nOut) {
  if (nIn < 1 || nIn > int32_t(icMaxCLUTDimensions) || nOut < 1 || nOut > 255 || g < 2) return TessoErrorBadValue;
  icUInt8Number grid[16] = {};
  for (int32_t i = 0; i < nIn; ++i) grid[i] = g;
  icUInt64Number points, values;
  if (!CIccCLUT::Count(grid, icUInt8Number(nIn), icUInt8Number(nOut), kMaxNewLutValues, points, values))
    return TessoErrorBadValue;
  return TessoErrorNone;
}

// ---- The matrix and tables of a lut8/lut16 object ----

// Stores the nine values (none NaN) as s15Fixed16 and as the evaluation
// copy. The copy holds the clamped value, the one the file receives.
void StoreMatrix(CIccTagLutMft& tag, const double* m) {
  CIccMatrix* eval = tag.NewMatrix();
  icS15Fixed16Number raw[9];
  for (int i = 0; i < 9; ++i) {
    const double x = std::fmin(std::fmax(m[i], -32768.0), 32767.0);
    eval->m_e[i] = icFloatNumber(x);
    raw[i] = EncodeCurveParam(x);
  }
  tag.SetLutMatrix(raw);
}

const CIccCurveSet* TableSet(const CIccTagLutMft& tag, LutTables tables) {
  return tables == LutTables::Input ? tag.GetCurvesB() : tag.GetCurvesA();
}

icUInt32Number TableChannels(const CIccTagLutMft& tag, LutTables tables) {
  return tables == LutTables::Input ? tag.InputChannels() : tag.OutputChannels();
}

// Puts a new table of count entries (values narrowed) into the channel's
// slot, making the set when absent; the slot's old table is destroyed.
void StoreTable(CIccTagLutMft& tag, LutTables tables, icUInt32Number channel, icUInt32Number count,
                const double* values) {
  auto table = std::make_unique<CIccTagCurve>();
  if (!table->SetSize(count)) throw std::bad_alloc();
  icFloatNumber* held = table->EditValues();
  for (icUInt32Number i = 0; i < count; ++i) held[i] = icFloatNumber(values[i]);
  CIccCurveSet* set = tables == LutTables::Input ? tag.NewCurvesB() : tag.NewCurvesA();
  if (set->SetCurve(channel, table.get())) table.release();
}

// The table of the channel for a reader, after the checks every table
// reader makes: a tag of another type gives notMft; then a null out
// pointer, no table set, the channel, no table for the channel.
TessoError FindTable(ProfileTarget& target, icTagSignature sig, LutTables tables, int32_t channel, TessoError notMft,
                     const void* out, const CIccTagCurve*& table) {
  const CIccTagLutMft* mft = nullptr;
  if (TessoError e = FindTagAs(target, sig, notMft, mft)) return e;
  if (!out) return TessoErrorFailed;
  const CIccCurveSet* set = TableSet(*mft, tables);
  if (!set) return TessoErrorNoTag;
  if (channel < 0 || uint32_t(channel) >= TableChannels(*mft, tables)) return TessoErrorIndex;
  table = dynamic_cast<const CIccTagCurve*>(set->GetCurve(uint32_t(channel)));
  return table ? TessoErrorNone : TessoErrorNoTag;
}

// A new lut8 (g^nIn values of 8 bits, 256-entry ramps) or lut16 (16-bit
// values, two-entry tables) tag after CheckMftShape: identity matrix and
// tables, a zero CLUT. Null when the CLUT cannot be made.
std::unique_ptr<CIccTagLutMft> NewMftTag(bool lut8, int32_t nIn, icUInt8Number g, int32_t nOut) {
  std::unique_ptr<CIccTagLutMft> tag;
  if (lut8)
    tag = std::make_unique<CIccTagLut8>();
  else
    tag = std::make_unique<CIccTagLut16>();
  tag->Init(icUInt8Number(nIn), icUInt8Number(nOut));
  // A new CLUT holds zeros.
  if (!tag->NewCLUT(g, lut8 ? 1 : 2)) return nullptr;
  static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  StoreMatrix(*tag, kIdentity);
  double ramp[icLut8TableEntries];
  const icUInt32Number entries = lut8 ? icLut8TableEntries : 2;
  for (icUInt32Number i = 0; i < entries; ++i) ramp[i] = double(i) / double(entries - 1);
  for (int32_t c = 0; c < nIn; ++c) StoreTable(*tag, LutTables::Input, icUInt32Number(c), entries, ramp);
  for (int32_t c = 0; c < nOut; ++c) StoreTable(*tag, LutTables::Output, icUInt32Number(c), entries, ramp);
  return tag;
}

}  // namespace

// ---- Info and Basic ----

TessoError GetLutTagInfo(ProfileTarget& target, icTagSignature sig, uint32_t* nIn, uint32_t* gridPoints,
                         uint32_t* numPoints, uint32_t* nOut, uint32_t* tagType) {
  if (TessoError e = GetTagType(target, sig, tagType)) return e;
  const CIccMBB* lut = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorFailed, lut)) return e;
  const CIccCLUT* clut = lut->GetCLUT();
  Put(nIn, lut->InputChannels());
  if (gridPoints)
    for (icUInt32Number i = 0; i < lut->InputChannels(); ++i) gridPoints[i] = clut ? clut->GridPoint(i) : 0;
  Put(numPoints, clut ? uint32_t(clut->NumPoints()) : 0);
  Put(nOut, lut->OutputChannels());
  return TessoErrorNone;
}

TessoError SetLutTagBasic(ProfileTarget& target, icTagSignature sig, int32_t nIn, const uint32_t* gridPoints,
                          int32_t nOut, uint32_t tagType, uint32_t precision) {
  return Guard([&] {
    CIccProfile* profile = target.Get();
    if (!profile) return TessoErrorNoProfile;
    while (profile->DeleteTag(sig)) {
    }
    if (tagType == icSigLutAtoBType || tagType == icSigLutBtoAType)
      return BuildLutABTag(*profile, sig, nIn, gridPoints, nOut, tagType, precision);
    if (tagType != icSigLut8Type && tagType != icSigLut16Type) return TessoErrorFailed;
    if (!gridPoints) return TessoErrorFailed;
    const icUInt8Number g = icUInt8Number(gridPoints[0] & 0xFF);
    if (TessoError e = CheckMftShape(nIn, g, nOut)) return e;
    std::unique_ptr<CIccTagLutMft> tag = NewMftTag(tagType == icSigLut8Type, nIn, g, nOut);
    if (!tag) return TessoErrorFailed;
    return ReplaceTag(*profile, sig, std::move(tag));
  });
}

// ---- Matrix ----

TessoError GetLutTagMatrix(ProfileTarget& target, icTagSignature sig, double* matrix) {
  const CIccTagLutMft* mft = nullptr;
  if (TessoError e = FindTagAs(target, sig, TessoErrorNoTag, mft)) return e;
  if (!matrix) return TessoErrorFailed;
  const icS15Fixed16Number* raw = mft->GetLutMatrix();
  for (int i = 0; i < 9; ++i) matrix[i] = DecodeCurveParam(raw[i]);
  return TessoErrorNone;
}

TessoError SetLutTagMatrix(ProfileTarget& target, icTagSignature sig, const double* matrix) {
  return Guard([&] {
    const CIccTagLutMft* found = nullptr;
    if (TessoError e = FindTagAs(target, sig, TessoErrorFailed, found)) return e;
    if (!matrix) return TessoErrorFailed;
    for (int i = 0; i < 9; ++i)
      if (std::isnan(matrix[i])) return TessoErrorBadValue;
    auto* mft = TagAs<CIccTagLutMft>(EditLutTag(*target.Get(), sig));
    if (!mft) return TessoErrorFailed;
    StoreMatrix(*mft, matrix);
    return TessoErrorNone;
  });
}

// ---- Tables ----

TessoError GetLutTagTableSize(ProfileTarget& target, icTagSignature sig, LutTables tables, int32_t channel,
                              uint32_t* count) {
  const CIccTagCurve* table = nullptr;
  if (TessoError e = FindTable(target, sig, tables, channel, TessoErrorNoTag, count, table)) return e;
  *count = table->GetSize();
  return TessoErrorNone;
}

TessoError GetLutTagTableEntry(ProfileTarget& target, icTagSignature sig, LutTables tables, int32_t channel,
                               int32_t index, double* value) {
  const TessoError notMft = tables == LutTables::Input ? TessoErrorNoTag : TessoErrorFailed;
  const CIccTagCurve* table = nullptr;
  if (TessoError e = FindTable(target, sig, tables, channel, notMft, value, table)) return e;
  if (index < 0 || uint32_t(index) >= table->GetSize()) return TessoErrorIndex;
  *value = double(table->GetValue(uint32_t(index)));
  return TessoErrorNone;
}

TessoError GetLutTagTableEntries(ProfileTarget& target, icTagSignature sig, LutTables tables, int32_t channel,
                                 double* values) {
  const CIccTagCurve* table = nullptr;
  if (TessoError e = FindTable(target, sig, tables, channel, TessoErrorFailed, values, table)) return e;
  const icUInt32Number n = table->GetSize();
  for (icUInt32Number i = 0; i < n; ++i) values[i] = double(table->GetValue(i));
  return TessoErrorNone;
}

TessoError SetLutTagTable(ProfileTarget& target, icTagSignature sig, LutTables tables, int32_t channel, int32_t count,
                          const double* values) {
  return Guard([&] {
    const CIccTagLutMft* mft = nullptr;
    if (TessoError e = FindTagAs(target, sig, TessoErrorFailed, mft)) return e;
    if (!values) return TessoErrorFailed;
    if (mft->GetType() == icSigLut8Type ? count != int32_t(icLut8TableEntries)
                                        : count < kLut16MinEntries || count > kLut16MaxEntries)
      return TessoErrorBadValue;
    if (channel < 0 || uint32_t(channel) >= TableChannels(*mft, tables)) return TessoErrorIndex;
    auto* edit = TagAs<CIccTagLutMft>(EditLutTag(*target.Get(), sig));
    if (!edit) return TessoErrorFailed;
    StoreTable(*edit, tables, uint32_t(channel), uint32_t(count), values);
    return TessoErrorNone;
  });
}

}  // namespace tesso

// ---- Exports: every operation for the seven LUT tags ----

extern "C" {
#define TESSO_OP TESSO_OP_EXPORTS
#include "tags/lut_mft_ops.def"
#undef TESSO_OP
}
