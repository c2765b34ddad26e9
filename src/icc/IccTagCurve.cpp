/*
 * Carries sampled and parametric curves between a stream and memory. A sampled curve holds its
 * entries in one of two forms: the stored 16-bit words after Read, or floats once a caller asks
 * for them all or changes them. A non-empty m_raw marks the first form and wins in GetValue and
 * Write, so whatever changes the floats must leave it empty. A parametric curve has one form, raw
 * parameters whose count follows from the function type when that type is known.
 */
#include "IccTagCurve.h"

#include <algorithm>
#include <new>

#include "IccByteReader.h"
#include "IccUtil.h"

// ---- 'curv' ----

bool CIccTagCurve::Read(icUInt32Number size, CIccIO* io) {
  icTagTypeSignature type;
  icUInt32Number n;
  if (size < 12 || !ReadTypeAndReserved(io, type) || !io->Read32(n)) return false;
  // The entries are checked against the source (not the tag's size, which
  // ICC readers have never enforced here), before anything is allocated.
  if (!icSourceHolds(io, n, 2)) return false;
  try {
    // The entries stay as stored until they are asked for.
    std::vector<icUInt8Number> raw(size_t(n) * 2);
    if (n && io->Read8(raw.data(), raw.size()) != raw.size()) return false;
    // The stored form is installed and the old floats released only after a full read, so a short
    // source leaves the previous entries intact.
    m_raw.swap(raw);
    std::vector<icFloatNumber>().swap(m_vals);
    m_count = n;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CIccTagCurve::Write(CIccIO* io) const {
  const icUInt32Number n = GetSize();
  if (!WriteTypeAndReserved(io) || !io->Write32(n)) return false;
  if (!m_raw.empty()) {
    // Decoding and encoding them would give the same bytes.
    if (io->Write8(m_raw.data(), m_raw.size()) != m_raw.size()) return false;
  } else {
    icUInt8Number chunk[4096];
    for (size_t done = 0; done < m_vals.size();) {
      // A chunk takes 2048 values, so 5000 entries go out as 2048, 2048 and 904 without a heap
      // allocation.
      const size_t k = std::min(m_vals.size() - done, sizeof(chunk) / 2);
      icFtoU16BEArray(m_vals.data() + done, chunk, k);
      if (io->Write8(chunk, 2 * k) != 2 * k) return false;
      done += k;
    }
  }
  // An odd count pads the tag to a multiple of 4, inside its recorded size.
  return n % 2 == 0 || io->Write16(icUInt16Number(0));
}

// Switches the curve to floats. The new vector is allocated before anything is swapped, so running
// out of memory leaves the stored words usable. Does nothing when they are already decoded or the
// curve is empty.
void CIccTagCurve::Decode() const {
  if (m_raw.empty()) return;
  std::vector<icFloatNumber> vals(m_count);
  icU16BEtoFArray(m_raw.data(), vals.data(), vals.size());
  m_vals.swap(vals);
  std::vector<icUInt8Number>().swap(m_raw);
}

icFloatNumber CIccTagCurve::GetValue(icUInt32Number i) const {
  if (i >= m_count) return 0.0f;
  if (m_raw.empty()) return m_vals[i];
  // One entry is decoded in place, so single lookups neither allocate nor change the form held.
  return icU16toF(icGetBE16(m_raw.data() + 2 * size_t(i)));
}

const icFloatNumber* CIccTagCurve::GetValues() const {
  if (m_count == 0) return nullptr;
  Decode();
  return m_vals.data();
}

bool CIccTagCurve::SetSize(icUInt32Number n, icCurveFill fill) {
  try {
    // Needed for both fills: the zero fill keeps existing entries, and leftover stored words would
    // hide the new floats.
    Decode();
    if (fill == icCurveFillIdentity) {
      std::vector<icFloatNumber> vals(n);
      if (n == 1) {
        vals[0] = icFloatNumber(256.0 / 65535.0);
      } else {
        // For n = 3 this gives 0, 0.5, 1. One entry is handled apart because n - 1 would be a zero
        // divisor.
        for (icUInt32Number i = 0; i < n; ++i) vals[i] = icFloatNumber(i) / icFloatNumber(n - 1);
      }
      m_vals.swap(vals);
    } else {
      m_vals.resize(n, 0.0f);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_count = icUInt32Number(m_vals.size());
  return true;
}

bool CIccTagCurve::SetValue(icUInt32Number i, icFloatNumber v) {
  if (i >= m_count) return false;
  Decode();
  m_vals[i] = v;
  return true;
}

bool CIccTagCurve::SetValues(const icFloatNumber* values, icUInt32Number n) {
  if (n > 0 && !values) return false;
  try {
    std::vector<icFloatNumber> vals(values, values + n);
    m_vals.swap(vals);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::vector<icUInt8Number>().swap(m_raw);
  m_count = n;
  return true;
}

// Later calls to SetSize, SetValues or Read may replace the storage, so the pointer must not be
// kept across them.
icFloatNumber* CIccTagCurve::EditValues() {
  if (m_count == 0) return nullptr;
  Decode();
  return m_vals.data();
}

// ---- 'para' ----

icUInt32Number CIccTagParametricCurve::ParamCountOf(icUInt16Number functionType) {
  static const icUInt32Number kCounts[] = {1, 3, 4, 5, 7};
  return functionType < 5 ? kCounts[functionType] : 0;
}

bool CIccTagParametricCurve::Read(icUInt32Number size, CIccIO* io) {
  icTagTypeSignature type;
  icUInt16Number functionType, reserved2;
  if (size < 12 || !ReadTypeAndReserved(io, type) || !io->Read16(functionType) || !io->Read16(reserved2)) return false;
  uint64_t k;
  if (functionType < 5) {
    k = ParamCountOf(functionType);
    // Function type 3 has 5 parameters, so it needs a size of at least 12 + 20 = 32.
    if (12 + 4 * k > size) return false;  // bytes after the k parameters are ignored
  } else {
    // A type this reader does not know keeps every word of the tag.
    k = (uint64_t(size) - 12) / 4;
  }
  if (!icSourceHolds(io, k, 4)) return false;
  try {
    std::vector<icUInt32Number> raw(static_cast<size_t>(k));
    if (io->Read32(raw.data(), raw.size()) != raw.size()) return false;
    m_params.assign(raw.begin(), raw.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_type = functionType;
  m_reserved2 = reserved2;
  return true;
}

bool CIccTagParametricCurve::Write(CIccIO* io) const {
  if (!WriteTypeAndReserved(io) || !io->Write16(m_type) || !io->Write16(m_reserved2)) return false;
  for (icS15Fixed16Number p : m_params)
    if (!io->Write32(icUInt32Number(p))) return false;
  return true;
}

void CIccTagParametricCurve::SetFunctionType(icUInt16Number functionType) {
  m_type = functionType;
  m_params.assign(ParamCountOf(functionType), 0);
}

bool CIccTagParametricCurve::SetParam(icUInt32Number i, icS15Fixed16Number raw) {
  if (i >= m_params.size()) return false;
  m_params[i] = raw;
  return true;
}

// The caller's array must hold as many values as the current function type gave, so
// SetFunctionType comes first.
void CIccTagParametricCurve::SetParams(const icS15Fixed16Number* raw) {
  if (!raw) return;
  std::copy(raw, raw + m_params.size(), m_params.begin());
}
