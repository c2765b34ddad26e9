#include "profiling/display_lut.h"

#include <lcms2.h>

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "profiling/lut_inverse.h"
#include "profiling/messages.h"
#include "tessokit.h"

namespace tesso::profiling {
namespace {

constexpr uint32_t Sig(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}

// PCS XYZ in a LUT tag's encoding: 1.0 is 0x8000 of 0xFFFF.
constexpr double kPcsScale = 32768.0 / 65535.0;
// The cross-validation's folds, and the smoothing weights it tries.
constexpr std::size_t kFolds = 5;
constexpr double kSmoothings[] = {1e-5, 3e-5, 1e-4, 3e-4, 1e-3, 3e-3,  1e-2,  3e-2,  0.1,
                                  0.3,  1.0,  3.0,  10.0, 30.0, 100.0, 300.0, 1000.0};
// Gauss-Newton passes of the fit, and of the fits that cross-validation
// compares.
constexpr int kFinalPasses = 3, kCheckPasses = 1;
// The pull towards 0 against the smoothness penalty.
constexpr double kRidge = 10.0;
// The finest grid the field is fitted on (a finer one is resampled from it).
constexpr uint32_t kMaxFitGrid = 13;
// The fewest of the 27 cells of the cube cut in three along each axis that
// must hold patches for a field to be fitted.
constexpr int kMinCells = 14;
// The finest grid cross-validation fits on (the penalties are scaled to
// the grid, so the weight found holds on a finer one).
constexpr uint32_t kMaxCheckGrid = 10;
// The finest grid a chart gets of itself.
constexpr uint32_t kMaxChartGrid = 10;
// The fewest cLUT points of a version 2 table of PCS values, and its power.
constexpr uint32_t kMinV2Grid = 17;
constexpr double kV2Power = 2.0;
// The inverse tables' grid.
constexpr uint32_t kInverseGrid = 33;
// The LUT is taken by auto only when it is better than this in held-out
// mean ΔE2000 (and by this fraction).
constexpr double kAutoMargin = 0.02, kAutoFraction = 0.03;

constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

double LabF(double t) {
  constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
  return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}
double LabFSlope(double t) {
  constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
  if (t > e) {
    const double c = std::cbrt(t);
    return 1.0 / (3.0 * c * c);
  }
  return k / 116.0;
}

Rgb Lab(const Rgb& xyz) {
  const double fx = LabF(xyz[0] / kD50[0]), fy = LabF(xyz[1] / kD50[1]), fz = LabF(xyz[2] / kD50[2]);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double DeltaE2000(const Rgb& a, const Rgb& b) {
  const cmsCIELab la{a[0], a[1], a[2]}, lb{b[0], b[1], b[2]};
  return cmsCIE2000DeltaE(&la, &lb, 1.0, 1.0, 1.0);
}

double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// The cLUT cell of d and the four nodes of its tetrahedron, with their
// weights, as colour management interpolates a 3-input cLUT (the cube cut
// along its main diagonal, first channel slowest).
struct Simplex {
  std::array<uint32_t, 4> index{};
  std::array<double, 4> weight{};
};

Simplex SimplexOf(const Rgb& d, uint32_t grid) {
  const uint32_t top = grid - 1;
  uint32_t base[3];
  double f[3];
  for (int c = 0; c < 3; ++c) {
    const double x = Clamp(d[c], 0.0, 1.0) * top;
    base[c] = std::min(uint32_t(x), top - 1);
    f[c] = x - base[c];
  }
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int a, int b) { return f[a] > f[b] || (f[a] == f[b] && a < b); });
  const uint32_t stride[3] = {grid * grid, grid, 1};
  Simplex s;
  uint32_t at = base[0] * stride[0] + base[1] * stride[1] + base[2] * stride[2];
  s.index[0] = at;
  s.weight[0] = 1.0 - f[order[0]];
  for (int k = 0; k < 3; ++k) {
    at += stride[order[k]];
    s.index[k + 1] = at;
    s.weight[k + 1] = f[order[k]] - (k < 2 ? f[order[k + 1]] : 0.0);
  }
  return s;
}

// CIE lightness / 100 of a relative luminance, and its inverse.
constexpr double kToeSlope = 24389.0 / 2700.0;
double Lightness(double t) { return t > 216.0 / 24389.0 ? 1.16 * std::cbrt(t) - 0.16 : kToeSlope * t; }
double LightnessInverse(double u) {
  if (u <= 0.08) return u / kToeSlope;
  const double v = (u + 0.16) / 1.16;
  return v * v * v;
}
double LightnessInverseSlope(double u) {
  if (u <= 0.08) return 1.0 / kToeSlope;
  const double v = (u + 0.16) / 1.16;
  return 3.0 * v * v / 1.16;
}

}  // namespace

double ShaperMatrix::Linear(int c, double d) const {
  const std::vector<double>& t = table[c];
  const std::size_t last = t.size() - 1;
  const double x = Clamp(d, 0.0, 1.0) * double(last);
  const std::size_t i = std::min(std::size_t(x), last - 1);
  const double f = x - double(i);
  return t[i] + (t[i + 1] - t[i]) * f;
}

Rgb ShaperMatrix::Pcs(const Rgb& d) const {
  const Rgb l{Linear(0, d[0]), Linear(1, d[1]), Linear(2, d[2])};
  Rgb out{};
  for (int i = 0; i < 3; ++i) out[i] = matrix[i][0] * l[0] + matrix[i][1] * l[1] + matrix[i][2] * l[2];
  return out;
}

double ShaperMatrix::Encode(int c, double d) const {
  const std::vector<double>& t = table[c];
  const std::size_t last = t.size() - 1;
  const double x = Clamp(d, 0.0, 1.0) * double(last);
  const std::size_t i = std::min(std::size_t(x), last - 1);
  const double f = x - double(i), range = t[last] - t[0];
  const double a = Lightness((t[i] - t[0]) / range), b = Lightness((t[i + 1] - t[0]) / range);
  return a + (b - a) * f;
}

double ShaperMatrix::Decode(int c, double u) const {
  const std::vector<double>& t = table[c];
  return t[0] + (t.back() - t[0]) * LightnessInverse(u);
}

double ShaperMatrix::DecodeSlope(int c, double u) const {
  const std::vector<double>& t = table[c];
  return (t.back() - t[0]) * LightnessInverseSlope(u);
}

double ShaperMatrix::Lowest(int c) const {
  const std::vector<double>& t = table[c];
  return Lightness(-t[0] / (t.back() - t[0])) - kLowerMargin;
}

Rgb CorrectionField::At(const Rgb& d) const {
  if (node.empty()) return {0.0, 0.0, 0.0};
  const Simplex s = SimplexOf(d, grid);
  Rgb out{};
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) out[c] += s.weight[k] * node[s.index[k]][c];
  return out;
}

Rgb LutModel::Pcs(const Rgb& d) const {
  const Rgb u{shaper.Encode(0, d[0]), shaper.Encode(1, d[1]), shaper.Encode(2, d[2])};
  const Rgb c = field.At(u);
  Rgb l{};
  for (int k = 0; k < 3; ++k) l[k] = shaper.Decode(k, Clamp(u[k] + c[k], shaper.Lowest(k), 1.0 + kUpperMargin));
  Rgb out{};
  for (int i = 0; i < 3; ++i)
    out[i] = shaper.matrix[i][0] * l[0] + shaper.matrix[i][1] * l[1] + shaper.matrix[i][2] * l[2];
  return out;
}

uint32_t ChartGrid(std::size_t patches) {
  // Some three patches a node (a finer grid follows more of what the patches
  // show, the smoothing keeping it from their noise; measured on simulated
  // displays), within the range of grids that are worth it.
  const double g = 1.5 * std::cbrt(double(patches));
  return uint32_t(Clamp(std::round(g), double(TESSO_PROFILE_MIN_GRID), double(kMaxChartGrid)));
}

CorrectionField FitCorrection(const ShaperMatrix& shaper, const std::vector<PcsPatch>& patches,
                              const std::vector<char>& use, uint32_t grid, double smoothing, int passes) {
  using Sparse = Eigen::SparseMatrix<double>;
  const uint32_t g = std::min(grid, kMaxFitGrid);
  const std::size_t nodes = std::size_t(g) * g * g, unknowns = 3 * nodes;
  std::size_t used = 0;
  for (std::size_t i = 0; i < patches.size(); ++i) used += use.empty() || use[i];
  CorrectionField field;
  field.grid = g;
  field.node.assign(nodes, Rgb{0.0, 0.0, 0.0});
  if (!used) return field;
  std::vector<Rgb> target(patches.size()), at(patches.size());
  for (std::size_t i = 0; i < patches.size(); ++i) {
    target[i] = Lab(patches[i].pcs);
    for (int c = 0; c < 3; ++c) at[i][c] = shaper.Encode(c, patches[i].rgb[c]);
  }

  // The penalties: differences between neighbours along each axis, and
  // the values.
  std::vector<Eigen::Triplet<double>> penalty;
  // As integrals over the cube: of the squared gradient, of the squared
  // values.
  const double smooth = smoothing / double(g - 1), ridge = smoothing * kRidge / std::pow(double(g - 1), 3.0);
  const uint32_t stride[3] = {g * g, g, 1};
  for (uint32_t x = 0; x < g; ++x)
    for (uint32_t y = 0; y < g; ++y)
      for (uint32_t z = 0; z < g; ++z) {
        const uint32_t node = x * stride[0] + y * stride[1] + z * stride[2];
        const uint32_t pos[3] = {x, y, z};
        for (int c = 0; c < 3; ++c) penalty.emplace_back(3 * node + c, 3 * node + c, ridge);
        for (int axis = 0; axis < 3; ++axis) {
          if (pos[axis] + 1 == g) continue;
          const uint32_t n[2] = {node, node + stride[axis]};
          const double w[2] = {1.0, -1.0};
          for (int p = 0; p < 2; ++p)
            for (int q = 0; q < 2; ++q)
              for (int c = 0; c < 3; ++c) penalty.emplace_back(3 * n[p] + c, 3 * n[q] + c, smooth * w[p] * w[q]);
        }
      }

  // Gauss-Newton: each pass linearises the CIELAB prediction at the
  // current correction.
  Eigen::VectorXd solution = Eigen::VectorXd::Zero(Eigen::Index(unknowns));
  const double scale = 1.0 / double(used);
  for (int pass = 0; pass < passes; ++pass) {
    std::vector<Eigen::Triplet<double>> t = penalty;
    t.reserve(penalty.size() + used * 144);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(Eigen::Index(unknowns));
    for (std::size_t i = 0; i < patches.size(); ++i) {
      if (!use.empty() && !use[i]) continue;
      const Simplex s = SimplexOf(at[i], g);
      Rgb cp{};
      for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) cp[c] += s.weight[k] * solution[3 * s.index[k] + c];
      Rgb u, l;
      for (int c = 0; c < 3; ++c) {
        u[c] = Clamp(at[i][c] + cp[c], shaper.Lowest(c), 1.0 + kUpperMargin);
        l[c] = shaper.Decode(c, u[c]);
      }
      Rgb xyz{};
      for (int r = 0; r < 3; ++r)
        xyz[r] = shaper.matrix[r][0] * l[0] + shaper.matrix[r][1] * l[1] + shaper.matrix[r][2] * l[2];
      const Rgb lab = Lab(xyz);
      // d Lab / d XYZ, then d XYZ / d encoded value.
      const double sx = LabFSlope(xyz[0] / kD50[0]) / kD50[0], sy = LabFSlope(xyz[1] / kD50[1]) / kD50[1],
                   sz = LabFSlope(xyz[2] / kD50[2]) / kD50[2];
      const Eigen::Matrix3d dLab{
          {0.0, 116.0 * sy, 0.0}, {500.0 * sx, -500.0 * sy, 0.0}, {0.0, 200.0 * sy, -200.0 * sz}};
      Eigen::Matrix3d dXyz;
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) dXyz(r, c) = shaper.matrix[r][c] * shaper.DecodeSlope(c, u[c]);
      const Eigen::Matrix3d J = dLab * dXyz;
      const Eigen::Vector3d r0 = Eigen::Vector3d(target[i][0] - lab[0], target[i][1] - lab[1], target[i][2] - lab[2]) +
                                 J * Eigen::Vector3d(cp[0], cp[1], cp[2]);
      const Eigen::Matrix3d JtJ = J.transpose() * J * scale;
      const Eigen::Vector3d Jtr = J.transpose() * r0 * scale;
      for (int k = 0; k < 4; ++k) {
        if (s.weight[k] == 0.0) continue;
        for (int c = 0; c < 3; ++c) b[3 * s.index[k] + c] += s.weight[k] * Jtr[c];
        for (int m = 0; m < 4; ++m) {
          if (s.weight[m] == 0.0) continue;
          const double km = s.weight[k] * s.weight[m];
          for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) t.emplace_back(3 * s.index[k] + p, 3 * s.index[m] + q, km * JtJ(p, q));
        }
      }
    }
    Sparse H{Eigen::Index(unknowns), Eigen::Index(unknowns)};
    H.setFromTriplets(t.begin(), t.end());
    Eigen::SimplicialLDLT<Sparse> solver(H);
    if (solver.info() != Eigen::Success) break;
    Eigen::VectorXd next = solver.solve(b);
    if (solver.info() != Eigen::Success || !next.allFinite()) break;
    solution = std::move(next);
  }
  for (std::size_t n = 0; n < nodes; ++n)
    for (int c = 0; c < 3; ++c) field.node[n][c] = Clamp(solution[3 * n + c], -1.0, 1.0);
  if (grid == g) return field;
  // A finer grid than the fit's: the same field at its nodes.
  CorrectionField fine;
  fine.grid = grid;
  fine.node.resize(std::size_t(grid) * grid * grid);
  for (uint32_t x = 0, i = 0; x < grid; ++x)
    for (uint32_t y = 0; y < grid; ++y)
      for (uint32_t z = 0; z < grid; ++z, ++i)
        fine.node[i] = field.At({double(x) / (grid - 1), double(y) / (grid - 1), double(z) / (grid - 1)});
  return fine;
}

double MeanDeltaE(const LutModel& model, const std::vector<PcsPatch>& patches, const std::vector<char>& use) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < patches.size(); ++i) {
    if (!use.empty() && !use[i]) continue;
    sum += DeltaE2000(Lab(model.Pcs(patches[i].rgb)), Lab(patches[i].pcs));
    ++n;
  }
  return n ? sum / double(n) : 0.0;
}

namespace {

// The shaper+matrix of the profile as it was written: its TRC tables and
// its colorants.
ShaperMatrix ProfileShaper(int32_t profile) {
  using Info = TessoError (*)(int32_t, uint32_t*, uint32_t*);
  using Entries = TessoError (*)(int32_t, double*);
  using Colorant = TessoError (*)(int32_t, double*, double*, double*);
  const Info info[3] = {TessoGetRedTRCtagInfo, TessoGetGreenTRCtagInfo, TessoGetBlueTRCtagInfo};
  const Entries entries[3] = {TessoGetRedTRCtagEntries, TessoGetGreenTRCtagEntries, TessoGetBlueTRCtagEntries};
  const Colorant colorant[3] = {TessoGetRedXYZtag, TessoGetGreenXYZtag, TessoGetBlueXYZtag};
  ShaperMatrix s;
  for (int c = 0; c < 3; ++c) {
    uint32_t count = 0, type = 0;
    if (info[c](profile, &count, &type) != TessoErrorNone || count < 2 || count > 65536)
      throw Failure(TessoErrorFailed, "the fitted profile's curves are not tables");
    s.table[c].resize(count);
    double xyz[3];
    if (entries[c](profile, s.table[c].data()) != TessoErrorNone ||
        colorant[c](profile, &xyz[0], &xyz[1], &xyz[2]) != TessoErrorNone)
      throw Failure(TessoErrorFailed, "the library could not read back the fitted profile's curves and colorants");
    for (int r = 0; r < 3; ++r) s.matrix[r][c] = xyz[r];
    for (double v : s.table[c])
      if (!std::isfinite(v)) throw Failure(TessoErrorFailed, "the fitted profile's curves are not finite");
    if (!(s.table[c].back() > s.table[c][0]))
      throw InputError("no LUT fits the patches: a channel's fitted curve does not rise from its black");
  }
  return s;
}

// The readings' XYZ to PCS XYZ, relative colorimetric: adapted by Bradford
// from the white to D50, the white's Y 1.
std::array<std::array<double, 3>, 3> PcsFrame(const Rgb& white) {
  double a[9];
  if (!(white[1] > 0.0) ||
      TessoGetChromaticAdaptationTransformsByBradford(white[0], white[1], white[2], a) != TessoErrorNone)
    throw Failure(TessoErrorFailed, "no chromatic adaptation from the white");
  std::array<std::array<double, 3>, 3> t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[r][c] = a[3 * r + c] / white[1];
  return t;
}

Rgb Apply(const std::array<std::array<double, 3>, 3>& t, const Rgb& v) {
  Rgb out{};
  for (int r = 0; r < 3; ++r) out[r] = t[r][0] * v[0] + t[r][1] * v[1] + t[r][2] * v[2];
  return out;
}

std::vector<char> Fold(std::size_t patches, std::size_t folds, std::size_t fold, bool held) {
  std::vector<char> use(patches);
  for (std::size_t i = 0; i < patches; ++i) use[i] = ((i % folds) == fold) == held;
  return use;
}

// The held-out mean ΔE2000 of the field of one smoothing on the shaper
// given, every patch counted once.
double HeldOut(const ShaperMatrix& shaper, const std::vector<PcsPatch>& patches, uint32_t grid, std::size_t folds,
               double smoothing) {
  const std::size_t n = patches.size();
  double sum = 0.0;
  for (std::size_t f = 0; f < folds; ++f) {
    const std::vector<char> train = Fold(n, folds, f, false), test = Fold(n, folds, f, true);
    std::size_t held = 0;
    for (char t : test) held += t;
    const LutModel model{shaper, FitCorrection(shaper, patches, train, grid, smoothing, kCheckPasses)};
    sum += MeanDeltaE(model, patches, test) * double(held) / double(n);
  }
  return sum;
}

// The smoothing of the least held-out error: from the middle of the
// ladder, along it while the error falls (it has one valley).
struct Smoothing {
  std::size_t index = 0;
  double heldOut = 0.0;
};

Smoothing ChooseSmoothing(const ShaperMatrix& shaper, const std::vector<PcsPatch>& patches, uint32_t grid,
                          std::size_t folds) {
  constexpr std::size_t count = std::size(kSmoothings);
  std::array<double, count> score;
  score.fill(-1.0);
  const auto At = [&](std::size_t k) {
    if (score[k] < 0.0) score[k] = HeldOut(shaper, patches, grid, folds, kSmoothings[k]);
    return score[k];
  };
  // Decades first, then the half decades beside the best of them.
  std::size_t k = count / 2;
  if (At(k + 2) < At(k)) {
    k += 2;
    while (k + 2 < count && At(k + 2) < At(k)) k += 2;
  } else {
    while (k >= 2 && At(k - 2) < At(k)) k -= 2;
  }
  const std::size_t centre = k;
  if (centre > 0 && At(centre - 1) < At(k)) k = centre - 1;
  if (centre + 1 < count && At(centre + 1) < At(k)) k = centre + 1;
  return {k, At(k)};
}

std::string Figure(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

}  // namespace

LutChoice ChooseDisplayModel(int32_t profile, uint32_t displayModel, uint32_t grid, const Readings& readings,
                             const FittedDisplay& fitted, bool withBlack, std::size_t tableSize) {
  LutChoice out;
  const std::vector<Patch>& raw = readings.patches;
  const std::size_t n = raw.size();
  // The patches relative to the fitted white, as the profile's matrix/TRC
  // tags give them; a model refitted to a fold predicts in its own frame.
  const auto frame = PcsFrame(fitted.result.white);
  std::vector<PcsPatch> patches(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c)
      if (!(raw[i].rgb[c] >= 0.0 && raw[i].rgb[c] <= 1.0) || !std::isfinite(raw[i].xyz[c]))
        throw InputError("patch " + std::to_string(raw[i].place) + ": drive values outside 0 ... 1");
    patches[i] = {raw[i].rgb, Apply(frame, raw[i].xyz)};
  }
  out.grid = grid ? grid : ChartGrid(n);
  out.lut.shaper = ProfileShaper(profile);
  const std::size_t folds = std::min(kFolds, n);

  // Patches along a few lines of the cube (ramps, greys and primaries, a
  // dozen patches) tell nothing of what lies between them, whatever the
  // held-out ones say: no field for them.
  std::array<char, 27> cells{};
  for (const Patch& p : raw) {
    int cell = 0;
    for (int c = 0; c < 3; ++c) cell = 3 * cell + std::min(int(p.rgb[c] * 3.0), 2);
    cells[std::size_t(cell)] = 1;
  }
  const int covered = int(std::count(cells.begin(), cells.end(), char(1)));
  const bool spread = covered >= kMinCells;
  // The smoothing from cross-validation on the fitted shaper+matrix; for
  // a large chart, a coarser grid too (on simulated displays, charts of
  // 1,000 and more patches and 0.5 % noise often did better on it).
  Smoothing best{0, HUGE_VAL};
  if (spread) best = ChooseSmoothing(out.lut.shaper, patches, std::min(out.grid, kMaxCheckGrid), folds);
  if (spread && !grid && out.grid == kMaxChartGrid) {
    const uint32_t coarser = uint32_t(std::lround(0.7 * out.grid));
    const Smoothing other = ChooseSmoothing(out.lut.shaper, patches, coarser, folds);
    if (other.heldOut < best.heldOut) {
      best = other;
      out.grid = coarser;
    }
  }
  out.matrixMean = MeanDeltaE({out.lut.shaper, {}}, patches, {});
  const bool useField = spread && best.heldOut < out.matrixMean - std::max(kAutoMargin, kAutoFraction * out.matrixMean);
  Rgb white = fitted.result.white;
  if (useField) {
    // The table's white is what it predicts for full drive (the fitted
    // white is that of a model that may not describe the display): a first
    // field, its white's frame taken to D50, and the field fitted again in
    // it.
    out.lut.field = FitCorrection(out.lut.shaper, patches, {}, out.grid, kSmoothings[best.index], kFinalPasses);
    const Rgb w = out.lut.Pcs({1.0, 1.0, 1.0});
    const auto toWhite = PcsFrame(w);
    std::array<std::array<double, 3>, 3> a;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        a[r][c] = 0.0;
        for (int k = 0; k < 3; ++k) a[r][c] += toWhite[r][k] * out.lut.shaper.matrix[k][c];
      }
    out.lut.shaper.matrix = a;
    std::vector<PcsPatch> moved = patches;
    for (PcsPatch& p : moved) p.pcs = Apply(toWhite, p.pcs);
    out.lut.field = FitCorrection(out.lut.shaper, moved, {}, out.grid, kSmoothings[best.index], kFinalPasses);
    out.lutMean = MeanDeltaE(out.lut, moved, {});
    Eigen::Matrix3d f;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) f(r, c) = frame[r][c];
    const Eigen::Vector3d abs = f.inverse() * Eigen::Vector3d(w[0], w[1], w[2]);
    white = {abs[0], abs[1], abs[2]};
  } else {
    out.lut.field.grid = out.grid;
    out.lutMean = out.matrixMean;
  }
  out.white = white;
  // What the smooth model leaves: the readings' noise, or less.
  out.noise = out.lutMean;

  if (displayModel == TESSO_DISPLAY_MODEL_LUT) {
    out.model = TESSO_DISPLAY_MODEL_LUT;
    out.reason = useField ? "the LUT model, as asked (mean ΔE2000 " + Figure(out.lutMean) +
                                " over the patches against the shaper+matrix model's " + Figure(out.matrixMean) + ")"
                 : !spread ? "the LUT model, as asked; the patches cover too little of the device cube for a "
                             "correction, so its table is the shaper+matrix model's"
                           : "the LUT model, as asked; cross-validation found no correction that predicts held-out "
                             "patches better, so its table is the shaper+matrix model's";
    return out;
  }

  // Auto: the shaper+matrix refitted on each fold, the field too.
  std::vector<FitPatch> all(n);
  for (std::size_t i = 0; i < n; ++i) all[i] = {raw[i].rgb, raw[i].xyz};
  double heldMatrix = 0.0, heldLut = 0.0;
  bool failed = false;
  for (std::size_t f = 0; f < folds && !failed; ++f) {
    const std::vector<char> train = Fold(n, folds, f, false), test = Fold(n, folds, f, true);
    std::vector<FitPatch> part;
    std::size_t held = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (train[i]) part.push_back(all[i]);
      held += test[i];
    }
    FitResult r;
    if (FitDisplay(part, fitted.black, withBlack, tableSize, r) != FitProblem::None || !(r.white[1] > 0.0)) {
      failed = true;
      break;
    }
    LutModel fold;
    const auto own = PcsFrame(r.white);
    for (int c = 0; c < 3; ++c) {
      fold.shaper.table[c] = std::move(r.table[c]);
      const Rgb col = Apply(own, r.primary[c]);
      for (int row = 0; row < 3; ++row) fold.shaper.matrix[row][c] = col[row];
    }
    const double share = double(held) / double(n);
    heldMatrix += MeanDeltaE(fold, patches, test) * share;
    if (useField)
      fold.field = FitCorrection(fold.shaper, patches, train, std::min(out.grid, kMaxCheckGrid),
                                 kSmoothings[best.index], kCheckPasses);
    heldLut += MeanDeltaE(fold, patches, test) * share;
  }
  if (!spread) {
    out.model = TESSO_DISPLAY_MODEL_MATRIX;
    out.reason = "the shaper+matrix model: the patches cover too little of the device cube (" +
                 std::to_string(covered) + " of its 27 thirds) to tell a LUT's correction";
    return out;
  }
  if (failed) {
    out.model = TESSO_DISPLAY_MODEL_MATRIX;
    out.reason = "the shaper+matrix model: the chart is too small to hold patches out of the fit";
    return out;
  }
  out.heldOutMatrix = heldMatrix;
  out.heldOutLut = heldLut;
  const bool lut = useField && heldLut < heldMatrix - std::max(kAutoMargin, kAutoFraction * heldMatrix);
  out.model = lut ? TESSO_DISPLAY_MODEL_LUT : TESSO_DISPLAY_MODEL_MATRIX;
  const std::string figures = " (held-out mean ΔE2000 " + Figure(heldLut) + " for the LUT, " + Figure(heldMatrix) +
                              " for the shaper+matrix, " + std::to_string(folds) + "-fold cross-validation)";
  out.reason = lut ? "the LUT model: it predicts held-out patches better" + figures
                   : "the shaper+matrix model: the LUT predicts held-out patches no better" + figures;
  if (!lut) out.lut.field = {};
  return out;
}

namespace {

void Check(TessoError e, const char* step) {
  if (e != TessoErrorNone)
    throw Failure(TessoErrorFailed, std::string("the library could not write the LUT (") + step + ": error " +
                                        std::to_string(int(e)) + ")");
}

void WriteAtoB(int32_t profile, const LutModel& model) {
  const ShaperMatrix& s = model.shaper;
  const uint32_t g = WrittenGrid(0x04000000, model);
  const uint32_t grid[3] = {g, g, g};
  Check(TessoSetAToB0TagBasic(profile, 3, grid, 3, Sig("mAB "), 2), "A2B0");
  // A curves: the encoding at the shaper's steps; M curves: its inverse
  // over Lowest ... 1 + kUpperMargin, the cLUT's outputs 0 ... 1.
  constexpr int kMEntries = 1024;
  double lo[3], hi[3], bottom[3], range[3];
  for (int c = 0; c < 3; ++c) {
    Check(TessoSetAToB0TagBCurveIdentityInLutAtoBType(profile, c), "B curve");
    const std::size_t n = s.table[c].size();
    std::vector<double> a(n);
    for (std::size_t k = 0; k < n; ++k) a[k] = Clamp(s.Encode(c, double(k) / double(n - 1)), 0.0, 1.0);
    Check(TessoSetAToB0TagACurveEntriesInLutAtoBType(profile, c, int32_t(n), a.data()), "A curve");
    lo[c] = s.Lowest(c);
    hi[c] = 1.0 + kUpperMargin;
    bottom[c] = s.Decode(c, lo[c]);
    range[c] = s.Decode(c, hi[c]) - bottom[c];
    std::vector<double> m(kMEntries);
    for (int k = 0; k < kMEntries; ++k)
      m[k] = Clamp((s.Decode(c, lo[c] + (hi[c] - lo[c]) * k / (kMEntries - 1)) - bottom[c]) / range[c], 0.0, 1.0);
    Check(TessoSetAToB0TagMCurveEntriesInLutAtoBType(profile, c, kMEntries, m.data()), "M curve");
  }
  double matrix[12] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      matrix[3 * r + c] = kPcsScale * s.matrix[r][c] * range[c];
      matrix[9 + r] += kPcsScale * s.matrix[r][c] * bottom[c];
    }
  Check(TessoSetAToB0TagMatrixInLutAtoBType(profile, matrix), "matrix");
  std::vector<double> values(std::size_t(g) * g * g * 3);
  for (uint32_t x = 0, i = 0; x < g; ++x)
    for (uint32_t y = 0; y < g; ++y)
      for (uint32_t z = 0; z < g; ++z, ++i) {
        const Rgb u{double(x) / (g - 1), double(y) / (g - 1), double(z) / (g - 1)};
        const Rgb c = model.field.Zero() ? Rgb{0.0, 0.0, 0.0} : model.field.node[i];
        for (int k = 0; k < 3; ++k) values[3 * i + k] = (Clamp(u[k] + c[k], lo[k], hi[k]) - lo[k]) / (hi[k] - lo[k]);
      }
  Check(TessoSetAToB0TagCLUTEntriesInLutAtoBType(profile, Sig("RGB "), values.data()), "cLUT");
}

void WriteLut16(int32_t profile, const LutModel& model) {
  const uint32_t g = WrittenGrid(0x02000000, model);
  const uint32_t grid[3] = {g, g, g};
  Check(TessoSetAToB0TagBasic(profile, 3, grid, 3, Sig("mft2"), 0), "A2B0");
  std::vector<double> values(std::size_t(g) * g * g * 3);
  for (uint32_t x = 0, i = 0; x < g; ++x)
    for (uint32_t y = 0; y < g; ++y)
      for (uint32_t z = 0; z < g; ++z, ++i) {
        const Rgb xyz = model.Pcs({double(x) / (g - 1), double(y) / (g - 1), double(z) / (g - 1)});
        for (int k = 0; k < 3; ++k) values[3 * i + k] = std::pow(Clamp(xyz[k] * kPcsScale, 0.0, 1.0), 1.0 / kV2Power);
      }
  Check(TessoSetAToB0TagCLUTEntriesInLutType(profile, Sig("RGB "), values.data()), "cLUT");
  constexpr int kEntries = 4096;
  std::vector<double> out(kEntries);
  for (int k = 0; k < kEntries; ++k) out[k] = std::pow(double(k) / (kEntries - 1), kV2Power);
  for (int c = 0; c < 3; ++c)
    Check(TessoSetAToB0TagOutputChannelInLutType(profile, c, kEntries, out.data()), "output curve");
}

}  // namespace

uint32_t WrittenGrid(uint32_t version, const LutModel& model) {
  const uint32_t g = model.field.grid ? model.field.grid : TESSO_PROFILE_MIN_GRID;
  return (version >> 24) == 2 ? std::max(kMinV2Grid, g) : g;
}

void WriteLutTags(int32_t profile, uint32_t version, const LutModel& model, const Rgb& white) {
  if ((version >> 24) == 2)
    WriteLut16(profile, model);
  else
    WriteAtoB(profile, model);
  // The white the table is relative to, for absolute colorimetry.
  double a[9];
  Check(TessoGetChromaticAdaptationTransformsByBradford(white[0], white[1], white[2], a), "adaptation");
  Check(TessoSetCHADtag(profile, a), "'chad'");
  const uint32_t grid = kInverseGrid;
  WriteInverseTags(
      profile, version, [&model](const Rgb& rgb) { return model.Pcs(rgb); }, grid);
}

}  // namespace tesso::profiling
