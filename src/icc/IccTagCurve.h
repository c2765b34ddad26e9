// The two one-dimensional curve tag types: 'curv' (sampled table or gamma)
// and 'para' (ICC parametric function). Both serve as TRC tags and as the
// curves inside LUT tags.
#pragma once

#include <vector>

#include "IccTag.h"

// Common base of the curve classes: what a slot of a LUT tag's curve set
// holds.
class CIccCurve : public CIccTag {
 public:
  // An independent deep copy, typed as a curve.
  CIccCurve* NewCopy() const override = 0;

 protected:
  CIccCurve() = default;
  CIccCurve(const CIccCurve&) = default;
};

// How SetSize fills a 'curv'.
enum icCurveFill {
  icCurveFillZero,      // new entries 0, existing entries kept
  icCurveFillIdentity,  // every entry set to the identity ramp
};

// 'curv': n single-precision values, normalised to 0 ... 1.
//   n = 0   identity;
//   n = 1   gamma, held as the stored u8Fixed8 number read as a uInt16 / 65535
//           (gamma × 256 / 65535);
//   n >= 2  outputs over inputs evenly spaced in 0 ... 1.
class CIccTagCurve : public CIccCurve {
 public:
  CIccTagCurve() = default;
  CIccTagCurve* NewCopy() const override { return new CIccTagCurve(*this); }
  icTagTypeSignature GetType() const override { return icSigCurveType; }
  const char* GetClassName() const override { return "CIccTagCurve"; }
  bool Read(icUInt32Number size, CIccIO* io) override;
  // 12 + 2n bytes, then two zero bytes when n is odd (inside the tag).
  bool Write(CIccIO* io) const override;
  size_t HeldBytes() const override {
    return icHeapBytes(sizeof(*this)) + icHeapBytes(m_raw.capacity()) +
           icHeapBytes(m_vals.capacity() * sizeof(icFloatNumber));
  }

  icUInt32Number GetSize() const { return m_count; }
  // Entry i; 0 when i is out of range.
  icFloatNumber GetValue(icUInt32Number i) const;
  icFloatNumber operator[](icUInt32Number i) const { return GetValue(i); }
  // All n entries (null when n = 0). A curve read from a source holds its
  // entries as stored until they are first asked for all at once: this
  // decodes them, and throws std::bad_alloc when memory runs out.
  const icFloatNumber* GetValues() const;

  // Makes n entries (see icCurveFill). The identity ramp is i / (n - 1) in
  // single precision; for n = 1 it is 256 / 65535 (gamma 1.0). False, with
  // the curve unchanged, when memory runs out.
  bool SetSize(icUInt32Number n, icCurveFill fill = icCurveFillZero);
  // Sets entry i; false when i is out of range.
  bool SetValue(icUInt32Number i, icFloatNumber v);
  // Replaces every entry: the curve gets n values copied from values (which
  // may be null only when n = 0). False, unchanged, when memory runs out.
  bool SetValues(const icFloatNumber* values, icUInt32Number n);
  // Mutable access to the GetSize() entries (null when there are none).
  icFloatNumber* EditValues();

 private:
  // Decodes the entries still held as stored.
  void Decode() const;

  icUInt32Number m_count = 0;
  // Decoded entries (empty while m_raw holds them).
  mutable std::vector<icFloatNumber> m_vals;
  // The entries as stored (2 bytes big-endian each) until decoded.
  mutable std::vector<icUInt8Number> m_raw;
};

// 'para': an ICC parametric curve. The parameters are held raw, as the
// s15Fixed16 numbers of the file; the function is never evaluated here.
class CIccTagParametricCurve : public CIccCurve {
 public:
  // The type of a new object: no parameters, 12 bytes written.
  static constexpr icUInt16Number kNoFunction = 0xFFFF;

  CIccTagParametricCurve() = default;
  CIccTagParametricCurve* NewCopy() const override { return new CIccTagParametricCurve(*this); }
  icTagTypeSignature GetType() const override { return icSigParametricCurveType; }
  const char* GetClassName() const override { return "CIccTagParametricCurve"; }
  bool Read(icUInt32Number size, CIccIO* io) override;
  // 12 + 4k bytes.
  bool Write(CIccIO* io) const override;
  size_t HeldBytes() const override {
    return icHeapBytes(sizeof(*this)) + icHeapBytes(m_params.capacity() * sizeof(icS15Fixed16Number));
  }

  // Number of parameters of function types 0 ... 4 (1, 3, 4, 5, 7); 0 for
  // any other type.
  static icUInt32Number ParamCountOf(icUInt16Number functionType);

  icUInt16Number GetFunctionType() const { return m_type; }
  icUInt32Number GetNumParam() const { return icUInt32Number(m_params.size()); }
  // Parameter i, raw; 0 when i is out of range.
  icS15Fixed16Number GetParam(icUInt32Number i) const { return i < m_params.size() ? m_params[i] : 0; }
  // All GetNumParam() parameters (null when there are none).
  const icS15Fixed16Number* GetParams() const { return m_params.empty() ? nullptr : m_params.data(); }

  // Sets the function type; the parameter count follows from it
  // (ParamCountOf) and every parameter becomes 0.
  void SetFunctionType(icUInt16Number functionType);
  // Sets parameter i (raw); false when i is out of range.
  bool SetParam(icUInt32Number i, icS15Fixed16Number raw);
  // Sets all GetNumParam() parameters from raw (not null unless the count is 0).
  void SetParams(const icS15Fixed16Number* raw);

  // Bytes 10-11: kept on reading, written back; 0 when new.
  icUInt16Number GetReserved2() const { return m_reserved2; }

 private:
  icUInt16Number m_type = kNoFunction;
  icUInt16Number m_reserved2 = 0;
  std::vector<icS15Fixed16Number> m_params;
};
