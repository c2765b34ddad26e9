// The display-profile builder's dense matrix (product, Gauss-Jordan inverse,
// scaling to a row sum) and the profile adaptation matrix taken from 'chad',
// else from 'wtpt', else the identity.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "IccDefs.h"
#include "display/ext.h"
#include "display/matrix.h"
#include "display/white.h"
#include "tags/xyz.h"
#include "tessokit.h"

namespace {

using tesso::ExtFailure;
using tesso::ExtMatrix;

ExtMatrix FromRows(const std::vector<std::vector<double>>& rows) {
  ExtMatrix m(int16_t(rows.size()), int16_t(rows.empty() ? 0 : rows[0].size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) m.Set(int(r), int(c), rows[r][c]);
  return m;
}

void ExpectElements(const ExtMatrix& m, const std::vector<std::vector<double>>& rows, double tolerance) {
  ASSERT_EQ(m.Rows(), int16_t(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(m.Cols(), int16_t(rows[r].size()));
    for (size_t c = 0; c < rows[r].size(); ++c)
      EXPECT_NEAR(m.At(int(r), int(c)), rows[r][c], tolerance) << r << "," << c;
  }
}

// Element for element the same doubles (bit patterns of NaN aside).
void ExpectSame(const ExtMatrix& a, const ExtMatrix& b) {
  ASSERT_EQ(a.Rows(), b.Rows());
  ASSERT_EQ(a.Cols(), b.Cols());
  for (int r = 0; r < a.Rows(); ++r)
    for (int c = 0; c < a.Cols(); ++c) EXPECT_EQ(a.At(r, c), b.At(r, c)) << r << "," << c;
}

template <typename F>
TessoError RaisedCode(F&& f) {
  try {
    f();
  } catch (const ExtFailure& failure) {
    return failure.code;
  }
  return TessoErrorNone;
}

TEST(ExtMatrix, ConstructionAndRowMajorCopies) {
  const ExtMatrix zeros(2, 3);
  ExpectElements(zeros, {{0, 0, 0}, {0, 0, 0}}, 0.0);
  const std::array<double, 9> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const ExtMatrix m(nine);
  ExpectElements(m, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0.0);
  EXPECT_EQ(m.ToRowMajor(), nine);
  ExpectElements(ExtMatrix::Column(1, 2, 3), {{1}, {2}, {3}}, 0.0);
  ExpectElements(ExtMatrix::Diagonal({2, 3}), {{2, 0}, {0, 3}}, 0.0);

  // Misuse is raised as a failure of the export, never an overrun.
  EXPECT_EQ(RaisedCode([] { ExtMatrix(-1, 3); }), TessoErrorFailed);
  EXPECT_EQ(RaisedCode([&] { (void)zeros.ToRowMajor(); }), TessoErrorFailed);
  EXPECT_EQ(RaisedCode([&] { (void)zeros.At(2, 0); }), TessoErrorFailed);
  EXPECT_EQ(RaisedCode([&] { (void)zeros.At(0, -1); }), TessoErrorFailed);
  EXPECT_EQ(RaisedCode([&] { (void)(zeros * zeros); }), TessoErrorFailed);
}

TEST(ExtMatrix, ProductSumsInIndexOrderFromZero) {
  ExpectElements(FromRows({{1, 2, 3}, {4, 5, 6}}) * FromRows({{7, 8}, {9, 10}, {11, 12}}), {{58, 64}, {139, 154}}, 0.0);
  // ((0 + 1e16) + 1) - 1e16 is 0 in doubles; another order would give 1.
  EXPECT_EQ((FromRows({{1e16, 1, -1e16}}) * ExtMatrix::Column(1, 1, 1)).At(0, 0), 0.0);
}

TEST(ExtMatrix, InverseByGaussJordan) {
  const ExtMatrix a = FromRows({{2, 1, 1}, {1, 3, 2}, {1, 0, 0}});
  ExpectElements(a.Inverse(), {{0, 0, 1}, {-2, 1, 3}, {3, -1, -5}}, 1e-14);
  ExpectElements(a * a.Inverse(), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1e-14);
  // Zeros on the diagonal need the row exchanges; powers of two come out exact.
  ExpectElements(FromRows({{0, 2, 0}, {1, 0, 0}, {0, 0, 4}}).Inverse(), {{0, 1, 0}, {0.5, 0, 0}, {0, 0, 0.25}}, 0.0);
  ExpectElements(ExtMatrix(0, 0).Inverse(), {}, 0.0);
}

TEST(ExtMatrix, SingularOrNonSquareMatrixIsItsOwnInverse) {
  const std::vector<ExtMatrix> cases = {
      ExtMatrix(3, 3),                              // zeros
      FromRows({{1, 1, 3}, {2, 2, 1}, {3, 3, 2}}),  // two equal columns
      FromRows({{1, 2}, {2, 4}}),                   // singular only after the first column
      FromRows({{1, 2, 3}, {4, 5, 6}}),             // not square
      ExtMatrix::Column(1, 2, 3),
  };
  for (const ExtMatrix& m : cases) ExpectSame(m.Inverse(), m);
}

TEST(ExtMatrix, ScaledToTheLargestRowSum) {
  // Row sums 3, 6, -5: every element times 2 / 6.
  ExpectElements(FromRows({{1, 2}, {3, 3}, {-5, 0}}).ScaledToRowSum(2.0), {{1 / 3.0, 2 / 3.0}, {1, 1}, {-5 / 3.0, 0}},
                 1e-15);
  // The largest row sum starts at 0.0: with none above it the result is
  // not finite.
  const ExtMatrix scaled = FromRows({{-1, 0}, {0, -2}}).ScaledToRowSum(1.0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_FALSE(std::isfinite(scaled.At(r, c)));
}

// The adaptation matrix of a profile.
class ExtMatrixAdaptation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TessoAllClose(), TessoErrorNone);
    ASSERT_EQ(TessoCreate(&h), TessoErrorNone);
  }
  void TearDown() override { TessoAllClose(); }

  // Each holds the profile for its own call only, as an export would.
  static std::array<double, 9> AdaptationOf(int32_t handle) {
    tesso::ProfileTarget target(handle);
    return tesso::GetAdaptationMatrix(target);
  }
  static TessoError WriteFixedArray(int32_t handle, icTagSignature sig, const double* values, size_t count) {
    tesso::ProfileTarget target(handle);
    return tesso::WriteFixedArrayTag(target, sig, values, count);
  }

  int32_t h = 0;
};

const std::array<double, 9> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

std::array<double, 3> Apply(const std::array<double, 9>& m, double x, double y, double z) {
  return {m[0] * x + m[1] * y + m[2] * z, m[3] * x + m[4] * y + m[5] * z, m[6] * x + m[7] * y + m[8] * z};
}

TEST_F(ExtMatrixAdaptation, ChadWhenAllNineElementsAreThere) {
  const std::array<double, 9> chad = {1.5, 0.25, -0.125, 0.5, 1, 0, -0.75, 0.0625, 2};
  ASSERT_EQ(TessoSetCHADtag(h, chad.data()), TessoErrorNone);
  ASSERT_EQ(TessoSetWTPTtag(h, 0.9505, 1.0, 1.089), TessoErrorNone);
  EXPECT_EQ(AdaptationOf(h), chad);
}

TEST_F(ExtMatrixAdaptation, DoublePrecisionBradfordFromWtptWithoutAFullChad) {
  ASSERT_EQ(TessoSetWTPTtag(h, 0.9505, 1.0, 1.089), TessoErrorNone);
  double x, y, z;
  ASSERT_EQ(TessoGetWTPTtag(h, &x, &y, &z), TessoErrorNone);
  double single[9];
  ASSERT_EQ(TessoGetChromaticAdaptationTransformsByBradford(x, y, z, single), TessoErrorNone);

  // No 'chad', then a 'chad' of six elements: both are read by 'wtpt'.
  for (bool shortChad : {false, true}) {
    if (shortChad) {
      const double six[6] = {1, 0, 0, 0, 1, 0};
      ASSERT_EQ(WriteFixedArray(h, icSig("chad"), six, 6), TessoErrorNone);
    }
    const std::array<double, 9> m = AdaptationOf(h);
    // The white as read, not normalised, goes to D50 exactly up to double
    // rounding; the single-precision form agrees to its own precision.
    const auto d50 = Apply(m, x, y, z);
    EXPECT_NEAR(d50[0], 0.9642, 1e-12);
    EXPECT_NEAR(d50[1], 1.0, 1e-12);
    EXPECT_NEAR(d50[2], 0.8249, 1e-12);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[size_t(i)], single[i], 3e-6) << i;
  }

  // The white scale is kept: a white of half the luminance maps to twice the gain.
  ASSERT_EQ(TessoDeleteTag(h, icSig("chad")), TessoErrorNone);
  ASSERT_EQ(TessoSetWTPTtag(h, 0.5 * 0.9642, 0.5, 0.5 * 0.8249), TessoErrorNone);
  const std::array<double, 9> doubled = AdaptationOf(h);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(doubled[size_t(i)], 2.0 * kIdentity[size_t(i)], 1e-4) << i;
}

TEST_F(ExtMatrixAdaptation, IdentityWithoutChadAndWtpt) {
  EXPECT_EQ(AdaptationOf(h), kIdentity);
  EXPECT_EQ(AdaptationOf(h + 1000), kIdentity);
  // A 'wtpt' of another type cannot be read either.
  const double nine[9] = {0.9, 1, 0.8, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(WriteFixedArray(h, icSig("wtpt"), nine, 9), TessoErrorNone);
  EXPECT_EQ(AdaptationOf(h), kIdentity);
}

}  // namespace
