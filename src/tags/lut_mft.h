// LUT tags ('A2B0' ... 'B2A2', 'gamt'): what every LUT type shares (Info and
// the making of a new tag) and the lut8/lut16 ('mft1'/'mft2') matrix and
// tables. The exports of the seven tags come from tags/lut_mft_ops.def; the
// profile builders call these operations directly.
//
// Every operation takes the profile (the target its export made from the
// handle: frame/registry.h) and the tag signature. The tag
// type is looked up first: an unknown handle gives TessoErrorNoProfile and a
// missing tag TessoErrorNoTag before any pointer is tested. The matrix and
// table setters change the tag in place (it keeps its place in the tag
// table), except that a tag object another signature shares is first copied
// for this signature alone.
#pragma once

#include <cstdint>

#include "IccDefs.h"
#include "IccTagLut.h"
#include "frame/registry.h"
#include "tessokit.h"

class CIccProfile;

namespace tesso {

// ---- Shared by the LUT units ----

// (A LUT tag of any of the four types is found as a CIccMBB: FindTagAs,
// frame/find_tag.h.)
// The LUT tag under sig, ready to be changed in place (CIccProfile::EditTag:
// when another signature shares its object, sig first gets a copy of its
// own, last in the tag table; the kept bytes are dropped). Null when
// there is no LUT tag under sig. May throw std::bad_alloc (run it in Guard).
CIccMBB* EditLutTag(CIccProfile& profile, icTagSignature sig);

// ---- Info and Basic, for every LUT type ----

// tagType := the tag's type (non-null, tested after the lookup). For a LUT
// type, each other out that is not null receives: nIn; gridPoints[0 ...
// nIn-1] the grid count of each input dimension (room for nIn values);
// numPoints N, their product; nOut. A lutAtoB/lutBtoA tag without a CLUT
// reports grid counts 0 and N = 0. Another type gives TessoErrorFailed after
// tagType is written.
TessoError GetLutTagInfo(ProfileTarget& target, icTagSignature sig, uint32_t* nIn, uint32_t* gridPoints,
                         uint32_t* numPoints, uint32_t* nOut, uint32_t* tagType);

// Makes a new LUT tag under sig. After the handle is found, the old tag
// under sig is removed whatever follows. tagType 'mft2' or 'mft1': a lut16
// or lut8 tag of nIn inputs, nOut outputs and g = the low 8 bits of
// gridPoints[0] points per dimension (gridPoints non-null, else
// TessoErrorFailed; precision ignored), with the identity matrix, two-entry
// (lut16) or 256-entry (lut8) identity tables and a zero CLUT. nIn outside
// 1 ... 16, nOut outside 1 ... 255, g below 2, or more than 2^24 CLUT
// values (N × nOut) give TessoErrorBadValue. 'mAB '/'mBA ': handed to
// BuildLutABTag (tags/lut_ab.h). Any other tagType: TessoErrorFailed. A tag
// that cannot be made or attached: TessoErrorFailed, nothing attached.
TessoError SetLutTagBasic(ProfileTarget& target, icTagSignature sig, int32_t nIn, const uint32_t* gridPoints,
                          int32_t nOut, uint32_t tagType, uint32_t precision);

// ---- lut8/lut16 matrix ----

// matrix[0 ... 8] := e00 ... e22 (row-major), each the stored s15Fixed16
// number / 65536 in single precision. Not lut8/lut16: TessoErrorNoTag; then
// a null matrix gives TessoErrorFailed.
TessoError GetLutTagMatrix(ProfileTarget& target, icTagSignature sig, double* matrix);
// Stores matrix[0 ... 8] as s15Fixed16 (narrowed to single precision,
// clamped to -32768 ... 32767, nearest) and keeps a single-precision copy in
// the tag's evaluation matrix (made if absent). Not lut8/lut16 or a null
// matrix: TessoErrorFailed; a NaN among the values: TessoErrorBadValue,
// nothing changed.
TessoError SetLutTagMatrix(ProfileTarget& target, icTagSignature sig, const double* matrix);

// ---- lut8/lut16 input and output tables ----

// The table set an operation addresses: the input tables (one per input
// channel) or the output tables (one per output channel).
enum class LutTables { Input, Output };

// count := the number of entries of the channel's table. Not lut8/lut16:
// TessoErrorNoTag; null count: TessoErrorFailed; no tables or no table for
// the channel: TessoErrorNoTag; channel outside the set: TessoErrorIndex.
TessoError GetLutTagTableSize(ProfileTarget& target, icTagSignature sig, LutTables tables, int32_t channel,
                              uint32_t* count);
// value := entry index of the channel's table, widened. Not lut8/lut16:
// TessoErrorNoTag for the input tables, TessoErrorFailed for the output
// tables; then as GetLutTagTableSize, and index outside the table gives
// TessoErrorIndex.
TessoError GetLutTagTableEntry(ProfileTarget& target, icTagSignature sig, LutTables tables, int32_t channel,
                               int32_t index, double* value);
// values[0 ... n-1] := the channel's n entries, widened. Not lut8/lut16:
// TessoErrorFailed; then as GetLutTagTableSize.
TessoError GetLutTagTableEntries(ProfileTarget& target, icTagSignature sig, LutTables tables, int32_t channel,
                                 double* values);
// Replaces the channel's table by count entries, values narrowed to single
// precision (no range check; the file clips them to 0 ... 1). Not
// lut8/lut16 or null values: TessoErrorFailed; a count other than 256
// (lut8) or outside 2 ... 4096 (lut16): TessoErrorBadValue; channel outside
// the set: TessoErrorIndex. All tables of a set must have one length before
// the profile can be saved.
TessoError SetLutTagTable(ProfileTarget& target, icTagSignature sig, LutTables tables, int32_t channel, int32_t count,
                          const double* values);

}  // namespace tesso
