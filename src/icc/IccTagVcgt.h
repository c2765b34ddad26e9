// The video-card gamma table tag ('vcgt'), a type outside the ICC standard
// from which display software loads the graphics adapter's lookup table.
//
// Two forms are read and written: a table (one channel for all three, or
// red, green and blue; entries of 1 or 2 bytes) and a formula (gamma,
// minimum and maximum per channel). Any other content is kept as it came and
// reported as an unknown form: it is written back from its source bytes and
// never evaluated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IccTag.h"

// The content of a 'vcgt' tag's bytes, as icParseVcgt finds it.
struct IccVcgtContent {
  enum class Form { Table, Formula, Unknown };
  Form form = Form::Unknown;
  icUInt32Number storedForm = 0;                            // the form word (bytes 8-11), 0 when absent
  icUInt32Number reserved = 0;                              // bytes 4-7
  icUInt16Number channels = 0, entries = 0, entrySize = 0;  // table form
  std::vector<icUInt16Number> table;                        // channel-major, as stored (0 ... 255 for 1-byte entries)
  icFloatNumber formula[9] = {};                            // per channel: gamma, minimum, maximum
};

// Reads the tag's bytes (from its type signature on) into their content;
// never looks past size. A table needs 1 or 3 channels, at least one entry,
// entries of 1 or 2 bytes and all its entries within the bytes (bytes after
// them are allowed); a formula needs its nine numbers. Anything else is the
// unknown form.
IccVcgtContent icParseVcgt(const uint8_t* data, size_t size);

class CIccTagVcgt : public CIccTag {
 public:
  enum Form : icUInt32Number { kTableForm = 0, kFormulaForm = 1 };
  // What a table may hold: at most 65535 entries (the count is 16-bit).
  static constexpr size_t kMaxEntries = 65535;

  // Table form, three channels of 256 two-byte entries, the identity ramp.
  CIccTagVcgt();

  CIccTag* NewCopy() const override { return new CIccTagVcgt(*this); }
  icTagTypeSignature GetType() const override { return icSigVcgtType; }
  const char* GetClassName() const override { return "CIccTagVcgt"; }
  // Reads any tag of this type: content that is neither form reads as the
  // unknown form. Fails only on a source shorter than size (or size < 4).
  bool Read(icUInt32Number size, CIccIO* io) override;
  // Table and formula forms; the unknown form cannot be written from the
  // model (it is written from its kept bytes).
  bool Write(CIccIO* io) const override;

  IccVcgtContent::Form GetForm() const;
  // The value of channel 0, 1 or 2 (red, green, blue) at x in 0 ... 1 (x is
  // clamped): the table by linear interpolation (a one-channel table serves
  // all three), the formula as min + (max - min) * x^gamma. The result is
  // clamped to 0 ... 1, the range of a card's ramp. False for the unknown
  // form or another channel.
  bool Evaluate(int channel, double x, double& out) const;
  // The channel at count evenly spaced inputs 0, 1/(count-1), ..., 1 (one
  // input, 0, for count 1); with count equal to the table's entries, the
  // entries themselves. False as Evaluate.
  bool Sample(int channel, size_t count, double* out) const;
  size_t HeldBytes() const override {
    return icHeapBytes(sizeof(*this)) + icHeapBytes(m_table.capacity() * sizeof(icUInt16Number));
  }
  // Replaces the content by a three-channel table of 16-bit entries
  // (channel-major, entries per channel).
  void SetTable(icUInt16Number entries, std::vector<icUInt16Number> table);
  // Replaces the content by the formula form: per channel (red, green,
  // blue) gamma, minimum and maximum.
  void SetFormula(const double (&formula)[9]);

  // The stored form word, and a table's counts and entries (channel-major,
  // as stored: 0 ... 255 for 1-byte entries).
  icUInt32Number StoredForm() const { return m_form; }
  icUInt16Number Channels() const { return m_channels; }
  icUInt16Number Entries() const { return m_entries; }
  icUInt16Number EntrySize() const { return m_entrySize; }
  const std::vector<icUInt16Number>& Table() const { return m_table; }
  // A formula's gamma, minimum and maximum of channel 0, 1 or 2.
  void FormulaOf(int channel, double& gamma, double& minimum, double& maximum) const {
    gamma = m_formula[3 * channel];
    minimum = m_formula[3 * channel + 1];
    maximum = m_formula[3 * channel + 2];
  }

 private:
  icUInt32Number m_form = kTableForm;
  // Per channel (red, green, blue): gamma, minimum, maximum.
  icFloatNumber m_formula[9];
  icUInt16Number m_channels = 3;
  icUInt16Number m_entries = 256;
  icUInt16Number m_entrySize = 2;
  // Channel-major: every red entry, then green, then blue.
  std::vector<icUInt16Number> m_table;
  // Read content that is neither form.
  bool m_unknown = false;
};
