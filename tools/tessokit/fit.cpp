#include "fit.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/NonLinearOptimization>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tool {
namespace {

using Eigen::Matrix3d;
using Eigen::MatrixXd;
using Eigen::Vector3d;
using Eigen::VectorXd;

// The most knot intervals per curve, and the patches each one needs.
constexpr int kMaxKnots = 16;
constexpr int kMinKnots = 4;
constexpr std::size_t kPatchesPerKnot = 4;
// The starting power of every curve.
constexpr double kStartGamma = 2.2;
// The expected size of the second differences of a display curve's log
// increments: the noise (ΔE) over it weighs the smoothness penalty.
constexpr double kCurvatureScale = 0.1;
constexpr double kMinPenalty = 1e-3;
// The same for the differences between the three curves' shapes.
constexpr double kShapeScale = 0.001;
// The largest offset at zero drive (a black brighter than that is no
// display's).
constexpr double kMaxOffset = 0.5;

double LabF(double t) {
  constexpr double e = 216.0 / 24389.0;
  return t > e ? std::cbrt(t) : t * (24389.0 / 27.0 / 116.0) + 16.0 / 116.0;
}

Vector3d Lab(const Vector3d& xyz, const Vector3d& white) {
  const double fx = LabF(xyz[0] / white[0]), fy = LabF(xyz[1] / white[1]), fz = LabF(xyz[2] / white[2]);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The weighting of a CIELAB difference at a (measured) colour that makes
// its length close to CIEDE2000's: lightness, chroma and hue differences in
// the colour's own frame, each over its CIEDE2000 weight.
Matrix3d Perceptual(const Vector3d& lab) {
  constexpr double kPi = 3.14159265358979323846, kDeg = kPi / 180.0;
  const double L = lab[0] - 50.0, C = std::hypot(lab[1], lab[2]);
  const double ua = C > 1e-9 ? lab[1] / C : 1.0, ub = C > 1e-9 ? lab[2] / C : 0.0;
  const double h = std::atan2(lab[2], lab[1]);
  const double T = 1.0 - 0.17 * std::cos(h - 30.0 * kDeg) + 0.24 * std::cos(2.0 * h) +
                   0.32 * std::cos(3.0 * h + 6.0 * kDeg) - 0.20 * std::cos(4.0 * h - 63.0 * kDeg);
  const double SL = 1.0 + 0.015 * L * L / std::sqrt(20.0 + L * L), SC = 1.0 + 0.045 * C, SH = 1.0 + 0.015 * C * T;
  Matrix3d P;
  P << 1.0 / SL, 0.0, 0.0, 0.0, ua / SC, ub / SC, 0.0, -ub / SH, ua / SH;
  return P;
}

// One channel's curve from its parameters: knot values and slopes of s,
// the power g and the offset o.
struct Shaper {
  int knots = kMaxKnots;
  double s[kMaxKnots + 1] = {}, m[kMaxKnots + 1] = {};
  double gamma = kStartGamma, offset = 0.0;

  // theta: knots log increments; logGamma: log of the power.
  void Set(const double* theta, double logGamma, double o) {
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
    offset = o;
  }

  double Base(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    const int j = std::min(int(x * knots), knots - 1);
    const double t = x * knots - j, h = 1.0 / knots;
    const double t2 = t * t, t3 = t2 * t;
    const double v = (2 * t3 - 3 * t2 + 1) * s[j] + (t3 - 2 * t2 + t) * h * m[j] + (-2 * t3 + 3 * t2) * s[j + 1] +
                     (t3 - t2) * h * m[j + 1];
    return std::clamp(v, 0.0, 1.0);
  }
  double operator()(double x) const { return offset + (1.0 - offset) * std::pow(Base(x), gamma); }
};

// The parameters: M column by column (9), then per channel its log power
// and its knots log increments.
struct Model {
  int knots = kMaxKnots;
  bool withBlack = true;
  Vector3d black = Vector3d::Zero();

  int Size() const { return 9 + 3 * (1 + knots); }
  static Matrix3d MatrixOf(const VectorXd& p) {
    Matrix3d M;
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 3; ++i) M(i, c) = p[3 * c + i];
    return M;
  }
  Vector3d Offsets(const Matrix3d& M) const {
    Vector3d o = Vector3d::Zero();
    if (!withBlack) return o;
    const Eigen::FullPivLU<Matrix3d> lu(M);
    if (!lu.isInvertible()) return o;
    o = lu.solve(black);
    for (int c = 0; c < 3; ++c) o[c] = std::isfinite(o[c]) ? std::clamp(o[c], 0.0, kMaxOffset) : 0.0;
    return o;
  }
  void Shapers(const VectorXd& p, const Vector3d& o, Shaper (&f)[3]) const {
    for (int c = 0; c < 3; ++c) {
      f[c].knots = knots;
      const int at = 9 + c * (1 + knots);
      f[c].Set(&p[at + 1], p[at], o[c]);
    }
  }
};

// The residuals of Levenberg-Marquardt: per patch its weighted CIELAB
// difference, then the curvature penalty and the gauge of each curve (the
// increments are free to a common factor).
struct Residuals {
  using Scalar = double;
  enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
  using InputType = VectorXd;
  using ValueType = VectorXd;
  using JacobianType = MatrixXd;

  const Model* model = nullptr;
  const std::vector<FitPatch>* patches = nullptr;
  std::vector<double> weight;  // square roots of the Huber weights
  double penalty = kMinPenalty;
  double share = 0.0;

  int inputs() const { return model->Size(); }
  int values() const { return int(3 * patches->size()) + 3 * (model->knots - 2) + 3 + 3 * (model->knots + 1); }

  int operator()(const VectorXd& p, VectorXd& r) const {
    const Matrix3d M = Model::MatrixOf(p);
    const Vector3d white = M * Vector3d::Ones();
    const int n = int(patches->size());
    if (!(white.minCoeff() > 1e-9)) {
      r.setConstant(1e3);
      return 0;
    }
    Shaper f[3];
    model->Shapers(p, model->Offsets(M), f);
    for (int i = 0; i < n; ++i) {
      const FitPatch& q = (*patches)[std::size_t(i)];
      const Vector3d drive(f[0](q.rgb[0]), f[1](q.rgb[1]), f[2](q.rgb[2]));
      const Vector3d measured = Lab(Vector3d(q.xyz[0], q.xyz[1], q.xyz[2]), white);
      const Vector3d e = Perceptual(measured) * (Lab(M * drive, white) - measured) * weight[std::size_t(i)];
      r.segment<3>(3 * i) = e;
    }
    Penalties(p, r);
    return 0;
  }

  // The rows after the patches' (linear in the curve parameters).
  void Penalties(const VectorXd& p, VectorXd& r) const {
    int at = int(3 * patches->size());
    const int K = model->knots;
    for (int c = 0; c < 3; ++c) {
      const double* t = &p[9 + c * (1 + K) + 1];
      double sum = 0.0;
      for (int k = 0; k < K; ++k) sum += t[k];
      for (int k = 1; k + 1 < K; ++k) r[at++] = penalty * (t[k - 1] - 2.0 * t[k] + t[k + 1]);
      r[at++] = sum / K;
    }
    // The three curves alike in shape where the data do not tell them
    // apart: each one's power and increments drawn to the mean of the three.
    for (int k = 0; k <= K; ++k) {
      const double mean = (p[9 + k] + p[9 + (1 + K) + k] + p[9 + 2 * (1 + K) + k]) / 3.0;
      for (int c = 0; c < 3; ++c) r[at++] = share * (p[9 + c * (1 + K) + k] - mean);
    }
  }

  // The Jacobian. The matrix columns by forward differences (steps as
  // Eigen's NumericalDiff takes them); a curve parameter moves its own
  // channel only, so its column is the chain of the CIELAB derivative at
  // each patch, the primary, and the curve's derivative (the power's in
  // closed form, the knots' by a forward difference of the cubic).
  int df(const VectorXd& p, MatrixXd& J) const {
    const std::size_t n = patches->size();
    const Eigen::Index m = values(), np = inputs(), tail = m - 3 * Eigen::Index(n);
    const double eps = std::sqrt(std::numeric_limits<double>::epsilon());
    const auto step = [&](Eigen::Index j) {
      const double h = eps * std::fabs(p[j]);
      return h == 0.0 ? eps : h;
    };
    VectorXd r0(m), r1(m), q = p;
    (*this)(p, r0);
    for (int j = 0; j < 9; ++j) {
      const double h = step(j);
      q[j] = p[j] + h;
      (*this)(q, r1);
      J.col(j) = (r1 - r0) / h;
      q[j] = p[j];
    }
    J.rightCols(np - 9).setZero();
    const Matrix3d M = Model::MatrixOf(p);
    const Vector3d white = M * Vector3d::Ones();
    if (!(white.minCoeff() > 1e-9)) return 0;
    const Vector3d o = model->Offsets(M);
    Shaper f[3];
    model->Shapers(p, o, f);

    // Per patch: d Lab / d (channel c's curve value), weighted.
    std::vector<Eigen::Matrix3d> dLab(n);  // column c
    for (std::size_t i = 0; i < n; ++i) {
      const FitPatch& t = (*patches)[i];
      const Vector3d drive(f[0](t.rgb[0]), f[1](t.rgb[1]), f[2](t.rgb[2]));
      const Vector3d xyz = M * drive;
      Vector3d d;  // d LabF(xyz_k / white_k) / d xyz_k
      for (int k = 0; k < 3; ++k) {
        const double u = xyz[k] / white[k];
        d[k] = (u > 216.0 / 24389.0 ? 1.0 / (3.0 * std::cbrt(u * u)) : 24389.0 / 27.0 / 116.0) / white[k];
      }
      Matrix3d L;  // d Lab / d XYZ
      L << 0.0, 116.0 * d[1], 0.0, 500.0 * d[0], -500.0 * d[1], 0.0, 0.0, 200.0 * d[1], -200.0 * d[2];
      dLab[i] = Perceptual(Lab(Vector3d(t.xyz[0], t.xyz[1], t.xyz[2]), white)) * L * M * weight[i];
    }
    const int K = model->knots;
    std::vector<double> base(n), slope(n);
    for (int c = 0; c < 3; ++c) {
      const int first = 9 + c * (1 + K);
      const double g = f[c].gamma, keep = 1.0 - f[c].offset;
      for (std::size_t i = 0; i < n; ++i) {
        const double s = f[c].Base((*patches)[i].rgb[std::size_t(c)]);
        base[i] = s;
        slope[i] = s > 0.0 ? keep * g * std::pow(s, g - 1.0) : 0.0;  // d f / d s
      }
      // The power (its log).
      for (std::size_t i = 0; i < n; ++i) {
        const double s = base[i];
        const double dd = s > 0.0 ? keep * std::pow(s, g) * std::log(s) * g : 0.0;
        J.block<3, 1>(3 * Eigen::Index(i), first) = dLab[i].col(c) * dd;
      }
      // The knots.
      for (int k = 1; k <= K; ++k) {
        const int j = first + k;
        const double h = step(j);
        q[j] = p[j] + h;
        Shaper moved = f[c];
        moved.Set(&q[first + 1], q[first], o[c]);
        for (std::size_t i = 0; i < n; ++i) {
          const double ds = (moved.Base((*patches)[i].rgb[std::size_t(c)]) - base[i]) / h;
          if (ds != 0.0) J.block<3, 1>(3 * Eigen::Index(i), j) = dLab[i].col(c) * (slope[i] * ds);
        }
        q[j] = p[j];
      }
      for (int k = 0; k <= K; ++k) {
        const int j = first + k;
        const double h = step(j);
        q[j] = p[j] + h;
        Penalties(q, r1);
        J.col(j).tail(tail) = (r1.tail(tail) - r0.tail(tail)) / h;
        q[j] = p[j];
      }
    }
    return 0;
  }
};

std::vector<double> Differences(const Residuals& res, const VectorXd& p) {
  VectorXd r(res.values());
  Residuals plain = res;
  std::fill(plain.weight.begin(), plain.weight.end(), 1.0);
  plain(p, r);
  std::vector<double> e(res.patches->size());
  for (std::size_t i = 0; i < e.size(); ++i) e[i] = r.segment<3>(3 * Eigen::Index(i)).norm();
  return e;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const std::size_t k = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + Eigen::Index(k), v.end());
  return v[k];
}

// Levenberg-Marquardt from p; stopped after a bounded number of steps (a
// noisy chart reaches its noise long before).
void Minimise(const Residuals& res, VectorXd& p) {
  Residuals f = res;
  Eigen::LevenbergMarquardt<Residuals> lm(f);
  lm.parameters.maxfev = 200;
  lm.parameters.xtol = 1e-8;
  lm.parameters.ftol = 1e-10;
  lm.minimize(p);
}

}  // namespace

FitProblem FitDisplay(const std::vector<FitPatch>& input, const std::array<double, 3>& black, bool withBlack,
                      std::size_t tableSize, FitResult& result) {
  if (input.size() < kFitMinPatches) return FitProblem::TooFewPatches;

  // Work in the scale of the brightest patch, Y = 1.
  double scale = 0.0;
  for (const FitPatch& q : input) scale = std::max(scale, q.xyz[1]);
  if (!(scale > 0.0)) return FitProblem::ChannelsNotSeparated;
  std::vector<FitPatch> patches = input;
  for (FitPatch& q : patches)
    for (double& v : q.xyz) v /= scale;

  Model model;
  model.knots = int(std::clamp<std::size_t>(patches.size() / kPatchesPerKnot, kMinKnots, kMaxKnots));
  model.withBlack = withBlack;
  for (int i = 0; i < 3; ++i) model.black[i] = std::max(black[std::size_t(i)], 0.0) / scale;

  // The start: power curves of 2.2, and the least-squares matrix of the
  // patches less the black on them.
  Matrix3d AtA = Matrix3d::Zero(), AtX = Matrix3d::Zero();
  for (const FitPatch& q : patches) {
    Vector3d a, x;
    for (int c = 0; c < 3; ++c) {
      a[c] = std::pow(std::clamp(q.rgb[std::size_t(c)], 0.0, 1.0), kStartGamma);
      x[c] = q.xyz[std::size_t(c)] - model.black[c];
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
  for (int c = 0; c < 3; ++c) p[9 + c * (1 + model.knots)] = std::log(kStartGamma);

  Residuals res;
  res.model = &model;
  res.patches = &patches;
  res.weight.assign(patches.size(), 1.0);
  res.penalty = kMinPenalty;
  Minimise(res, p);

  // Robust weights from the first pass's differences; the noise the
  // second (robust) pass leaves sets the smoothing of the third, and its
  // weights. An outlier thus neither bends the curves nor poses as noise.
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<double> e = Differences(res, p);
    const double sigma = 1.4826 * Median(e);
    if (pass == 1) {
      res.penalty = std::max(kMinPenalty, sigma / kCurvatureScale);
      res.share = sigma / kShapeScale;
    }
    const double huber = std::max(2.0 * sigma, 1e-3);
    for (std::size_t i = 0; i < e.size(); ++i) res.weight[i] = e[i] > huber ? std::sqrt(huber / e[i]) : 1.0;
    Minimise(res, p);
  }

  if (!p.allFinite()) return FitProblem::NoFit;
  const Matrix3d M = Model::MatrixOf(p);
  const Vector3d o = model.Offsets(M);
  Shaper f[3];
  model.Shapers(p, o, f);

  FitResult out;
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

}  // namespace tool
