// CLUT values of the LUT tags, one grid point or the whole table at a time,
// with the PCS encodings of each LUT type; the exports of both families come
// from tags/lut_clut_ops.def.
#include "tags/lut_clut.h"

#include <algorithm>

#include "IccProfile.h"
#include "IccTagLut.h"
#include "frame/family.h"
#include "frame/find_tag.h"
#include "frame/guard.h"
#include "frame/registry.h"
#include "tags/lut_mft.h"
#include "tags/lut_tags.h"
#include "tessokit.h"

namespace tesso {

namespace {

// How a CLUT channel is converted between its held value and the caller's.
enum class Encoding {
  None,   // device values, unchanged
  Lab16,  // ICC 16-bit legacy Lab: L* 100 at 0xFF00
  Lab,    // L* 0 ... 100 and a*, b* -128 ... 127 over 0 ... 1
  XYZ,    // u1Fixed15: 1.0 at 0x8000
};

// What one grid point exchanges: the first `taken` channels cross the
// interface, of which the first `converted` are encoded.
struct PointPlan {
  Encoding encoding;
  icUInt32Number taken, converted;
};

// Caller's value of channel c from held value f (in double precision).
double Decode(Encoding e, icUInt32Number c, icFloatNumber held) {
  const double f = held;
  switch (e) {
    case Encoding::Lab16: return c == 0 ? f * 65535.0 * 100.0 / 65280.0 : f * 65535.0 * 255.0 / 65280.0 - 128.0;
    case Encoding::Lab: return c == 0 ? f * 100.0 : f * 255.0 - 128.0;
    case Encoding::XYZ: return f * 65535.0 / 32768.0;
    case Encoding::None: break;
  }
  return f;
}

// Held value of channel c from the caller's value v: v narrowed, the
// formula, the result narrowed.
icFloatNumber Encode(Encoding e, icUInt32Number c, double value) {
  const double v = icFloatNumber(value);
  switch (e) {
    case Encoding::Lab16:
      return icFloatNumber(c == 0 ? (v / 100.0) * 65280.0 / 65535.0 : ((v + 128.0) / 255.0) * 65280.0 / 65535.0);
    case Encoding::Lab: return icFloatNumber(c == 0 ? v / 100.0 : (v + 128.0) / 255.0);
    case Encoding::XYZ: return icFloatNumber(v * 32768.0 / 65535.0);
    case Encoding::None: break;
  }
  return icFloatNumber(v);
}

// The encoding of a space for a tag type, as the getters and the
// whole-table setter use it.
Encoding EncodingOf(icTagTypeSignature type, uint32_t space) {
  if (space == icSigLabData) return type == icSigLut16Type ? Encoding::Lab16 : Encoding::Lab;
  if (space == icSigXYZData && type != icSigLut8Type) return Encoding::XYZ;
  return Encoding::None;
}

// The first three channels (or all, if fewer) are the PCS triplet.
icUInt32Number TripletChannels(icUInt32Number nOut) { return std::min<icUInt32Number>(3, nOut); }

// One point of the entry getter: the triplet alone under a PCS encoding.
PointPlan EntryGetPlan(icTagTypeSignature type, uint32_t space, icUInt32Number nOut) {
  const Encoding e = EncodingOf(type, space);
  if (e == Encoding::None) return {e, nOut, 0};
  return {e, TripletChannels(nOut), TripletChannels(nOut)};
}

// One point of the whole-table operations: every channel, the triplet
// encoded.
PointPlan TablePlan(icTagTypeSignature type, uint32_t space, icUInt32Number nOut) {
  const Encoding e = EncodingOf(type, space);
  return {e, nOut, e == Encoding::None ? 0 : TripletChannels(nOut)};
}

// One point of the entry setter, by tag type.
PointPlan EntrySetPlan(icTagTypeSignature type, uint32_t space, icUInt32Number nOut) {
  if (type == icSigLut16Type) {
    if (space == icSigLabData && nOut == 3) return {Encoding::Lab16, 3, 3};
    if (space == icSigXYZData) return {Encoding::XYZ, nOut, nOut};
    return {Encoding::None, nOut, 0};
  }
  if (type == icSigLut8Type) {
    if (space == icSigLabData && nOut == 3) return {Encoding::Lab, 3, 3};
    return {Encoding::None, nOut, 0};
  }
  return EntryGetPlan(type, space, nOut);  // lutAtoB, lutBtoA
}

void ReadPoint(const PointPlan& plan, const icFloatNumber* held, double* out) {
  for (icUInt32Number c = 0; c < plan.taken; ++c)
    out[c] = Decode(c < plan.converted ? plan.encoding : Encoding::None, c, held[c]);
}

void WritePoint(const PointPlan& plan, const double* in, icFloatNumber* held) {
  for (icUInt32Number c = 0; c < plan.taken; ++c)
    held[c] = Encode(c < plan.converted ? plan.encoding : Encoding::None, c, in[c]);
}

bool IsAToBTag(icTagSignature sig) { return sig == icSig("A2B0") || sig == icSig("A2B1") || sig == icSig("A2B2"); }

// The LUT tag under sig with its CLUT, after the checks each operation
// makes in its own order.
struct Found {
  CIccProfile* profile = nullptr;
  const CIccTag* tag = nullptr;
  const CIccMBB* lut = nullptr;  // null for a tag of another type
};

TessoError Find(ProfileTarget& target, icTagSignature sig, Found& found) {
  // Any type is found here; each operation checks found.lut in its order.
  if (TessoError e = FindTagAs(target, sig, TessoErrorNone, found.tag)) return e;
  found.profile = target.Get();
  found.lut = TagAs<CIccMBB>(found.tag);
  return TessoErrorNone;
}

// The getters' steps: lookup, space, tag type, values pointer, CLUT.
TessoError FindForReading(ProfileTarget& target, icTagSignature sig, uint32_t* space, const void* values, Found& found,
                          const CIccCLUT*& clut) {
  if (TessoError e = Find(target, sig, found)) return e;
  if (!space) return TessoErrorFailed;
  const icHeader& header = found.profile->m_Header;
  *space = IsAToBTag(sig) ? header.pcs : header.colorSpace;
  if (!found.lut) return TessoErrorNoTag;
  if (!values) return TessoErrorFailed;
  clut = found.lut->GetCLUT();
  return clut ? TessoErrorNone : TessoErrorNoTag;
}

// The setters' steps: lookup, tag type, values pointer, CLUT.
TessoError FindForWriting(ProfileTarget& target, icTagSignature sig, const double* values, Found& found,
                          const CIccCLUT*& clut) {
  if (TessoError e = Find(target, sig, found)) return e;
  if (!found.lut || !values) return TessoErrorFailed;
  clut = found.lut->GetCLUT();
  return clut ? TessoErrorNone : TessoErrorNoTag;
}

// The CLUT of the tag under sig for changing in place.
CIccCLUT* EditCLUT(CIccProfile& profile, icTagSignature sig) {
  CIccMBB* lut = EditLutTag(profile, sig);
  return lut ? lut->EditCLUT() : nullptr;
}

bool ValidIndex(const CIccCLUT& clut, int32_t index) { return index >= 0 && icUInt64Number(index) < clut.NumPoints(); }

// Values a reader takes at a time, in whole grid points, from a table that
// holds them as stored: they are decoded into a chunk of this many, which
// leaves the table as it was.
constexpr size_t kChunkValues = 4096;

// Values first ... first + n - 1 of the table (whole grid points), each
// point read by plan into out: decoded values where they are, stored ones a
// chunk at a time. One step per value, whatever the grid.
bool ReadValues(const CIccCLUT& clut, const PointPlan& plan, icUInt64Number first, icUInt64Number n, double* out) {
  if (n == 0) return true;  // else nOut > 0
  const icUInt32Number nOut = clut.GetOutputChannels();
  if (const icFloatNumber* decoded = clut.DecodedData()) {
    if (first > clut.NumValues() || n > clut.NumValues() - first) return false;
    for (icUInt64Number v = 0; v < n; v += nOut) ReadPoint(plan, decoded + first + v, out + v);
    return true;
  }
  icFloatNumber chunk[kChunkValues];
  const icUInt64Number step = kChunkValues / nOut * nOut;
  for (icUInt64Number done = 0; done < n;) {
    const size_t k = size_t(std::min(n - done, step));
    if (!clut.CopyValues(first + done, k, chunk)) return false;
    for (size_t v = 0; v < k; v += nOut) ReadPoint(plan, chunk + v, out + done + v);
    done += k;
  }
  return true;
}

}  // namespace

TessoError GetLutTagCLUTEntry(ProfileTarget& target, icTagSignature sig, int32_t index, uint32_t* space,
                              double* values) {
  Found found;
  const CIccCLUT* clut = nullptr;
  if (TessoError e = FindForReading(target, sig, space, values, found, clut)) return e;
  if (!ValidIndex(*clut, index)) return TessoErrorIndex;
  const icUInt32Number nOut = clut->GetOutputChannels();
  const PointPlan plan = EntryGetPlan(found.tag->GetType(), *space, nOut);
  const icUInt64Number first = icUInt64Number(index) * nOut;
  if (!ReadValues(*clut, plan, first, nOut, values)) return TessoErrorFailed;
  return TessoErrorNone;
}

TessoError GetLutTagCLUTEntries(ProfileTarget& target, icTagSignature sig, uint32_t* space, double* values) {
  Found found;
  const CIccCLUT* clut = nullptr;
  if (TessoError e = FindForReading(target, sig, space, values, found, clut)) return e;
  const icUInt32Number nOut = clut->GetOutputChannels();
  const PointPlan plan = TablePlan(found.tag->GetType(), *space, nOut);
  if (!ReadValues(*clut, plan, 0, clut->NumValues(), values)) return TessoErrorFailed;
  return TessoErrorNone;
}

TessoError SetLutTagCLUTEntry(ProfileTarget& target, icTagSignature sig, uint32_t space, int32_t index,
                              const double* values) {
  return Guard([&] {
    Found found;
    const CIccCLUT* clut = nullptr;
    if (TessoError e = FindForWriting(target, sig, values, found, clut)) return e;
    if (!ValidIndex(*clut, index)) return TessoErrorIndex;
    const icTagTypeSignature type = found.tag->GetType();
    CIccCLUT* edit = EditCLUT(*found.profile, sig);
    if (!edit) return TessoErrorFailed;
    const icUInt32Number nOut = edit->GetOutputChannels();
    WritePoint(EntrySetPlan(type, space, nOut), values, edit->EditData() + icUInt64Number(index) * nOut);
    return TessoErrorNone;
  });
}

TessoError SetLutTagCLUTEntries(ProfileTarget& target, icTagSignature sig, uint32_t space, const double* values) {
  return Guard([&] {
    Found found;
    const CIccCLUT* clut = nullptr;
    if (TessoError e = FindForWriting(target, sig, values, found, clut)) return e;
    const icTagTypeSignature type = found.tag->GetType();
    CIccCLUT* edit = EditCLUT(*found.profile, sig);
    if (!edit) return TessoErrorFailed;
    const icUInt32Number nOut = edit->GetOutputChannels();
    const PointPlan plan = TablePlan(type, space, nOut);
    icFloatNumber* held = edit->EditData();
    // One step per value the table holds, whatever its grid.
    for (icUInt64Number v = 0; v < edit->NumValues(); v += nOut) WritePoint(plan, values + v, held + v);
    return TessoErrorNone;
  });
}

}  // namespace tesso

// ---- Exports: both families for the seven LUT tags ----

extern "C" {
#define TESSO_OP TESSO_OP_EXPORTS
#include "tags/lut_clut_ops.def"
#undef TESSO_OP
}
