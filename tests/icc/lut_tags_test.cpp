// The LUT tags 'mft1', 'mft2', 'mAB ' and 'mBA ': bytes written for small
// cases, reading them back, hostile images, writer refusals, the block
// model, and Little CMS evaluating our written tags as A2B0/B2A0.
// The byte images here are laid out a field group to a line, as the
// format reads; clang-format would give every field a line of its own.
// clang-format off
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IccIO.h"
#include "IccTagCurve.h"
#include "IccTagLut.h"
#include "IccUtil.h"
#include "bytes.h"
#include "tag_io.h"
#include "profile_image.h"

namespace {

using TagPtr = std::unique_ptr<CIccTag>;

// Gives an empty tag of the wanted class, ready for Init or Read. A type that is not one of the
// three named cases falls to the default and comes back as an 'mBA ' tag.
TagPtr NewLut(icTagTypeSignature type) {
  switch (type) {
    case icSigLut8Type: return std::make_unique<CIccTagLut8>();
    case icSigLut16Type: return std::make_unique<CIccTagLut16>();
    case icSigLutAtoBType: return std::make_unique<CIccTagLutAtoB>();
    default: return std::make_unique<CIccTagLutBtoA>();
  }
}

// Returns a bare pointer because the curve set it is given to takes ownership. An empty list gives
// a curve of no entries, which is written as the 12 bytes of Curv0 and acts as the identity.
CIccCurve* Curv(const std::vector<float>& v) {
  auto* c = new CIccTagCurve;
  c->SetValues(v.data(), icUInt32Number(v.size()));
  return c;
}

// The size decides what is written: Ramp(256) in a lut8 gives the bytes 0 to 255, while Ramp(1)
// gives a single entry of 256, which is gamma 1.0 in u8Fixed8 (see CurvGamma1).
CIccCurve* Ramp(icUInt32Number n) {
  auto* c = new CIccTagCurve;
  c->SetSize(n, icCurveFillIdentity);
  return c;
}

// The function type goes in before the parameters because it fixes how many there are: one for
// type 0, three for type 1. icDtoF turns each into s15Fixed16, so 2.0 is written as 0x20000.
CIccCurve* Para(icUInt16Number type, const std::vector<double>& params) {
  auto* p = new CIccTagParametricCurve;
  p->SetFunctionType(type);
  for (size_t i = 0; i < params.size(); ++i) p->SetParam(icUInt32Number(i), icDtoF(float(params[i])));
  return p;
}

// Hands the curves over to the set, one for each slot, so the list must be exactly as long as the
// set. The function returns void because the ASSERT macros need that; a failed one leaves Fill but
// not its caller.
void Fill(CIccCurveSet* set, const std::vector<CIccCurve*>& curves) {
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetSize(), curves.size());
  for (size_t i = 0; i < curves.size(); ++i) set->SetCurve(icUInt32Number(i), curves[i]);
}

// Values are listed point by point with the outputs of a point together, the last input dimension
// running fastest. The list must hold grid points times outputs: grids 2 and 3 with one output
// take 6 values.
void SetCLUT(CIccCLUT* clut, const std::vector<float>& values) {
  ASSERT_NE(clut, nullptr);
  ASSERT_EQ(clut->NumValues(), values.size());
  for (size_t i = 0; i < values.size(); ++i) clut->SetValue(i, values[i]);
}

// Keeps the first n bytes, or all of them when n is larger. It makes sources that end before the
// size recorded for the tag.
std::vector<uint8_t> Cut(const Bytes& b, size_t n) {
  return std::vector<uint8_t>(b.vec().begin(), b.vec().begin() + std::min(n, b.size()));
}

// ---- fixtures: small tags as code builds them, and their bytes ----

Bytes MftHead(const char* sig, int nIn, int nOut, int g) {
  // The 12 bytes 'mft1' and 'mft2' share. Nine matrix words follow, so the tables of an 'mft1'
  // start at byte 48; an 'mft2' has its two entry counts there and its tables start at 52.
  return Bytes().sig(sig).u32(0).u8(nIn).u8(nOut).u8(g).u8(0);
}

// Nine s15Fixed16 words, 36 bytes, with 0x10000 standing for 1.0 on the diagonal.
Bytes IdentityRaw() {
  return Bytes().u32(0x10000).u32(0).u32(0).u32(0).u32(0x10000).u32(0).u32(0).u32(0).u32(0x10000);
}

// lut8: 1 in, 1 out, g = 2, an odd raw matrix (written as held), an
// identity input table, CLUT {0.2, 0.8}, an inverted output table.
const icS15Fixed16Number kOddMatrix[9] = {0x20000, 1, 2, 3, 0x10000, -5, 6, 7, 0x10000};

TagPtr TinyLut8() {
  auto t = std::make_unique<CIccTagLut8>();
  t->Init(1, 1);
  t->SetLutMatrix(kOddMatrix);
  // In the lut8 and lut16 classes the B curves are the input tables and the A curves the output
  // tables. In 'mAB ' it is the other way round: there the A curves stand at the input.
  Fill(t->NewCurvesB(), {Ramp(256)});
  std::vector<float> inv(256);
  for (int i = 0; i < 256; ++i) inv[i] = float(255 - i) / 255.0f;
  Fill(t->NewCurvesA(), {Curv(inv)});
  SetCLUT(t->NewCLUT(2, 1), {0.2f, 0.8f});
  return t;
}

Bytes TinyLut8Bytes() {
  Bytes b = MftHead("mft1", 1, 1, 2);
  // The words are compared bit for bit, so the negative one matters: -5 must come out as
  // 0xFFFFFFFB.
  for (icS15Fixed16Number m : kOddMatrix) b.u32(uint32_t(m));
  for (int i = 0; i < 256; ++i) b.u8(i);
  // The CLUT values as 8-bit codes: 0.2 · 255 = 51 and 0.8 · 255 = 204.
  b.u8(51).u8(204);
  for (int i = 0; i < 256; ++i) b.u8(255 - i);
  return b;
}

// lut16: 2 in, 1 out, g = 2, two-entry input tables (one inverted), a
// four-value CLUT and a three-entry output table.
TagPtr TinyLut16() {
  auto t = std::make_unique<CIccTagLut16>();
  t->Init(2, 1);
  Fill(t->NewCurvesB(), {Curv({0, 1}), Curv({1, 0})});
  Fill(t->NewCurvesA(), {Curv({0, 0.5f, 1})});
  // Two inputs with 2 grid points make 4 points of one output. The first argument is the grid
  // count, the second the bytes per value.
  SetCLUT(t->NewCLUT(2, 2), {0, 0.25f, 0.5f, 1});
  return t;
}

Bytes TinyLut16Bytes() {
  // Codes are rounded to the nearest: 0.25 · 65535 = 16383.75 becomes 16384 and 0.5 · 65535 =
  // 32767.5 becomes 32768. The words 2 and 3 after the matrix are the entries per input table and
  // per output table.
  return MftHead("mft2", 2, 1, 2).raw(IdentityRaw()).u16(2).u16(3)
      .u16(0).u16(65535).u16(65535).u16(0)   // input tables
      .u16(0).u16(16384).u16(32768).u16(65535)  // CLUT
      .u16(0).u16(32768).u16(65535);  // output table
}

// Elements of the 'mAB ' fixture (2 in, 1 out), each complete.
Bytes ParaGamma1() { return Bytes().sig("para").u32(0).u16(0).u16(0).u32(0x10000); }
// Twelve s15Fixed16 numbers, 48 bytes: the 3 by 3 part row by row, then the three offsets. This is
// the order of m_e, so -0.125 is m_e[11].
Bytes MatrixElement() {
  return Bytes().s15(1).s15(0.5).s15(0).s15(0).s15(1).s15(0).s15(0).s15(0).s15(1)
      .s15(0.25).s15(0).s15(-0.125);
}
// One entry means a gamma in u8Fixed8, so 256 is 1.0. The last u16 is padding that brings the 14
// bytes to 16, as the next element must start on a multiple of 4.
Bytes CurvGamma1() { return Bytes().sig("curv").u32(0).u32(1).u16(256).u16(0); }
// Sixteen grid bytes (2, 3 and 14 unused), the precision, 3 bytes of padding, then 2 · 3 = 6
// one-byte values. That is 26 bytes, so callers add pad4 before the next element.
Bytes ClutElement() {
  return Bytes().u8(2).u8(3).zeros(14).u8(1).zeros(3).u8(0).u8(51).u8(102).u8(153).u8(204).u8(255);
}
// Takes 20 bytes: 12 of head, 6 of entries and 2 of padding, so that a curve behind it starts
// aligned.
Bytes Curv3() { return Bytes().sig("curv").u32(0).u32(3).u16(0).u16(32768).u16(65535).u16(0); }
Bytes Curv0() { return Bytes().sig("curv").u32(0).u32(0); }

// The 32-byte head shared by 'mAB ' and 'mBA '. The five offsets count from the start of the tag,
// in the order B, matrix, M, CLUT, A; an offset of 0 says the tag does not have that element.
Bytes ABHead(const char* sig, int nIn, int nOut, uint32_t b, uint32_t matrix, uint32_t m,
             uint32_t clut, uint32_t a) {
  return Bytes().sig(sig).u32(0).u8(nIn).u8(nOut).u16(0).u32(b).u32(matrix).u32(m).u32(clut).u32(a);
}

TagPtr TinyAtoB() {
  auto t = std::make_unique<CIccTagLutAtoB>();
  t->Init(2, 1);
  Fill(t->NewCurvesB(), {Para(0, {1.0})});
  CIccMatrix* m = t->NewMatrix();
  const float e[12] = {1, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0.25f, 0, -0.125f};
  std::copy(e, e + 12, m->m_e);
  Fill(t->NewCurvesM(), {Ramp(1)});
  // A grid count per dimension: 2 · 3 = 6 points, one value each. Entries past the two inputs stay
  // 0.
  const icUInt8Number grid[16] = {2, 3};
  SetCLUT(t->NewCLUT(grid, 1), {0, 0.2f, 0.4f, 0.6f, 0.8f, 1});
  Fill(t->NewCurvesA(), {Curv({0, 0.5f, 1}), Curv({})});
  return t;
}

// Written order B, matrix, M, CLUT, A; each element 4-aligned.
Bytes TinyAtoBBytes() {
  // The offsets add up from the element sizes: B at 32 takes 16 bytes, the matrix at 48 takes 48,
  // M at 96 takes 16, the CLUT at 112 takes 26 padded to 28, and the A curves at 140 take 20 + 12,
  // ending at 172.
  return ABHead("mAB ", 2, 1, 32, 48, 96, 112, 140)
      .raw(ParaGamma1()).raw(MatrixElement()).raw(CurvGamma1()).raw(ClutElement()).pad4()
      .raw(Curv3()).raw(Curv0());
}

// The same tag with its elements laid out in the opposite order.
Bytes TinyAtoBReversed() {
  // The same sizes added up the other way: A at 32 (32 bytes), CLUT at 64 (28), M at 92 (16),
  // matrix at 108 (48) and B at 156 (16), again ending at 172.
  return ABHead("mAB ", 2, 1, 156, 108, 92, 64, 32)
      .raw(Curv3()).raw(Curv0()).raw(ClutElement()).pad4().raw(CurvGamma1()).raw(MatrixElement())
      .raw(ParaGamma1());
}

// 'mBA ': 1 in, 2 out; B curve, a 16-bit CLUT of 3 points, two para A curves.
TagPtr TinyBtoA() {
  // In an 'mBA ' the B curves stand at the input and the A curves at the output, so one input and
  // two outputs need one B and two A curves. The CLUT holds 3 points of 2 values.
  auto t = std::make_unique<CIccTagLutBtoA>();
  t->Init(1, 2);
  Fill(t->NewCurvesB(), {Curv({})});
  SetCLUT(t->NewCLUT(3, 2), {0, 1, 0.5f, 0.5f, 1, 0});
  Fill(t->NewCurvesA(), {Para(0, {2.0}), Para(1, {1.0, 1.0, 0.0})});
  return t;
}

// B at 32 takes 12 bytes, the CLUT at 44 takes 20 of head and 6 two-byte values, and the A curves
// at 76 take 16 and 24 bytes, ending at 116. The matrix and M offsets are 0 because the tag has
// neither.
Bytes TinyBtoABytes() {
  return ABHead("mBA ", 1, 2, 32, 0, 0, 44, 76)
      .raw(Curv0())
      .u8(3).zeros(15).u8(2).zeros(3).u16(0).u16(65535).u16(32768).u16(32768).u16(65535).u16(0)
      .sig("para").u32(0).u16(0).u16(0).u32(0x20000)
      .sig("para").u32(0).u16(1).u16(0).u32(0x10000).u32(0x10000).u32(0);
}

// Pairs a tag built through the classes with the bytes laid out by hand that it must produce.
struct WrittenCase {
  const char* name;
  std::function<TagPtr()> make;
  Bytes bytes;
};

TEST(LutTagBytes, WritesSmallCasesAndReadsThemBack) {
  const WrittenCase cases[] = {
      {"mft1", TinyLut8, TinyLut8Bytes()},
      {"mft2", TinyLut16, TinyLut16Bytes()},
      {"mAB ", TinyAtoB, TinyAtoBBytes()},
      {"mBA ", TinyBtoA, TinyBtoABytes()},
  };
  // These sizes check the fixtures themselves, so that a slip in a hand-made image shows here and
  // not as a puzzling mismatch below. For 'mft2' it is 52 + 2 · (4 + 4 + 3) = 74.
  EXPECT_EQ(TinyLut8Bytes().size(), 48u + 256 + 2 + 256);
  EXPECT_EQ(TinyLut16Bytes().size(), 52u + 2 * (2 * 2 + 4 + 3));
  EXPECT_EQ(TinyAtoBBytes().size(), 172u);
  EXPECT_EQ(TinyBtoABytes().size(), 116u);
  for (const WrittenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TagPtr made = c.make();
    // Writing is compared with the hand-made bytes first. The read below starts from those bytes
    // too, not from the writer's output, so a mistake made alike in reader and writer cannot
    // cancel out.
    EXPECT_EQ(Written(*made), c.bytes.vec());

    TagPtr back = NewLut(made->GetType());
    ASSERT_TRUE(ReadFrom(*back, c.bytes));
    EXPECT_EQ(Written(*back), c.bytes.vec());
  }
}

TEST(LutTagBytes, ReadValuesAreTheTables) {
  CIccTagLut8 lut8;
  ASSERT_TRUE(ReadFrom(lut8, TinyLut8Bytes()));
  EXPECT_EQ(lut8.InputChannels(), 1);
  EXPECT_EQ(lut8.OutputChannels(), 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(lut8.GetLutMatrix()[i], kOddMatrix[i]);  // as held
  const auto* in = dynamic_cast<const CIccTagCurve*>(lut8.GetCurvesB()->GetCurve(0));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->GetSize(), 256u);
  // Ties the entry index to its code: entry 128 of the identity table holds the byte 128, which
  // reads as 128/255 and not as 0.5.
  EXPECT_EQ(in->GetValue(128), float(128.0 / 255.0));
  const CIccCLUT* clut8 = lut8.GetCLUT();
  EXPECT_EQ(clut8->NumPoints(), 2u);
  EXPECT_EQ(clut8->GetValue(1), float(204.0 / 255.0));
  // The raw matrix of a lut8 is held apart from the matrix element of 'mAB ' and 'mBA ', so
  // reading one leaves GetMatrix null.
  EXPECT_EQ(lut8.GetMatrix(), nullptr);

  CIccTagLut16 lut16;
  ASSERT_TRUE(ReadFrom(lut16, TinyLut16Bytes()));
  EXPECT_EQ(lut16.GetCLUT()->GridPoint(1), 2);
  // The value read is the stored code over 65535. It is slightly above the 0.25 the tag was built
  // from, because the code had been rounded up to 16384.
  EXPECT_EQ(lut16.GetCLUT()->GetValue(1), float(16384.0 / 65535.0));
  EXPECT_EQ(static_cast<const CIccTagCurve*>(lut16.GetCurvesA()->GetCurve(0))->GetSize(), 3u);

  // Elements are found wherever they lie; the writer lays them out again.
  CIccTagLutAtoB ab;
  // Offsets lead to the first curve of a set only; the second follows it on the next multiple of
  // 4. Here the A curves start at 32 and the first takes 18 bytes and 2 of padding, so the second
  // is found at 52.
  ASSERT_TRUE(ReadFrom(ab, TinyAtoBReversed()));
  EXPECT_EQ(Written(ab), TinyAtoBBytes().vec());
  EXPECT_EQ(ab.GetMatrix()->m_e[11], -0.125f);
  EXPECT_EQ(ab.GetCLUT()->GetPrecision(), 1);
  EXPECT_EQ(ab.GetCLUT()->NumPoints(), 6u);
  EXPECT_EQ(ab.GetCurvesA()->GetCurve(1)->GetType(), icSigCurveType);
  EXPECT_EQ(ab.GetCurvesB()->GetCurve(0)->GetType(), icSigParametricCurveType);
}

// Bytes that carry no meaning for the tables must still come back as they were read, or a profile
// would change by being opened and saved.
TEST(LutTagBytes, KeptBytesSurviveReadAndWrite) {
  // Reserved word, padding and the grid byte of an unused dimension.
  Bytes ab = Bytes().sig("mAB ").u32(0x01020304).u8(1).u8(1).u16(0xABCD)
                 .u32(0).u32(0).u32(0).u32(32).u32(0)
                 .u8(2).zeros(8).u8(5).zeros(6).u8(2).zeros(3).u16(1).u16(2);
  CIccTagLutAtoB t;
  ASSERT_TRUE(ReadFrom(t, ab));
  EXPECT_EQ(t.GetPad(), 0xABCD);
  // The 5 sits in the tenth grid byte of a tag with one input. It is kept and reported, but the
  // point count multiplies the used dimensions only and stays 2.
  EXPECT_EQ(t.GetCLUT()->GridPoint(9), 5);
  EXPECT_EQ(t.GetCLUT()->NumPoints(), 2u);
  EXPECT_EQ(Written(t), ab.vec());

  Bytes lut8 = TinyLut8Bytes();
  std::vector<uint8_t> padded = lut8.vec();
  // Byte 11 is the padding byte that follows the grid count in the head.
  padded[11] = 0x77;
  CIccTagLut8 l;
  ASSERT_TRUE(ReadFrom(l, padded));
  EXPECT_EQ(l.GetPad(), 0x77);
  EXPECT_EQ(Written(l), padded);
}

// ---- hostile images ----

struct HostileCase {
  // The size is what Read is told the tag measures, apart from the bytes there are. A size above
  // the image makes the source end early; one below it puts the last bytes outside the tag.
  const char* name;
  icTagTypeSignature type;
  std::vector<uint8_t> bytes;
  int64_t size;  // -1: the whole image
};

TEST(LutTagRead, RefusesHostileImages) {
  // 255 to the 15th power is far beyond 64 bits; the product already overflows at the ninth
  // dimension. The reader must refuse the grid without trusting a wrapped point count.
  Bytes grid255x15 = Bytes();
  for (int i = 0; i < 15; ++i) grid255x15.u8(255);
  // Many sizes miss by little, so that one check decides. 562 is a whole 'mft1' of 1 input, 1
  // output and 2 points (48 + 256 + 2 + 256), and 48 + 255 lacks one byte of the input table. The
  // 'mAB ' matrix needs 48 bytes and gets 40, and its two-byte CLUT needs 8 and gets 4. A type 4
  // 'para' takes 12 + 7 · 4 = 40 bytes and gets 20. The curve at 300 is whole in the source but
  // lies outside a tag of 200.
  const HostileCase cases[] = {
      {"mft1 below 52 bytes", icSigLut8Type, MftHead("mft1", 1, 1, 2).raw(IdentityRaw()).zeros(3), -1},
      {"mft1 source ends in the head", icSigLut8Type, Cut(MftHead("mft1", 1, 1, 2).raw(IdentityRaw()), 40), 562},
      {"mft1 nIn 0", icSigLut8Type, MftHead("mft1", 0, 1, 2).raw(IdentityRaw()).zeros(600), -1},
      {"mft1 nIn 17", icSigLut8Type, MftHead("mft1", 17, 1, 2).raw(IdentityRaw()).zeros(5000), -1},
      {"mft1 input table past the tag", icSigLut8Type, MftHead("mft1", 1, 1, 2).raw(IdentityRaw()).zeros(600), 48 + 255},
      {"mft1 CLUT past the tag", icSigLut8Type, MftHead("mft1", 1, 1, 2).raw(IdentityRaw()).zeros(600), 48 + 256 + 1},
      {"mft1 255 points in 15 dimensions", icSigLut8Type,
       MftHead("mft1", 15, 3, 255).raw(IdentityRaw()).zeros(15 * 256 + 64), -1},
      {"mft1 CLUT without outputs", icSigLut8Type, MftHead("mft1", 2, 0, 16).raw(IdentityRaw()).zeros(2 * 256), -1},
      {"mft1 source ends in an output table", icSigLut8Type,
       MftHead("mft1", 1, 1, 2).raw(IdentityRaw()).zeros(256 + 2 + 100), 562},
      {"mft2 below 52 bytes", icSigLut16Type, MftHead("mft2", 1, 1, 2).raw(IdentityRaw()).u16(2).u16(2), 51},
      {"mft2 nIn 17", icSigLut16Type, MftHead("mft2", 17, 1, 2).raw(IdentityRaw()).u16(2).u16(2).zeros(600), -1},
      {"mft2 65535 entries in a small tag", icSigLut16Type,
       MftHead("mft2", 1, 1, 2).raw(IdentityRaw()).u16(65535).u16(2).zeros(48), -1},
      {"mft2 CLUT past the tag", icSigLut16Type,
       MftHead("mft2", 3, 3, 17).raw(IdentityRaw()).u16(2).u16(2).zeros(12 + 100), -1},
      {"mft2 255 points in 15 dimensions", icSigLut16Type,
       MftHead("mft2", 15, 1, 255).raw(IdentityRaw()).u16(0).u16(0).zeros(64), -1},
      {"mAB below 32 bytes", icSigLutAtoBType, ABHead("mAB ", 1, 1, 0, 0, 0, 0, 0), 31},
      {"mAB source ends in the head", icSigLutAtoBType, Cut(ABHead("mAB ", 1, 1, 0, 0, 0, 0, 0), 20), 32},
      {"mAB CLUT with nIn 0", icSigLutAtoBType,
       ABHead("mAB ", 0, 1, 0, 0, 0, 32, 0).u8(2).zeros(15).u8(1).zeros(3).zeros(8), -1},
      {"mAB CLUT with nIn 17", icSigLutAtoBType,
       ABHead("mAB ", 17, 1, 0, 0, 0, 32, 0).raw(Bytes().u32(0x02020202).u32(0x02020202).u32(0x02020202).u32(0x02020202))
           .u8(1).zeros(3).zeros(64), -1},
      {"mBA CLUT without outputs", icSigLutBtoAType,
       ABHead("mBA ", 2, 0, 0, 0, 0, 32, 0).u8(16).u8(16).zeros(14).u8(2).zeros(3), -1},
      {"mAB CLUT precision 3", icSigLutAtoBType,
       ABHead("mAB ", 1, 1, 0, 0, 0, 32, 0).u8(2).zeros(15).u8(3).zeros(3).zeros(8), -1},
      {"mAB CLUT offset past the tag", icSigLutAtoBType,
       ABHead("mAB ", 1, 1, 0, 0, 0, 40, 0).zeros(100), 48},
      {"mAB CLUT values past the tag", icSigLutAtoBType,
       ABHead("mAB ", 2, 1, 0, 0, 0, 32, 0).u8(2).u8(2).zeros(14).u8(2).zeros(3).zeros(100), 32 + 20 + 4},
      {"mAB 255 points in 15 dimensions", icSigLutAtoBType,
       ABHead("mAB ", 15, 3, 0, 0, 0, 32, 0).raw(grid255x15).u8(0).u8(2).zeros(3).zeros(100), -1},
      {"mAB matrix past the tag", icSigLutAtoBType, ABHead("mAB ", 3, 3, 0, 32, 0, 0, 0).zeros(100), 32 + 40},
      {"mAB offset beyond the source", icSigLutAtoBType, ABHead("mAB ", 1, 1, 0x7FFFFFF0, 0, 0, 0, 0).zeros(40), -1},
      {"mAB curve neither curv nor para", icSigLutAtoBType,
       ABHead("mAB ", 1, 1, 32, 0, 0, 0, 0).sig("XYZ ").zeros(16), -1},
      {"mAB curve of 0xFFFFFFFF entries in 200 bytes", icSigLutAtoBType,
       ABHead("mAB ", 1, 1, 32, 0, 0, 0, 0).sig("curv").u32(0).u32(0xFFFFFFFF).zeros(156), -1},
      {"mAB curve past the tag", icSigLutAtoBType,
       ABHead("mAB ", 1, 1, 0, 0, 0, 0, 300).zeros(268).raw(Curv0()).zeros(88), 200},
      {"mAB second curve missing", icSigLutAtoBType, ABHead("mAB ", 2, 1, 0, 0, 0, 0, 32).raw(Curv0()), -1},
      {"mBA para longer than the tag", icSigLutBtoAType,
       ABHead("mBA ", 1, 1, 32, 0, 0, 0, 0).sig("para").u32(0).u16(4).u16(0).zeros(40), 32 + 20},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    TagPtr tag = NewLut(c.type);
    EXPECT_FALSE(ReadFrom(*tag, c.bytes, c.size));
  }
}

// ---- writer refusals ----

std::unique_ptr<CIccTagLut8> Lut8(bool inputs, bool clut, bool outputs) {
  // A lut8 with 2 inputs and 1 output that can be written when all three flags are true; a false
  // flag leaves that one block out. The CLUT needs no values, as a new one is all zero.
  auto t = std::make_unique<CIccTagLut8>();
  t->Init(2, 1);
  if (inputs) Fill(t->NewCurvesB(), {Ramp(256), Ramp(256)});
  if (clut) t->NewCLUT(2, 1);
  if (outputs) Fill(t->NewCurvesA(), {Ramp(256)});
  return t;
}

// Leaves the raw matrix alone, since a new lut16 starts with the identity. Without the CLUT the
// tag still has both table sets, so the CLUT is the one thing missing.
std::unique_ptr<CIccTagLut16> Lut16(bool clut = true) {
  auto t = std::make_unique<CIccTagLut16>();
  t->Init(2, 1);
  Fill(t->NewCurvesB(), {Ramp(2), Ramp(2)});
  if (clut) t->NewCLUT(2, 2);
  Fill(t->NewCurvesA(), {Ramp(2)});
  return t;
}

TEST(LutTagWrite, RefusesWhatTheFormatCannotHold) {
  // The unchanged tags must be writable. Without this, a refusal below could come from the helper
  // and not from the one change a case makes.
  ASSERT_FALSE(Written(*Lut8(true, true, true)).empty());
  ASSERT_FALSE(Written(*Lut16()).empty());
  const std::pair<const char*, std::function<TagPtr()>> cases[] = {
      {"lut8 without a CLUT", [] { return Lut8(true, false, true); }},
      {"lut8 without input tables", [] { return Lut8(false, true, true); }},
      {"lut8 without output tables", [] { return Lut8(true, true, false); }},
      {"lut8 table of 255 entries", [] { auto t = Lut8(true, true, true); t->EditCurvesB()->SetCurve(1, Ramp(255)); return t; }},
      {"lut8 'para' table", [] { auto t = Lut8(true, true, true); t->EditCurvesA()->SetCurve(0, Para(0, {1})); return t; }},
      {"lut8 empty slot", [] { auto t = Lut8(true, true, true); t->EditCurvesB()->SetCurve(0, nullptr); return t; }},
      {"lut8 nIn 0", [] {
         auto t = std::make_unique<CIccTagLut8>();
         t->Init(0, 1);
         t->NewCurvesB();
         Fill(t->NewCurvesA(), {Ramp(256)});
         // A CLUT needs at least one dimension, so none is made for nIn 0.
         EXPECT_EQ(t->NewCLUT(2, 1), nullptr);
         return t;
       }},
      {"lut8 CLUT with grids 2 and 3", [] {
         // The head of a lut8 has a single grid byte for all dimensions, so grids 2 and 3 cannot
         // be written. The helper leaves the CLUT out because NewCLUT would return an existing one
         // unchanged.
         auto t = Lut8(true, false, true);
         const icUInt8Number grid[16] = {2, 3};
         t->NewCLUT(grid, 1);
         return t;
       }},
      {"lut16 without a CLUT", [] { return Lut16(false); }},
      {"lut16 input tables of 2 and 3 entries", [] { auto t = Lut16(); t->EditCurvesB()->SetCurve(1, Ramp(3)); return t; }},
      {"lut16 tables of 65536 entries", [] {
         // The entry count is a 16-bit word, so 65535 is the largest it can hold. Both input
         // tables get the same size, so that unequal lengths are not what is refused.
         auto t = Lut16();
         Fill(t->EditCurvesB(), {Ramp(65536), Ramp(65536)});
         return t;
       }},
      {"lut16 empty output slot", [] { auto t = Lut16(); t->EditCurvesA()->SetCurve(0, nullptr); return t; }},
      {"mAB empty slot in the B curves", [] {
         // Two outputs need two B curves and the second slot is left null. An element that is
         // absent as a whole can be written; a set with a hole in it cannot.
         auto t = std::make_unique<CIccTagLutAtoB>();
         t->Init(1, 2);
         t->NewCurvesB()->SetCurve(0, Curv({}));
         return t;
       }},
      {"mBA CLUT precision 3", [] {
         // NewCLUT takes the precision as given; it is the writer that refuses anything it cannot
         // store in one or two bytes.
         auto t = std::make_unique<CIccTagLutBtoA>();
         t->Init(1, 1);
         EXPECT_NE(t->NewCLUT(2, 3), nullptr);
         return t;
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    TagPtr tag = make();
    std::vector<uint8_t> out;
    CIccVectorIO io(out);
    EXPECT_FALSE(tag->Write(&io));
  }
  // A sink too small for the tag is a failed write, not a cut one.
  std::vector<uint8_t> small(40);
  // The tag takes 172 bytes and the sink has room for 40.
  CIccMemIO io;
  io.AttachForWriting(small.data(), small.size());
  EXPECT_FALSE(TinyAtoB()->Write(&io));
}

// ---- the block model ----

TEST(LutTagModel, SlotCountsPerClass) {
  struct Case {
    icTagTypeSignature type;
    // The counts follow from which side a set stands on. In 'mAB ' the A curves go with the 3
    // inputs and M and B with the 2 outputs; in the other three classes A goes with the outputs
    // and M and B with the inputs.
    icUInt32Number a, m, b;  // for nIn 3, nOut 2
  };
  const Case cases[] = {
      {icSigLut8Type, 2, 3, 3}, {icSigLut16Type, 2, 3, 3},
      {icSigLutAtoBType, 3, 2, 2}, {icSigLutBtoAType, 2, 3, 3}};
  for (const Case& c : cases) {
    char sig[10];
    SCOPED_TRACE(icGetSigStr(sig, c.type));
    TagPtr tag = NewLut(c.type);
    auto* mbb = dynamic_cast<CIccMBB*>(tag.get());
    ASSERT_NE(mbb, nullptr);
    EXPECT_TRUE(mbb->IsMBBType());
    EXPECT_EQ(mbb->GetType(), c.type);
    mbb->Init(3, 2);
    // Neither Get nor Edit creates a block; both give null until the matching New call has made
    // it.
    EXPECT_EQ(mbb->GetCurvesA(), nullptr);
    EXPECT_EQ(mbb->EditCurvesA(), nullptr);
    CIccCurveSet* a = mbb->NewCurvesA();
    // A second New call returns the block already there, so code may call it without first asking
    // whether the block exists.
    EXPECT_EQ(mbb->NewCurvesA(), a);
    EXPECT_EQ(a->GetSize(), c.a);
    EXPECT_EQ(mbb->NewCurvesM()->GetSize(), c.m);
    EXPECT_EQ(mbb->NewCurvesB()->GetSize(), c.b);
    // Slots run from 0 to size - 1, so an index equal to the size is refused. A null curve is
    // passed so that no curve is left without an owner.
    EXPECT_FALSE(a->SetCurve(c.a, nullptr));
    a->SetCurve(0, Ramp(2));
    a->SetCurve(0, Ramp(3));  // replaces (and destroys) the first
    EXPECT_EQ(static_cast<const CIccTagCurve*>(mbb->GetCurvesA()->GetCurve(0))->GetSize(), 3u);

    mbb->NewMatrix();
    mbb->NewCLUT(2);
    // Init on a filled tag starts it afresh: all five blocks go, whatever the new channel counts
    // are. Pointers taken before, such as a, must not be used after it.
    mbb->Init(1, 1);
    EXPECT_EQ(mbb->GetCurvesA(), nullptr);
    EXPECT_EQ(mbb->GetCurvesM(), nullptr);
    EXPECT_EQ(mbb->GetCurvesB(), nullptr);
    EXPECT_EQ(mbb->GetMatrix(), nullptr);
    EXPECT_EQ(mbb->GetCLUT(), nullptr);
    EXPECT_EQ(mbb->InputChannels(), 1);
  }
}

TEST(LutTagModel, NewCLUTSizesValuesAndRefusals) {
  struct Case {
    const char* name;
    int nIn, nOut;
    std::vector<icUInt8Number> grid;  // one entry: every dimension
    bool made;
    icUInt64Number points;
  };
  // The point count is the product of the grids: 17 · 17 · 17 = 4913, 2 · 3 · 4 = 24, and 2 to the
  // 16th is 65536. Sixteen dimensions is the most the 16 grid bytes can describe, so 17 is
  // refused, as are no dimensions, no outputs and a product that overflows.
  const Case cases[] = {
      {"17 points in 3 dimensions", 3, 3, {17}, true, 4913},
      {"a grid count per dimension", 3, 2, {2, 3, 4}, true, 24},
      {"16 dimensions", 16, 1, {2}, true, 65536},
      {"no dimensions", 0, 3, {2}, false, 0},
      {"17 dimensions", 17, 3, {2}, false, 0},
      {"255 points in 15 dimensions", 15, 3, {255}, false, 0},
      {"no outputs", 7, 0, {16}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIccTagLutAtoB t;
    t.Init(icUInt8Number(c.nIn), icUInt8Number(c.nOut));
    CIccCLUT* clut;
    if (c.grid.size() == 1) {
      // Uses the form that takes one count for all dimensions; the other branch passes an array of
      // 16 with the unused entries 0.
      clut = t.NewCLUT(c.grid[0], 2);
    } else {
      icUInt8Number grid[16] = {};
      std::copy(c.grid.begin(), c.grid.end(), grid);
      clut = t.NewCLUT(grid, 2);
    }
    if (!c.made) {
      EXPECT_EQ(clut, nullptr);
      EXPECT_EQ(t.GetCLUT(), nullptr);
      continue;
    }
    ASSERT_NE(clut, nullptr);
    EXPECT_EQ(clut->NumPoints(), c.points);
    EXPECT_EQ(clut->NumValues(), c.points * c.nOut);
    for (int i = 0; i < c.nIn; ++i)
      EXPECT_EQ(clut->GridPoint(i), c.grid.size() == 1 ? c.grid[0] : c.grid[i]);
    // The first dimension past the inputs reads as 0. With 16 inputs that index lies behind the
    // last grid byte, so this also checks the bound.
    EXPECT_EQ(clut->GridPoint(c.nIn), 0);
    // Gathered into one flag, so that a fault gives one failure and not up to 65536 of them.
    bool allZero = true;
    for (icUInt64Number i = 0; i < clut->NumValues(); ++i) allZero = allZero && clut->GetValue(i) == 0.0f;
    EXPECT_TRUE(allZero);
    EXPECT_FALSE(clut->SetValue(clut->NumValues(), 1.0f));
    EXPECT_EQ(t.NewCLUT(5, 1), clut);  // the existing one, unchanged
    EXPECT_EQ(clut->NumPoints(), c.points);
  }
}

TEST(LutTagModel, NewMatrixIsIdentityWithZeroOffsets) {
  CIccTagLutBtoA t;
  t.Init(3, 3);
  EXPECT_EQ(t.GetMatrix(), nullptr);
  CIccMatrix* m = t.NewMatrix();
  ASSERT_NE(m, nullptr);
  // Three rows of three, then the three offsets, in the order the writer uses.
  const float expected[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m->m_e[i], expected[i]);
  EXPECT_TRUE(m->m_bUseConstants);
  EXPECT_EQ(t.NewMatrix(), m);

  CIccTagLut16 lut16;  // raw matrix of a new lut16/lut8: the identity
  const icS15Fixed16Number identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(lut16.GetLutMatrix()[i], identity[i]);
}

TEST(LutTagModel, NewCopyIsDeep) {
  const std::function<TagPtr()> makers[] = {TinyLut8, TinyLut16, TinyAtoB, TinyBtoA};
  for (const auto& make : makers) {
    TagPtr original = make();
    const std::vector<uint8_t> before = Written(*original);
    // The caller owns the copy. The cast is sound because the four makers build classes derived
    // from CIccMBB.
    std::unique_ptr<CIccMBB> copy(static_cast<CIccMBB*>(original->NewCopy()));
    SCOPED_TRACE(copy->GetClassName());
    EXPECT_EQ(Written(*copy), before);
    // Equal bytes would not reveal a shared block, so the addresses are compared as well. The
    // edits below then show that the original does not follow the copy.
    EXPECT_NE(copy->GetCLUT(), static_cast<CIccMBB*>(original.get())->GetCLUT());
    EXPECT_NE(copy->GetCurvesA()->GetCurve(0), static_cast<CIccMBB*>(original.get())->GetCurvesA()->GetCurve(0));
    copy->EditCLUT()->SetValue(0, 0.5f);
    copy->EditCurvesA()->SetCurve(0, Ramp(256));
    EXPECT_EQ(Written(*original), before);
  }
}

// ---- Little CMS as a peer ----

// Opens a profile image holding one LUT tag and evaluates the pipeline
// Little CMS reads from it.
class LcmsPipeline {
 public:
  // If the profile does not open or the tag does not read, pipe_ stays null and ok() is false.
  // That must be checked before evaluating, as the calls below pass pipe_ on without a test.
  LcmsPipeline(const char* sig, cmsTagSignature lcmsSig, const std::vector<uint8_t>& tag,
               const char* space, const char* pcs) {
    image_ = MakeProfileImage({{sig, tag}}, 0x04200000, "mntr", space, pcs);
    profile_ = cmsOpenProfileFromMem(image_.data(), cmsUInt32Number(image_.size()));
    if (profile_) pipe_ = static_cast<cmsPipeline*>(cmsReadTag(profile_, lcmsSig));
  }
  // The pipeline cmsReadTag returned belongs to the profile and goes with it, so it must not be
  // freed here.
  ~LcmsPipeline() {
    if (profile_) cmsCloseProfile(profile_);
  }
  bool ok() const { return pipe_ != nullptr; }
  // Little CMS reads as many floats from the input as the pipeline has channels, so the caller's
  // vector must be at least that long; the test checks inputs() first. The result is sized from
  // the pipeline itself.
  std::vector<double> operator()(const std::vector<double>& in) const {
    std::vector<cmsFloat32Number> fin(in.begin(), in.end());
    std::vector<cmsFloat32Number> fout(cmsPipelineOutputChannels(pipe_));
    cmsPipelineEvalFloat(fin.data(), fout.data(), pipe_);
    return std::vector<double>(fout.begin(), fout.end());
  }
  cmsUInt32Number inputs() const { return cmsPipelineInputChannels(pipe_); }

 private:
  std::vector<uint8_t> image_;
  cmsHPROFILE profile_ = nullptr;
  cmsPipeline* pipe_ = nullptr;
};

using Vec = std::vector<double>;

// lut16 RGB -> XYZ: input tables (identity, {0, 0.25, 1}, identity), CLUT
// corners (i0, 0.25 + 0.5·i1, 0.5·i2), output tables (inverted, identity, identity).
TagPtr PeerLut16() {
  // The CLUT output is linear in each input, so two points per dimension describe it fully and the
  // result does not depend on how Little CMS interpolates. The bend is left to the middle input
  // table.
  auto t = std::make_unique<CIccTagLut16>();
  t->Init(3, 3);
  Fill(t->NewCurvesB(), {Curv({0, 0.5f, 1}), Curv({0, 0.25f, 1}), Curv({0, 0.5f, 1})});
  std::vector<float> v;
  for (int i0 = 0; i0 < 2; ++i0)
    for (int i1 = 0; i1 < 2; ++i1)
      for (int i2 = 0; i2 < 2; ++i2) v.insert(v.end(), {float(i0), 0.25f + 0.5f * i1, 0.5f * i2});
  SetCLUT(t->NewCLUT(2, 2), v);
  Fill(t->NewCurvesA(), {Curv({1, 0}), Curv({0, 1}), Curv({0, 1})});
  return t;
}

// The middle table {0, 0.25, 1} is two straight pieces that meet at 0.5. For (0.2, 0.6, 0.9) y is
// 0.25 + 1.5 · 0.1 = 0.4, and the outputs are 0.8, 0.45 and 0.45.
Vec ExpectLut16(const Vec& in) {
  double y = in[1] <= 0.5 ? 0.5 * in[1] : 0.25 + 1.5 * (in[1] - 0.5);
  return {1.0 - in[0], 0.25 + 0.5 * y, 0.5 * in[2]};
}

// lut8 with identity input tables, CLUT corners (i0, 0.2 + 0.6·i1, 0.4·i2)
// and an inverted first output table.
TagPtr PeerLut8() {
  // The corner values are multiples of 0.2, which 8 bits hold exactly (0.2 is 51, 0.4 is 102, 0.8
  // is 204), so storing the CLUT adds no error of its own.
  auto t = std::make_unique<CIccTagLut8>();
  t->Init(3, 3);
  Fill(t->NewCurvesB(), {Ramp(256), Ramp(256), Ramp(256)});
  std::vector<float> v;
  for (int i0 = 0; i0 < 2; ++i0)
    for (int i1 = 0; i1 < 2; ++i1)
      for (int i2 = 0; i2 < 2; ++i2) v.insert(v.end(), {float(i0), 0.2f + 0.6f * i1, 0.4f * i2});
  SetCLUT(t->NewCLUT(2, 1), v);
  std::vector<float> inv(256);
  for (int i = 0; i < 256; ++i) inv[i] = float(255 - i) / 255.0f;
  Fill(t->NewCurvesA(), {Curv(inv), Ramp(256), Ramp(256)});
  return t;
}

Vec ExpectLut8(const Vec& in) { return {1.0 - in[0], 0.2 + 0.6 * in[1], 0.4 * in[2]}; }

// lut16 from XYZ with a non-identity raw matrix, identity tables and CLUT:
// the matrix is written as held and applied row-major.
TagPtr PeerLut16Matrix() {
  // The words are 0.5, 0.25, 1 and 0.75. The single 0.25 off the diagonal tells row order from
  // column order: (0.2, 0.6, 0.9) must give 0.1 + 0.15 = 0.25 first, and a transposed matrix would
  // move that share to the second output.
  auto t = std::make_unique<CIccTagLut16>();
  t->Init(3, 3);
  const icS15Fixed16Number m[9] = {0x8000, 0x4000, 0, 0, 0x10000, 0, 0, 0, 0xC000};
  t->SetLutMatrix(m);
  Fill(t->NewCurvesB(), {Ramp(2), Ramp(2), Ramp(2)});
  std::vector<float> v;
  for (int i0 = 0; i0 < 2; ++i0)
    for (int i1 = 0; i1 < 2; ++i1)
      for (int i2 = 0; i2 < 2; ++i2) v.insert(v.end(), {float(i0), float(i1), float(i2)});
  SetCLUT(t->NewCLUT(2, 2), v);
  Fill(t->NewCurvesA(), {Ramp(2), Ramp(2), Ramp(2)});
  return t;
}

Vec ExpectLut16Matrix(const Vec& in) { return {0.5 * in[0] + 0.25 * in[1], in[1], 0.75 * in[2]}; }

// mAB: A (gamma 1 para, identity, {0, 0.25, 1}) → CLUT of grids {2, 3, 2}
// with values (x, 0.25 + 0.5·y, 0.5·z) → M identity → matrix with offsets
// → B (gamma 2 para, identity, identity).
TagPtr PeerAtoB() {
  auto t = std::make_unique<CIccTagLutAtoB>();
  t->Init(3, 3);
  Fill(t->NewCurvesA(), {Para(0, {1.0}), Curv({}), Curv({0, 0.25f, 1})});
  // Unequal grids, 2 · 3 · 2 = 12 points, show up a mixed order of dimensions that equal grids
  // would hide. The middle one steps by 0.25 over three points, which is the 0.5 · y of the
  // expected value.
  const icUInt8Number grid[16] = {2, 3, 2};
  std::vector<float> v;
  for (int i0 = 0; i0 < 2; ++i0)
    for (int i1 = 0; i1 < 3; ++i1)
      for (int i2 = 0; i2 < 2; ++i2) v.insert(v.end(), {float(i0), 0.25f + 0.25f * i1, 0.5f * i2});
  SetCLUT(t->NewCLUT(grid, 2), v);
  Fill(t->NewCurvesM(), {Curv({}), Curv({}), Curv({})});
  const float e[12] = {0.5f, 0.25f, 0, 0, 1, 0, 0, 0, 1, 0.1f, 0, 0.05f};
  std::copy(e, e + 12, t->NewMatrix()->m_e);
  Fill(t->NewCurvesB(), {Para(0, {2.0}), Curv({}), Curv({})});
  return t;
}

Vec ExpectAtoB(const Vec& in) {
  double z = in[2] <= 0.5 ? 0.5 * in[2] : 0.25 + 1.5 * (in[2] - 0.5);
  double c0 = in[0], c1 = 0.25 + 0.5 * in[1], c2 = 0.5 * z;
  double o0 = 0.5 * c0 + 0.25 * c1 + icFtoD(icDtoF(0.1f)), o1 = c1, o2 = c2 + icFtoD(icDtoF(0.05f));
  return {o0 * o0, o1, o2};
}

// mBA from XYZ to one channel: B gamma 1 → matrix 0.5·x + 0.25 → M identity
// → 8-bit CLUT 0.2 + 0.2·x + 0.4·y + 0.2·z → A gamma 2.
TagPtr PeerBtoA() {
  auto t = std::make_unique<CIccTagLutBtoA>();
  t->Init(3, 1);
  Fill(t->NewCurvesB(), {Para(0, {1.0}), Para(0, {1.0}), Para(0, {1.0})});
  // Halving and adding 0.25 keeps the matrix result between 0.25 and 0.75 for inputs from 0 to 1,
  // so nothing is clipped before the CLUT.
  const float e[12] = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0.25f, 0.25f, 0.25f};
  std::copy(e, e + 12, t->NewMatrix()->m_e);
  Fill(t->NewCurvesM(), {Curv({}), Curv({}), Curv({})});
  std::vector<float> v;
  for (int i0 = 0; i0 < 2; ++i0)
    for (int i1 = 0; i1 < 2; ++i1)
      for (int i2 = 0; i2 < 2; ++i2) v.push_back(0.2f + 0.2f * i0 + 0.4f * i1 + 0.2f * i2);
  SetCLUT(t->NewCLUT(2, 1), v);
  Fill(t->NewCurvesA(), {Para(0, {2.0})});
  return t;
}

// For (0.5, 0.5, 0.5) the matrix gives 0.5 three times, the CLUT 0.2 + 0.1 + 0.2 + 0.1 = 0.6, and
// the gamma 2 curve 0.36.
Vec ExpectBtoA(const Vec& in) {
  double m0 = 0.5 * in[0] + 0.25, m1 = 0.5 * in[1] + 0.25, m2 = 0.5 * in[2] + 0.25;
  double v = 0.2 + 0.2 * m0 + 0.4 * m1 + 0.2 * m2;
  return {v * v};
}

TEST(LutTagLcms, EvaluatesOurWrittenLutTags) {
  struct Case {
    const char* name;
    const char* sig;
    cmsTagSignature lcmsSig;
    std::function<TagPtr()> make;
    const char* space;
    const char* pcs;
    std::function<Vec(const Vec&)> expected;
    double tolerance;
  };
  // The cases with 8-bit tables or CLUT values get the wider tolerance of 1e-3; those stored in 16
  // bits are held to 1e-4 or 2e-4.
  const Case cases[] = {
      {"lut16 as A2B0", "A2B0", cmsSigAToB0Tag, PeerLut16, "RGB ", "XYZ ", ExpectLut16, 1e-4},
      {"lut8 as A2B0", "A2B0", cmsSigAToB0Tag, PeerLut8, "RGB ", "XYZ ", ExpectLut8, 1e-3},
      {"lut16 with a matrix as B2A0", "B2A0", cmsSigBToA0Tag, PeerLut16Matrix, "RGB ", "XYZ ",
       ExpectLut16Matrix, 1e-4},
      {"mAB as A2B0", "A2B0", cmsSigAToB0Tag, PeerAtoB, "RGB ", "XYZ ", ExpectAtoB, 2e-4},
      {"mBA as B2A0", "B2A0", cmsSigBToA0Tag, PeerBtoA, "GRAY", "XYZ ", ExpectBtoA, 1e-3},
  };
  // The two corners, two inputs with three different values so that swapped channels show, and
  // 0.5, where the bent tables change slope.
  const Vec inputs[] = {{0, 0, 0}, {1, 1, 1}, {0.2, 0.6, 0.9}, {0.7, 0.1, 0.3}, {0.5, 0.5, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pipeline is taken from the tag itself and not from a colour transform, so the numbers
    // compared are the tag's own, without scaling for the connection space.
    LcmsPipeline pipe(c.sig, c.lcmsSig, Written(*c.make()), c.space, c.pcs);
    ASSERT_TRUE(pipe.ok());
    // All five tags take three inputs and the test inputs have three values, so this also guards
    // the evaluation against reading past them.
    ASSERT_EQ(pipe.inputs(), 3u);
    for (const Vec& in : inputs) {
      Vec want = c.expected(in), got = pipe(in);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], c.tolerance)
            << "in = (" << in[0] << ", " << in[1] << ", " << in[2] << "), output " << i;
    }
  }
}

}  // namespace
