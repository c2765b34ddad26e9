#include "profiling/lut_inverse.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCore>

#include "IccProfile.h"
#include "frame/registry.h"
#include "profiling/messages.h"
#include "tessokit.h"

namespace tesso::profiling {
namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // rows

// The PCS white, D50, as Little CMS and the header take it.
constexpr Vec3 kD50{0.9642, 1.0, 0.8249};
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;
// The value of 1.0 in the 16-bit PCS XYZ encoding of LUT tags (0x8000),
// as a fraction of the encoding's full scale (0xFFFF).
constexpr double kXyzUnit = 32768.0 / 65535.0;
// Entries of the input curves.
constexpr int kCurveEntries = 4096;
// The table holds lights from -kLightMargin to 1 + kLightMargin, 0 and 1
// at entries of the output curves.
constexpr double kLightMargin = 512.0 / (kCurveEntries - 1 - 1024);
constexpr uint32_t kSpaceRgb = 0x52474220;  // 'RGB '

double LabF(double u) { return u > kEpsilon ? std::cbrt(u) : (kKappa * u + 16.0) / 116.0; }
double LabFInverse(double f) {
  const double u = f * f * f;
  return u > kEpsilon ? u : (116.0 * f - 16.0) / kKappa;
}

Vec3 ToLab(const Vec3& xyz) {
  const double fx = LabF(xyz[0] / kD50[0]), fy = LabF(xyz[1] / kD50[1]), fz = LabF(xyz[2] / kD50[2]);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Vec3 ToXyz(const Vec3& lab) {
  const double fy = (lab[0] + 16.0) / 116.0;
  return {kD50[0] * LabFInverse(fy + lab[1] / 500.0), kD50[1] * LabFInverse(fy),
          kD50[2] * LabFInverse(fy - lab[2] / 200.0)};
}

// The grid's coordinate of a PCS component u (X / Xn, Y / Yn or Z / Zn):
// CIE lightness of u over 100, so that the grid is as even as CIELAB is.
double GridCoordinate(double u) { return (116.0 * LabF(std::clamp(u, 0.0, 1.0)) - 16.0) / 100.0; }

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Mul(const Mat3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool Invert(const Mat3& m, Mat3& out) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  const double k = 1.0 / det;
  out[0] = {(m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k};
  out[1] = {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k};
  out[2] = {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k};
  return true;
}

// Solves a x = b for the n (1 ... 3) unknowns listed in `free`, by
// Gaussian elimination with partial pivoting; false when singular.
bool SolveSubset(const Mat3& a, const Vec3& b, const std::array<int, 3>& free, int n, Vec3& x) {
  double m[3][4];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) m[i][j] = a[free[i]][free[j]];
    m[i][3] = b[free[i]];
  }
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
    if (!(std::fabs(m[p][c]) > 1e-300)) return false;
    if (p != c)
      for (int j = 0; j < 4; ++j) std::swap(m[p][j], m[c][j]);
    for (int r = c + 1; r < n; ++r) {
      const double f = m[r][c] / m[c][c];
      for (int j = c; j < 4; ++j) m[r][j] -= f * m[c][j];
    }
  }
  x = {0.0, 0.0, 0.0};
  for (int c = n - 1; c >= 0; --c) {
    double s = m[c][3];
    for (int j = c + 1; j < n; ++j) s -= m[c][j] * x[free[j]];
    x[free[c]] = s / m[c][c];
  }
  return true;
}

Vec3 Clamp01(Vec3 v) {
  for (double& c : v) c = std::isfinite(c) ? std::clamp(c, 0.0, 1.0) : 0.0;
  return v;
}

// The display's forward function in CIELAB, and its inversion.
class Inverter {
 public:
  explicit Inverter(const ForwardFunction& forward) : forward_(forward) {
    black_ = Lab({0.0, 0.0, 0.0});
    white_ = Lab({1.0, 1.0, 1.0});
    if (!(white_[0] - black_[0] > 1.0))
      throw Failure(TessoErrorBadValue, "the display's white is not lighter than its black: no inverse table");
    EstimateShaperMatrix();
  }

  double BlackLightness() const { return black_[0]; }
  double WhiteLightness() const { return white_[0]; }

  // The point of the black-white axis at lightness L (in CIELAB).
  Vec3 Axis(double L) const {
    const double s = (L - black_[0]) / (white_[0] - black_[0]);
    return {L, black_[1] + s * (white_[1] - black_[1]), black_[2] + s * (white_[2] - black_[2])};
  }

  // The lights (see Light) of a grid point's colour (CIELAB). Inside the
  // gamut: those of the device values that show it. Outside: within half
  // of `reach` (CIELAB distance) of the gamut, those of the device values
  // nearest it plus a linear step towards it (so lights below 0 or above
  // 1, which the output curves clip: the table stays smooth across the
  // gamut's surface, and colours inside it near the surface interpolate
  // as well as any); from `reach` on, those of its clip (Clip); a smooth
  // blend of the two between. nearest: the nearest device values, a
  // start for the next point.
  Vec3 Node(const Vec3& lab, double reach, const std::vector<Vec3>& starts, Vec3& nearest, Vec3& clip, bool& clipped,
            bool* inside = nullptr) const {
    const Vec3* hint = clipped ? &clip : nullptr;
    clipped = false;
    Vec3 x = BestStart(lab, starts);
    const double cost = Nearest(lab, x);
    nearest = x;
    const Vec3 light{Light(0, x[0]), Light(1, x[1]), Light(2, x[2])};
    if (inside) *inside = Shown(cost, x);
    if (Shown(cost, x)) return light;
    const double w = std::clamp(2.0 * std::sqrt(cost) / reach - 1.0, 0.0, 1.0);
    const double blend = w * w * (3.0 - 2.0 * w);
    Vec3 out{};
    if (blend < 1.0) {
      const Vec3 step = LinearStep(lab, x, light);
      for (int c = 0; c < 3; ++c) out[c] += (1.0 - blend) * (light[c] + step[c]);
    }
    if (blend > 0.0) {
      clip = Clip(lab, x, hint);
      clipped = true;
      for (int c = 0; c < 3; ++c) out[c] += blend * Light(c, clip[c]);
    }
    return out;
  }

  // The device values of a colour outside the gamut clipped towards the
  // neutral axis: its lightness clamped between the black's and the
  // white's, then brought along the straight line towards the black-white
  // axis at that lightness (so keeping its hue about the axis) to where
  // the line meets the gamut's surface. x: the nearest device values.
  // hint: device values near the clip (a neighbour's), or null.
  Vec3 Clip(Vec3 target, const Vec3& x, const Vec3* hint) const {
    const bool clamped = target[0] < black_[0] || target[0] > white_[0];
    target[0] = std::clamp(target[0], black_[0], white_[0]);
    if (target[0] <= black_[0]) return {0.0, 0.0, 0.0};
    if (target[0] >= white_[0]) return {1.0, 1.0, 1.0};
    Vec3 y = x;
    if (clamped && Shown(Nearest(target, y), y)) return y;
    const Vec3 axis = Axis(target[0]);
    if (Dot(Sub(target, axis), Sub(target, axis)) < 1e-12) return y;
    Vec3 clipped;
    if (hint) {
      clipped = *hint;
      if (OnSurface(target, axis, clipped)) return clipped;
    }
    clipped = y;
    if (OnSurface(target, axis, clipped)) return clipped;
    // Near the surface by a few bisections, then Newton's again.
    clipped = Bisect(target, axis, 8);
    if (OnSurface(target, axis, clipped)) return clipped;
    return Bisect(target, axis, 30);
  }

  // The change of lights that takes the colour of device values x to the
  // target's in the model made linear in light at x (differences into the
  // cube, in XYZ).
  Vec3 LinearStep(const Vec3& lab, const Vec3& x, const Vec3& light) const {
    const Vec3 xyz = forward_(x);
    Mat3 j;
    for (int c = 0; c < 3; ++c) {
      const double h = light[c] < 0.5 ? kLightStep : -kLightStep;
      Vec3 xp = x;
      xp[c] = Drive(c, light[c] + h);
      const double dl = Light(c, xp[c]) - light[c];
      const Vec3 p = forward_(xp);
      for (int i = 0; i < 3; ++i) j[i][c] = dl != 0.0 ? (p[i] - xyz[i]) / dl : 0.0;
    }
    Mat3 inv;
    if (!Invert(j, inv)) return {0.0, 0.0, 0.0};
    const Vec3 step = Mul(inv, Sub(ToXyz(lab), xyz));
    for (double v : step)
      if (!std::isfinite(v)) return {0.0, 0.0, 0.0};
    return step;
  }

  // Whether the nearest device values x, at a squared CIELAB distance
  // cost, show the colour: at no distance, or at one within what a forward
  // function of limited precision (a profile's 16-bit table, say) leaves
  // inside the cube (the nearest values of a colour the display cannot
  // show are on its surface).
  static bool Shown(double cost, const Vec3& x) {
    if (cost <= kInside) return true;
    const bool interior = std::min({x[0], x[1], x[2]}) > 1e-6 && std::max({x[0], x[1], x[2]}) < 1.0 - 1e-6;
    return interior && cost <= kNoise;
  }

  // Of the starts, the one whose colour is closest to lab. Device values
  // exactly alike sit on the edges of a model that is piecewise smooth
  // there (a white subpixel's min(R, G, B)): it is moved just off them.
  Vec3 BestStart(const Vec3& lab, const std::vector<Vec3>& starts) const {
    Vec3 x{};
    double cost = HUGE_VAL;
    for (const Vec3& s : starts) {
      const Vec3 c = Clamp01({s[0] + 2e-7, s[1], s[2] - 2e-7});
      const Vec3 d = Sub(Lab(c), lab);
      const double k = Dot(d, d);
      if (k < cost) {
        x = c;
        cost = k;
      }
    }
    return x;
  }

  // Whether the display shows the colour (CIELAB), with x := the device
  // values that do; a quick search, which may miss colours very near the
  // gamut's surface.
  bool Shows(const Vec3& lab, const std::vector<Vec3>& starts, Vec3& x) const {
    x = BestStart(lab, starts);
    return Shown(Nearest(lab, x, 12), x);
  }

  // How much the colour (CIELAB) moves with each channel's light at
  // device values x: the squared length of its derivative.
  Vec3 Sensitivity(const Vec3& x) const {
    const Vec3 lab = Lab(x);
    Vec3 out;
    for (int c = 0; c < 3; ++c) {
      const double light = Light(c, x[c]);
      Vec3 xp = x;
      xp[c] = Drive(c, light + (light < 0.5 ? kLightStep : -kLightStep));
      const double dl = Light(c, xp[c]) - light;
      const Vec3 d = Sub(Lab(xp), lab);
      out[c] = dl != 0.0 ? Dot(d, d) / (dl * dl) : 0.0;
    }
    return out;
  }

  // Box-constrained Levenberg-Marquardt from x to the device values whose
  // colour is nearest the target's (CIELAB distance); returns the squared
  // distance left.
  double Nearest(const Vec3& target, Vec3& x, int iterations = kMaxIterations) const {
    Vec3 lab = Lab(x);
    Vec3 r = Sub(lab, target);
    double cost = Dot(r, r);
    double lambda = 1e-4;
    bool central = false;
    for (int iteration = 0; iteration < iterations && cost > kDone; ++iteration) {
      const Mat3 j = Jacobian(x, lab, central);
      Vec3 g{};
      Mat3 h{};
      for (int a = 0; a < 3; ++a) {
        for (int i = 0; i < 3; ++i) g[a] += j[i][a] * r[i];
        for (int b = 0; b < 3; ++b)
          for (int i = 0; i < 3; ++i) h[a][b] += j[i][a] * j[i][b];
      }
      // Values held at a face of the cube that the descent would push out.
      std::array<int, 3> free{};
      int nFree = 0;
      for (int c = 0; c < 3; ++c)
        if (!(x[c] <= 0.0 && g[c] > 0.0) && !(x[c] >= 1.0 && g[c] < 0.0)) free[nFree++] = c;
      if (nFree == 0) break;
      const double scale = std::max(h[0][0] + h[1][1] + h[2][2], 1e-300);

      bool accepted = false, stalled = false;
      for (int attempt = 0; attempt < 10; ++attempt) {
        Mat3 a = h;
        for (int c = 0; c < 3; ++c) a[c][c] += lambda * std::max(h[c][c], 1e-9 * scale);
        Vec3 step;
        if (!SolveSubset(a, Vec3{-g[0], -g[1], -g[2]}, free, nFree, step)) {
          lambda *= 10.0;
          continue;
        }
        const Vec3 xn = Clamp01({x[0] + step[0], x[1] + step[1], x[2] + step[2]});
        const double moved = std::max({std::fabs(xn[0] - x[0]), std::fabs(xn[1] - x[1]), std::fabs(xn[2] - x[2])});
        if (moved < 1e-13) {
          stalled = true;
          break;
        }
        const Vec3 ln = Lab(xn);
        const Vec3 rn = Sub(ln, target);
        const double kn = Dot(rn, rn);
        if (kn < cost) {
          // Outside the gamut the distance left converges slowly; it is
          // needed to a few digits only.
          stalled = moved < 1e-10 || cost - kn < (kn > kInside ? 1e-7 : 1e-12) * cost;
          x = xn;
          lab = ln;
          r = rn;
          cost = kn;
          lambda = std::max(lambda * 0.1, 1e-7);
          accepted = true;
          break;
        }
        lambda *= 8.0;
      }
      if (!accepted && !central) {
        // One-sided differences across an edge of a piecewise smooth
        // model: try once more with central ones.
        central = true;
        continue;
      }
      if (!accepted || stalled) break;
      central = false;
    }
    return cost;
  }

  // Newton's method on the surface: one device value held at 0 or 1, the
  // two others and the position s on the line from the axis (0) to the
  // target (1) solved for the colour on the line. The held value changes
  // when another one leaves the cube. x: the nearest device values on
  // entry, the clip on success.
  bool OnSurface(const Vec3& target, const Vec3& axis, Vec3& x) const {
    const Vec3 along = Sub(target, axis);
    Vec3 lab = Lab(x);
    double s = std::clamp(Dot(Sub(lab, axis), along) / Dot(along, along), 0.0, 1.0);
    // The held value: one at a face, the one nearest a face otherwise.
    int held = 0;
    double nearest = HUGE_VAL;
    for (int c = 0; c < 3; ++c) {
      const double d = std::min(x[c], 1.0 - x[c]);
      if (d < nearest) {
        nearest = d;
        held = c;
      }
    }
    x[held] = x[held] < 0.5 ? 0.0 : 1.0;
    lab = Lab(x);
    const auto miss = [&](const Vec3& l, double t) {
      const Vec3 d{l[0] - axis[0] - t * along[0], l[1] - axis[1] - t * along[1], l[2] - axis[2] - t * along[2]};
      return d;
    };
    Vec3 f = miss(lab, s);
    double cost = Dot(f, f);
    int switches = 0;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
      if (cost <= kSurfaceDone) return true;
      const Mat3 jx = Jacobian(x, lab, false);
      Mat3 j;
      std::array<int, 2> freeOnes{};
      int n = 0;
      for (int c = 0; c < 3; ++c)
        if (c != held) freeOnes[n++] = c;
      for (int i = 0; i < 3; ++i) j[i] = {jx[i][freeOnes[0]], jx[i][freeOnes[1]], -along[i]};
      Mat3 inv;
      if (!Invert(j, inv)) return false;
      const Vec3 step = Mul(inv, Vec3{-f[0], -f[1], -f[2]});
      bool accepted = false;
      for (double t = 1.0; t > 1e-3; t *= 0.5) {
        Vec3 xn = x;
        xn[freeOnes[0]] += t * step[0];
        xn[freeOnes[1]] += t * step[1];
        const double sn = std::clamp(s + t * step[2], 0.0, 1.0);
        // A value leaving the cube becomes the held one.
        int out = -1;
        double worst = 0.0;
        for (int c : freeOnes) {
          const double over = std::max(-xn[c], xn[c] - 1.0);
          if (over > worst) {
            worst = over;
            out = c;
          }
        }
        xn = Clamp01(xn);
        const Vec3 ln = Lab(xn);
        const Vec3 fn = miss(ln, sn);
        const double kn = Dot(fn, fn);
        if (kn < cost || out >= 0) {
          if (out >= 0) {
            if (++switches > 8) return false;
            held = out;
          }
          x = xn;
          s = sn;
          lab = ln;
          f = fn;
          cost = kn;
          accepted = true;
          break;
        }
      }
      if (!accepted) break;
    }
    return cost <= kClose;
  }

  // The clip by bisection of the line from the axis to the target, each
  // point tried by Nearest: the slow way, for where Newton's fails.
  Vec3 Bisect(const Vec3& target, const Vec3& axis, int steps) const {
    // Each point is searched for from the last one shown, starting at the
    // axis: from inside, not from the surface, where a channel's light
    // may not change at all with its device value (a gamma at 0, a table
    // of limited precision).
    Vec3 inside = Estimate(axis);
    Nearest(axis, inside);
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < steps && hi - lo > 1e-6; ++k) {
      const double s = 0.5 * (lo + hi);
      const Vec3 p{target[0], axis[1] + s * (target[1] - axis[1]), axis[2] + s * (target[2] - axis[2])};
      Vec3 y = inside;
      if (Shown(Nearest(p, y), y)) {
        lo = s;
        inside = y;
      } else {
        hi = s;
      }
    }
    return inside;
  }

  // The Jacobian of the colour by one-sided differences into the cube, or
  // central ones where both sides are in it.
  Mat3 Jacobian(const Vec3& x, const Vec3& lab, bool central) const {
    Mat3 j;
    for (int c = 0; c < 3; ++c) {
      Vec3 xp = x;
      if (central && x[c] - kStep >= 0.0 && x[c] + kStep <= 1.0) {
        Vec3 xm = x;
        xp[c] += kStep;
        xm[c] -= kStep;
        const Vec3 lp = Lab(xp), lm = Lab(xm);
        for (int i = 0; i < 3; ++i) j[i][c] = (lp[i] - lm[i]) / (2.0 * kStep);
      } else {
        const double h = x[c] + kStep <= 1.0 ? kStep : -kStep;
        xp[c] += h;
        const Vec3 lp = Lab(xp);
        for (int i = 0; i < 3; ++i) j[i][c] = (lp[i] - lab[i]) / h;
      }
    }
    return j;
  }

  // A first estimate of a colour's device values: the inverse of a
  // shaper+matrix model of the display read from its channel ramps.
  Vec3 Estimate(const Vec3& lab) const {
    const Vec3 light = Mul(inverse_, Sub(ToXyz(lab), blackXyz_));
    return {Drive(0, light[0]), Drive(1, light[1]), Drive(2, light[2])};
  }

  // A channel's light (0 ... 1, from its ramp) at a device value, and the
  // device value of a light: the table holds lights, which vary smoothly
  // near the gamut's faces where device values do not, and the output
  // curves turn them back into device values.
  double Light(int c, double d) const {
    const std::vector<double>& ramp = ramps_[c];
    const double p = std::clamp(d, 0.0, 1.0) * kRampSteps;
    const int i = std::min(int(p), kRampSteps - 1);
    return ramp[i] + (p - i) * (ramp[i + 1] - ramp[i]);
  }
  double Drive(int c, double light) const {
    const std::vector<double>& ramp = ramps_[c];
    const double v = std::clamp(light, 0.0, 1.0);
    const auto it = std::lower_bound(ramp.begin(), ramp.end(), v);
    const std::size_t i = std::clamp<std::size_t>(std::size_t(it - ramp.begin()), 1, ramp.size() - 1);
    const double lo = ramp[i - 1], hi = ramp[i];
    const double f = hi > lo ? (v - lo) / (hi - lo) : 0.0;
    return (double(i - 1) + std::clamp(f, 0.0, 1.0)) / double(ramp.size() - 1);
  }

  Vec3 Lab(const Vec3& rgb) const {
    const Vec3 xyz = forward_(rgb);
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2]))
      throw Failure(TessoErrorBadValue, "the display model gave a value that is not a number: no inverse table");
    return ToLab(xyz);
  }

 private:
  static constexpr double kStep = 1e-3;
  static constexpr double kLightStep = 1e-3;
  // Squared CIELAB distances: solved, inside the gamut, close enough.
  static constexpr double kDone = 1e-14;
  static constexpr double kInside = 1e-8;
  static constexpr double kNoise = 1e-2;
  static constexpr double kClose = 1e-2;
  static constexpr double kSurfaceDone = 1e-11;
  static constexpr int kMaxIterations = 60;
  static constexpr int kRampSteps = 256;

  // Each channel's XYZ, less the black, projected on its full-drive
  // colour: the model's channel curves (made increasing), and the
  // matrix of the full-drive colours.
  void EstimateShaperMatrix() {
    blackXyz_ = forward_({0.0, 0.0, 0.0});
    Mat3 m{};
    std::array<Vec3, 3> full;
    for (int c = 0; c < 3; ++c) {
      Vec3 rgb{};
      rgb[c] = 1.0;
      full[c] = Sub(forward_(rgb), blackXyz_);
      for (int i = 0; i < 3; ++i) m[i][c] = full[c][i];
    }
    if (!Invert(m, inverse_)) {
      // Channels that do not span XYZ: the estimate falls back to grey.
      inverse_ = Mat3{};
    }
    for (int c = 0; c < 3; ++c) {
      const double norm = Dot(full[c], full[c]);
      std::vector<double>& ramp = ramps_[c];
      ramp.assign(kRampSteps + 1, 0.0);
      for (int k = 1; k <= kRampSteps; ++k) {
        Vec3 rgb{};
        rgb[c] = double(k) / kRampSteps;
        const double v = norm > 0.0 ? Dot(Sub(forward_(rgb), blackXyz_), full[c]) / norm : double(k) / kRampSteps;
        // Strictly increasing, so that it can be inverted.
        ramp[k] = std::max(ramp[k - 1] + 1e-9, std::isfinite(v) ? v : 0.0);
      }
      for (double& v : ramp) v /= ramp.back();
    }
  }

  const ForwardFunction& forward_;
  Vec3 black_{}, white_{}, blackXyz_{};
  Mat3 inverse_{};
  std::array<std::vector<double>, 3> ramps_;
};

// The CIELAB of a point of the grid, in grid units (0 ... g - 1 per axis):
// its coordinates are lightnesses of X / Xn, Y / Yn and Z / Zn, which
// CIELAB is linear in.
Vec3 GridLab(double x, double y, double z, int g) {
  const double fx = (100.0 * x / (g - 1) + 16.0) / 116.0;
  const double fy = (100.0 * y / (g - 1) + 16.0) / 116.0;
  const double fz = (100.0 * z / (g - 1) + 16.0) / 116.0;
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Points within each grid cell, one in each of the six tetrahedra that
// tetrahedral interpolation splits it into.
constexpr double kInCell[6][3] = {{0.2, 0.5, 0.8}, {0.2, 0.8, 0.5}, {0.5, 0.2, 0.8},
                                  {0.5, 0.8, 0.2}, {0.8, 0.2, 0.5}, {0.8, 0.5, 0.2}};

// The table's lights at every grid point, X slowest, Z fastest: those
// that fit best (least squares, weighted by how much the colour moves
// with each light) the grid points' own and, under tetrahedral
// interpolation as Little CMS does it, those of the colours
// shown at six points within each cell. The fit takes a fifth or so off
// the error of interpolating the grid points' own values.
std::vector<Vec3> InverseGrid(const Inverter& inverter, uint32_t gridPoints) {
  const int g = int(gridPoints);
  const std::size_t n = std::size_t(g) * g * g;
  // The diagonal of a grid cell in CIELAB.
  const double reach = std::sqrt(100.0 * 100.0 + 431.0 * 431.0 + 172.4 * 172.4) / (g - 1);
  std::vector<Vec3> light(n), rgb(n);
  std::vector<char> inside(n);
  std::vector<Vec3> starts;
  starts.reserve(4);
  // The last clip made, a start for the next.
  Vec3 clip{};
  bool clipped = false;
  for (int ix = 0; ix < g; ++ix)
    for (int iy = 0; iy < g; ++iy)
      for (int iz = 0; iz < g; ++iz) {
        const Vec3 lab = GridLab(ix, iy, iz, g);
        const std::size_t i = (std::size_t(ix) * g + iy) * g + iz;
        starts.clear();
        starts.push_back(inverter.Estimate(lab));
        if (iz > 0) starts.push_back(rgb[i - 1]);
        if (iy > 0) starts.push_back(rgb[i - g]);
        if (ix > 0) starts.push_back(rgb[i - std::size_t(g) * g]);
        bool shown = false;
        light[i] = inverter.Node(lab, reach, starts, rgb[i], clip, clipped, &shown);
        inside[i] = shown;
      }

  std::array<std::vector<Eigen::Triplet<double>>, 3> terms;
  Eigen::MatrixXd rhs(Eigen::Index(n), 3);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 s = inverter.Sensitivity(rgb[i]);
    for (int c = 0; c < 3; ++c) {
      const double w = std::max(s[c], 1e-6);
      terms[c].emplace_back(Eigen::Index(i), Eigen::Index(i), w);
      rhs(Eigen::Index(i), c) = w * light[i][c];
    }
  }
  const std::size_t stride[3] = {std::size_t(g) * g, std::size_t(g), 1};
  for (int ix = 0; ix + 1 < g; ++ix)
    for (int iy = 0; iy + 1 < g; ++iy)
      for (int iz = 0; iz + 1 < g; ++iz) {
        const std::size_t base = (std::size_t(ix) * g + iy) * g + iz;
        // Cells with no grid point inside the gamut are left as they are.
        bool any = false;
        for (int k = 0; k < 8; ++k)
          any = any || inside[base + (k & 4 ? stride[0] : 0) + (k & 2 ? stride[1] : 0) + (k & 1 ? 1 : 0)];
        if (!any) continue;
        for (const auto& f : kInCell) {
          const Vec3 lab = GridLab(ix + f[0], iy + f[1], iz + f[2], g);
          starts.clear();
          starts.push_back(inverter.Estimate(lab));
          starts.push_back(rgb[base]);
          Vec3 x;
          if (!inverter.Shows(lab, starts, x)) continue;
          const Vec3 target{inverter.Light(0, x[0]), inverter.Light(1, x[1]), inverter.Light(2, x[2])};
          // Tetrahedral interpolation: from the cell's base along the axes
          // in the order of falling fractions.
          int order[3] = {0, 1, 2};
          std::sort(order, order + 3, [&](int a, int b) { return f[a] > f[b]; });
          std::size_t corner[4];
          double weight[4];
          corner[0] = base;
          weight[0] = 1.0 - f[order[0]];
          for (int k = 0; k < 3; ++k) {
            corner[k + 1] = corner[k] + stride[order[k]];
            weight[k + 1] = f[order[k]] - (k < 2 ? f[order[k + 1]] : 0.0);
          }
          const Vec3 s = inverter.Sensitivity(x);
          for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 4; ++a) {
              for (int b = 0; b < 4; ++b)
                terms[c].emplace_back(Eigen::Index(corner[a]), Eigen::Index(corner[b]), s[c] * weight[a] * weight[b]);
              rhs(Eigen::Index(corner[a]), c) += s[c] * weight[a] * target[c];
            }
        }
      }
  for (int c = 0; c < 3; ++c) {
    Eigen::SparseMatrix<double> normal{Eigen::Index(n), Eigen::Index(n)};
    normal.setFromTriplets(terms[c].begin(), terms[c].end());
    Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper> solver;
    solver.setTolerance(1e-9);
    solver.compute(normal);
    Eigen::VectorXd guess{Eigen::Index(n)};
    for (std::size_t i = 0; i < n; ++i) guess(Eigen::Index(i)) = light[i][c];
    const Eigen::VectorXd fitted = solver.solveWithGuess(rhs.col(c), guess);
    if (solver.info() != Eigen::Success) continue;
    for (std::size_t i = 0; i < n; ++i) light[i][c] = fitted(Eigen::Index(i));
  }
  return light;
}

// The input curves: the 16-bit PCS encoding of X, Y or Z (0 ... 1 of its
// full scale, 1.0 = 0x8000) to the grid's coordinate.
std::vector<double> InputCurve(int channel) {
  std::vector<double> curve(kCurveEntries);
  for (int k = 0; k < kCurveEntries; ++k)
    curve[k] = GridCoordinate(double(k) / (kCurveEntries - 1) / kXyzUnit / kD50[channel]);
  return curve;
}

// The exports that write the B2A0 tag.
struct TagOps {
  const char* name;
  TessoError (*basic)(int32_t, int32_t, const uint32_t*, int32_t, uint32_t, uint32_t);
  TessoError (*lutInput)(int32_t, int32_t, int32_t, const double*);
  TessoError (*lutOutput)(int32_t, int32_t, int32_t, const double*);
  TessoError (*lutClut)(int32_t, uint32_t, const double*);
  TessoError (*bCurve)(int32_t, int32_t, int32_t, const double*);
  TessoError (*aCurve)(int32_t, int32_t, int32_t, const double*);
  TessoError (*abClut)(int32_t, uint32_t, const double*);
};

const TagOps kB2A0 = {"B2A0",
                      TessoSetBToA0TagBasic,
                      TessoSetBToA0TagInputChannelInLutType,
                      TessoSetBToA0TagOutputChannelInLutType,
                      TessoSetBToA0TagCLUTEntriesInLutType,
                      TessoSetBToA0TagBCurveEntriesInLutAtoBType,
                      TessoSetBToA0TagACurveEntriesInLutAtoBType,
                      TessoSetBToA0TagCLUTEntriesInLutAtoBType};

void Check(TessoError e, const TagOps& tag, const char* step) {
  if (e == TessoErrorNone) return;
  throw Failure(e == TessoErrorNoProfile ? e : TessoErrorFailed, std::string("the library could not write the ") +
                                                                     tag.name + " tag (" + step + ": error " +
                                                                     std::to_string(int(e)) + ")");
}

// B2A1 and B2A2 hold B2A0's table: entries that share its data, written
// once in the file (a change made through one signature later is made to a
// copy of its own).
void ShareInverse(int32_t profile) {
  const ProfileRef ref = FindProfile(profile);
  if (!ref) throw Failure(TessoErrorNoProfile, "handle " + std::to_string(profile) + " names no profile");
  CIccTag* table = const_cast<CIccTag*>(ref->FindTag(icTagSignature(0x42324130) /* 'B2A0' */));
  for (const icTagSignature sig : {icTagSignature(0x42324131) /* 'B2A1' */, icTagSignature(0x42324132) /* 'B2A2' */}) {
    ref->DeleteTag(sig);
    if (!table || !ref->AttachTag(sig, table))
      throw Failure(TessoErrorFailed, "the library could not share the B2A0 table with the other intents");
  }
}

}  // namespace

void WriteInverseTags(int32_t profile, uint32_t version, const ForwardFunction& forward, uint32_t gridPoints) {
  if (gridPoints < 5 || gridPoints > 33)
    throw Failure(TessoErrorBadValue,
                  "the inverse table's grid has " + std::to_string(gridPoints) + " points per axis: 5 to 33");
  if (!forward) throw Failure(TessoErrorFailed, "no display model for the inverse table");
  const Inverter inverter(forward);
  const std::vector<Vec3> lights = InverseGrid(inverter, gridPoints);
  std::vector<double> clut(lights.size() * 3);
  for (std::size_t i = 0; i < lights.size(); ++i)
    for (int c = 0; c < 3; ++c)
      clut[i * 3 + c] =
          (std::clamp(lights[i][c], -kLightMargin, 1.0 + kLightMargin) + kLightMargin) / (1.0 + 2.0 * kLightMargin);
  std::array<std::vector<double>, 3> outputs;
  for (int c = 0; c < 3; ++c) {
    outputs[c].resize(kCurveEntries);
    for (int k = 0; k < kCurveEntries; ++k)
      outputs[c][k] = inverter.Drive(c, double(k) / (kCurveEntries - 1) * (1.0 + 2.0 * kLightMargin) - kLightMargin);
  }
  const std::array<std::vector<double>, 3> curves{InputCurve(0), InputCurve(1), InputCurve(2)};
  const uint32_t grid[3] = {gridPoints, gridPoints, gridPoints};
  const bool lut16 = (version >> 24) == 2;
  {
    const TagOps& tag = kB2A0;
    if (lut16) {
      // lut16: identity matrix (used for XYZ input), the input curves,
      // the table, identity output curves (as made).
      Check(tag.basic(profile, 3, grid, 3, 0x6D667432 /* 'mft2' */, 2), tag, "new tag");
      for (int c = 0; c < 3; ++c) Check(tag.lutInput(profile, c, kCurveEntries, curves[c].data()), tag, "input curve");
      for (int c = 0; c < 3; ++c)
        Check(tag.lutOutput(profile, c, kCurveEntries, outputs[c].data()), tag, "output curve");
      Check(tag.lutClut(profile, kSpaceRgb, clut.data()), tag, "table");
    } else {
      // lutBtoAType: B curves, the table, identity A curves; no matrix and
      // no M curves.
      Check(tag.basic(profile, 3, grid, 3, 0x6D424120 /* 'mBA ' */, 2), tag, "new tag");
      for (int c = 0; c < 3; ++c) Check(tag.bCurve(profile, c, kCurveEntries, curves[c].data()), tag, "B curve");
      for (int c = 0; c < 3; ++c) Check(tag.aCurve(profile, c, kCurveEntries, outputs[c].data()), tag, "A curve");
      Check(tag.abClut(profile, kSpaceRgb, clut.data()), tag, "table");
    }
  }
  ShareInverse(profile);
}

}  // namespace tesso::profiling
