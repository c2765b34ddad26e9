// The core's fast paths give what its plain forms give: the array
// conversions against the scalar ones, a CLUT held as its stored values
// against the same CLUT decoded, and a profile written piece by piece
// against the whole image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "IccIO.h"
#include "IccProfile.h"
#include "IccTagCurve.h"
#include "IccTagLut.h"
#include "IccUtil.h"

namespace {

TEST(FastConversions, DecodingEveryStoredValueMatchesTheScalarForm) {
  std::vector<uint8_t> be(2 * 65536);
  for (uint32_t n = 0; n < 65536; ++n) {
    be[2 * n] = uint8_t(n >> 8);
    be[2 * n + 1] = uint8_t(n);
  }
  std::vector<float> out(65536);
  icU16BEtoFArray(be.data(), out.data(), out.size());
  for (uint32_t n = 0; n < 65536; ++n) ASSERT_EQ(out[n], icU16toF(uint16_t(n))) << n;

  std::vector<uint8_t> bytes(256);
  for (uint32_t n = 0; n < 256; ++n) bytes[n] = uint8_t(n);
  icU8toFArray(bytes.data(), out.data(), 256);
  for (uint32_t n = 0; n < 256; ++n) ASSERT_EQ(out[n], icU8toF(uint8_t(n))) << n;
}

TEST(FastConversions, EncodingMatchesTheScalarForm) {
  // Every decoded value and its neighbours, the halfway points between
  // codes, values outside 0 ... 1, infinities and NaN; an odd count covers
  // the tail after the blocks of eight.
  std::vector<float> in;
  for (uint32_t n = 0; n < 65536; ++n) {
    const float v = icU16toF(uint16_t(n));
    in.push_back(v);
    in.push_back(std::nextafter(v, 2.0f));
    in.push_back(std::nextafter(v, -1.0f));
    in.push_back(float((n + 0.5) / 65535.0));
    in.push_back(float((n + 0.5) / 255.0));
  }
  for (float v : {-0.0f, -1e-30f, -3.0f, 1.0000001f, 7.5f, std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::denorm_min()})
    in.push_back(v);
  ASSERT_NE(in.size() % 8, 0u);
  std::vector<uint8_t> be(2 * in.size()), bytes(in.size());
  icFtoU16BEArray(in.data(), be.data(), in.size());
  icFtoU8Array(in.data(), bytes.data(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(uint16_t((be[2 * i] << 8) | be[2 * i + 1]), icFtoU16(in[i])) << in[i];
    ASSERT_EQ(bytes[i], icFtoU8(in[i])) << in[i];
  }
}

// A profile with one lut16 'A2B0' (3 inputs, 2 outputs, grid 3) whose CLUT
// values are all different, as the core writes it.
std::vector<uint8_t> Lut16Image(std::vector<float>& values) {
  CIccProfile p;
  p.InitHeader();
  auto* lut = new CIccTagLut16;
  lut->Init(3, 2);
  for (CIccCurveSet* set : {lut->NewCurvesB(), lut->NewCurvesA()})
    for (icUInt32Number i = 0; i < set->GetSize(); ++i) {
      auto* c = new CIccTagCurve;
      c->SetSize(2, icCurveFillIdentity);
      set->SetCurve(i, c);
    }
  CIccCLUT* clut = lut->NewCLUT(3);
  values.resize(clut->NumValues());
  for (size_t i = 0; i < values.size(); ++i) values[i] = icU16toF(uint16_t(1000 * i + 7));
  std::memcpy(clut->EditData(), values.data(), values.size() * sizeof(float));
  EXPECT_TRUE(p.AttachTag(icSig("A2B0"), lut));
  std::vector<uint8_t> image;
  EXPECT_TRUE(p.Serialize(image));
  return image;
}

TEST(HeldCLUT, ReadsTheSameValuesWhetherDecodedOrNot) {
  std::vector<float> values;
  const std::vector<uint8_t> image = Lut16Image(values);
  CIccProfile p;
  CIccMemIO io;
  io.Attach(image.data(), image.size());
  ASSERT_TRUE(p.Read(&io));
  const auto* lut = dynamic_cast<const CIccTagLut16*>(p.FindTag(icSig("A2B0")));
  ASSERT_NE(lut, nullptr);
  const CIccCLUT* clut = lut->GetCLUT();
  ASSERT_EQ(clut->NumValues(), values.size());

  // A copy taken while the values are still as stored keeps them when the
  // original is changed through the profile, which drops the kept bytes.
  std::unique_ptr<CIccTagLut16> copy(lut->NewCopy());
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(clut->GetValue(i), values[i]) << i;
  EXPECT_EQ(clut->GetValue(values.size()), 0.0f);
  const float* data = clut->GetData();
  ASSERT_NE(data, nullptr);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(data[i], values[i]) << i;
  EXPECT_TRUE(p.TagEntries()[0].Kept());  // reading decoded nothing away

  auto* edit = static_cast<CIccTagLut16*>(p.EditTag(icSig("A2B0")));
  edit->EditCLUT()->SetValue(0, 0.5f);
  EXPECT_FALSE(p.TagEntries()[0].Kept());
  EXPECT_EQ(edit->GetCLUT()->GetValue(0), 0.5f);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(copy->GetCLUT()->GetValue(i), values[i]) << i;
}

TEST(HeldCLUT, WritesStoredValuesBackExactly) {
  std::vector<float> values;
  const std::vector<uint8_t> image = Lut16Image(values);
  // Read with and without kept bytes (a tag read on its own copies its
  // values); a change outside the CLUT makes the tag write from its model.
  for (bool throughProfile : {true, false}) {
    CIccProfile p;
    CIccMemIO io;
    io.Attach(image.data(), image.size());
    std::unique_ptr<CIccTagLut16> own;
    CIccTagLut16* lut;
    if (throughProfile) {
      ASSERT_TRUE(p.Read(&io));
      lut = static_cast<CIccTagLut16*>(p.EditTag(icSig("A2B0")));
    } else {
      const auto& e = [&] {
        CIccProfile q;
        CIccMemIO qio;
        qio.Attach(image.data(), image.size());
        EXPECT_TRUE(q.Read(&qio));
        return q.TagEntries()[0];
      }();
      own = std::make_unique<CIccTagLut16>();
      ASSERT_TRUE(io.Seek(e.offset, icSeekSet));
      ASSERT_TRUE(own->Read(e.size, &io));
      lut = own.get();
    }
    icS15Fixed16Number matrix[9];
    std::memcpy(matrix, lut->GetLutMatrix(), sizeof(matrix));
    lut->SetLutMatrix(matrix);  // changes nothing
    std::vector<uint8_t> written;
    CIccVectorIO out(written);
    ASSERT_TRUE(lut->Write(&out));
    const std::vector<uint8_t> original(image.begin() + 144, image.begin() + 144 + written.size());
    EXPECT_EQ(written, original) << (throughProfile ? "kept" : "own copy");
  }
}

TEST(PieceWriter, WritesWhatSerializeMakesAndNothingIntoAShortBuffer) {
  std::vector<float> values;
  std::vector<uint8_t> image = Lut16Image(values);
  image[84] = 1;  // a profile ID from the source is recomputed over the pieces
  CIccProfile p;
  CIccMemIO io;
  io.Attach(image.data(), image.size());
  ASSERT_TRUE(p.Read(&io));
  std::vector<uint8_t> whole;
  ASSERT_TRUE(p.Serialize(whole));

  std::vector<uint8_t> buffer(whole.size(), 0xEE);
  CIccMemIO shortSink;
  shortSink.AttachForWriting(buffer.data(), buffer.size() - 1);
  EXPECT_FALSE(p.Write(&shortSink));
  EXPECT_TRUE(shortSink.Overflowed());
  EXPECT_EQ(buffer, std::vector<uint8_t>(whole.size(), 0xEE));

  CIccMemIO sink;
  sink.AttachForWriting(buffer.data(), buffer.size());
  ASSERT_TRUE(p.Write(&sink));
  EXPECT_EQ(buffer, whole);
  EXPECT_NE(std::memcmp(whole.data() + 84, image.data() + 84, 16), 0);
}

}  // namespace

namespace {

TEST(HeldCurve, ReadsAndWritesTheStoredEntriesAsDecodedOnes) {
  // 'curv', reserved, 3 entries, padding: read, the entries as stored and
  // decoded agree, and an edit writes them through the model.
  const std::vector<uint8_t> bytes = {'c', 'u', 'r',  'v',  0,    0,    0,    0,    0, 0,
                                      0,   3,   0x00, 0x00, 0x80, 0x01, 0xFF, 0xFF, 0, 0};
  CIccTagCurve curve;
  CIccMemIO io;
  io.Attach(bytes.data(), bytes.size());
  ASSERT_TRUE(curve.Read(icUInt32Number(bytes.size()), &io));
  ASSERT_EQ(curve.GetSize(), 3u);
  const float expected[3] = {0.0f, icU16toF(0x8001), 1.0f};
  for (icUInt32Number i = 0; i < 3; ++i) EXPECT_EQ(curve.GetValue(i), expected[i]) << i;
  EXPECT_EQ(curve.GetValue(3), 0.0f);
  CIccTagCurve copy(curve);
  const float* values = curve.GetValues();
  ASSERT_NE(values, nullptr);
  for (icUInt32Number i = 0; i < 3; ++i) EXPECT_EQ(values[i], expected[i]) << i;
  for (CIccTagCurve* c : {&curve, &copy}) {
    std::vector<uint8_t> written;
    CIccVectorIO out(written);
    ASSERT_TRUE(c->Write(&out));
    EXPECT_EQ(written, bytes);
  }
  ASSERT_TRUE(copy.SetValue(1, 0.25f));
  EXPECT_EQ(copy.GetValue(1), 0.25f);
  EXPECT_EQ(copy.GetValue(2), 1.0f);
}

}  // namespace
