/*
 * Moves number arrays and unmodelled tags between a stream and memory. Each reader derives its
 * item count from the tag's recorded size, checks that the source can back it and only then
 * allocates. The number arrays hold raw 32-bit patterns, so a value that is read and written
 * unchanged keeps its bits.
 */
#include "IccTagBasic.h"

// ---- 'XYZ ' ----

bool CIccTagXYZ::Read(icUInt32Number size, CIccIO* io) {
  icTagTypeSignature type;
  if (size < 20 || !ReadTypeAndReserved(io, type)) return false;
  // Whole triples only: size 40 gives 32 / 12 = 2, and the last 8 bytes stay unread.
  uint64_t k = (uint64_t(size) - 8) / 12;
  if (!icSourceHolds(io, k, 12)) return false;
  std::vector<icUInt32Number> raw(size_t(k) * 3);
  if (io->Read32(raw.data(), raw.size()) != raw.size()) return false;
  // The array changes only after every word has arrived, so a short source leaves the old values
  // in place.
  m_xyz.resize(size_t(k));
  for (size_t i = 0; i < m_xyz.size(); ++i)
    m_xyz[i] = {icS15Fixed16Number(raw[3 * i]), icS15Fixed16Number(raw[3 * i + 1]), icS15Fixed16Number(raw[3 * i + 2])};
  return true;
}

bool CIccTagXYZ::Write(CIccIO* io) const {
  if (!WriteTypeAndReserved(io)) return false;
  for (const icXYZNumber& v : m_xyz) {
    icUInt32Number raw[3] = {icUInt32Number(v.X), icUInt32Number(v.Y), icUInt32Number(v.Z)};
    if (io->Write32(raw, 3) != 3) return false;
  }
  return true;
}

void CIccTagXYZ::SetSize(size_t n) { m_xyz.resize(n, icXYZNumber{0, 0, 0}); }

bool CIccTagXYZ::Set(size_t i, const icXYZNumber& v) {
  if (i >= m_xyz.size()) return false;
  m_xyz[i] = v;
  return true;
}

// ---- 'sf32' ----

bool CIccTagFixedNum::Read(icUInt32Number size, CIccIO* io) {
  icTagTypeSignature type;
  if (size < 12 || !ReadTypeAndReserved(io, type)) return false;
  uint64_t k = (uint64_t(size) - 8) / 4;
  if (!icSourceHolds(io, k, 4)) return false;
  std::vector<icUInt32Number> raw(static_cast<size_t>(k));
  if (io->Read32(raw.data(), raw.size()) != raw.size()) return false;
  m_vals.assign(raw.begin(), raw.end());
  return true;
}

bool CIccTagFixedNum::Write(CIccIO* io) const {
  if (!WriteTypeAndReserved(io)) return false;
  std::vector<icUInt32Number> raw(m_vals.begin(), m_vals.end());
  return io->Write32(raw.data(), raw.size()) == raw.size();
}

void CIccTagFixedNum::SetSize(size_t n) { m_vals.resize(n, 0); }

bool CIccTagFixedNum::Set(size_t i, icS15Fixed16Number v) {
  if (i >= m_vals.size()) return false;
  m_vals[i] = v;
  return true;
}

// ---- unknown types ----

bool CIccTagUnknown::Read(icUInt32Number size, CIccIO* io) {
  if (size < 4 || !io->Read32(m_type)) return false;
  uint64_t n = uint64_t(size) - 4;
  if (!icSourceHolds(io, n, 1)) return false;
  m_data.resize(size_t(n));
  return io->Read8(m_data.data(), m_data.size()) == m_data.size();
}

bool CIccTagUnknown::Write(CIccIO* io) const {
  // m_data already begins with the reserved word; going through WriteTypeAndReserved here would
  // emit that word twice.
  return io->Write32(m_type) && io->Write8(m_data.data(), m_data.size()) == m_data.size();
}
