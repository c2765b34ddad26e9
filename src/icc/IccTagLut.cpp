/*
 * Loads, holds, copies and writes colour lookup tags built from curve sets, an optional matrix and
 * a CLUT. The two mft types share one fixed layout, read straight through; the AB types find each
 * part through an offset from the tag start. Reading checks the head, clears the old parts with
 * Reset, then fills them one by one, so a later failure can leave a partly filled tag. CLUT values
 * stay as stored bytes until something needs the float table, and unedited ones are written back
 * unchanged. Writing first checks that the parts fit the format, then emits them in file order.
 */
#include "IccTagLut.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "IccByteReader.h"
#include "IccUtil.h"

namespace {

// Bytes between the position and the tag's end (0 when past it).
icUInt64Number LeftInTag(const CIccIO* io, icUInt64Number tagEnd) {
  // Both numbers are unsigned, so the comparison must come first: position 120 against end 100
  // would otherwise wrap to a huge count.
  icUInt64Number pos = io->Tell();
  return pos < tagEnd ? tagEnd - pos : 0;
}

// Reads n normalised values of 1 or 2 bytes each, through a small buffer.
bool ReadNormalised(CIccIO* io, icFloatNumber* out, size_t n, icUInt32Number bytesPerValue) {
  icUInt8Number chunk[4096];
  // The buffer holds 4096 one-byte or 2048 two-byte values. Reading 5000 two-byte values therefore
  // takes rounds of 2048, 2048 and 904.
  const size_t per = sizeof(chunk) / bytesPerValue;
  for (size_t done = 0; done < n;) {
    const size_t k = std::min(n - done, per), bytes = k * bytesPerValue;
    // A short read fails the whole call, but chunks converted earlier stay in out, so the caller
    // must discard the output on false.
    if (io->Read8(chunk, bytes) != bytes) return false;
    if (bytesPerValue == 1)
      icU8toFArray(chunk, out + done, k);
    else
      icU16BEtoFArray(chunk, out + done, k);
    done += k;
  }
  return true;
}

// Writes n values normalised to 1 or 2 bytes each (clipped to 0 ... 1).
bool WriteNormalised(CIccIO* io, const icFloatNumber* in, size_t n, icUInt32Number bytesPerValue) {
  icUInt8Number chunk[4096];
  const size_t per = sizeof(chunk) / bytesPerValue;
  for (size_t done = 0; done < n;) {
    const size_t k = std::min(n - done, per), bytes = k * bytesPerValue;
    if (bytesPerValue == 1)
      icFtoU8Array(in + done, chunk, k);
    else
      icFtoU16BEArray(in + done, chunk, k);
    // Earlier chunks are already in the output when a later one fails; nothing is rolled back
    // here.
    if (io->Write8(chunk, bytes) != bytes) return false;
    done += k;
  }
  return true;
}

// Zero bytes until the distance from the tag start is a multiple of 4.
bool PadFromStart(CIccIO* io, icUInt64Number start) {
  static const icUInt8Number zeros[3] = {0, 0, 0};
  // The outer modulo turns a pad of 4 into 0. A distance of 14 gives 4 - 2 = 2 zero bytes; a
  // distance of 16 gives 4 - 0 = 4, then 0.
  size_t pad = size_t((4 - (io->Tell() - start) % 4) % 4);
  return pad == 0 || io->Write8(zeros, pad) == pad;
}

// A missing set stays missing in the copy, which matters because null means the part is absent
// from the tag.
std::unique_ptr<CIccCurveSet> CopySet(const std::unique_ptr<CIccCurveSet>& set) {
  return set ? std::make_unique<CIccCurveSet>(*set) : nullptr;
}

}  // namespace

// ---- CIccCurveSet ----

CIccCurveSet::CIccCurveSet(const CIccCurveSet& other) : m_slots(other.m_slots.size()) {
  // Each curve is cloned through its virtual NewCopy, so the concrete curve type survives and the
  // two sets share no curve. Empty slots stay empty.
  for (size_t i = 0; i < m_slots.size(); ++i)
    if (other.m_slots[i]) m_slots[i].reset(other.m_slots[i]->NewCopy());
}

const CIccCurve* CIccCurveSet::GetCurve(icUInt32Number i) const {
  return i < m_slots.size() ? m_slots[i].get() : nullptr;
}

CIccCurve* CIccCurveSet::EditCurve(icUInt32Number i) { return i < m_slots.size() ? m_slots[i].get() : nullptr; }

// On success the set owns curve and deletes the one it replaces; null empties the slot. On false
// nothing is taken, and the caller still owns curve.
bool CIccCurveSet::SetCurve(icUInt32Number i, CIccCurve* curve) {
  if (i >= m_slots.size()) return false;
  m_slots[i].reset(curve);
  return true;
}

// A set with no slots counts as complete, so a tag with no channels on that side can still be
// written.
bool CIccCurveSet::IsComplete() const {
  for (const auto& c : m_slots)
    if (!c) return false;
  return true;
}

size_t CIccCurveSet::HeldBytes() const {
  size_t n = icHeapBytes(sizeof(*this)) + icHeapBytes(m_slots.capacity() * sizeof(m_slots[0]));
  for (const auto& c : m_slots)
    if (c) n += c->HeldBytes();
  return n;
}

// ---- CIccMatrix ----

CIccMatrix::CIccMatrix(bool useConstants) : m_e{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, m_bUseConstants(useConstants) {}

// ---- CIccCLUT ----

CIccCLUT::CIccCLUT(icUInt8Number nIn, icUInt8Number nOut, icUInt8Number precision)
    : m_nIn(nIn), m_nOut(nOut), m_precision(precision) {}

// Works out the table size without allocating, and sets points and values only on success. With 3
// inputs of 33 grid points and 3 outputs, points is 33 × 33 × 33 = 35937 and values is 107811. A
// zero grid count in a used dimension is accepted and gives an empty table.
bool CIccCLUT::Count(const icUInt8Number grid[16], icUInt8Number nIn, icUInt8Number nOut, icUInt64Number maxValues,
                     icUInt64Number& points, icUInt64Number& values) {
  if (nIn == 0 || nIn > icMaxCLUTDimensions || nOut == 0) return false;
  // Each factor is at most 255 and the running product is capped, so
  // nothing here can wrap.
  icUInt64Number n = 1;
  for (icUInt32Number i = 0; i < nIn; ++i) {
    n *= grid[i];
    // The cap is tested inside the loop, after each factor, because up to 16 factors of 255 would
    // overflow 64 bits before a test at the end could catch it.
    if (n > icMaxCLUTValues) return false;
  }
  icUInt64Number v = n * nOut;
  // maxValues is the caller's own limit, such as the number of values the rest of a tag can hold.
  if (v > icMaxCLUTValues || v > maxValues) return false;
  points = n;
  values = v;
  return true;
}

bool CIccCLUT::Allocate(const icUInt8Number grid[16], icUInt64Number maxValues) {
  icUInt64Number points, values;
  if (!Count(grid, m_nIn, m_nOut, maxValues, points, values)) return false;
  try {
    // The new table is built aside and swapped in, so running out of memory leaves the old table
    // and its grid as they were.
    std::vector<icFloatNumber> data(size_t(values), 0.0f);
    m_data.swap(data);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Stored bytes take precedence over m_data in the accessors, so they must go or the new zeros
  // would be hidden.
  m_raw.reset();
  std::memcpy(m_grid, grid, sizeof(m_grid));
  m_points = points;
  m_values = values;
  return true;
}

// Takes the values as raw bytes and decodes nothing. The members change only at the end, so a
// failure keeps the old table, though the stream may have moved.
bool CIccCLUT::ReadValues(CIccIO* io, const icUInt8Number grid[16], icUInt32Number bytesPerValue,
                          icUInt64Number bytesLeft, const icSourceView& view) {
  // The values must fit in the tag and in the source before any memory is
  // taken for them.
  const icUInt64Number limit = std::min(bytesLeft, io->Remaining()) / bytesPerValue;
  icUInt64Number points, values;
  if (!Count(grid, m_nIn, m_nOut, limit, points, values)) return false;
  const icUInt64Number bytes = values * bytesPerValue;
  std::shared_ptr<const std::vector<icUInt8Number>> raw;
  size_t offset = 0;
  if (bytes > 0) {
    // When the view already covers these bytes they are shared instead of copied. The seek then
    // moves the stream past them, as a read would, so the caller finds the next part.
    if (view.Covers(io->Tell(), bytes, offset) && io->Seek(int64_t(bytes), icSeekCur)) {
      raw = view.bytes;
    } else {
      // Covers may have set the offset before the seek failed. A private copy starts at its own
      // first byte, so the offset goes back to 0.
      offset = 0;
      try {
        std::vector<icUInt8Number> copy(static_cast<size_t>(bytes));
        if (io->Read8(copy.data(), copy.size()) != copy.size()) return false;
        raw = std::make_shared<const std::vector<icUInt8Number>>(std::move(copy));
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
  }
  // Swapping with an empty vector releases the memory, which clear() would not. From here m_raw is
  // the only holder of the values; for an empty table both are empty.
  std::vector<icFloatNumber>().swap(m_data);
  m_raw = std::move(raw);
  m_rawOffset = offset;
  m_rawBytes = icUInt8Number(bytesPerValue);
  std::memcpy(m_grid, grid, sizeof(m_grid));
  m_points = points;
  m_values = values;
  return true;
}

// Turns stored bytes into floats once; later calls return at once. It is const because the values
// stay the same and only their form changes.
void CIccCLUT::Decode() const {
  if (!m_raw) return;
  // This allocation can throw std::bad_alloc. It comes before any member changes, so the stored
  // bytes are still usable afterwards.
  std::vector<icFloatNumber> data(static_cast<size_t>(m_values));
  if (m_rawBytes == 1)
    icU8toFArray(Raw(), data.data(), data.size());
  else
    icU16BEtoFArray(Raw(), data.data(), data.size());
  m_data.swap(data);
  // Drops only this object's share; other holders of the same bytes keep them.
  m_raw.reset();
}

const icFloatNumber* CIccCLUT::GetData() const {
  if (m_values == 0) return nullptr;
  Decode();
  return m_data.data();
}

// Decoding first also drops the stored bytes, so WriteTable encodes the edited floats and not the
// old bytes. The pointer holds until the table is allocated or read again.
icFloatNumber* CIccCLUT::EditData() {
  if (m_values == 0) return nullptr;
  Decode();
  return m_data.data();
}

// Reads one value without decoding the table. In two-byte storage value 5 comes from bytes 10 and
// 11, high byte first.
icFloatNumber CIccCLUT::GetValue(icUInt64Number i) const {
  if (i >= m_values) return 0.0f;
  if (!m_raw) return m_data[size_t(i)];
  const icUInt8Number* p = Raw();
  if (m_rawBytes == 1) return icU8toF(p[i]);
  return icU16toF(icGetBE16(p + 2 * i));
}

bool CIccCLUT::CopyValues(icUInt64Number first, size_t n, icFloatNumber* out) const {
  // Subtracting avoids the overflow that first + n could have. With 10 values, first = 8 and n = 3
  // fails because 3 > 2, while first = 10 with n = 0 passes and copies nothing.
  if (first > m_values || n > m_values - first) return false;
  if (n == 0) return true;
  if (!m_raw) {
    std::copy_n(m_data.data() + first, n, out);
  } else if (m_rawBytes == 1) {
    icU8toFArray(Raw() + first, out, n);
  } else {
    icU16BEtoFArray(Raw() + 2 * first, out, n);
  }
  return true;
}

size_t CIccCLUT::HeldBytes() const {
  // A range of kept bytes is shared with the profile's tag entry.
  const size_t raw = m_raw && m_raw.use_count() == 1 ? icHeapBytes(m_raw->capacity()) : 0;
  return icHeapBytes(sizeof(*this)) + raw + icHeapBytes(m_data.capacity() * sizeof(icFloatNumber));
}

bool CIccCLUT::Init(icUInt8Number gridPoints) {
  // Dimensions past the input count keep a grid byte of 0, and WriteElement writes these bytes out
  // as they are.
  icUInt8Number grid[16] = {};
  for (icUInt32Number i = 0; i < m_nIn && i < icMaxCLUTDimensions; ++i) grid[i] = gridPoints;
  return Allocate(grid, icMaxCLUTValues);
}

bool CIccCLUT::Init(const icUInt8Number gridPoints[16]) {
  if (!gridPoints) return false;
  icUInt8Number grid[16] = {};
  for (icUInt32Number i = 0; i < m_nIn && i < icMaxCLUTDimensions; ++i) grid[i] = gridPoints[i];
  return Allocate(grid, icMaxCLUTValues);
}

bool CIccCLUT::SetValue(icUInt64Number i, icFloatNumber v) {
  // The index is checked before Decode, so a bad index does not cost a full decode.
  if (i >= m_values) return false;
  Decode();
  m_data[size_t(i)] = v;
  return true;
}

bool CIccCLUT::ReadTable(CIccIO* io, icUInt8Number g, icUInt32Number bytesPerValue, icUInt64Number bytesLeft) {
  return ReadTable(io, g, bytesPerValue, bytesLeft, icSourceView());
}

// Serves the layout with one grid count g for every input, so the grid array is built here and not
// read from the stream.
bool CIccCLUT::ReadTable(CIccIO* io, icUInt8Number g, icUInt32Number bytesPerValue, icUInt64Number bytesLeft,
                         const icSourceView& view) {
  icUInt8Number grid[16] = {};
  for (icUInt32Number i = 0; i < m_nIn && i < icMaxCLUTDimensions; ++i) grid[i] = g;
  return ReadValues(io, grid, bytesPerValue, bytesLeft, view);
}

bool CIccCLUT::WriteTable(CIccIO* io, icUInt32Number bytesPerValue) const {
  // Bytes already in the requested width go out untouched, which makes an unedited table come back
  // byte for byte.
  if (m_raw && m_rawBytes == bytesPerValue) {
    const size_t bytes = size_t(m_values) * bytesPerValue;
    return io->Write8(Raw(), bytes) == bytes;
  }
  // An empty table also ends up here when it has no stored bytes; it writes nothing and succeeds.
  if (!m_raw) return WriteNormalised(io, m_data.data(), size_t(m_values), bytesPerValue);
  // Stored in the other width: converted a chunk at a time, the table left
  // as it is.
  icFloatNumber chunk[1024];
  // For 2500 values the rounds are 1024, 1024 and 452. CopyValues converts from the stored width
  // and WriteNormalised encodes the target width.
  for (icUInt64Number done = 0; done < m_values;) {
    const size_t k = size_t(std::min<icUInt64Number>(m_values - done, std::size(chunk)));
    if (!CopyValues(done, k, chunk) || !WriteNormalised(io, chunk, k, bytesPerValue)) return false;
    done += k;
  }
  return true;
}

bool CIccCLUT::ReadElement(CIccIO* io, icUInt64Number bytesLeft) { return ReadElement(io, bytesLeft, icSourceView()); }

bool CIccCLUT::ReadElement(CIccIO* io, icUInt64Number bytesLeft, const icSourceView& view) {
  icUInt8Number grid[16], precision, pad[3];
  // The element head is 16 grid bytes, one precision byte and 3 pad bytes. Testing for 20 first
  // also keeps bytesLeft - 20 below from wrapping.
  if (bytesLeft < 20 || io->Read8(grid, 16) != 16 || !io->Read8(precision) || io->Read8(pad, 3) != 3) return false;
  if (precision != 1 && precision != 2) return false;
  // Unused dimensions' grid bytes are kept as read.
  if (!ReadValues(io, grid, precision, bytesLeft - 20, view)) return false;
  // Set only once the values are in, so a failed read leaves the old precision beside the old
  // table.
  m_precision = precision;
  return true;
}

bool CIccCLUT::WriteElement(CIccIO* io) const {
  static const icUInt8Number pad[3] = {0, 0, 0};
  // The precision is the byte width of a value, and the constructor accepts any number, so it is
  // checked before anything is written.
  if (m_precision != 1 && m_precision != 2) return false;
  return io->Write8(m_grid, 16) == 16 && io->Write8(m_precision) && io->Write8(pad, 3) == 3 &&
         WriteTable(io, m_precision);
}

// ---- CIccMBB ----

CIccMBB::~CIccMBB() = default;

size_t CIccMBB::HeldBytes() const {
  size_t n = icHeapBytes(sizeof(*this));
  // Absent parts add nothing. The matrix owns no further memory in this sum, so its object size is
  // enough.
  for (const auto* set : {m_curvesA.get(), m_curvesM.get(), m_curvesB.get()})
    if (set) n += set->HeldBytes();
  if (m_matrix) n += icHeapBytes(sizeof(CIccMatrix));
  if (m_clut) n += m_clut->HeldBytes();
  return n;
}

CIccMBB::CIccMBB(const CIccMBB& other)
    : CIccTag(other),
      m_nIn(other.m_nIn),
      m_nOut(other.m_nOut),
      m_curvesA(CopySet(other.m_curvesA)),
      m_curvesM(CopySet(other.m_curvesM)),
      m_curvesB(CopySet(other.m_curvesB)),
      m_matrix(other.m_matrix ? std::make_unique<CIccMatrix>(*other.m_matrix) : nullptr),
      m_clut(other.m_clut ? std::make_unique<CIccCLUT>(*other.m_clut) : nullptr) {}

// The parts are sized from the channel counts when they are created, so changing the counts has to
// drop them. Pointers obtained earlier from the New and Edit methods become invalid.
void CIccMBB::Reset(icUInt8Number nIn, icUInt8Number nOut) {
  m_nIn = nIn;
  m_nOut = nOut;
  m_curvesA.reset();
  m_curvesM.reset();
  m_curvesB.reset();
  m_matrix.reset();
  m_clut.reset();
}

void CIccMBB::Init(icUInt8Number nIn, icUInt8Number nOut) { Reset(nIn, nOut); }

// Returns the existing set if there is one, so a repeated call does not lose its curves. A new set
// has empty slots, which must be filled before the tag can be written.
CIccCurveSet* CIccMBB::NewCurvesA() {
  if (!m_curvesA) m_curvesA = std::make_unique<CIccCurveSet>(SlotsA());
  return m_curvesA.get();
}

CIccCurveSet* CIccMBB::NewCurvesM() {
  if (!m_curvesM) m_curvesM = std::make_unique<CIccCurveSet>(SlotsM());
  return m_curvesM.get();
}

CIccCurveSet* CIccMBB::NewCurvesB() {
  if (!m_curvesB) m_curvesB = std::make_unique<CIccCurveSet>(SlotsB());
  return m_curvesB.get();
}

CIccCurveSet* CIccMBB::EditCurvesA() { return m_curvesA.get(); }

CIccCurveSet* CIccMBB::EditCurvesM() { return m_curvesM.get(); }

CIccCurveSet* CIccMBB::EditCurvesB() { return m_curvesB.get(); }

CIccMatrix* CIccMBB::NewMatrix() {
  if (!m_matrix) m_matrix = std::make_unique<CIccMatrix>();
  return m_matrix.get();
}

CIccMatrix* CIccMBB::EditMatrix() { return m_matrix.get(); }

CIccCLUT* CIccMBB::NewCLUT(icUInt8Number gridPoints, icUInt8Number precision) {
  icUInt8Number grid[16] = {};
  for (icUInt32Number i = 0; i < m_nIn && i < icMaxCLUTDimensions; ++i) grid[i] = gridPoints;
  return NewCLUT(grid, precision);
}

CIccCLUT* CIccMBB::NewCLUT(const icUInt8Number gridPoints[16], icUInt8Number precision) {
  // An existing CLUT is returned as it is, and the grid and precision arguments are then ignored.
  // Init or Reset has to come first to get a different one.
  if (m_clut) return m_clut.get();
  if (!gridPoints) return nullptr;
  try {
    auto clut = std::make_unique<CIccCLUT>(m_nIn, m_nOut, precision);
    // The CLUT is attached only after its table exists, so a refused grid or lack of memory leaves
    // the tag without one and returns null.
    if (!clut->Init(gridPoints)) return nullptr;
    m_clut = std::move(clut);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return m_clut.get();
}

CIccCLUT* CIccMBB::EditCLUT() { return m_clut.get(); }

// ---- 'mft1' and 'mft2' ----

CIccTagLutMft::CIccTagLutMft() : m_lutMatrix{0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000} {}

// Values are raw s15Fixed16, so 0x10000 stands for 1.0. A null pointer leaves the matrix
// unchanged.
void CIccTagLutMft::SetLutMatrix(const icS15Fixed16Number raw[9]) {
  if (raw) std::copy(raw, raw + 9, m_lutMatrix);
}

bool CIccTagLutMft::ReadHead(CIccIO* io, icUInt8Number& g) {
  icTagTypeSignature type;
  icUInt8Number nIn, nOut, pad;
  icUInt32Number raw[9];
  if (!ReadTypeAndReserved(io, type) || !io->Read8(nIn) || !io->Read8(nOut) || !io->Read8(g) || !io->Read8(pad) ||
      io->Read32(raw, 9) != 9)
    return false;
  // The CLUT has one grid count per input, at most 16 of them.
  if (nIn == 0 || nIn > icMaxCLUTDimensions) return false;
  // Reached only after the whole head has been read and checked, so a bad head leaves the previous
  // contents in place.
  Reset(nIn, nOut);
  m_pad = pad;
  for (int i = 0; i < 9; ++i) m_lutMatrix[i] = icS15Fixed16Number(raw[i]);
  return true;
}

bool CIccTagLutMft::ReadTables(CIccIO* io, icUInt64Number tagEnd, icUInt32Number count, icUInt32Number entries,
                               icUInt32Number bytesPerValue, std::unique_ptr<CIccCurveSet>& set) {
  set = std::make_unique<CIccCurveSet>(count);
  const icUInt64Number bytes = icUInt64Number(entries) * bytesPerValue;
  for (icUInt32Number i = 0; i < count; ++i) {
    // Both the tag and the source must still hold a full table before memory is taken for it. The
    // product is 64-bit; 65535 entries of 2 bytes need 131070 bytes.
    if (LeftInTag(io, tagEnd) < bytes || !icSourceHolds(io, bytes, 1)) return false;
    auto curve = std::make_unique<CIccTagCurve>();
    if (!curve->SetSize(entries)) return false;
    // With 0 entries EditValues gives null and there is nothing to read; the curve stays an
    // identity.
    if (entries && !ReadNormalised(io, curve->EditValues(), entries, bytesPerValue)) return false;
    // The slot index is below count, so SetCurve accepts the curve and the released pointer has an
    // owner.
    set->SetCurve(i, curve.release());
  }
  return true;
}

// Checks what the fixed layout can express, and returns the shared table length of each side. A
// non-zero lut8Entries demands exactly that length; 0 allows any length up to the lut16 limit.
bool CIccTagLutMft::CanWrite(icUInt32Number lut8Entries, icUInt32Number& nInEntries,
                             icUInt32Number& nOutEntries) const {
  if (m_nIn == 0 || m_nIn > icMaxCLUTDimensions || !m_clut || !m_curvesA || !m_curvesB) return false;
  // One grid count serves every dimension in these types.
  for (icUInt32Number i = 1; i < m_nIn; ++i)
    if (m_clut->GridPoint(i) != m_clut->GridPoint(0)) return false;
  // The B curves are the input tables and the A curves the output tables, which pairs them with
  // the two lengths below.
  const CIccCurveSet* sets[2] = {m_curvesB.get(), m_curvesA.get()};
  icUInt32Number* lengths[2] = {&nInEntries, &nOutEntries};
  for (int s = 0; s < 2; ++s) {
    *lengths[s] = 0;
    for (icUInt32Number i = 0; i < sets[s]->GetSize(); ++i) {
      // The cast gives null for an empty slot as well as for a parametric curve, and these types
      // can store neither.
      const auto* curve = dynamic_cast<const CIccTagCurve*>(sets[s]->GetCurve(i));
      if (!curve) return false;
      icUInt32Number n = curve->GetSize();
      if (lut8Entries ? n != lut8Entries : n > icLut16MaxTableEntries) return false;
      // The first curve sets the length for its side and the others must match it, since the file
      // has one length per side.
      if (i == 0)
        *lengths[s] = n;
      else if (n != *lengths[s])
        return false;
    }
  }
  return true;
}

// Uses m_clut without a test, so CanWrite must have succeeded first.
bool CIccTagLutMft::WriteHead(CIccIO* io) const {
  icUInt32Number raw[9];
  for (int i = 0; i < 9; ++i) raw[i] = icUInt32Number(m_lutMatrix[i]);
  return WriteTypeAndReserved(io) && io->Write8(m_nIn) && io->Write8(m_nOut) && io->Write8(m_clut->GridPoint(0)) &&
         io->Write8(m_pad) && io->Write32(raw, 9) == 9;
}

bool CIccTagLutMft::WriteTables(CIccIO* io, const CIccCurveSet& set, icUInt32Number bytesPerValue) {
  for (icUInt32Number i = 0; i < set.GetSize(); ++i) {
    const auto* curve = static_cast<const CIccTagCurve*>(set.GetCurve(i));  // checked by CanWrite
    if (!WriteNormalised(io, curve->GetValues(), curve->GetSize(), bytesPerValue)) return false;
  }
  return true;
}

// Both types: a lut8 has 256-entry tables of one byte per value; a lut16
// gives its two table lengths after the head, and two bytes per value.
bool CIccTagLutMft::Read(icUInt32Number size, CIccIO* io) {
  const bool lut8 = GetType() == icSigLut8Type;
  const icUInt32Number bytesPerValue = lut8 ? 1 : 2;
  try {
    const icSourceView view = SourceViewOf(io);
    // The end is taken from the position before the head is read, because size counts from the
    // type signature.
    const icUInt64Number end = io->Tell() + icUInt64Number(size);
    icUInt8Number g;
    icUInt16Number n = icLut8TableEntries, m = icLut8TableEntries;
    // The head takes 8 + 4 + 36 = 48 bytes, and a lut16 adds two 2-byte lengths to make 52. A lut8
    // needs far more than that for its tables.
    if (size < 52 || !ReadHead(io, g)) return false;
    if (!lut8 && (!io->Read16(n) || !io->Read16(m))) return false;
    // The order is fixed by the format: input tables, CLUT, output tables. For a lut8 with 3
    // inputs, 3 outputs and 17 grid points that is 48 + 768 + 14739 + 768 = 16323 bytes.
    if (!ReadTables(io, end, m_nIn, n, bytesPerValue, m_curvesB)) return false;
    m_clut = std::make_unique<CIccCLUT>(m_nIn, m_nOut, bytesPerValue);
    if (!m_clut->ReadTable(io, g, bytesPerValue, LeftInTag(io, end), view)) return false;
    return ReadTables(io, end, m_nOut, m, bytesPerValue, m_curvesA);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CIccTagLut8::Write(CIccIO* io) const {
  icUInt32Number n, m;
  // Runs before the first byte goes out, so an unsuitable tag writes nothing. The two lengths are
  // not stored in a lut8.
  if (!CanWrite(icLut8TableEntries, n, m)) return false;
  return WriteHead(io) && WriteTables(io, *m_curvesB, 1) && m_clut->WriteTable(io, 1) && WriteTables(io, *m_curvesA, 1);
}

bool CIccTagLut16::Write(CIccIO* io) const {
  icUInt32Number n, m;
  if (!CanWrite(0, n, m)) return false;
  return WriteHead(io) && io->Write16(icUInt16Number(n)) && io->Write16(icUInt16Number(m)) &&
         WriteTables(io, *m_curvesB, 2) && m_clut->WriteTable(io, 2) && WriteTables(io, *m_curvesA, 2);
}

// ---- 'mAB ' and 'mBA ' ----

bool CIccTagLutAB::ReadCurveSet(CIccIO* io, icUInt64Number start, icUInt64Number end, icUInt32Number offset,
                                icUInt32Number slots, std::unique_ptr<CIccCurveSet>& set) {
  // A set of no curves (a tag of no channels) reads nothing, wherever its
  // offset points: a file and a memory source must agree on it, and the tag
  // must read again from the bytes it is written back from.
  if (slots > 0 && !io->Seek(int64_t(start + offset), icSeekSet)) return false;
  set = std::make_unique<CIccCurveSet>(slots);
  for (icUInt32Number i = 0; i < slots; ++i) {
    // Each curve after the first starts on the next 4-byte boundary from
    // the tag start.
    if (i > 0) {
      icUInt64Number rel = io->Tell() - start;
      // Rounds the distance up to a multiple of 4: 50 becomes 52, and 52 stays 52.
      if (!io->Seek(int64_t(start + ((rel + 3) & ~icUInt64Number(3))), icSeekSet)) return false;
    }
    const icUInt64Number pos = io->Tell();
    icTagTypeSignature type;
    // Peeks at the type to choose the class, then steps back because the curve's own Read starts
    // with its type signature.
    if (!io->Read32(type) || !io->Seek(int64_t(pos), icSeekSet)) return false;
    std::unique_ptr<CIccCurve> curve;
    if (type == icSigCurveType)
      curve = std::make_unique<CIccTagCurve>();
    else if (type == icSigParametricCurveType)
      curve = std::make_unique<CIccTagParametricCurve>();
    else
      return false;
    // A curve is given what is left of the tag as its size.
    icUInt64Number left = LeftInTag(io, end);
    // What is left cannot exceed the tag's 32-bit size, so the cast loses nothing. The curve must
    // stop at its own end, since the next one is located from there.
    if (!curve->Read(icUInt32Number(left), io)) return false;
    set->SetCurve(i, curve.release());
  }
  return true;
}

bool CIccTagLutAB::Read(icUInt32Number size, CIccIO* io) {
  try {
    const icSourceView view = SourceViewOf(io);
    const icUInt64Number start = io->Tell(), end = start + icUInt64Number(size);
    icTagTypeSignature type;
    icUInt8Number nIn, nOut;
    icUInt16Number pad;
    icUInt32Number off[5];  // B, matrix, M, CLUT, A
    // The head is 8 bytes of type and reserved word, 4 bytes of channels and padding, and five
    // 4-byte offsets: 32 in all.
    if (size < 32 || !ReadTypeAndReserved(io, type) || !io->Read8(nIn) || !io->Read8(nOut) || !io->Read16(pad) ||
        io->Read32(off, 5) != 5)
      return false;
    Reset(nIn, nOut);
    m_pad = pad;

    // An offset of 0 means the part is absent. Each part is reached by its own seek, so the parts
    // may lie in any order in the tag.
    if (off[0] && !ReadCurveSet(io, start, end, off[0], SlotsB(), m_curvesB)) return false;
    if (off[1]) {
      // The matrix is 12 numbers of 4 bytes. Adding 48 in 64 bits keeps an offset near the 32-bit
      // limit from wrapping past the test.
      if (icUInt64Number(off[1]) + 48 > size || !io->Seek(int64_t(start + off[1]), icSeekSet)) return false;
      icUInt32Number raw[12];
      if (io->Read32(raw, 12) != 12) return false;
      m_matrix = std::make_unique<CIccMatrix>(true);
      for (int i = 0; i < 12; ++i) m_matrix->m_e[i] = icFtoD(icS15Fixed16Number(raw[i]));
    }
    if (off[2] && !ReadCurveSet(io, start, end, off[2], SlotsM(), m_curvesM)) return false;
    if (off[3]) {
      if (!io->Seek(int64_t(start + off[3]), icSeekSet)) return false;
      m_clut = std::make_unique<CIccCLUT>(nIn, nOut, 2);
      // The precision given above is only a start value; ReadElement replaces it with the one
      // stored in the tag.
      if (!m_clut->ReadElement(io, LeftInTag(io, end), view)) return false;
    }
    if (off[4] && !ReadCurveSet(io, start, end, off[4], SlotsA(), m_curvesA)) return false;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CIccTagLutAB::Write(CIccIO* io) const {
  const CIccCurveSet* sets[3] = {m_curvesB.get(), m_curvesM.get(), m_curvesA.get()};
  // writeSet calls each curve without a null test, so every slot must be filled. Checking here
  // also refuses the tag before any output.
  for (const CIccCurveSet* set : sets)
    if (set && !set->IsComplete()) return false;
  if (m_clut && m_clut->GetPrecision() != 1 && m_clut->GetPrecision() != 2) return false;

  const icUInt64Number start = io->Tell();
  icUInt32Number off[5] = {0, 0, 0, 0, 0};
  // The offsets are not known yet, so five zeros hold their place and are overwritten at the end.
  if (!WriteTypeAndReserved(io) || !io->Write8(m_nIn) || !io->Write8(m_nOut) || !io->Write16(m_pad) ||
      io->Write32(off, 5) != 5)
    return false;

  auto writeSet = [&](const CIccCurveSet* set, icUInt32Number& at) {
    // The offset is noted before the curves are written. Three one-entry 'curv' curves take 16
    // bytes each, so with B at 32 the matrix lands at 80 and M at 128.
    at = icUInt32Number(io->Tell() - start);
    for (icUInt32Number i = 0; i < set->GetSize(); ++i)
      if (!set->GetCurve(i)->Write(io) || !PadFromStart(io, start)) return false;
    return true;
  };
  if (m_curvesB && !writeSet(m_curvesB.get(), off[0])) return false;
  if (m_matrix) {
    off[1] = icUInt32Number(io->Tell() - start);
    icUInt32Number raw[12];
    for (int i = 0; i < 12; ++i) raw[i] = icUInt32Number(icDtoF(m_matrix->m_e[i]));
    // 48 bytes keep the 4-byte alignment, so no padding follows the matrix.
    if (io->Write32(raw, 12) != 12) return false;
  }
  if (m_curvesM && !writeSet(m_curvesM.get(), off[2])) return false;
  if (m_clut) {
    off[3] = icUInt32Number(io->Tell() - start);
    if (!m_clut->WriteElement(io) || !PadFromStart(io, start)) return false;
  }
  if (m_curvesA && !writeSet(m_curvesA.get(), off[4])) return false;

  const icUInt64Number finish = io->Tell();
  // The offset table starts at byte 12, after the type, reserved word, channels and padding. The
  // last seek returns to the end of the tag so that the caller continues after it; the output must
  // therefore be seekable.
  return io->Seek(int64_t(start + 12), icSeekSet) && io->Write32(off, 5) == 5 && io->Seek(int64_t(finish), icSeekSet);
}
