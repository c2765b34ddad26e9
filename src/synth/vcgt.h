// The video-card gamma table tag ('vcgt'), a type outside the ICC standard
// from which display software loads the graphics adapter's lookup table.
#pragma once

#include <vector>

#include "IccTag.h"
#include "frame/registry.h"
#include "tessokit.h"

class CIccTagVcgt : public CIccTag {
 public:
  enum Form : icUInt32Number { kTableForm = 0, kFormulaForm = 1 };

  // Table form, three channels of 256 two-byte entries, the identity ramp.
  CIccTagVcgt();

  CIccTag* NewCopy() const override { return new CIccTagVcgt(*this); }
  icTagTypeSignature GetType() const override { return icSigVcgtType; }
  const char* GetClassName() const override { return "CIccTagVcgt"; }
  // Reading is not offered: a 'vcgt' tag read from a profile is kept
  // verbatim as an unknown-type tag.
  bool Write(CIccIO* io) const override;

  icUInt32Number m_form = kTableForm;
  // Per channel (red, green, blue): gamma, minimum, maximum.
  icFloatNumber m_formula[9];
  icUInt16Number m_channels = 3;
  icUInt16Number m_entries = 256;
  icUInt16Number m_entrySize = 2;
  // Channel-major: every red entry, then green, then blue.
  std::vector<icUInt16Number> m_table;
};

namespace tesso {

// TessoSetVCGTTagLiner on the target's profile: replaces its 'vcgt' by the
// linear table form.
TessoError SetLinearVcgt(ProfileTarget& target);

}  // namespace tesso
