// Tag classes of fixed-size numbers, and the tag of every type the core
// does not model.
#pragma once

#include <vector>

#include "IccTag.h"

// 'XYZ ': an array of XYZNumbers, held raw as s15Fixed16.
class CIccTagXYZ : public CIccTag {
 public:
  explicit CIccTagXYZ(size_t entries = 1) : m_xyz(entries, icXYZNumber{0, 0, 0}) {}
  CIccTag* NewCopy() const override { return new CIccTagXYZ(*this); }
  icTagTypeSignature GetType() const override { return icSigXYZType; }
  const char* GetClassName() const override { return "CIccTagXYZ"; }
  bool Read(icUInt32Number size, CIccIO* io) override;
  bool Write(CIccIO* io) const override;

  size_t GetSize() const { return m_xyz.size(); }
  const icXYZNumber& operator[](size_t i) const { return m_xyz[i]; }
  void SetSize(size_t n);
  // False, unchanged, when i is out of range.
  bool Set(size_t i, const icXYZNumber& v);
  size_t HeldBytes() const override {
    return icHeapBytes(sizeof(*this)) + icHeapBytes(m_xyz.capacity() * sizeof(icXYZNumber));
  }

 private:
  std::vector<icXYZNumber> m_xyz;
};

// 'sf32': an array of s15Fixed16 numbers, held raw.
class CIccTagFixedNum : public CIccTag {
 public:
  explicit CIccTagFixedNum(size_t entries = 0) : m_vals(entries, 0) {}
  CIccTag* NewCopy() const override { return new CIccTagFixedNum(*this); }
  icTagTypeSignature GetType() const override { return icSigS15Fixed16ArrayType; }
  const char* GetClassName() const override { return "CIccTagFixedNum"; }
  bool Read(icUInt32Number size, CIccIO* io) override;
  bool Write(CIccIO* io) const override;

  size_t GetSize() const { return m_vals.size(); }
  icS15Fixed16Number operator[](size_t i) const { return m_vals[i]; }
  void SetSize(size_t n);
  // False, unchanged, when i is out of range.
  bool Set(size_t i, icS15Fixed16Number v);
  size_t HeldBytes() const override {
    return icHeapBytes(sizeof(*this)) + icHeapBytes(m_vals.capacity() * sizeof(icS15Fixed16Number));
  }

 private:
  std::vector<icS15Fixed16Number> m_vals;
};

// Any type the core does not model: its type signature and every byte
// after it, kept verbatim.
class CIccTagUnknown : public CIccTag {
 public:
  CIccTag* NewCopy() const override { return new CIccTagUnknown(*this); }
  icTagTypeSignature GetType() const override { return m_type; }
  const char* GetClassName() const override { return "CIccTagUnknown"; }
  bool IsVerbatim() const override { return true; }
  bool Read(icUInt32Number size, CIccIO* io) override;
  bool Write(CIccIO* io) const override;
  size_t HeldBytes() const override { return icHeapBytes(sizeof(*this)) + icHeapBytes(m_data.capacity()); }

  // The bytes after the type signature (the reserved word included).
  const std::vector<uint8_t>& Data() const { return m_data; }

 private:
  icTagTypeSignature m_type = 0;
  std::vector<uint8_t> m_data;
};
