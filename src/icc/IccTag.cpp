#include "IccTag.h"

CIccTag* CIccTag::NewCopy() const { return new CIccTag(*this); }

bool CIccTag::Read(icUInt32Number, CIccIO*) { return false; }
bool CIccTag::Write(CIccIO*) const { return false; }

const std::vector<uint8_t>& CIccTag::SourceBytes() const {
  if (const auto* shared = std::get_if<1>(&m_source)) return **shared;
  return std::get<0>(m_source);
}

void CIccTag::KeepSourceBytes(std::vector<uint8_t> bytes) {
  m_sourceFresh = bytes.size() >= kShareSourceFrom;
  if (m_sourceFresh) m_source = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  else m_source = std::move(bytes);
}

icSourceView CIccTag::TakeSourceView(const CIccIO* io) {
  icSourceView view;
  const auto* shared = std::get_if<1>(&m_source);
  if (m_sourceFresh && shared) view = {*shared, io->Tell()};
  m_sourceFresh = false;
  return view;
}

bool CIccTag::WriteTag(CIccIO* io) const {
  const std::vector<uint8_t>& kept = SourceBytes();
  if (kept.empty()) return Write(io);
  return io->Write8(kept.data(), kept.size()) == kept.size();
}

bool CIccTag::ReadTypeAndReserved(CIccIO* io, icTagTypeSignature& type) {
  return io->Read32(type) && io->Read32(m_nReserved);
}

bool CIccTag::WriteTypeAndReserved(CIccIO* io) const {
  return io->Write32(GetType()) && io->Write32(m_nReserved);
}
