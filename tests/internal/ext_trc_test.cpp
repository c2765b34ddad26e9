// The display-profile builder's tone-curve arithmetic: evaluating a TRC
// record, lifting a parametric curve by a black level, resampling a table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "display/ext.h"
#include "display/trc.h"

namespace {

using tesso::EvaluateExtTRC;
using tesso::ExtFailure;
using tesso::ExtParametricCurve;
using tesso::LiftParametric;
using tesso::ResampleExtTable;

// The length comes from the record type, so one helper serves both the 8-bit and the 10-bit
// record. Dividing by N - 1 makes the last entry exactly 1.0.
template <typename TRC>
TRC TableRecord() {
  TRC trc{};
  trc.type = TessoExtTRCTable;
  constexpr size_t N = tesso::kExtTableLength<TRC>;
  for (size_t i = 0; i < N; ++i) trc.table[i] = double(i) / double(N - 1);
  return trc;
}

// Parameters not listed stay 0.0. The copy has no bound of its own, so a list must not be longer
// than the record's params array; the cases below pass seven at most.
TessoExtTRC ParametricRecord(int32_t functionType, std::vector<double> params) {
  TessoExtTRC trc{};
  trc.type = TessoExtTRCParametric;
  trc.functionType = functionType;
  for (size_t i = 0; i < params.size(); ++i) trc.params[i] = params[i];
  return trc;
}

TEST(ExtTrcEvaluate, GammaIsAPowerAndStartsAtZero) {
  TessoExtTRC trc{};
  trc.type = TessoExtTRCGamma;
  trc.gamma = 2.4;
  EXPECT_EQ(EvaluateExtTRC(trc, 0.0), 0.0);
  // The expected value is the same std::pow call, so exact equality holds only while the
  // evaluation is a plain power in doubles.
  EXPECT_EQ(EvaluateExtTRC(trc, 0.5), std::pow(0.5, 2.4));
  EXPECT_EQ(EvaluateExtTRC(trc, 1.0), 1.0);
}

TEST(ExtTrcEvaluate, TableTakesTheNearestEntryHalvesUp) {
  // Entry i holds i / (N - 1): the result names the index picked.
  const TessoExtTRC t8 = TableRecord<TessoExtTRC>();
  const TessoExtTRC10bit t10 = TableRecord<TessoExtTRC10bit>();
  struct Case {
    double x;
    size_t index8, index10;
  };
  // The index is x × (N - 1) + 0.5, truncated. For x = 0.6 / 255 that is 1.1, so 1, in the 8-bit
  // table and 2.407 + 0.5 = 2.907, so 2, in the 10-bit one. NaN has to be caught before the
  // conversion to an integer, which C++ leaves undefined for it.
  const Case cases[] = {
      {0.0, 0, 0},          {0.6 / 255.0, 1, 2},
      {0.49 / 255.0, 0, 2}, {0.5, 128, 512},   // 127.5 and 511.5: halves round up
      {1.0, 255, 1023},     {1.5, 255, 1023},  // held to the table
      {-0.25, 0, 0},        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluateExtTRC(t8, c.x), t8.table[c.index8]) << c.x;
    EXPECT_EQ(EvaluateExtTRC(t10, c.x), t10.table[c.index10]) << c.x;
  }
}

TEST(ExtTrcEvaluate, ParametricFunctionsWithTheirThresholds) {
  struct Case {
    int32_t functionType;
    std::vector<double> params;
    double x, expected;
  };
  // Each x sits on a known side of its threshold. Type 3 at 0.1 is below d = 0.2 and takes the
  // line, 0.5 × 0.1 = 0.05; at 0.2 it takes the power, 0.2^2 = 0.04, where the line would give
  // 0.1. Type 4 adds f = 0.3 to the line and e = 0.1 to the power. Function types outside 0 to 4
  // evaluate to 0.
  const Case cases[] = {
      {0, {2.0}, 0.5, 0.25},
      {1, {2.0, 1.0, -0.1}, 0.0, 0.0},  // below -b/a = 0.1
      {1, {2.0, 1.0, -0.1}, 0.1, 0.0},  // the threshold takes the power branch: 0^2
      {1, {2.0, 1.0, -0.1}, 0.6, 0.25},
      {2, {2.0, 1.0, -0.5, 0.1}, 0.25, 0.1},
      {2, {2.0, 1.0, -0.5, 0.1}, 1.0, 0.35},
      {3, {2.0, 1.0, 0.0, 0.5, 0.2}, 0.1, 0.05},
      {3, {2.0, 1.0, 0.0, 0.5, 0.2}, 0.2, 0.04},
      {4, {2.0, 1.0, 0.0, 0.5, 0.2, 0.1, 0.3}, 0.1, 0.35},
      {4, {2.0, 1.0, 0.0, 0.5, 0.2, 0.1, 0.3}, 0.5, 0.35},
      {5, {2.0, 1.0, 0.0, 0.5, 0.2, 0.1, 0.3}, 0.5, 0.0},
      {-1, {2.0}, 0.5, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(EvaluateExtTRC(ParametricRecord(c.functionType, c.params), c.x), c.expected)
        << "type " << c.functionType << " at " << c.x;
}

TEST(ExtTrcEvaluate, UnknownRecordTypesGiveZero) {
  for (int32_t type : {0, 4, -1}) {
    TessoExtTRC10bit trc{};
    trc.type = type;
    // With a gamma of 1.0, a record wrongly handled as a gamma curve would give 1 here and not 0.
    trc.gamma = 1.0;
    EXPECT_EQ(EvaluateExtTRC(trc, 1.0), 0.0) << type;
  }
}

TEST(ExtTrcLift, ZeroBlackKeepsTheCurve) {
  const double in[7] = {2.4, 0.9, 0.1, 0.05, 0.04, 0.3, 0.2};
  // How many parameters each function type has, indexed by type. All seven inputs are nonzero, so
  // a slot beyond that count which was copied instead of cleared shows up.
  const size_t used[5] = {1, 3, 4, 5, 7};
  for (int32_t type = 0; type <= 4; ++type) {
    const ExtParametricCurve out = LiftParametric(type, in, 0.0);
    EXPECT_EQ(out.functionType, type);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(out.params[i], i < used[type] ? in[i] : 0.0) << type << "/" << i;
  }
}

TEST(ExtTrcLift, EachTypeBecomesItsLiftedForm) {
  const double g = 2.4, a = 0.9, b = 0.1, c = 0.05, d = 0.04, e = 0.3, f = 0.2, L = 0.05;
  const double in[7] = {g, a, b, c, d, e, f};
  // Scaling a and b by k scales the whole power by 1 - L, since (k(ax + b))^g = (1 - L)(ax + b)^g.
  // Adding L then keeps 1 at 1: 0.95 + 0.05. The threshold -b/a does not move, because k cancels.
  const double k = std::pow(1.0 - L, 1.0 / g);
  struct Case {
    int32_t in;
    uint16_t out;
    double params[7];
  };
  // Types 0, 1 and 3 have no constant term to hold L, so they move to the type that adds one: 2
  // for the first two, 4 for type 3, whose two branches each need their own. Types 2 and 4 keep
  // their type and add L to the constants they have.
  const Case cases[] = {
      {0, 2, {g, 1.0 - L, 0.0, L}},  // 1 - L, not k
      {1, 2, {g, a * k, b * k, L}},
      {2, 2, {g, a * k, b * k, c + L}},
      {3, 4, {g, a * k, b * k, c, d, L, L}},  // the slope c is not scaled
      {4, 4, {g, a * k, b * k, c, d, e + L, f + L}},
  };
  for (const Case& cs : cases) {
    const ExtParametricCurve out = LiftParametric(cs.in, in, L);
    EXPECT_EQ(out.functionType, cs.out) << cs.in;
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(out.params[i], cs.params[i]) << cs.in << "/" << i;
  }
  // A NaN black level is not 0.0: the curve is lifted (and its NaNs are
  // refused by the tag setter later).
  EXPECT_EQ(LiftParametric(0, in, std::numeric_limits<double>::quiet_NaN()).functionType, 2);
}

TEST(ExtTrcLift, FunctionTypesBeyondFourAreBadValues) {
  const double in[7] = {1, 1, 0, 0, 0, 0, 0};
  // 0xFFFF and -1 become the same number in 16 bits, the width of the result's type, so both are
  // tried. The loop over L covers the path that keeps the curve as well as the one that lifts it.
  for (int32_t type : {5, 0xFFFF, -1, -4}) {
    for (double L : {0.0, 0.1}) {
      try {
        LiftParametric(type, in, L);
        ADD_FAILURE() << type << " accepted";
      } catch (const ExtFailure& failure) {
        EXPECT_EQ(failure.code, TessoErrorBadValue) << type;
      }
    }
  }
}

// A source whose entry i is 10 × i, so a resampled entry names its source.
std::vector<double> Ramp(size_t n) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = 10.0 * double(i);
  return v;
}

TEST(ExtTrcResample, LongerTablesArePickedByNearestIndex) {
  struct Case {
    size_t n, length, index, source;
  };
  // The source is i / (length - 1) × (n - 1) + 0.5, truncated, so the last index gives 1023.5 and
  // picks 1023, the final entry, without running past it.
  const Case cases[] = {
      {256, 256, 17, 17},                               // equal lengths: a copy
      {1024, 256, 1, 4},                                // 1 / 255 × 1023 + 0.5 = 4.51
      {1024, 256, 255, 1023},   {1024, 256, 128, 514},  // 128 / 255 × 1023 + 0.5 = 514.0
      {4096, 1024, 1, 4},                               // 4095 / 1023 + 0.5 = 4.50
      {4096, 1024, 1023, 4095},
  };
  for (const Case& c : cases) {
    const std::vector<double> v = Ramp(c.n);
    std::vector<double> table(c.length, -1.0);
    ResampleExtTable(v.data(), c.n, table.data(), c.length);
    EXPECT_EQ(table[c.index], v[c.source]) << c.n << " -> " << c.length << " at " << c.index;
    EXPECT_EQ(table[0], v[0]);
  }
}

TEST(ExtTrcResample, ShorterTablesAreInterpolatedAndEveryIndexIsWritten) {
  struct Case {
    size_t n, length;
  };
  for (const Case c : {Case{64, 256}, Case{128, 256}, Case{256, 1024}, Case{512, 1024}, Case{64, 1024}}) {
    std::vector<double> v(c.n);
    // The square root rises strictly, so an entry left at its -1 fill, or interpolated from the
    // wrong pair, breaks the ordering check at the end of the loop.
    for (size_t i = 0; i < c.n; ++i) v[i] = std::sqrt(double(i) / double(c.n - 1));
    std::vector<double> table(c.length, -1.0);
    ResampleExtTable(v.data(), c.n, table.data(), c.length);
    const double M = double(c.length - 1);
    for (size_t i = 0; i < c.n; ++i) {
      // Each source entry lands on the start of its interval.
      const size_t at = size_t(std::trunc(double(i) / double(c.n - 1) * M + 0.5));
      EXPECT_DOUBLE_EQ(table[at], v[i]) << c.n << " -> " << c.length << " source " << i;
    }
    EXPECT_EQ(table.back(), v.back());
    for (size_t j = 1; j < c.length; ++j) EXPECT_GE(table[j], table[j - 1]) << j;  // nothing left at -1
  }
  // 128 entries into 256: interval 0 covers indices 0 and 1 (s = 0, e = 2).
  const std::vector<double> v = Ramp(128);
  std::vector<double> table(256);
  ResampleExtTable(v.data(), 128, table.data(), 256);
  EXPECT_EQ(table[0], 0.0);
  // Source 1 lands on index 2 (255 / 127 + 0.5 = 2.51), so index 1 is halfway between 0 and 10.
  EXPECT_EQ(table[1], 5.0);
  EXPECT_EQ(table[2], 10.0);
  EXPECT_EQ(table[255], 1270.0);
}

}  // namespace
