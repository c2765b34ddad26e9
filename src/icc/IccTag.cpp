/*
 * Supplies refusing defaults for reading and writing, the eight-byte prefix that derived tags
 * share, and a view of the stream's kept bytes.
 */
#include "IccTag.h"

CIccTag* CIccTag::NewCopy() const { return new CIccTag(*this); }

bool CIccTag::Read(icUInt32Number, CIccIO*) { return false; }
bool CIccTag::Write(CIccIO*) const { return false; }

icSourceView CIccTag::SourceViewOf(const CIccIO* io) {
  icSourceView view;
  const auto& kept = io->KeptBytes();
  // 4095 kept bytes give an empty view, 4096 a usable one.
  if (kept && kept->size() >= kShareKeptFrom) view = {kept, 0};
  return view;
}

bool CIccTag::ReadTypeAndReserved(CIccIO* io, icTagTypeSignature& type) {
  return io->Read32(type) && io->Read32(m_nReserved);
}

bool CIccTag::WriteTypeAndReserved(CIccIO* io) const { return io->Write32(GetType()) && io->Write32(m_nReserved); }
