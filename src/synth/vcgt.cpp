#include "synth/vcgt.h"

#include <cmath>

#include "frame/registry.h"
#include "frame/tagtable.h"
#include "IccProfile.h"
#include "IccUtil.h"
#include "tessokit.h"

namespace {

constexpr icTagSignature kSigVcgt = icSig("vcgt");

// s15Fixed16 of a formula value: clamped, halves rounded away from zero.
icS15Fixed16Number FormulaFixed(icFloatNumber v) {
  double d = v;
  if (std::isnan(d)) return 0;
  if (d < -32768.0) d = -32768.0;
  if (d > 32767.0) d = 32767.0;
  return icS15Fixed16Number(std::round(d * 65536.0));
}

}  // namespace

CIccTagVcgt::CIccTagVcgt() : m_formula{1, 0, 1, 1, 0, 1, 1, 0, 1}, m_table(size_t(m_channels) * m_entries) {
  for (size_t c = 0; c < m_channels; ++c)
    for (size_t i = 0; i < m_entries; ++i)
      m_table[c * m_entries + i] = icUInt16Number(double(i) / double(m_entries - 1) * 65535.0);
}

bool CIccTagVcgt::Write(CIccIO* io) const {
  if (!WriteTypeAndReserved(io) || !io->Write32(m_form)) return false;
  if (m_form == kTableForm) {
    const size_t n = size_t(m_channels) * m_entries;
    if (m_table.size() < n) return false;
    const icUInt16Number head[3] = {m_channels, m_entries, m_entrySize};
    return io->Write16(head, 3) == 3 && io->Write16(m_table.data(), n) == n;
  }
  if (m_form == kFormulaForm) {
    icUInt32Number raw[9];
    for (int i = 0; i < 9; ++i) raw[i] = icUInt32Number(FormulaFixed(m_formula[i]));
    return io->Write32(raw, 9) == 9;
  }
  return false;
}

namespace tesso {

TessoError SetLinearVcgt(ProfileTarget& target) {
  return Guard([&] {
    CIccProfile* p = target.Get();
    if (!p) return TessoErrorNoProfile;
    return ReplaceTag(*p, kSigVcgt, std::make_unique<CIccTagVcgt>());
  });
}

}  // namespace tesso

extern "C" TESSO_API TessoError TessoSetVCGTTagLiner(int32_t profile) {
  tesso::ProfileTarget target(profile);
  return tesso::SetLinearVcgt(target);
}
