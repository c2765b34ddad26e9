#include "IccTag.h"

CIccTag* CIccTag::NewCopy() const { return new CIccTag(*this); }

bool CIccTag::Read(icUInt32Number, CIccIO*) { return false; }
bool CIccTag::Write(CIccIO*) const { return false; }

bool CIccTag::WriteTag(CIccIO* io) const {
  if (m_source.empty()) return Write(io);
  return io->Write8(m_source.data(), m_source.size()) == m_source.size();
}

bool CIccTag::ReadTypeAndReserved(CIccIO* io, icTagTypeSignature& type) {
  return io->Read32(type) && io->Read32(m_nReserved);
}

bool CIccTag::WriteTypeAndReserved(CIccIO* io) const {
  return io->Write32(GetType()) && io->Write32(m_nReserved);
}
