// 'curv' and 'para': bytes written, bytes read back, hostile images, and
// Little CMS reading our curves as a TRC.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IccIO.h"
#include "IccTagCurve.h"
#include "IccUtil.h"
#include "bytes.h"
#include "profile_image.h"
#include "tag_io.h"

namespace {

// An empty vector leaves the count at 0, which the tests below treat as the identity curve; the
// result of SetValues is not checked here.
CIccTagCurve MakeCurv(const std::vector<float>& v) {
  CIccTagCurve c;
  c.SetValues(v.data(), icUInt32Number(v.size()));
  return c;
}

// The type has to be set first: it fixes how many parameters exist and zeroes them, and SetParam
// refuses an index at or past that count. Values pass through float and then icDtoF, so 2.4 is
// held as 157286, from 2.4 * 65536 = 157286.4.
CIccTagParametricCurve MakePara(icUInt16Number type, const std::vector<double>& params) {
  CIccTagParametricCurve p;
  p.SetFunctionType(type);
  for (size_t i = 0; i < params.size(); ++i) p.SetParam(icUInt32Number(i), icDtoF(float(params[i])));
  return p;
}

// ---- 'curv' ----

struct CurvCase {
  const char* name;
  std::vector<float> values;
  Bytes expected;
};

// Runs each case in both directions: the built curve must give the expected bytes, and those
// bytes, once read, must give the same entries and the same bytes again.
TEST(CurveTagCurv, WritesCountEntriesAndOddPadding) {
  // A lone entry is a gamma in 1/256 steps, so 2.2 becomes 2.2 * 256 = 563.2 and is stored as 563.
  // In a longer table an entry is scaled by 65535: 0.5 gives 32767.5, which rounds up to 32768.
  const CurvCase cases[] = {
      {"identity", {}, Bytes().sig("curv").u32(0).u32(0)},
      {"gamma 2.2 held as 563/65535", {float(2.2 * 256 / 65535)}, Bytes().sig("curv").u32(0).u32(1).u16(563).u16(0)},
      {"two entries", {0.0f, 1.0f}, Bytes().sig("curv").u32(0).u32(2).u16(0).u16(65535)},
      {"odd count, clipped on writing",
       {-0.25f, 0.5f, 1.5f},
       Bytes().sig("curv").u32(0).u32(3).u16(0).u16(32768).u16(65535).u16(0)},
  };
  for (const CurvCase& c : cases) {
    SCOPED_TRACE(c.name);
    CIccTagCurve curve = MakeCurv(c.values);
    EXPECT_EQ(Written(curve), c.expected.vec());
    // Checks the expected image itself: 12 + 2n bytes is a multiple of four for an even n, and an
    // odd n needs the extra zero word.
    EXPECT_EQ(c.expected.size() % 4, 0u);

    CIccTagCurve back;
    ASSERT_TRUE(ReadFrom(back, c.expected));
    ASSERT_EQ(back.GetSize(), c.values.size());
    // Reading can differ from the source value by at most half a code step, after the clip that
    // writing applied: -0.25 comes back as 0 and 1.5 as 1.
    for (icUInt32Number i = 0; i < back.GetSize(); ++i)
      EXPECT_NEAR(back[i], std::fmin(std::fmax(c.values[i], 0.0f), 1.0f), 0.5 / 65535);
    EXPECT_EQ(Written(back), c.expected.vec());
  }
}

TEST(CurveTagCurv, ReadKeepsReservedAndExactValues) {
  // A non-zero reserved word and three entries, so the image also ends in two bytes of padding, 20
  // bytes in all.
  Bytes b = Bytes().sig("curv").u32(0xA1B2C3D4).u32(3).u16(1).u16(40000).u16(65534).u16(0);
  CIccTagCurve c;
  ASSERT_TRUE(ReadFrom(c, b));
  EXPECT_EQ(c.GetReserved(), 0xA1B2C3D4u);
  // Exact equality: the entry must be the float nearest to 40000 / 65535, not merely a close one.
  EXPECT_EQ(c.GetValue(1), float(40000.0 / 65535.0));
  EXPECT_EQ(c.GetValue(3), 0.0f);  // out of range
  EXPECT_EQ(Written(c), b.vec());
}

TEST(CurveTagCurv, SetSizeFillsZeroOrIdentityRamp) {
  // The curve starts with the entries in before, is resized to n with the given fill, and must
  // then hold exactly after.
  struct Case {
    const char* name;
    std::vector<float> before;
    icUInt32Number n;
    icCurveFill fill;
    std::vector<float> after;
  };
  // Entry i of a ramp of n is i / (n - 1). With n = 1 that has no value, and a lone entry is a
  // gamma anyway, so the ramp becomes 256 / 65535, stored as 256 and read as gamma 1.0. An
  // identity fill overwrites the old entries, while a zero fill touches just the added ones.
  const Case cases[] = {
      {"ramp of one is gamma 1.0", {}, 1, icCurveFillIdentity, {float(256.0 / 65535.0)}},
      {"ramp of five", {}, 5, icCurveFillIdentity, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
      {"ramp replaces old values", {0.9f, 0.9f}, 3, icCurveFillIdentity, {0.0f, 0.5f, 1.0f}},
      {"zero fill keeps old values", {0.5f, 0.25f}, 4, icCurveFillZero, {0.5f, 0.25f, 0.0f, 0.0f}},
      {"shrink", {0.5f, 0.25f, 0.125f}, 1, icCurveFillZero, {0.5f}},
      {"to identity curve", {0.5f}, 0, icCurveFillIdentity, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIccTagCurve curve = MakeCurv(c.before);
    ASSERT_TRUE(curve.SetSize(c.n, c.fill));
    ASSERT_EQ(curve.GetSize(), c.after.size());
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(curve[icUInt32Number(i)], c.after[i]);
  }
  CIccTagCurve ramp;
  ramp.SetSize(256, icCurveFillIdentity);
  // The divisor is 255, the last index, not 256, the count.
  EXPECT_EQ(ramp[128], 128.0f / 255.0f);
  // 256 is the first index past the end; SetValue refuses it and does not grow the table.
  EXPECT_FALSE(ramp.SetValue(256, 0.5f));
}

TEST(CurveTagCurv, ReaderRefusesBadImages) {
  struct Case {
    const char* name;
    Bytes bytes;
    // Recorded tag size handed to the reader, apart from how many bytes the source really has; -1
    // stands for the whole image.
    int64_t size;
  };
  // The first two cases separate the two limits: 12 bytes present but 11 recorded, then 12
  // recorded but 10 present. The last claims 0xFFFFFFFF entries in 200 bytes; twice that count
  // does not fit in 32 bits, so the byte length must not be worked out in 32-bit arithmetic.
  const Case cases[] = {
      {"size below 12", Bytes().sig("curv").u32(0).u32(0), 11},
      {"source ends in the count", Bytes().sig("curv").u32(0).u16(0), 12},
      {"source ends in the entries", Bytes().sig("curv").u32(0).u32(3).u16(1).u16(2), -1},
      {"four billion entries in 200 bytes", Bytes().sig("curv").u32(0).u32(0xFFFFFFFF).zeros(188), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIccTagCurve curve;
    EXPECT_FALSE(ReadFrom(curve, c.bytes, c.size));
  }
  // Entries are checked against the source, not the recorded size.
  CIccTagCurve curve;
  EXPECT_TRUE(ReadFrom(curve, Bytes().sig("curv").u32(0).u32(2).u16(7).u16(9), 12));
  EXPECT_EQ(curve.GetSize(), 2u);
}

// ---- 'para' ----

TEST(CurveTagPara, FunctionTypeFixesParameterCount) {
  // Types 0 to 4 have fixed parameter counts. 5 and 0xFFFF are unknown types and get none when set
  // by code, unlike when they are read from a tag.
  const std::pair<icUInt16Number, icUInt32Number> cases[] = {{0, 1}, {1, 3}, {2, 4},     {3, 5},
                                                             {4, 7}, {5, 0}, {0xFFFF, 0}};
  for (auto [type, count] : cases) {
    SCOPED_TRACE(type);
    CIccTagParametricCurve p;
    // Starts from a type with seven parameters and a value in slot 0, so a stale 12345 would show
    // after the change, even when the new type is again 4.
    p.SetFunctionType(4);
    p.SetParam(0, 12345);
    p.SetFunctionType(type);
    EXPECT_EQ(p.GetFunctionType(), type);
    EXPECT_EQ(p.GetNumParam(), count);
    EXPECT_EQ(CIccTagParametricCurve::ParamCountOf(type), count);
    for (icUInt32Number i = 0; i < count; ++i) EXPECT_EQ(p.GetParam(i), 0);
    // The count is also the first refused index; for an unknown type that is index 0.
    EXPECT_FALSE(p.SetParam(count, 1));
  }
}

TEST(CurveTagPara, WritesTypeAndRawParameters) {
  struct Case {
    const char* name;
    CIccTagParametricCurve curve;
    Bytes expected;
  };
  // Parameters are stored in 1/65536 steps, rounded to the nearest: 0.1 gives 6553.6 and is stored
  // as 6554, 0.04045 gives 2650.9 and is stored as 2651. A negative value is in two's complement,
  // so -0.25 is -16384, or 0xFFFFC000. A new object has type 0xFFFF and writes the 12-byte head
  // alone.
  Case cases[] = {
      {"new object", CIccTagParametricCurve(), Bytes().sig("para").u32(0).u16(0xFFFF).u16(0)},
      {"gamma 2.4", MakePara(0, {2.4}), Bytes().sig("para").u32(0).u16(0).u16(0).u32(157286)},
      {"type 3 with a negative parameter", MakePara(3, {2.4, 1.0, -0.25, 0.1, 0.04045}),
       Bytes().sig("para").u32(0).u16(3).u16(0).u32(157286).u32(0x10000).u32(0xFFFFC000).u32(6554).u32(2651)},
      {"type 4", MakePara(4, {1, 2, 3, 4, 5, 6, 7}),
       Bytes().sig("para").u32(0).u16(4).u16(0).s15(1).s15(2).s15(3).s15(4).s15(5).s15(6).s15(7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written(c.curve), c.expected.vec());
    CIccTagParametricCurve back;
    ASSERT_TRUE(ReadFrom(back, c.expected));
    EXPECT_EQ(back.GetFunctionType(), c.curve.GetFunctionType());
    EXPECT_EQ(Written(back), c.expected.vec());
  }
}

TEST(CurveTagPara, ReaderKeepsWhatTheTypeNeeds) {
  // Known type: bytes after its parameters are ignored; reserved words kept.
  Bytes type0 = Bytes().sig("para").u32(7).u16(0).u16(0xBEEF).s15(1.8).u32(0xDDDDDDDD);
  CIccTagParametricCurve p;
  ASSERT_TRUE(ReadFrom(p, type0));
  EXPECT_EQ(p.GetNumParam(), 1u);
  EXPECT_EQ(p.GetParam(0), icDtoF(1.8f));
  EXPECT_EQ(p.GetReserved(), 7u);
  EXPECT_EQ(p.GetReserved2(), 0xBEEF);
  // The image read had 20 bytes; type 0 needs 12 + 4, so the written tag is 16 bytes and the
  // trailing word is gone.
  EXPECT_EQ(Written(p), Bytes().sig("para").u32(7).u16(0).u16(0xBEEF).s15(1.8).vec());

  // Unknown type: every whole word of the tag is kept as a parameter.
  Bytes type9 = Bytes().sig("para").u32(0).u16(9).u16(0).u32(1).u32(2).u32(3).u16(0xFFFF);
  // The image has 26 bytes: (26 - 12) / 4 gives three whole words, and the two bytes left over are
  // not written back.
  CIccTagParametricCurve q;
  ASSERT_TRUE(ReadFrom(q, type9));
  EXPECT_EQ(q.GetFunctionType(), 9);
  ASSERT_EQ(q.GetNumParam(), 3u);
  EXPECT_EQ(q.GetParam(2), 3);
  EXPECT_EQ(Written(q), Bytes().sig("para").u32(0).u16(9).u16(0).u32(1).u32(2).u32(3).vec());
}

TEST(CurveTagPara, ReaderRefusesBadImages) {
  struct Case {
    const char* name;
    Bytes bytes;
    // 64 bits wide so that a recorded size such as 0xFFFFFFF0 stays positive and distinct from -1,
    // the whole image.
    int64_t size;
  };
  // A known type needs 12 + 4 * count bytes from both the recorded size and the source. Type 3
  // needs 32, so a size of 28 fails although all 32 are present; type 4 needs 40, and the source
  // has 20. For an unknown type the size alone sets the count, and 0xFFFFFFF0 would ask for over a
  // billion parameters from a 20-byte source.
  const Case cases[] = {
      {"size below 12", Bytes().sig("para").u32(0).u16(0xFFFF).u16(0), 11},
      {"type 3 needs 32 bytes", Bytes().sig("para").u32(0).u16(3).u16(0).zeros(20), 28},
      {"type 4 with a short source", Bytes().sig("para").u32(0).u16(4).u16(0).zeros(8), 40},
      {"unknown type, size far past the source", Bytes().sig("para").u32(0).u16(77).u16(0).zeros(8), 0xFFFFFFF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIccTagParametricCurve p;
    EXPECT_FALSE(ReadFrom(p, c.bytes, c.size));
  }
}

// ---- changes ----

// A refused change leaves the curve as it was: it writes the same bytes.
TEST(CurveTagModel, RefusedChangesChangeNothing) {
  // Each call returns what the setter returned, so true would mean that the change was accepted.
  const std::pair<const char*, std::function<bool(CIccTagCurve&)>> curv[] = {
      {"SetValue past the end", [](CIccTagCurve& c) { return c.SetValue(2, 0.5f); }},
      {"SetValues without values", [](CIccTagCurve& c) { return c.SetValues(nullptr, 3); }},
  };
  for (const auto& [name, refused] : curv) {
    SCOPED_TRACE(name);
    // Two entries make index 2 the first one past the end.
    CIccTagCurve c = MakeCurv({0.25f, 0.75f});
    const std::vector<uint8_t> before = Written(c);
    // The copy is taken before the refused call and must still write the old bytes after it.
    std::unique_ptr<CIccCurve> copy(c.NewCopy());
    EXPECT_FALSE(refused(c));
    EXPECT_EQ(Written(c), before);
    EXPECT_EQ(Written(*copy), before);
  }
  CIccTagParametricCurve p = MakePara(0, {2.2});
  const std::vector<uint8_t> before = Written(p);
  // Type 0 has a single parameter, so index 1 is refused.
  EXPECT_FALSE(p.SetParam(1, 5));
  EXPECT_EQ(Written(p), before);
}

// ---- Little CMS as a peer ----

// Evaluates the 'rTRC' of a profile image at x with Little CMS.
class LcmsTRC {
 public:
  // The tone curve from cmsReadTag belongs to the profile: it is not freed here and is valid until
  // the destructor closes the profile. If the profile does not open or the tag cannot be read,
  // curve_ stays null.
  explicit LcmsTRC(const std::vector<uint8_t>& tag) {
    image_ = MakeProfileImage({{"rTRC", tag}});
    profile_ = cmsOpenProfileFromMem(image_.data(), cmsUInt32Number(image_.size()));
    if (profile_) curve_ = static_cast<cmsToneCurve*>(cmsReadTag(profile_, cmsSigRedTRCTag));
  }
  ~LcmsTRC() {
    if (profile_) cmsCloseProfile(profile_);
  }
  // Has to be checked before evaluating, since operator() passes curve_ on unchecked.
  bool ok() const { return curve_ != nullptr; }
  double operator()(double x) const { return cmsEvalToneCurveFloat(curve_, cmsFloat32Number(x)); }

 private:
  std::vector<uint8_t> image_;
  cmsHPROFILE profile_ = nullptr;
  cmsToneCurve* curve_ = nullptr;
};

const double kInputs[] = {0.0, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0};

// Piecewise-linear evaluation of 16-bit table values over 0 ... 1.
double Lerp(const std::vector<uint16_t>& t, double x) {
  // Needs at least two entries, because t.size() - 2 is unsigned. For {0, 16384, 65535} at x =
  // 0.75, p is 1.5, so i = 1 and f = 0.5, and the result is 40959.5 / 65535, about 0.625.
  double p = x * double(t.size() - 1);
  // At x = 1 p is the last index; clamping i to the last but one keeps t[i + 1] inside the table
  // and makes f equal to 1.
  size_t i = std::min(size_t(p), t.size() - 2);
  double f = p - double(i);
  return (t[i] * (1 - f) + t[i + 1] * f) / 65535.0;
}

TEST(CurveTagLcms, ReadsOurCurvAsTRC) {
  std::vector<float> square(256);
  std::vector<uint16_t> squareStored(256);
  for (int i = 0; i < 256; ++i) {
    square[i] = float((i / 255.0) * (i / 255.0));
    // The expected curve is built from the rounded 16-bit codes, since those are what the peer
    // finds in the tag.
    squareStored[i] = icFtoU16(square[i]);
  }
  struct Case {
    const char* name;
    std::vector<float> values;
    std::function<double(double)> expected;
    double tolerance;
  };
  // Expectations follow the stored numbers, not the requested ones: the gamma is 563 / 256 =
  // 2.19921875 rather than 2.2, and 0.25 * 65535 = 16383.75 is held as 16384.
  const Case cases[] = {
      {"identity", {}, [](double x) { return x; }, 1e-6},
      {"gamma 2.2 as stored", {float(2.2 * 256 / 65535)}, [](double x) { return std::pow(x, 563.0 / 256.0); }, 1e-5},
      {"three entries",
       {0.0f, 0.25f, 1.0f},
       [](double x) {
         return Lerp({0, 16384, 65535}, x);
       },
       1e-4},
      {"256 entries", square, [&](double x) { return Lerp(squareStored, x); }, 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LcmsTRC trc(Written(MakeCurv(c.values)));
    ASSERT_TRUE(trc.ok());
    for (double x : kInputs) EXPECT_NEAR(trc(x), c.expected(x), c.tolerance) << "x = " << x;
  }
}

TEST(CurveTagLcms, ReadsOurParaAsTRC) {
  struct Case {
    const char* name;
    icUInt16Number type;
    std::vector<double> params;
    // Evaluates the function from the stored parameters g, a, b, c, d, e, f.
    std::function<double(const double* p, double x)> expected;
  };
  // The inputs reach both branches of types 1, 3 and 4: type 1 switches at 0.5 / 1.5 = 1/3, type 4
  // at 0.2, and type 3 at 0.04045, where just x = 0 lies below. Type 2 would switch at -0.125, so
  // its power branch covers the whole range.
  const Case cases[] = {
      {"type 0", 0, {2.4}, [](const double* p, double x) { return std::pow(x, p[0]); }},
      {"type 1",
       1,
       {2.0, 1.5, -0.5},
       [](const double* p, double x) { return x >= -p[2] / p[1] ? std::pow(p[1] * x + p[2], p[0]) : 0.0; }},
      {"type 2",
       2,
       {1.8, 0.8, 0.1, 0.05},
       [](const double* p, double x) { return x >= -p[2] / p[1] ? std::pow(p[1] * x + p[2], p[0]) + p[3] : p[3]; }},
      {"type 3 (sRGB)",
       3,
       {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045},
       [](const double* p, double x) { return x >= p[4] ? std::pow(p[1] * x + p[2], p[0]) : p[3] * x; }},
      {"type 4",
       4,
       {2.2, 0.9, 0.1, 0.5, 0.2, 0.02, 0.01},
       [](const double* p, double x) { return x >= p[4] ? std::pow(p[1] * x + p[2], p[0]) + p[5] : p[3] * x + p[6]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIccTagParametricCurve para = MakePara(c.type, c.params);
    // Seven slots hold the largest known set, that of type 4. Dividing the raw values by 65536
    // gives the function the same rounded parameters that the peer reads, for example 157286 /
    // 65536, slightly under 2.4.
    double stored[7] = {};
    for (icUInt32Number i = 0; i < para.GetNumParam(); ++i) stored[i] = para.GetParam(i) / 65536.0;
    LcmsTRC trc(Written(para));
    ASSERT_TRUE(trc.ok());
    for (double x : kInputs) EXPECT_NEAR(trc(x), c.expected(stored, x), 1e-5) << "x = " << x;
  }
}

}  // namespace
