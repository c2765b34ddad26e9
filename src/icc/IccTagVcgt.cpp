/*
 * Turns a 'vcgt' tag's bytes into a table or formula model, writes that model back and evaluates
 * it as a curve. Reading buffers the tag's bytes and hands them to one parser, whose result is
 * copied into the members; the setters fill the same members directly. The form word and the
 * unknown flag together decide which members count, so data of the inactive form may linger.
 * Evaluation and sampling ask GetForm first, and its checks are what keep their table indexing in
 * range.
 */
#include "IccTagVcgt.h"

#include <algorithm>
#include <cmath>

#include "IccByteReader.h"
#include "IccUtil.h"

namespace {

// s15Fixed16 of a formula value: clamped, halves rounded away from zero.
icS15Fixed16Number FormulaFixed(icFloatNumber v) {
  // NaN and out-of-range values are dealt with first because converting them to a 32-bit integer
  // would be undefined. The upper limit 32767 gives 2147418112, which still fits; 0.5 gives 32768.
  double d = v;
  if (std::isnan(d)) return 0;
  if (d < -32768.0) d = -32768.0;
  if (d > 32767.0) d = 32767.0;
  return icS15Fixed16Number(std::round(d * 65536.0));
}

}  // namespace

// The form starts as Unknown and is set only once a branch has all its data, so every early return
// reports Unknown, with whatever header words were already read.
IccVcgtContent icParseVcgt(const uint8_t* data, size_t size) {
  IccVcgtContent c;
  CIccByteReader in(data, size);
  uint32_t type;
  if (!in.U32(&type) || !in.U32(&c.reserved) || !in.U32(&c.storedForm)) return c;
  if (c.storedForm == CIccTagVcgt::kTableForm) {
    uint16_t channels, entries, entrySize;
    if (!in.U16(&channels) || !in.U16(&entries) || !in.U16(&entrySize)) return c;
    if ((channels != 1 && channels != 3) || entries == 0 || (entrySize != 1 && entrySize != 2)) return c;
    const size_t values = size_t(channels) * entries;  // at most 3 x 65535
    // Checked before the resize, so the counts in the header cannot cause an allocation larger
    // than the bytes present justify.
    if (!in.Holds(values, entrySize)) return c;
    c.table.resize(values);
    if (entrySize == 2) {
      in.Array(c.table.data(), values);
    } else {
      // One-byte entries are widened but not scaled: 255 stays 255, and the entry size later
      // selects the divisor.
      std::vector<uint8_t> narrow(values);
      in.Array(narrow.data(), values);
      std::copy(narrow.begin(), narrow.end(), c.table.begin());
    }
    c.channels = channels;
    c.entries = entries;
    c.entrySize = entrySize;
    c.form = IccVcgtContent::Form::Table;
  } else if (c.storedForm == CIccTagVcgt::kFormulaForm) {
    uint32_t raw[9];
    if (!in.Array(raw, 9)) return c;
    // The cast restores the sign: 0xFFFF8000 becomes -32768, which is -0.5.
    for (int i = 0; i < 9; ++i) c.formula[i] = icFtoD(icS15Fixed16Number(raw[i]));
    c.form = IccVcgtContent::Form::Formula;
  }
  return c;
}

// The table's size uses the channel and entry counts, which works because those members are
// declared, and so initialised, before it.
CIccTagVcgt::CIccTagVcgt() : m_formula{1, 0, 1, 1, 0, 1, 1, 0, 1}, m_table(size_t(m_channels) * m_entries) {
  for (size_t c = 0; c < m_channels; ++c)
    for (size_t i = 0; i < m_entries; ++i)
      m_table[c * m_entries + i] = icUInt16Number(double(i) / double(m_entries - 1) * 65535.0);
}

bool CIccTagVcgt::Read(icUInt32Number size, CIccIO* io) {
  if (size < 4 || !icSourceHolds(io, size, 1)) return false;
  std::vector<uint8_t> bytes(size);
  if (io->Read8(bytes.data(), bytes.size()) != bytes.size()) return false;
  // Members change only from here on, so a failed read leaves the tag as it was.
  IccVcgtContent c = icParseVcgt(bytes.data(), bytes.size());
  SetReserved(c.reserved);
  m_form = c.storedForm;
  m_unknown = c.form == IccVcgtContent::Form::Unknown;
  // Other forms leave the earlier formula numbers in place, while the table and its counts are
  // always replaced.
  if (c.form == IccVcgtContent::Form::Formula) std::copy(c.formula, c.formula + 9, m_formula);
  m_channels = c.channels;
  m_entries = c.entries;
  m_entrySize = c.entrySize;
  m_table = std::move(c.table);
  return true;
}

bool CIccTagVcgt::Write(CIccIO* io) const {
  if (m_unknown) return false;
  if (!WriteTypeAndReserved(io) || !io->Write32(m_form)) return false;
  if (m_form == kTableForm) {
    const size_t n = size_t(m_channels) * m_entries;
    if (m_table.size() < n || (m_entrySize != 1 && m_entrySize != 2)) return false;
    const icUInt16Number head[3] = {m_channels, m_entries, m_entrySize};
    if (io->Write16(head, 3) != 3) return false;
    if (m_entrySize == 2) return io->Write16(m_table.data(), n) == n;
    std::vector<uint8_t> narrow(n);
    // Saturates instead of wrapping: 300 is written as 255, not 44.
    for (size_t i = 0; i < n; ++i) narrow[i] = uint8_t(std::min<icUInt16Number>(m_table[i], 255));
    return io->Write8(narrow.data(), n) == n;
  }
  if (m_form == kFormulaForm) {
    icUInt32Number raw[9];
    for (int i = 0; i < 9; ++i) raw[i] = icUInt32Number(FormulaFixed(m_formula[i]));
    return io->Write32(raw, 9) == 9;
  }
  return false;
}

IccVcgtContent::Form CIccTagVcgt::GetForm() const {
  if (m_unknown) return IccVcgtContent::Form::Unknown;
  if (m_form == kFormulaForm) return IccVcgtContent::Form::Formula;
  // A table set with 0 entries therefore counts as Unknown.
  if (m_form == kTableForm && (m_channels == 1 || m_channels == 3) && m_entries > 0 &&
      (m_entrySize == 1 || m_entrySize == 2) && m_table.size() >= size_t(m_channels) * m_entries)
    return IccVcgtContent::Form::Table;
  return IccVcgtContent::Form::Unknown;
}

bool CIccTagVcgt::Evaluate(int channel, double x, double& out) const {
  if (channel < 0 || channel > 2) return false;
  const IccVcgtContent::Form form = GetForm();
  if (form == IccVcgtContent::Form::Unknown) return false;
  x = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
  double v;
  if (form == IccVcgtContent::Form::Formula) {
    const double gamma = m_formula[3 * channel], lo = m_formula[3 * channel + 1], hi = m_formula[3 * channel + 2];
    double t = std::pow(x, gamma);  // 0^0 = 1; 0 to a negative power is infinite
    // With x = 0 and gamma -1 the power is infinite and becomes 1.
    t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    v = lo + (hi - lo) * t;
  } else {
    const icUInt16Number* t = m_table.data() + (m_channels == 1 ? 0 : size_t(channel) * m_entries);
    const double scale = m_entrySize == 1 ? 255.0 : 65535.0;
    const double pos = x * double(m_entries - 1);
    // With 256 entries, x = 0.5 gives position 127.5, halfway between entries 127 and 128; x = 1
    // gives 255, which has no right neighbour and is used alone.
    const size_t i = std::min(size_t(pos), size_t(m_entries - 1));
    const double frac = pos - double(i);
    v = i + 1 < m_entries ? t[i] + (double(t[i + 1]) - t[i]) * frac : t[i];
    v /= scale;
  }
  out = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
  return true;
}

bool CIccTagVcgt::Sample(int channel, size_t count, double* out) const {
  const IccVcgtContent::Form form = GetForm();
  if (channel < 0 || channel > 2 || form == IccVcgtContent::Form::Unknown) return false;
  // Reads the entries directly, which avoids rounding in the interpolation positions.
  if (form == IccVcgtContent::Form::Table && count == m_entries) {
    const icUInt16Number* t = m_table.data() + (m_channels == 1 ? 0 : size_t(channel) * m_entries);
    const double scale = m_entrySize == 1 ? 255.0 : 65535.0;
    for (size_t i = 0; i < count; ++i) out[i] = std::min(t[i] / scale, 1.0);
    return true;
  }
  // Evaluate's result can be ignored because channel and form were checked above. A count of 0
  // writes nothing and succeeds.
  for (size_t i = 0; i < count; ++i) Evaluate(channel, count > 1 ? double(i) / double(count - 1) : 0.0, out[i]);
  return true;
}

void CIccTagVcgt::SetTable(icUInt16Number entries, std::vector<icUInt16Number> table) {
  m_form = kTableForm;
  m_unknown = false;
  m_channels = 3;
  m_entries = entries;
  m_entrySize = 2;
  m_table = std::move(table);
  // Pads a short table with zeros and drops surplus values, so 256 entries always hold 768 values.
  m_table.resize(size_t(3) * entries);
}

void CIccTagVcgt::SetFormula(const double (&formula)[9]) {
  m_form = kFormulaForm;
  m_unknown = false;
  for (int i = 0; i < 9; ++i) m_formula[i] = icFloatNumber(formula[i]);
}
