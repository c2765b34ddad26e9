#include "profiling/fit.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/NonLinearOptimization>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tesso::profiling {
namespace {

using Eigen::Matrix3d;
using Eigen::MatrixXd;
using Eigen::Vector3d;
using Eigen::VectorXd;

// The most knot intervals per curve, and the patches each one needs.
constexpr int kMaxKnots = 16;
constexpr int kMinKnots = 4;
constexpr std::size_t kPatchesPerKnot = 4;
// The levels of a channel each knot interval needs (told apart at
// kLevelBins even steps).
constexpr std::size_t kLevelsPerKnot = 2;
constexpr int kLevelBins = 1024;
// The starting power of every curve.
constexpr double kStartGamma = 2.2;
// The expected size of the second differences of a display curve's log
// increments: the noise (ΔE) over it weighs the smoothness penalty.
constexpr double kCurvatureScale = 0.1;
constexpr double kMinPenalty = 1e-3;
// The weight of the toe's power drawn to the curve's, relative to the
// curvature's.
constexpr double kToeScale = 1.0;
// The cross-validation of the tied and free curves: the steps of each
// refit on half the patches, and how much less held-out loss a larger
// model must have to be taken.
constexpr Eigen::Index kFoldSteps = 40;
// The steps of each pass of a model fitted from a smaller one's fit.
constexpr Eigen::Index kWarmSteps = 30;
// The steps of the first plain pass, with the curves free.
constexpr Eigen::Index kFreeStartSteps = 30;
constexpr double kBetterLoss = 2.0;
// The stronger smoothings tried on the chosen model (factors on the
// noise's penalty).
constexpr double kStrengths[] = {1.7, 3.0, 6.0};
// A smaller model that leaves this many times the noise of a larger one
// misses what the data show (taken on at least kMinFreedom free rows).
constexpr double kMisfit = 2.0;
constexpr double kMinFreedom = 10.0;
// The largest offset at zero drive (a black brighter than that is no
// display's).
constexpr double kMaxOffset = 0.5;
// Charts of more patches than this are fitted first on a sample of this
// many; then one robust pass over every patch, of at most kFullPassWork
// patch evaluations (its steps are as many as fit that, at least one).
constexpr std::size_t kSamplePatches = 4096;
constexpr std::size_t kFullPassWork = 2000000;

constexpr double kLabE = 216.0 / 24389.0, kLabK = 24389.0 / 27.0 / 116.0;

double LabF(double t) { return t > kLabE ? std::cbrt(t) : t * kLabK + 16.0 / 116.0; }

// CIELAB from the ratios u = xyz / white; with dLab, its derivative by
// them (column k: by u_k).
Vector3d Lab(const Vector3d& u, Matrix3d* dLab = nullptr) {
  const double fx = LabF(u[0]), fy = LabF(u[1]), fz = LabF(u[2]);
  if (dLab) {
    const auto d = [](double t, double f) { return t > kLabE ? 1.0 / (3.0 * f * f) : kLabK; };
    const double dx = d(u[0], fx), dy = d(u[1], fy), dz = d(u[2], fz);
    *dLab << 0.0, 116.0 * dy, 0.0, 500.0 * dx, -500.0 * dy, 0.0, 0.0, 200.0 * dy, -200.0 * dz;
  }
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The weighting of a CIELAB difference at a (measured) colour that makes
// its length close to CIEDE2000's: lightness, chroma and hue differences in
// the colour's own frame, each over its CIEDE2000 weight. The hue terms of
// CIEDE2000's T are taken from cos h and sin h by the multiple-angle
// formulas (no trigonometric call per patch). With dPv: the derivative of
// P v by the colour, for the difference v.
Matrix3d Perceptual(const Vector3d& lab, const Vector3d* forV = nullptr, Matrix3d* dPv = nullptr) {
  // cos and sin of 30, 6 and 63 degrees.
  constexpr double c30 = 0.8660254037844387, s30 = 0.5, c6 = 0.9945218953682733, s6 = 0.10452846326765347,
                   c63 = 0.4539904997395468, s63 = 0.8910065241883678;
  const double L = lab[0] - 50.0, C = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
  const double ua = C > 1e-9 ? lab[1] / C : 1.0, ub = C > 1e-9 ? lab[2] / C : 0.0;
  const double c2 = ua * ua - ub * ub, s2 = 2.0 * ua * ub;
  const double c3 = ua * c2 - ub * s2, s3 = ub * c2 + ua * s2;
  const double c4 = c2 * c2 - s2 * s2, s4 = 2.0 * c2 * s2;
  const double T =
      1.0 - 0.17 * (ua * c30 + ub * s30) + 0.24 * c2 + 0.32 * (c3 * c6 - s3 * s6) - 0.20 * (c4 * c63 + s4 * s63);
  const double SL = 1.0 + 0.015 * L * L / std::sqrt(20.0 + L * L), SC = 1.0 + 0.045 * C, SH = 1.0 + 0.015 * C * T;
  Matrix3d P;
  P << 1.0 / SL, 0.0, 0.0, 0.0, ua / SC, ub / SC, 0.0, -ub / SH, ua / SH;
  if (dPv) {
    const Vector3d& v = *forV;
    Matrix3d& d = *dPv;
    d.setZero();
    const double q = 20.0 + L * L;
    d(0, 0) = -v[0] * (0.015 * L * (40.0 + L * L) / (q * std::sqrt(q))) / (SL * SL);
    if (C > 1e-9) {
      const double a = lab[1], b = lab[2];
      const double Tp =
          0.17 * (ub * c30 - ua * s30) - 0.48 * s2 - 0.96 * (s3 * c6 + c3 * s6) + 0.80 * (s4 * c63 - c4 * s63);
      const double N1 = a * v[1] + b * v[2], D1 = C * SC, N2 = a * v[2] - b * v[1], D2 = C * SH;
      const double d1a = (1.0 + 0.09 * C) * ua, d1b = (1.0 + 0.09 * C) * ub;
      const double d2a = (1.0 + 0.03 * C * T) * ua - 0.015 * C * Tp * ub,
                   d2b = (1.0 + 0.03 * C * T) * ub + 0.015 * C * Tp * ua;
      d(1, 1) = (v[1] * D1 - N1 * d1a) / (D1 * D1);
      d(1, 2) = (v[2] * D1 - N1 * d1b) / (D1 * D1);
      d(2, 1) = (v[2] * D2 - N2 * d2a) / (D2 * D2);
      d(2, 2) = (-v[1] * D2 - N2 * d2b) / (D2 * D2);
    }
  }
  return P;
}

// One channel's curve from its parameters: knot values and slopes of s,
// the power g and the offset o.
struct Shaper {
  int knots = kMaxKnots;
  double s[kMaxKnots + 1] = {}, m[kMaxKnots + 1] = {};
  double gamma = kStartGamma, offset = 0.0, toe = kStartGamma;

  // theta: knots log increments; logGamma: log of the power; logToe: log
  // of the toe's power over the curve's (0: no toe of its own).
  void Set(const double* theta, double logGamma, double o, double logToe) {
    double d[kMaxKnots], sum = 0.0;
    for (int k = 0; k < knots; ++k) sum += d[k] = std::exp(std::clamp(theta[k], -30.0, 30.0));
    s[0] = 0.0;
    for (int k = 0; k < knots; ++k) s[k + 1] = s[k] + d[k] / sum;
    s[knots] = 1.0;
    // Slopes (per unit x) by the harmonic mean inside, which keeps the
    // cubic monotone, and a shape-keeping three-point formula at the ends.
    const double h = 1.0 / knots;
    for (int k = 0; k < knots; ++k) d[k] = (s[k + 1] - s[k]) / h;
    for (int j = 1; j < knots; ++j) m[j] = d[j - 1] > 0 && d[j] > 0 ? 2.0 * d[j - 1] * d[j] / (d[j - 1] + d[j]) : 0;
    const auto end = [](double d0, double d1) {
      double v = (3.0 * d0 - d1) / 2.0;
      if (v <= 0.0 || d0 <= 0.0) return 0.0;
      if (v > 3.0 * d0) v = 3.0 * d0;
      return v;
    };
    m[0] = end(d[0], d[1]);
    m[knots] = end(d[knots - 1], d[knots - 2]);
    gamma = std::exp(std::clamp(logGamma, -3.0, 3.0));
    toe = gamma * std::exp(std::clamp(logToe, -3.0, 3.0));
    offset = o;
  }

  // The cubic at x is w[0] s[j] + w[1] m[j] + w[2] s[j + 1] + w[3] m[j + 1];
  // returns j.
  int Weights(double x, double (&w)[4]) const {
    x = std::clamp(x, 0.0, 1.0);
    const int j = std::min(int(x * knots), knots - 1);
    const double t = x * knots - j, h = 1.0 / knots;
    const double t2 = t * t, t3 = t2 * t;
    w[0] = 2 * t3 - 3 * t2 + 1;
    w[1] = (t3 - 2 * t2 + t) * h;
    w[2] = -2 * t3 + 3 * t2;
    w[3] = (t3 - t2) * h;
    return j;
  }
  // The cubic, unclamped, from its weights.
  double Cubic(int j, const double (&w)[4]) const {
    return w[0] * s[j] + w[1] * m[j] + w[2] * s[j + 1] + w[3] * m[j + 1];
  }
  double Base(double x) const {
    double w[4];
    const int j = Weights(x, w);
    return std::clamp(Cubic(j, w), 0.0, 1.0);
  }
  // The toe: below the first knot the cubic is taken to the toe's power,
  // scaled to meet the curve at the knot: s1^gamma (s / s1)^toe (a toe of
  // gamma continues the power curve, one of 1 is a linear toe).
  double Knot() const { return std::clamp(s[1], 1e-300, 1.0); }
  double Power(double x, double base) const {
    if (x * knots >= 1.0) return std::pow(base, gamma);
    return base > 0.0 ? std::pow(Knot(), gamma - toe) * std::pow(base, toe) : 0.0;
  }
  double operator()(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    return offset + (1.0 - offset) * Power(x, Base(x));
  }
};

// The parameters: M column by column (9), then per channel its log power,
// its knots log increments and the log of its toe's power over its own
// (which moves with it, so that the two do not drift apart).
struct Model {
  int knots = kMaxKnots;
  bool withBlack = true;
  Vector3d black = Vector3d::Zero();

  // Each channel's parameters, and where they begin.
  int Block() const { return 2 + knots; }
  int At(int c) const { return 9 + c * Block(); }
  int Size() const { return 9 + 3 * Block(); }
  static Matrix3d MatrixOf(const VectorXd& p) {
    Matrix3d M;
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 3; ++i) M(i, c) = p[3 * c + i];
    return M;
  }
  // The offsets, and (when asked) d o_c / d p_j for the matrix entries j.
  Vector3d Offsets(const Matrix3d& M, Eigen::Matrix<double, 3, 9>* derivative = nullptr) const {
    Vector3d o = Vector3d::Zero();
    if (derivative) derivative->setZero();
    if (!withBlack) return o;
    const Eigen::FullPivLU<Matrix3d> lu(M);
    if (!lu.isInvertible()) return o;
    const Vector3d raw = lu.solve(black);
    for (int c = 0; c < 3; ++c) o[c] = std::isfinite(raw[c]) ? std::clamp(raw[c], 0.0, kMaxOffset) : 0.0;
    if (derivative) {
      // o = M^-1 black: d o / d M(a, b) = -(M^-1 column a) o_b, where o is
      // not clipped.
      const Matrix3d inverse = lu.inverse();
      for (int b = 0; b < 3; ++b)
        for (int a = 0; a < 3; ++a)
          for (int c = 0; c < 3; ++c)
            if (raw[c] > 0.0 && raw[c] < kMaxOffset) (*derivative)(c, 3 * b + a) = -inverse(c, a) * raw[b];
    }
    return o;
  }
  void Shapers(const VectorXd& p, const Vector3d& o, Shaper (&f)[3]) const {
    for (int c = 0; c < 3; ++c) {
      f[c].knots = knots;
      const int at = At(c);
      f[c].Set(&p[at + 1], p[at], o[c], p[at + 1 + knots]);
    }
  }
};

// The model at one parameter vector: the matrix, its white, the offsets
// (and, when asked, their derivative by the matrix entries) and the
// curves. valid: the white is a colour (every component above 0).
struct State {
  Matrix3d M;
  Vector3d white, offset;
  Eigen::Matrix<double, 3, 9> dOffset;
  Shaper f[3];
  bool valid = false;

  State(const Model& model, const VectorXd& p, bool derivatives) {
    M = Model::MatrixOf(p);
    white = M * Vector3d::Ones();
    valid = white.minCoeff() > 1e-9;
    offset = model.Offsets(M, derivatives ? &dOffset : nullptr);
    model.Shapers(p, offset, f);
  }
};

// One patch under a state: per channel its cubic piece and weights, the
// clipped cubic (base), its power (the toe's below the first knot) and
// the drive; the power's derivatives: by the base (over the power), by
// the log power and the toe's log power, and by the first knot's value
// where it scales the toe; the ratios of the
// model's and the measured XYZ to the white, the CIELAB difference v
// (model less measured) and the perceptual weighting P of the measured
// colour. With derivatives: those of both CIELAB values by their ratios
// (dx, dy) and of P v by the measured colour.
struct PatchTerms {
  double w[3][4], base[3], power[3], byBase[3], byGamma[3], byToe[3], byKnot[3];
  int piece[3];
  bool clipped[3];
  Vector3d drive, ux, uy, v;
  Matrix3d P, dx, dy, dPv;

  PatchTerms(const State& s, const FitPatch& q, double scale, bool derivatives) {
    for (int c = 0; c < 3; ++c) {
      const Shaper& f = s.f[c];
      const double x = std::clamp(q.rgb[std::size_t(c)], 0.0, 1.0);
      piece[c] = f.Weights(x, w[c]);
      const double cubic = f.Cubic(piece[c], w[c]);
      base[c] = std::clamp(cubic, 0.0, 1.0);
      clipped[c] = cubic != base[c];
      power[c] = f.Power(x, base[c]);
      const double b = base[c], P = power[c];
      byToe[c] = byKnot[c] = 0.0;
      if (!(b > 0.0)) {
        byBase[c] = byGamma[c] = 0.0;
      } else if (piece[c] != 0) {
        byBase[c] = f.gamma / b;
        byGamma[c] = P * std::log(b) * f.gamma;
      } else {
        const double knot = f.Knot();
        byBase[c] = f.toe / b;
        byGamma[c] = P * (std::log(knot) * f.gamma + std::log(b / knot) * f.toe);
        byToe[c] = P * std::log(b / knot) * f.toe;
        byKnot[c] = (f.gamma - f.toe) * P / knot;
      }
      drive[c] = f.offset + (1.0 - f.offset) * power[c];
    }
    ux = (s.M * drive).cwiseQuotient(s.white);
    for (int k = 0; k < 3; ++k) uy[k] = q.xyz[std::size_t(k)] / scale / s.white[k];
    const Vector3d measured = Lab(uy, derivatives ? &dy : nullptr);
    v = Lab(ux, derivatives ? &dx : nullptr) - measured;
    P = Perceptual(measured, &v, derivatives ? &dPv : nullptr);
  }
};

// The patches the residuals are taken over (their XYZ over scale), each
// one's rows times factor and its Huber weight's square root.
struct PatchSet {
  const FitPatch* first = nullptr;
  std::size_t count = 0;
  double scale = 1.0;
  double factor = 1.0;
  const FitPatch& operator[](std::size_t i) const { return first[i]; }
};

// The sums of a Jacobian pass in the terms a patch touches: the matrix
// entries (9) and, per channel c and cubic piece j, five terms (the power,
// the knot values j and j + 1, the slopes j and j + 1). Kept in blocks by
// piece, so that a patch adds to a few runs of memory; Fold takes them to
// the matrix, then per channel the power, knot values and knot slopes.
struct PieceSums {
  int knots = 0;
  // Column-major blocks: mm 9 x 9; per channel and piece mc 9 x 5 (the
  // matrix entries by the five terms), cb 5, same 5 x 5; per pair of
  // channels c < c2 ((0, 1), (0, 2), (1, 2)) and their pieces, cross 5 x 5
  // (c's terms by c2's).
  double mm[9][9] = {}, mb[9] = {};
  std::vector<double> mc, cb, same, cross;

  void Reset(int K) {
    knots = K;
    mc.assign(std::size_t(3 * K * 45), 0.0);
    cb.assign(std::size_t(3 * K * 5), 0.0);
    same.assign(std::size_t(3 * K * 25), 0.0);
    cross.assign(std::size_t(3 * K * K * 25), 0.0);
  }
  static int Pair(int c, int c2) { return c + c2 - 1; }

  // One patch: its twelve columns g (the matrix entries', then per channel
  // d e / d drive), its residual e, its pieces j and per channel the five
  // factors of d e / d drive.
  void Add(const Eigen::Matrix<double, 3, 12>& g, const Vector3d& e, const int (&j)[3], const double (&factor)[3][5]) {
    // Plain loops over plain arrays: compilers keep these in registers.
    double gx[12], gy[12], gz[12];
    for (int u = 0; u < 12; ++u) {
      gx[u] = g(0, u);
      gy[u] = g(1, u);
      gz[u] = g(2, u);
    }
    double gg[12][12], ge[12];
    for (int u = 0; u < 12; ++u) {
      ge[u] = gx[u] * e[0] + gy[u] * e[1] + gz[u] * e[2];
      for (int v = 0; v < 12; ++v) gg[u][v] = gx[u] * gx[v] + gy[u] * gy[v] + gz[u] * gz[v];
    }
    for (int k = 0; k < 9; ++k) {
      mb[k] += ge[k];
      for (int v = 0; v < 9; ++v) mm[k][v] += gg[k][v];
    }
    for (int c = 0; c < 3; ++c) {
      const double* fc = factor[c];
      const std::size_t at = std::size_t(c * knots + j[c]);
      double* __restrict m = &mc[at * 45];
      double* __restrict bb = &cb[at * 5];
      double* __restrict sm = &same[at * 25];
      const double self = gg[9 + c][9 + c];
      for (int l = 0; l < 5; ++l) {
        const double fl = fc[l];
        bb[l] += ge[9 + c] * fl;
        for (int k = 0; k < 9; ++k) m[l * 9 + k] += gg[9 + c][k] * fl;
        for (int r = 0; r < 5; ++r) sm[l * 5 + r] += self * fl * fc[r];
      }
      for (int c2 = c + 1; c2 < 3; ++c2) {
        double* __restrict x = &cross[std::size_t(((Pair(c, c2) * knots + j[c]) * knots + j[c2]) * 25)];
        const double* f2 = factor[c2];
        const double between = gg[9 + c2][9 + c];
        double fb[5];
        for (int l = 0; l < 5; ++l) fb[l] = between * fc[l];
        for (int l2 = 0; l2 < 5; ++l2)
          for (int l = 0; l < 5; ++l) x[l2 * 5 + l] += fb[l] * f2[l2];
      }
    }
  }

  // The column of channel c's term l at piece j among the matrix (9) and
  // per channel the power, K + 1 knot values and K + 1 knot slopes.
  int Column(int c, int j, int l) const {
    const int first = 9 + c * (1 + 2 * (knots + 1));
    const int at[5] = {0, 1 + j, 2 + j, 1 + (knots + 1) + j, 2 + (knots + 1) + j};
    return first + at[l];
  }

  // The lower triangle of the sums over those columns, and the vector.
  void Fold(MatrixXd& a, VectorXd& b) const {
    const int K = knots, local = 9 + 3 * (1 + 2 * (K + 1));
    a = MatrixXd::Zero(local, local);
    b = VectorXd::Zero(local);
    for (int k = 0; k < 9; ++k) {
      b[k] = mb[k];
      for (int v = k; v < 9; ++v) a(v, k) = mm[k][v];
    }
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < K; ++j) {
        const double* m = &mc[std::size_t((c * K + j) * 45)];
        const double* bb = &cb[std::size_t((c * K + j) * 5)];
        const double* sm = &same[std::size_t((c * K + j) * 25)];
        for (int l = 0; l < 5; ++l) {
          const int cl = Column(c, j, l);
          b[cl] += bb[l];
          for (int k = 0; k < 9; ++k) a(cl, k) += m[l * 9 + k];
          // Same channel: the columns rise with l, and so does the row.
          for (int l2 = 0; l2 <= l; ++l2) a(cl, Column(c, j, l2)) += sm[l2 * 5 + l];
        }
        for (int c2 = c + 1; c2 < 3; ++c2)
          for (int j2 = 0; j2 < K; ++j2) {
            const double* x = &cross[std::size_t(((Pair(c, c2) * K + j) * K + j2) * 25)];
            for (int l2 = 0; l2 < 5; ++l2)
              for (int l = 0; l < 5; ++l) a(Column(c2, j2, l2), Column(c, j, l)) += x[l2 * 5 + l];
          }
      }
  }
};

// The sums of Levenberg-Marquardt over the patches: the squared norm of
// the residuals, and (for the Jacobian J) J^T J and J^T r. A patch's
// derivatives touch the matrix, each curve's power and the four knot
// values and slopes of the cubic piece its drive value falls in: they are
// summed in those terms, and taken to the knots' log increments once.
struct Sums {
  double squares = 0.0;
  MatrixXd jtj;
  VectorXd jtr;
};

// The residuals of Levenberg-Marquardt: per patch its weighted CIELAB
// difference, then the curvature penalty and the gauge of each curve (the
// increments are free to a common factor).
//
// Levenberg-Marquardt takes the Jacobian only through J^T J, J^T r and the
// norm of r, so it is given an equivalent system of inputs() + 1 rows
// instead of one with three rows per patch: the residual vector (|r|, 0,
// ..., 0), and a Jacobian whose first row is (J^T r)^T / |r| and whose other
// rows G have G^T G = J^T J - J^T r r^T J / |r|^2. Memory and time then
// grow with the patches only by the sums.
struct Residuals {
  using Scalar = double;
  enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
  using InputType = VectorXd;
  using ValueType = VectorXd;
  using JacobianType = MatrixXd;

  const Model* model = nullptr;
  PatchSet patches;
  std::vector<double> weight;  // square roots of the Huber weights
  double penalty = kMinPenalty;
  // The smoothing's strength: the factor on the noise's penalty.
  double strength = 1.0;
  MatrixXd penaltyRows;  // the rows after the patches', linear in p
  MatrixXd penaltyGram;  // their J^T J
  // The curves' parameters tied across the channels: p = tie q, q what
  // Levenberg-Marquardt moves (no columns: q is p).
  MatrixXd tie;

  int inputs() const { return tie.cols() ? int(tie.cols()) : model->Size(); }
  int values() const { return inputs() + 1; }
  // The rows of the full system (the patches' and the penalties').
  double Rows() const { return 3.0 * double(patches.count) + double(penaltyRows.rows()); }
  VectorXd Full(const VectorXd& q) const { return tie.cols() ? VectorXd(tie * q) : q; }
  VectorXd Reduced(const VectorXd& p) const {
    if (!tie.cols()) return p;
    // Each free parameter the mean of the ones tied to it (equal when p
    // is of the tied form).
    const VectorXd counts = tie.colwise().sum().transpose();
    return (tie.transpose() * p).cwiseQuotient(counts);
  }

  int operator()(const VectorXd& q, VectorXd& r) const {
    r.setZero();
    r[0] = std::sqrt(Accumulate(Full(q), nullptr));
    return 0;
  }

  int df(const VectorXd& q, MatrixXd& J) const {
    Sums s;
    Accumulate(Full(q), &s);
    if (tie.cols()) {
      s.jtj = tie.transpose() * s.jtj * tie;
      s.jtr = tie.transpose() * s.jtr;
    }
    const Eigen::Index np = inputs();
    J.setZero();
    MatrixXd rest = s.jtj;
    const double norm = std::sqrt(s.squares);
    if (norm > 0.0) {
      const VectorXd first = s.jtr / norm;
      J.row(0) = first.transpose();
      rest.noalias() -= first * first.transpose();
    }
    // rest = P^T L D L^T P (P a permutation); G = D^1/2 L^T P (D clipped
    // at 0: rest is positive semidefinite but for rounding).
    const Eigen::LDLT<MatrixXd> ldlt(rest);
    MatrixXd G = MatrixXd::Identity(np, np);
    G = ldlt.transpositionsP() * G;
    G = ldlt.matrixU() * G;
    G = ldlt.vectorD().cwiseMax(0.0).cwiseSqrt().asDiagonal() * G;
    J.bottomRows(np) = G;
    return 0;
  }

  // The penalty rows: r = penaltyRows p. Per channel: the curvature of
  // the increments, their gauge, and the toe's power drawn to the curve's
  // (no toe where the data do not show one).
  void SetPenalties(double curvature) {
    penalty = curvature;
    const int K = model->knots, np = model->Size();
    penaltyRows = MatrixXd::Zero(3 * (K - 2) + 6, np);
    int at = 0;
    for (int c = 0; c < 3; ++c) {
      const int first = model->At(c), t = first + 1;
      for (int k = 1; k + 1 < K; ++k, ++at) {
        penaltyRows(at, t + k - 1) = penalty;
        penaltyRows(at, t + k) = -2.0 * penalty;
        penaltyRows(at, t + k + 1) = penalty;
      }
      for (int k = 0; k < K; ++k) penaltyRows(at, t + k) = 1.0 / K;
      ++at;
      penaltyRows(at, first + 1 + K) = penalty * kToeScale;
      ++at;
    }
    penaltyGram = penaltyRows.transpose() * penaltyRows;
  }

  // Ties the curves: all three alike, alike in shape but for their
  // powers (the curve's and the toe's), or free.
  void SetTie(FitCurves how) {
    const int K = model->knots, B = model->Block(), np = model->Size();
    if (how == FitCurves::Own) {
      tie.resize(0, 0);
      return;
    }
    const int nq = how == FitCurves::Alike ? 9 + B : 9 + 6 + K;
    tie = MatrixXd::Zero(np, nq);
    for (int i = 0; i < 9; ++i) tie(i, i) = 1.0;
    for (int c = 0; c < 3; ++c) {
      const int first = model->At(c);
      for (int k = 0; k < B; ++k) {
        int column;
        if (how == FitCurves::Alike)
          column = 9 + k;
        else if (k == 0)
          column = 9 + c;
        else if (k == B - 1)
          column = 12 + c;
        else
          column = 15 + k - 1;
        tie(first + k, column) = 1.0;
      }
    }
  }

  // The squared norm of the residuals at p; with sums, J^T J and J^T r
  // too.
  //
  // The derivatives: a curve parameter moves its own channel only, so its
  // column is the chain of the CIELAB derivative at each patch, the
  // primary, and the curve's derivative (the power's in closed form, the
  // knots' by forward differences of the knot values and slopes, in which
  // the cubic is linear). The matrix moves the model's XYZ, the white
  // (and with it the measured CIELAB and its perceptual weighting) and the
  // offsets, each in closed form.
  double Accumulate(const VectorXd& p, Sums* sums) const {
    const Eigen::Index np = model->Size();
    if (sums) {
      sums->jtj = MatrixXd::Zero(np, np);
      sums->jtr = VectorXd::Zero(np);
    }
    const State state(*model, p, sums != nullptr);
    if (!state.valid) return 1e6 * Rows();
    const Matrix3d& M = state.M;
    const Vector3d& white = state.white;
    const int K = model->knots;

    // The summed terms: the matrix (9), then per channel its log power,
    // its knot values and its knot slopes; gathered by cubic piece first.
    const int perChannel = 1 + 2 * (K + 1);
    PieceSums pieces;
    if (sums) pieces.Reset(K);
    double squares = 0.0;
    for (std::size_t i = 0; i < patches.count; ++i) {
      const PatchTerms t(state, patches[i], patches.scale, sums != nullptr);
      const double weighting = weight[i] * patches.factor;
      const Matrix3d P = t.P * weighting;
      const Vector3d e = P * t.v;
      squares += e.squaredNorm();
      if (!sums) continue;

      // d e / d xyz, and d e / d white through both CIELAB values (the
      // measured one's weighting too).
      const Matrix3d ex = P * t.dx * white.cwiseInverse().asDiagonal();
      const Matrix3d ew =
          (P - weighting * t.dPv) * (t.dy * t.uy.cwiseQuotient(white).asDiagonal()) - ex * t.ux.asDiagonal();
      const Matrix3d ed = ex * M;  // d e / d drive, column c
      // The columns of the patch's rows: the nine matrix entries (M(r, c)
      // is parameter 3 c + r: xyz_r moves by drive_c, the white's r by 1,
      // the offsets by dOffset), then per channel d e / d drive_c, to be
      // taken times five factors: for its power, and for the knot values
      // and slopes of its cubic piece.
      Eigen::Matrix<double, 3, 12> g;
      const Vector3d keep(1.0 - t.power[0], 1.0 - t.power[1], 1.0 - t.power[2]);
      g.leftCols<9>().noalias() = ed * keep.asDiagonal() * state.dOffset;
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) g.col(3 * c + r) += ex.col(r) * t.drive[c] + ew.col(r);
      g.rightCols<3>() = ed;
      double factor[3][5];
      for (int c = 0; c < 3; ++c) {
        const double keepC = 1.0 - state.f[c].offset;
        const double slope = !t.clipped[c] ? keepC * t.byBase[c] * t.power[c] : 0.0;  // d drive / d s
        // Its power; knot value j, value j + 1, slope j, slope j + 1. The
        // first piece is the toe's, whose knot value 0 (fixed at 0) stands
        // for the toe's power instead.
        factor[c][0] = keepC * t.byGamma[c];
        factor[c][1] = t.piece[c] == 0 ? keepC * t.byToe[c] : slope * t.w[c][0];
        factor[c][2] = slope * t.w[c][2] + keepC * t.byKnot[c];
        factor[c][3] = slope * t.w[c][1];
        factor[c][4] = slope * t.w[c][3];
      }
      pieces.Add(g, e, t.piece, factor);
    }

    const VectorXd penaltyResiduals = penaltyRows * p;
    squares += penaltyResiduals.squaredNorm();
    if (!sums) return squares;

    // From the summed terms to the parameters: the knot values and slopes
    // by forward differences of each log increment (steps as Eigen's
    // NumericalDiff takes them). The map is one block per channel (its
    // power, then its knot values and slopes from its increments, and the
    // toe's power in the place of knot value 0); the matrix entries map to
    // themselves.
    const double eps = std::sqrt(std::numeric_limits<double>::epsilon());
    const int B = model->Block();
    MatrixXd T[3];
    VectorXd moved = p;
    for (int c = 0; c < 3; ++c) {
      const int first = model->At(c);
      T[c] = MatrixXd::Zero(perChannel, B);
      T[c](0, 0) = 1.0;
      T[c](1, K + 1) = 1.0;
      for (int k = 1; k <= K; ++k) {
        const int jj = first + k;
        const double step = eps * std::fabs(p[jj]) == 0.0 ? eps : eps * std::fabs(p[jj]);
        moved[jj] = p[jj] + step;
        const Shaper& f = state.f[c];
        Shaper g = f;
        g.Set(&moved[first + 1], moved[first], f.offset, moved[first + 1 + K]);
        for (int l = 0; l <= K; ++l) {
          T[c](1 + l, k) = (g.s[l] - f.s[l]) / step;
          T[c](1 + (K + 1) + l, k) = (g.m[l] - f.m[l]) / step;
        }
        moved[jj] = p[jj];
      }
    }
    MatrixXd a;
    VectorXd b;
    pieces.Fold(a, b);
    const MatrixXd full = a.selfadjointView<Eigen::Lower>();
    MatrixXd& jtj = sums->jtj;
    jtj.topLeftCorner(9, 9) = full.topLeftCorner(9, 9);
    sums->jtr.head(9) = b.head(9);
    for (int c = 0; c < 3; ++c) {
      const int at = 9 + c * perChannel, first = model->At(c);
      jtj.block(0, first, 9, B).noalias() = full.block(0, at, 9, perChannel) * T[c];
      jtj.block(first, 0, B, 9) = jtj.block(0, first, 9, B).transpose();
      sums->jtr.segment(first, B).noalias() = T[c].transpose() * b.segment(at, perChannel);
      for (int d = 0; d <= c; ++d) {
        const int atD = 9 + d * perChannel, firstD = model->At(d);
        jtj.block(first, firstD, B, B).noalias() =
            T[c].transpose() * full.block(at, atD, perChannel, perChannel) * T[d];
        if (d != c) jtj.block(firstD, first, B, B) = jtj.block(first, firstD, B, B).transpose();
      }
    }
    jtj += penaltyGram;
    sums->jtr.noalias() += penaltyRows.transpose() * penaltyResiduals;
    sums->squares = squares;
    return squares;
  }

  // Each patch's unweighted difference (its perceptually weighted CIELAB
  // distance) at p.
  std::vector<double> Differences(const VectorXd& p) const {
    const State state(*model, p, false);
    std::vector<double> e(patches.count, std::sqrt(3.0) * 1e3);  // as the residuals of a white that is no colour
    if (!state.valid) return e;
    for (std::size_t i = 0; i < patches.count; ++i) {
      const PatchTerms t(state, patches[i], patches.scale, false);
      e[i] = (t.P * t.v).norm();
    }
    return e;
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const std::size_t k = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + Eigen::Index(k), v.end());
  return v[k];
}

// Levenberg-Marquardt from p; stopped after a bounded number of steps (a
// noisy chart reaches its noise long before).
void Minimise(Residuals& res, VectorXd& p, Eigen::Index maxSteps = 200) {
  Eigen::LevenbergMarquardt<Residuals> lm(res);
  lm.parameters.maxfev = maxSteps;
  lm.parameters.xtol = 1e-8;
  lm.parameters.ftol = 1e-10;
  VectorXd q = res.Reduced(p);
  lm.minimize(q);
  p = res.Full(q);
}

// The square roots of Huber weights for differences e, and the noise
// (robust sigma) they show.
double HuberWeights(const std::vector<double>& e, std::vector<double>& weight) {
  const double sigma = 1.4826 * Median(e);
  const double huber = std::max(2.0 * sigma, 1e-3);
  weight.resize(e.size());
  for (std::size_t i = 0; i < e.size(); ++i) weight[i] = e[i] > huber ? std::sqrt(huber / e[i]) : 1.0;
  return sigma;
}

// A robust pass: Huber weights from the differences at p, with (smooth)
// the smoothing set by the noise they show, then Levenberg-Marquardt.
void RobustPass(Residuals& res, VectorXd& p, bool smooth, Eigen::Index maxSteps = 200) {
  const double sigma = HuberWeights(res.Differences(p), res.weight);
  if (smooth) res.SetPenalties(std::max(kMinPenalty, res.strength * sigma / kCurvatureScale));
  Minimise(res, p, maxSteps);
}

// The fit's passes over a set of patches, from p: plain, then robust
// weights from the first pass's differences; the noise the second
// (robust) pass leaves sets the smoothing of the third, and its weights.
// An outlier thus neither bends the curves nor poses as noise.
void Passes(Residuals& res, VectorXd& p, Eigen::Index maxSteps = 200) {
  res.weight.assign(res.patches.count, 1.0);
  res.SetPenalties(kMinPenalty);
  Minimise(res, p, maxSteps);
  RobustPass(res, p, false, maxSteps);
  RobustPass(res, p, true, maxSteps);
}

// The fit over a set of patches with the curves tied as the data allow:
// the passes with all three alike, with their shapes alike but for their
// powers, and free, each from the last; then the one that predicts patches
// it was not fitted to best. Two-fold cross-validation: each model is
// refitted (from its fit, with its weights and smoothing) on each half of
// the patches and judged on the other half by the Huber loss of its
// differences; a larger model is taken only when it predicts better. Sets
// res's tie to the one chosen, and returns it.
FitCurves ChooseAndFit(Residuals& res, VectorXd& p) {
  const FitCurves ties[3] = {FitCurves::Alike, FitCurves::OwnPowers, FitCurves::Own};
  VectorXd fitted[3];
  double smoothing[3];
  // First a plain pass with the curves free: from the start's power
  // curves, one tied curve can run to a power that none of the three has
  // (a linear display's).
  res.SetTie(FitCurves::Own);
  res.weight.assign(res.patches.count, 1.0);
  res.SetPenalties(kMinPenalty);
  Minimise(res, p, kFreeStartSteps);
  for (int m = 0; m < 3; ++m) {
    res.SetTie(ties[m]);
    fitted[m] = m ? fitted[m - 1] : p;
    Passes(res, fitted[m], m ? kWarmSteps : 200);
    smoothing[m] = res.penalty;
  }

  // The halves: each patch's by a fixed pseudo-random bit (a chart's order
  // cannot line them up with one level of a channel).
  std::vector<FitPatch> half[2];
  std::vector<std::size_t> index[2];
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  for (std::size_t i = 0; i < res.patches.count; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int h = int(state >> 63);
    half[h].push_back(res.patches[i]);
    index[h].push_back(i);
  }
  // The held-out losses of a model tied as how, fitted at at: refitted with
  // the penalty given on each half, judged on the other.
  const auto heldOut = [&](FitCurves how, const VectorXd& at, double penalty) {
    std::vector<double> loss;
    if (half[0].empty() || half[1].empty()) return loss;
    std::vector<double> weight;
    const double sigma = HuberWeights(res.Differences(at), weight);
    const double huber = std::max(2.0 * sigma, 1e-3);
    Residuals fold = res;
    fold.SetTie(how);
    fold.SetPenalties(penalty);
    loss.reserve(res.patches.count);
    for (int h = 0; h < 2; ++h) {
      fold.patches.first = half[h].data();
      fold.patches.count = half[h].size();
      fold.weight.resize(half[h].size());
      for (std::size_t i = 0; i < half[h].size(); ++i) fold.weight[i] = weight[index[h][i]];
      VectorXd q = at;
      Minimise(fold, q, kFoldSteps);
      fold.patches.first = half[1 - h].data();
      fold.patches.count = half[1 - h].size();
      for (double e : fold.Differences(q)) loss.push_back(e <= huber ? e * e : huber * (2.0 * e - huber));
    }
    return loss;
  };
  std::vector<double> losses[3];
  for (int m = 0; m < 3; ++m) losses[m] = heldOut(ties[m], fitted[m], smoothing[m]);
  // The noise each model leaves: its weighted squares (under the free
  // fit's weights) over the rows less its parameters (each set of
  // increments has a gauge).
  std::vector<double> weight;
  HuberWeights(res.Differences(fitted[2]), weight);
  const int K = res.model->knots;
  const double rows = 3.0 * double(res.patches.count);
  const double parameters[3] = {9.0 + K + 1, 9.0 + K + 5, 9.0 + 3.0 * (K + 1)};
  double variance[3];
  for (int m = 0; m < 3; ++m) {
    const std::vector<double> e = res.Differences(fitted[m]);
    double squares = 0.0;
    for (std::size_t i = 0; i < e.size(); ++i) squares += e[i] * e[i] * weight[i] * weight[i];
    variance[m] = squares / std::max(1.0, rows - parameters[m]);
  }
  // A larger model is taken when its held-out loss is less by more than
  // kBetterLoss standard errors of the difference (paired by patch), or
  // when the smaller one leaves kMisfit times its noise.
  int chosen = 0;
  for (int m = 1; m < 3; ++m) {
    if (rows - parameters[m] >= kMinFreedom && variance[chosen] > kMisfit * variance[m]) {
      chosen = m;
      continue;
    }
    const std::vector<double>&a = losses[chosen], &b = losses[m];
    if (a.size() != b.size() || a.empty()) break;
    double sum = 0.0, squares = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] - b[i];
    const double mean = sum / double(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) squares += (a[i] - b[i] - mean) * (a[i] - b[i] - mean);
    if (sum > kBetterLoss * std::sqrt(squares)) chosen = m;
  }
  res.SetTie(ties[chosen]);
  res.SetPenalties(smoothing[chosen]);
  p = fitted[chosen];

  // The smoothing's strength, from the data too: stronger penalties on
  // the chosen model, each judged by the same halves; the one of least
  // held-out loss is taken, and the model refitted with it.
  const double total = [&] {
    double t = 0.0;
    for (double l : losses[chosen]) t += l;
    return t;
  }();
  double best = total, bestStrength = 1.0;
  for (double strength : kStrengths) {
    const std::vector<double> loss = heldOut(ties[chosen], fitted[chosen], smoothing[chosen] * strength);
    double t = 0.0;
    for (double l : loss) t += l;
    if (!loss.empty() && t < best) {
      best = t;
      bestStrength = strength;
    }
  }
  if (bestStrength != 1.0) {
    res.strength = bestStrength;
    res.SetPenalties(smoothing[chosen] * bestStrength);
    Minimise(res, p, kWarmSteps);
  }
  return ties[chosen];
}

// An even sample of count of the patches: one from each of count equal
// runs, at a fixed pseudo-random place in it (a chart's order, a grid's
// say, cannot then line the sample up with one level of a channel).
std::vector<FitPatch> Sample(const std::vector<FitPatch>& patches, std::size_t count) {
  std::vector<FitPatch> sample;
  sample.reserve(count);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  const std::uint64_t n = patches.size();
  for (std::uint64_t k = 0; k < count; ++k) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::uint64_t first = k * n / count, last = (k + 1) * n / count;
    sample.push_back(patches[std::size_t(first + (state >> 33) % (last - first))]);
  }
  return sample;
}

}  // namespace

FitProblem FitDisplay(const std::vector<FitPatch>& patches, const std::array<double, 3>& black, bool withBlack,
                      std::size_t tableSize, FitResult& result) {
  if (patches.size() < kFitMinPatches) return FitProblem::TooFewPatches;

  // Work in the scale of the brightest patch, Y = 1.
  double scale = 0.0;
  for (const FitPatch& q : patches) scale = std::max(scale, q.xyz[1]);
  if (!(scale > 0.0)) return FitProblem::ChannelsNotSeparated;

  Model model;
  // As many knot intervals as the patches and each channel's levels bear: a
  // chart of ramps only has a level or two per interval otherwise, and
  // the curves follow its noise.
  std::vector<bool> level(std::size_t(3 * kLevelBins));
  std::size_t levels[3] = {};
  for (const FitPatch& q : patches)
    for (int c = 0; c < 3; ++c) {
      const std::size_t bin = std::size_t(std::lround(std::clamp(q.rgb[std::size_t(c)], 0.0, 1.0) * (kLevelBins - 1)));
      if (!level[std::size_t(c * kLevelBins) + bin]) {
        level[std::size_t(c * kLevelBins) + bin] = true;
        ++levels[c];
      }
    }
  const std::size_t fewest = std::min({levels[0], levels[1], levels[2]});
  model.knots = int(std::clamp<std::size_t>(std::min(patches.size() / kPatchesPerKnot, fewest / kLevelsPerKnot),
                                            kMinKnots, kMaxKnots));
  model.withBlack = withBlack;
  for (int i = 0; i < 3; ++i) model.black[i] = std::max(black[std::size_t(i)], 0.0) / scale;

  // The start: power curves of 2.2, and the least-squares matrix of the
  // patches less the black on them.
  Matrix3d AtA = Matrix3d::Zero(), AtX = Matrix3d::Zero();
  for (const FitPatch& q : patches) {
    Vector3d a, x;
    for (int c = 0; c < 3; ++c) {
      a[c] = std::pow(std::clamp(q.rgb[std::size_t(c)], 0.0, 1.0), kStartGamma);
      x[c] = q.xyz[std::size_t(c)] / scale - model.black[c];
    }
    AtA += a * a.transpose();
    AtX += a * x.transpose();
  }
  const Eigen::SelfAdjointEigenSolver<Matrix3d> eig(AtA);
  if (!(eig.eigenvalues()[0] > 1e-6 * eig.eigenvalues()[2])) return FitProblem::ChannelsNotSeparated;
  const Matrix3d M0 = AtA.ldlt().solve(AtX).transpose();  // columns: the primaries less the black

  VectorXd p = VectorXd::Zero(model.Size());
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3; ++i) p[3 * c + i] = M0(i, c);
  for (int c = 0; c < 3; ++c) {
    p[model.At(c)] = std::log(kStartGamma);
  }

  Residuals res;
  res.model = &model;
  FitCurves curves = FitCurves::Own;
  res.patches.scale = scale;
  if (patches.size() <= kSamplePatches) {
    res.patches.first = patches.data();
    res.patches.count = patches.size();
    curves = ChooseAndFit(res, p);
  } else {
    // A large chart: the passes on a sample, each of its patches standing
    // for as many as the chart has per sample patch; then one more robust
    // pass on every patch from there, its steps bounded by the work.
    const std::vector<FitPatch> sample = Sample(patches, kSamplePatches);
    res.patches.first = sample.data();
    res.patches.count = sample.size();
    res.patches.factor = std::sqrt(double(patches.size()) / double(sample.size()));
    curves = ChooseAndFit(res, p);
    res.patches.first = patches.data();
    res.patches.count = patches.size();
    res.patches.factor = 1.0;
    RobustPass(res, p, true, Eigen::Index(std::clamp<std::size_t>(kFullPassWork / patches.size(), 2, 200)));
  }

  if (!p.allFinite()) return FitProblem::NoFit;
  const Matrix3d M = Model::MatrixOf(p);
  const Vector3d o = model.Offsets(M);
  Shaper f[3];
  model.Shapers(p, o, f);

  FitResult out;
  out.curves = curves;
  const Vector3d white = M * Vector3d::Ones(), k = M * o;
  for (int i = 0; i < 3; ++i) {
    out.white[std::size_t(i)] = white[i] * scale;
    out.black[std::size_t(i)] = k[i] * scale;
    out.offset[std::size_t(i)] = o[i];
    for (int c = 0; c < 3; ++c) out.primary[std::size_t(c)][std::size_t(i)] = M(i, c) * scale;
  }
  for (int c = 0; c < 3; ++c) {
    std::vector<double>& t = out.table[std::size_t(c)];
    t.resize(tableSize);
    for (std::size_t i = 0; i < tableSize; ++i) {
      const double v = f[c](double(i) / double(tableSize - 1));
      t[i] = std::clamp(i ? std::max(v, t[i - 1]) : v, 0.0, 1.0);
    }
    t.back() = 1.0;
  }
  result = std::move(out);
  return FitProblem::None;
}

}  // namespace tesso::profiling
