// The LUT tag types: 'mft1' (lut8Type), 'mft2' (lut16Type), 'mAB '
// (lutAtoBType) and 'mBA ' (lutBtoAType), and the blocks they are made of:
// curve sets, a colour lookup table (CLUT) and a matrix.
//
// Every tag here derives from CIccMBB, which owns the blocks. Reading
// members are const; members that change a tag or hand out a mutable block
// are reached only through the profile's EditTag (see IccTag.h).
#pragma once

#include <memory>
#include <vector>

#include "IccTag.h"
#include "IccTagCurve.h"

// Most input dimensions a CLUT can have (its grid-count array).
constexpr icUInt32Number icMaxCLUTDimensions = 16;
// Most values (grid points × output channels) one CLUT may hold in memory,
// whether read or built by code: 2^28 values, 1 GiB of single precision.
constexpr icUInt64Number icMaxCLUTValues = icUInt64Number(1) << 28;
// Table entries of a lut8Type input or output table.
constexpr icUInt32Number icLut8TableEntries = 256;
// Largest entry count a lut16Type table can record.
constexpr icUInt32Number icLut16MaxTableEntries = 65535;

// A fixed number of curve slots, each empty or owning one curve ('curv' or
// 'para').
class CIccCurveSet {
 public:
  explicit CIccCurveSet(icUInt32Number slots) : m_slots(slots) {}
  CIccCurveSet(const CIccCurveSet& other);  // deep copy
  CIccCurveSet& operator=(const CIccCurveSet&) = delete;

  icUInt32Number GetSize() const { return icUInt32Number(m_slots.size()); }
  // The curve in slot i; null when the slot is empty or i is out of range.
  const CIccCurve* GetCurve(icUInt32Number i) const;
  CIccCurve* EditCurve(icUInt32Number i);
  // Puts curve (may be null: empties the slot) into slot i; the set owns it
  // and destroys the slot's old curve. False when i is out of range: the
  // caller then keeps curve.
  bool SetCurve(icUInt32Number i, CIccCurve* curve);
  // True when every slot holds a curve.
  bool IsComplete() const;
  // The heap the set and its curves hold.
  size_t HeldBytes() const;

 private:
  std::vector<std::unique_ptr<CIccCurve>> m_slots;
};

// A 3×3 matrix with optional offsets, as single-precision values:
// m_e[0..8] = e00, e01, e02, e10, e11, e12, e20, e21, e22 (row-major),
// m_e[9..11] = the offsets e03, e13, e23.
class CIccMatrix {
 public:
  // The identity with zero offsets.
  explicit CIccMatrix(bool useConstants = true);

  icFloatNumber m_e[12];
  bool m_bUseConstants;
};

// A colour lookup table: nIn input dimensions (1 ... 16), each with its own
// grid count, and nOut single-precision values (normalised to 0 ... 1) per
// grid point. Grid point (i0, ..., i(nIn-1)) has index
// k = ((i0 × g1 + i1) × g2 + i2) ... × g(nIn-1) + i(nIn-1): the first input
// varies slowest. Its values are at k × nOut ... k × nOut + nOut - 1.
//
// A table read from a source holds its values as the file stores them (in
// the tag's kept source bytes when the profile reader kept them, else in a
// copy): an open profile holds its big tables once, not three times.
// Readers take values through GetValue and CopyValues, which decode into
// the caller's memory only, so reading never makes a table hold more than
// the profile reader counted. GetData() and EditData() decode the table
// into single precision for good (4 bytes per value; what a change needs),
// and throw std::bad_alloc when memory runs out. Writing values not yet
// decoded copies them as they are, which is what decoding and encoding them
// would give.
class CIccCLUT {
 public:
  // An empty table (no grid points) until Init succeeds. precision is the
  // bytes per value an 'mAB '/'mBA ' writes (1 or 2).
  CIccCLUT(icUInt8Number nIn, icUInt8Number nOut, icUInt8Number precision = 2);

  // Gives the first nIn dimensions gridPoints points each (the other grid
  // counts 0) and makes every value 0.
  bool Init(icUInt8Number gridPoints);
  // Copies the first nIn of the 16 grid counts (the rest 0); values 0.
  // Both Init forms fail, leaving the table as it was, when nIn is 0 or above
  // 16, when nOut is 0, when the values would exceed icMaxCLUTValues, or when
  // memory runs out.
  bool Init(const icUInt8Number gridPoints[16]);

  icUInt8Number GetInputDim() const { return m_nIn; }
  icUInt8Number GetOutputChannels() const { return m_nOut; }
  icUInt8Number GetPrecision() const { return m_precision; }
  void SetPrecision(icUInt8Number precision) { m_precision = precision; }
  // Grid count of dimension dim (0 for dim >= 16).
  icUInt8Number GridPoint(icUInt32Number dim) const { return dim < 16 ? m_grid[dim] : 0; }
  // The 16 grid counts (those of unused dimensions as read, else 0).
  const icUInt8Number* GridPoints() const { return m_grid; }
  // N, the number of grid points.
  icUInt64Number NumPoints() const { return m_points; }
  // N × nOut.
  icUInt64Number NumValues() const { return m_values; }
  // The NumValues() values (null when there are none). Both decode values
  // still held as stored, for good: the table then holds 4 bytes per value.
  const icFloatNumber* GetData() const;
  icFloatNumber* EditData();
  // Value i of the table; 0 when out of range. Decodes nothing else.
  icFloatNumber GetValue(icUInt64Number i) const;
  // Values first ... first + n - 1 into out, in single precision, decoded
  // from the stored bytes when they are still held so and kept as they are:
  // a reader that asks for every value holds nothing more. False (out
  // untouched) when they pass the last value.
  bool CopyValues(icUInt64Number first, size_t n, icFloatNumber* out) const;
  // The NumValues() values when the table holds them decoded (made by code,
  // or changed); null while they are held as stored, or when there are none.
  // Decodes nothing.
  const icFloatNumber* DecodedData() const { return m_raw || m_data.empty() ? nullptr : m_data.data(); }
  // The heap the table holds, values held as stored counted only when they
  // are the table's own copy (not a range of a tag's kept bytes).
  size_t HeldBytes() const;
  // False when i is out of range.
  bool SetValue(icUInt64Number i, icFloatNumber v);

  // The number of grid points (the product of the first nIn grid counts)
  // and of values (points × nOut). False when nIn is 0 or above 16, when
  // nOut is 0 (grid points without values are no table, and would let a
  // reader's work run past the values that back it), when the points or
  // values exceed icMaxCLUTValues, or the values exceed maxValues. Never
  // overflows.
  static bool Count(const icUInt8Number grid[16], icUInt8Number nIn, icUInt8Number nOut, icUInt64Number maxValues,
                    icUInt64Number& points, icUInt64Number& values);

  // The table as lut8Type/lut16Type store it: g points in every dimension,
  // values of bytesPerValue (1 or 2), no head. The reader refuses a table
  // that needs more than bytesLeft bytes or than the source holds.
  // With a view of the tag's kept bytes, values that lie in them are
  // referred to there instead of copied.
  bool ReadTable(CIccIO* io, icUInt8Number g, icUInt32Number bytesPerValue, icUInt64Number bytesLeft);
  bool ReadTable(CIccIO* io, icUInt8Number g, icUInt32Number bytesPerValue, icUInt64Number bytesLeft,
                 const icSourceView& view);
  bool WriteTable(CIccIO* io, icUInt32Number bytesPerValue) const;
  // The CLUT element of 'mAB '/'mBA ': 16 grid bytes, precision, 3 padding
  // bytes, values. bytesLeft counts from the element's first byte.
  bool ReadElement(CIccIO* io, icUInt64Number bytesLeft);
  bool ReadElement(CIccIO* io, icUInt64Number bytesLeft, const icSourceView& view);
  bool WriteElement(CIccIO* io) const;

 private:
  bool Allocate(const icUInt8Number grid[16], icUInt64Number maxValues);
  // Takes the grid and the values of bytesPerValue each at the stream's
  // position, as many as the grid needs, refusing more than the tag
  // (bytesLeft) and the source back.
  bool ReadValues(CIccIO* io, const icUInt8Number grid[16], icUInt32Number bytesPerValue, icUInt64Number bytesLeft,
                  const icSourceView& view);
  // Decodes the values still held as stored.
  void Decode() const;
  // The stored values (m_rawBytes each) when they are not decoded yet.
  const icUInt8Number* Raw() const { return m_raw ? m_raw->data() + m_rawOffset : nullptr; }

  icUInt8Number m_nIn, m_nOut, m_precision;
  icUInt8Number m_grid[16] = {};
  icUInt64Number m_points = 0;  // N
  icUInt64Number m_values = 0;  // N × nOut
  // Decoded values (empty while m_raw holds them).
  mutable std::vector<icFloatNumber> m_data;
  // Values as stored, at m_rawOffset in shared, immutable bytes; null once
  // decoded, or for a table made by code.
  mutable std::shared_ptr<const std::vector<icUInt8Number>> m_raw;
  size_t m_rawOffset = 0;
  icUInt8Number m_rawBytes = 0;
};

// Common base of the four LUT tag classes: nIn and nOut, three optional
// curve sets A, M and B, an optional CLUT and an optional matrix, all owned.
// The slot count of each set depends on the class (Slots*()).
class CIccMBB : public CIccTag {
 public:
  ~CIccMBB() override;
  CIccMBB& operator=(const CIccMBB&) = delete;
  CIccMBB* NewCopy() const override = 0;
  bool IsMBBType() const override { return true; }
  size_t HeldBytes() const override;
  const char* GetClassName() const override { return "CIccMBB"; }

  // Discards every block and sets the channel counts.
  void Init(icUInt8Number nIn, icUInt8Number nOut);
  icUInt8Number InputChannels() const { return m_nIn; }
  icUInt8Number OutputChannels() const { return m_nOut; }

  // Slots of each curve set for this class and these channel counts.
  virtual icUInt32Number SlotsA() const = 0;
  virtual icUInt32Number SlotsM() const = 0;
  virtual icUInt32Number SlotsB() const = 0;

  // Curve sets: null when absent.
  const CIccCurveSet* GetCurvesA() const { return m_curvesA.get(); }
  const CIccCurveSet* GetCurvesM() const { return m_curvesM.get(); }
  const CIccCurveSet* GetCurvesB() const { return m_curvesB.get(); }
  // The existing set, or a new one of empty slots.
  CIccCurveSet* NewCurvesA();
  CIccCurveSet* NewCurvesM();
  CIccCurveSet* NewCurvesB();
  // The existing set for editing; null when absent.
  CIccCurveSet* EditCurvesA();
  CIccCurveSet* EditCurvesM();
  CIccCurveSet* EditCurvesB();

  // Matrix: null when absent. NewMatrix returns the existing one or makes
  // the identity with zero offsets in use.
  const CIccMatrix* GetMatrix() const { return m_matrix.get(); }
  CIccMatrix* NewMatrix();
  CIccMatrix* EditMatrix();

  // CLUT: null when absent. NewCLUT returns the existing one unchanged, or
  // makes one with nIn and nOut of the tag, all values 0; null when it
  // cannot be made (see CIccCLUT::Init).
  const CIccCLUT* GetCLUT() const { return m_clut.get(); }
  CIccCLUT* NewCLUT(icUInt8Number gridPoints, icUInt8Number precision = 2);
  CIccCLUT* NewCLUT(const icUInt8Number gridPoints[16], icUInt8Number precision = 2);
  CIccCLUT* EditCLUT();

 protected:
  CIccMBB() = default;
  CIccMBB(const CIccMBB& other);  // deep copy

  // Discards every block and sets the channel counts, for the readers.
  void Reset(icUInt8Number nIn, icUInt8Number nOut);

  icUInt8Number m_nIn = 0, m_nOut = 0;
  std::unique_ptr<CIccCurveSet> m_curvesA, m_curvesM, m_curvesB;
  std::unique_ptr<CIccMatrix> m_matrix;
  std::unique_ptr<CIccCLUT> m_clut;
};

// What 'mft1' and 'mft2' share: the nine raw s15Fixed16 matrix values that
// the file holds (written exactly as held, whatever the colour spaces), the
// padding byte 11, and the arrangement of the tables: the input tables are
// the B set (nIn slots), the output tables the A set (nOut slots); the M set
// is unused. GetMatrix() is an optional single-precision copy that library
// code may keep beside the raw values; it is not written.
class CIccTagLutMft : public CIccMBB {
 public:
  icUInt32Number SlotsA() const override { return m_nOut; }
  icUInt32Number SlotsM() const override { return m_nIn; }
  icUInt32Number SlotsB() const override { return m_nIn; }

  // e00 ... e22 row-major, raw; the identity in a new tag.
  const icS15Fixed16Number* GetLutMatrix() const { return m_lutMatrix; }
  void SetLutMatrix(const icS15Fixed16Number raw[9]);
  // Byte 11 of the tag: kept on reading, written back; 0 when new.
  icUInt8Number GetPad() const { return m_pad; }
  // The reader of both types; GetType() tells them apart.
  bool Read(icUInt32Number size, CIccIO* io) override;

 protected:
  CIccTagLutMft();
  CIccTagLutMft(const CIccTagLutMft&) = default;

  // The common head after the type and reserved word: nIn, nOut, g, padding
  // and the matrix. Refuses nIn of 0 or above 16.
  bool ReadHead(CIccIO* io, icUInt8Number& g);
  // Checks that the tag can be written: both table sets complete, each table
  // a 'curv' of entries (exactly lut8Entries of them when not 0) and of one
  // length per set, at most icLut16MaxTableEntries, and a CLUT with one grid
  // count in every dimension. Gives the two table lengths.
  bool CanWrite(icUInt32Number lut8Entries, icUInt32Number& nInEntries, icUInt32Number& nOutEntries) const;
  bool WriteHead(CIccIO* io) const;
  // Reads count tables of entries values of bytesPerValue into a new set.
  bool ReadTables(CIccIO* io, icUInt64Number tagEnd, icUInt32Number count, icUInt32Number entries,
                  icUInt32Number bytesPerValue, std::unique_ptr<CIccCurveSet>& set);
  static bool WriteTables(CIccIO* io, const CIccCurveSet& set, icUInt32Number bytesPerValue);

  icS15Fixed16Number m_lutMatrix[9];
  icUInt8Number m_pad = 0;
};

// 'mft1': 8-bit tables of 256 entries and an 8-bit CLUT with one grid count
// g in every dimension. 48 + 256·nIn + g^nIn·nOut + 256·nOut bytes.
class CIccTagLut8 : public CIccTagLutMft {
 public:
  CIccTagLut8() = default;
  CIccTagLut8* NewCopy() const override { return new CIccTagLut8(*this); }
  icTagTypeSignature GetType() const override { return icSigLut8Type; }
  const char* GetClassName() const override { return "CIccTagLut8"; }
  bool Write(CIccIO* io) const override;
};

// 'mft2': 16-bit tables (one entry count per set) and a 16-bit CLUT with
// one grid count g in every dimension.
// 52 + 2·(n·nIn + g^nIn·nOut + m·nOut) bytes.
class CIccTagLut16 : public CIccTagLutMft {
 public:
  CIccTagLut16() = default;
  CIccTagLut16* NewCopy() const override { return new CIccTagLut16(*this); }
  icTagTypeSignature GetType() const override { return icSigLut16Type; }
  const char* GetClassName() const override { return "CIccTagLut16"; }
  bool Write(CIccIO* io) const override;
};

// What 'mAB ' and 'mBA ' share: a head with the offsets of the B curves,
// matrix, M curves, CLUT and A curves (0 = absent), counted from the tag
// start. The reader takes the elements in any order they lie; the writer
// lays them out in that order, each padded to 4 bytes.
class CIccTagLutAB : public CIccMBB {
 public:
  bool Read(icUInt32Number size, CIccIO* io) override;
  bool Write(CIccIO* io) const override;
  // Bytes 10-11 of the tag: kept on reading, written back; 0 when new.
  icUInt16Number GetPad() const { return m_pad; }

 protected:
  CIccTagLutAB() = default;
  CIccTagLutAB(const CIccTagLutAB&) = default;

 private:
  bool ReadCurveSet(CIccIO* io, icUInt64Number start, icUInt64Number end, icUInt32Number offset, icUInt32Number slots,
                    std::unique_ptr<CIccCurveSet>& set);

  icUInt16Number m_pad = 0;
};

// 'mAB ': A curves (nIn) → CLUT → M curves (nOut) → matrix → B curves (nOut).
class CIccTagLutAtoB : public CIccTagLutAB {
 public:
  CIccTagLutAtoB() = default;
  CIccTagLutAtoB* NewCopy() const override { return new CIccTagLutAtoB(*this); }
  icTagTypeSignature GetType() const override { return icSigLutAtoBType; }
  const char* GetClassName() const override { return "CIccTagLutAtoB"; }
  icUInt32Number SlotsA() const override { return m_nIn; }
  icUInt32Number SlotsM() const override { return m_nOut; }
  icUInt32Number SlotsB() const override { return m_nOut; }
};

// 'mBA ': B curves (nIn) → matrix → M curves (nIn) → CLUT → A curves (nOut).
class CIccTagLutBtoA : public CIccTagLutAB {
 public:
  CIccTagLutBtoA() = default;
  CIccTagLutBtoA* NewCopy() const override { return new CIccTagLutBtoA(*this); }
  icTagTypeSignature GetType() const override { return icSigLutBtoAType; }
  const char* GetClassName() const override { return "CIccTagLutBtoA"; }
  icUInt32Number SlotsA() const override { return m_nOut; }
  icUInt32Number SlotsM() const override { return m_nIn; }
  icUInt32Number SlotsB() const override { return m_nIn; }
};
