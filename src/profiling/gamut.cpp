// Gamut volume and coverage: the device cube's surface mapped to CIELAB as a
// closed mesh; its volume by the divergence theorem, its intersection with
// a standard gamut by columns along L*.
#include "profiling/gamut.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "IccProfile.h"
#include "display/ext.h"
#include "display/white.h"
#include "frame/registry.h"
#include "profiling/display_view.h"
#include "profiling/lcms.h"
#include "profiling/messages.h"
#include "tessokit.h"

namespace tesso::profiling {

const char* const kGamutMethod =
    "device-cube surface mesh, 33x33 per face; L* columns, nonzero winding (docs/gamut.md)";

const std::array<ReferenceGamut, 4> kReferenceGamuts = {{
    {"sRGB", "sRGB", {0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}, {0.3127, 0.3290}},
    {"AdobeRGB", "Adobe RGB (1998)", {0.640, 0.330}, {0.210, 0.710}, {0.150, 0.060}, {0.3127, 0.3290}},
    {"DCI-P3-D65", "DCI-P3 (D65)", {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}},
    {"Rec2020", "Rec. 2020", {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290}},
}};

namespace {

// Mesh points in the order (a*, b*, L*), so that the L* axis is the third:
// a cyclic permutation of (L*, a*, b*), which keeps orientation.
struct P3 {
  double a, b, L;
};
P3 At(const GamutMesh& m, uint32_t i) { return {m.lab[i][1], m.lab[i][2], m.lab[i][0]}; }

double SignedVolume(const GamutMesh& m) {
  // Tetrahedra from a point inside every display gamut, for precision.
  constexpr P3 c{0.0, 0.0, 50.0};
  double v = 0.0;
  for (const auto& t : m.triangles) {
    const P3 p = At(m, t[0]), q = At(m, t[1]), r = At(m, t[2]);
    const double pa = p.a - c.a, pb = p.b - c.b, pl = p.L - c.L;
    const double qa = q.a - c.a, qb = q.b - c.b, ql = q.L - c.L;
    const double ra = r.a - c.a, rb = r.b - c.b, rl = r.L - c.L;
    v += pa * (qb * rl - ql * rb) - pb * (qa * rl - ql * ra) + pl * (qa * rb - qb * ra);
  }
  return v / 6.0;
}

GamutMesh MeshThrough(cmsHTRANSFORM t, int n) {
  return DeviceCubeMesh(n, [t](const double* rgb, double* lab, std::size_t count) {
    cmsDoTransform(t, rgb, lab, cmsUInt32Number(count));
  });
}

LcmsProfile ReferenceProfile(cmsContext context, const ReferenceGamut& r) {
  // The tone curve only sets where the samples fall on the surface; the
  // sRGB one spreads them evenly in lightness.
  const double srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(context, 4, srgb);
  if (!curve) throw Failure(TessoErrorFailed, "out of memory");
  cmsToneCurve* curves[3] = {curve, curve, curve};
  const cmsCIExyY white{r.white.x, r.white.y, 1.0};
  const cmsCIExyYTRIPLE primaries{{r.red.x, r.red.y, 1.0}, {r.green.x, r.green.y, 1.0}, {r.blue.x, r.blue.y, 1.0}};
  LcmsProfile p(cmsCreateRGBProfileTHR(context, &white, &primaries, curves));
  cmsFreeToneCurve(curve);
  if (!p) throw Failure(TessoErrorFailed, std::string("Little CMS cannot make the ") + r.name + " profile");
  return p;
}

// Whether every vertex lies in CIELAB.
bool Finite(const GamutMesh& mesh) {
  for (const auto& v : mesh.lab)
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return false;
  return true;
}

double Cross(Xy o, Xy a, Xy b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double PolygonArea(const std::vector<Xy>& p) {
  double s = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Xy& u = p[i];
    const Xy& v = p[(i + 1) % p.size()];
    s += u.x * v.y - v.x * u.y;
  }
  return s / 2.0;
}

}  // namespace

GamutMesh DeviceCubeMesh(int n, const LabMap& toLab) {
  GamutMesh m;
  if (n < 2) return m;
  const std::size_t perFace = std::size_t(n) * std::size_t(n);
  std::vector<double> rgb;
  rgb.reserve(6 * perFace * 3);
  for (int k = 0; k < 3; ++k) {
    for (int v = 0; v < 2; ++v) {
      const uint32_t base = uint32_t(rgb.size() / 3);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          double p[3];
          p[k] = v;
          p[(k + 1) % 3] = double(i) / (n - 1);
          p[(k + 2) % 3] = double(j) / (n - 1);
          rgb.insert(rgb.end(), p, p + 3);
        }
      // (i, j) run along the axes k+1 and k+2, whose cross product is axis
      // k: counter-clockwise seen from outside on the face at 1, clockwise
      // on the face at 0.
      for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
          const uint32_t a = base + uint32_t(j * n + i), b = a + 1, c = a + uint32_t(n) + 1, d = a + uint32_t(n);
          if (v == 1) {
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
          } else {
            m.triangles.push_back({a, c, b});
            m.triangles.push_back({a, d, c});
          }
        }
    }
  }
  const std::size_t count = rgb.size() / 3;
  std::vector<double> lab(rgb.size());
  toLab(rgb.data(), lab.data(), count);
  m.lab.resize(count);
  for (std::size_t i = 0; i < count; ++i) m.lab[i] = {lab[3 * i], lab[3 * i + 1], lab[3 * i + 2]};
  // The map to CIELAB may turn the cube inside out.
  if (SignedVolume(m) < 0.0)
    for (auto& t : m.triangles) std::swap(t[1], t[2]);
  return m;
}

double MeshVolume(const GamutMesh& mesh) { return std::abs(SignedVolume(mesh)); }

std::vector<Overlap> IntersectionVolumes(const GamutMesh& gamut, const std::vector<GamutMesh>& references,
                                         double step) {
  std::vector<Overlap> out(references.size());
  if (references.empty() || !(step > 0.0)) return out;
  std::vector<const GamutMesh*> meshes{&gamut};
  for (const GamutMesh& r : references) meshes.push_back(&r);

  // The columns cover the references (the intersections lie inside them).
  double minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
  for (const GamutMesh& r : references)
    for (const auto& p : r.lab) {
      minA = std::min(minA, p[1]);
      maxA = std::max(maxA, p[1]);
      minB = std::min(minB, p[2]);
      maxB = std::max(maxB, p[2]);
    }
  if (!(maxA > minA && maxB > minB)) return out;
  // Column centres off the grid by an odd fraction of the step, so that no
  // column runs through the neutral axis or along a mesh edge.
  const double a0 = std::floor(minA / step) * step - step + 0.5 * step + 1.3e-4 * step;
  const double b0 = std::floor(minB / step) * step - step + 0.5 * step + 0.7e-4 * step;
  const std::size_t columns = std::size_t(std::ceil((maxA - a0) / step)) + 2;
  const std::size_t rows = std::size_t(std::ceil((maxB - b0) / step)) + 2;

  // Each triangle listed under every row of columns its shadow may cross.
  struct Ref {
    uint32_t mesh, triangle;
  };
  std::vector<std::vector<Ref>> byRow(rows);
  for (uint32_t mi = 0; mi < meshes.size(); ++mi) {
    const GamutMesh& m = *meshes[mi];
    for (uint32_t ti = 0; ti < m.triangles.size(); ++ti) {
      const auto& t = m.triangles[ti];
      const double lo = std::min({m.lab[t[0]][2], m.lab[t[1]][2], m.lab[t[2]][2]});
      const double hi = std::max({m.lab[t[0]][2], m.lab[t[1]][2], m.lab[t[2]][2]});
      if (!(hi >= b0) || !(lo < b0 + double(rows) * step)) continue;
      const std::size_t r0 = std::size_t(std::max(0.0, std::ceil((lo - b0) / step)));
      const std::size_t r1 = std::size_t(std::min(double(rows - 1), std::floor((hi - b0) / step)));
      for (std::size_t r = r0; r <= r1 && r0 <= r1; ++r) byRow[r].push_back({mi, ti});
    }
  }

  struct Crossing {
    uint32_t column;
    double L;
    uint32_t mesh;
    int sign;  // +1 entering upwards along L*, -1 leaving
  };
  std::vector<Crossing> row;
  std::vector<int> winding(meshes.size());
  std::vector<double> inside(references.size()), inter(references.size());
  for (std::size_t r = 0; r < rows; ++r) {
    const double b = b0 + double(r) * step;
    row.clear();
    for (const Ref& ref : byRow[r]) {
      const GamutMesh& m = *meshes[ref.mesh];
      const auto& t = m.triangles[ref.triangle];
      const P3 p0 = At(m, t[0]), p1 = At(m, t[1]), p2 = At(m, t[2]);
      const double area2 = (p1.a - p0.a) * (p2.b - p0.b) - (p1.b - p0.b) * (p2.a - p0.a);
      if (!(std::abs(area2) > 1e-12)) continue;  // edge-on: no crossing
      const double lo = std::min({p0.a, p1.a, p2.a}), hi = std::max({p0.a, p1.a, p2.a});
      const double c0 = std::max(0.0, std::ceil((lo - a0) / step));
      const double c1 = std::min(double(columns - 1), std::floor((hi - a0) / step));
      for (double c = c0; c <= c1; c += 1.0) {
        const double a = a0 + c * step;
        const double w0 = ((p1.a - a) * (p2.b - b) - (p1.b - b) * (p2.a - a)) / area2;
        const double w1 = ((p2.a - a) * (p0.b - b) - (p2.b - b) * (p0.a - a)) / area2;
        const double w2 = 1.0 - w0 - w1;
        if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0) continue;
        // An outward normal pointing up (area2 > 0) is where a column leaves.
        row.push_back({uint32_t(c), w0 * p0.L + w1 * p1.L + w2 * p2.L, ref.mesh, area2 > 0.0 ? -1 : +1});
      }
    }
    std::sort(row.begin(), row.end(), [](const Crossing& x, const Crossing& y) {
      return x.column != y.column ? x.column < y.column : x.L < y.L;
    });
    for (std::size_t i = 0; i < row.size();) {
      std::fill(winding.begin(), winding.end(), 0);
      const uint32_t column = row[i].column;
      double last = row[i].L;
      for (; i < row.size() && row[i].column == column; ++i) {
        const double span = row[i].L - last;
        for (std::size_t k = 0; k < references.size(); ++k)
          if (winding[k + 1] > 0) {
            inside[k] += span;
            if (winding[0] > 0) inter[k] += span;
          }
        winding[row[i].mesh] += row[i].sign;
        last = row[i].L;
      }
    }
  }
  for (std::size_t k = 0; k < references.size(); ++k) out[k] = {inside[k] * step * step, inter[k] * step * step};
  return out;
}

const std::vector<GamutMesh>& ReferenceMeshes() {
  static const std::vector<GamutMesh> meshes = [] {
    const LcmsContext context = NewLcmsContext();
    std::vector<GamutMesh> out;
    for (const ReferenceGamut& r : kReferenceGamuts) {
      const LcmsProfile p = ReferenceProfile(context.get(), r);
      const LcmsTransform t = RgbToLab(context.get(), p.get());
      out.push_back(MeshThrough(t.get(), kCubeSamples));
    }
    return out;
  }();
  return meshes;
}

double TriangleArea(const std::array<Xy, 3>& t) { return std::abs(Cross(t[0], t[1], t[2])) / 2.0; }

double TriangleOverlap(const std::array<Xy, 3>& a, const std::array<Xy, 3>& b) {
  // Clips a by each edge of b (Sutherland-Hodgman), both counter-clockwise.
  std::array<Xy, 3> clip = b;
  if (Cross(clip[0], clip[1], clip[2]) < 0.0) std::swap(clip[1], clip[2]);
  std::vector<Xy> poly(a.begin(), a.end());
  for (int e = 0; e < 3 && !poly.empty(); ++e) {
    const Xy p = clip[std::size_t(e)], q = clip[std::size_t((e + 1) % 3)];
    std::vector<Xy> next;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const Xy u = poly[i], v = poly[(i + 1) % poly.size()];
      const double su = Cross(p, q, u), sv = Cross(p, q, v);
      if (su >= 0.0) next.push_back(u);
      if ((su >= 0.0) != (sv >= 0.0)) {
        const double f = su / (su - sv);
        next.push_back({u.x + f * (v.x - u.x), u.y + f * (v.y - u.y)});
      }
    }
    poly = std::move(next);
  }
  return poly.size() < 3 ? 0.0 : std::abs(PolygonArea(poly));
}

}  // namespace tesso::profiling

using namespace tesso::profiling;

namespace {

// The profile's bytes, the matrix from its display's white to D50 and, for
// the xy triangle figures of a matrix/TRC profile, its display's primaries
// as TessoExtGetRGB gives them (none when it cannot, or when they are no
// chromaticities), all under one hold of the profile's lock.
struct ProfileImage {
  std::vector<uint8_t> bytes;
  std::array<double, 9> adaptation{};
  std::optional<std::array<Xy, 3>> primaries;
};

// Chromaticities, when all three are.
std::optional<std::array<Xy, 3>> Chromaticities(const colour& r, const colour& g, const colour& b) {
  const std::array<Xy, 3> xy{Xy{r.x, r.y}, Xy{g.x, g.y}, Xy{b.x, b.y}};
  for (const Xy& c : xy)
    if (!(c.x > 0.0 && c.y > 0.0 && c.x < 1.0 && c.y < 1.0)) return std::nullopt;
  return xy;
}

ProfileImage Image(int32_t handle) {
  ProfileImage image;
  tesso::ProfileTarget target(handle);
  CIccProfile* p = target.Get();
  if (!p) throw Failure(TessoErrorNoProfile, "handle " + std::to_string(handle) + " names no profile");
  CIccVectorIO io(image.bytes);
  if (!p->Write(&io)) throw Failure(TessoErrorFailed, "the profile cannot be written");
  image.adaptation = tesso::GetAdaptationMatrix(target);
  colour r{}, g{}, b{};
  try {
    tesso::ReadExtPrimaries(target, 0.0, 0.0, 0.0, &r, &g, &b);
  } catch (const tesso::ExtFailure&) {
    return image;
  }
  image.primaries = Chromaticities(r, g, b);
  return image;
}

void CopyName(char* to, std::size_t room, const char* from) {
  std::strncpy(to, from, room - 1);
  to[room - 1] = '\0';
}

}  // namespace

TESSO_API TessoError TessoGetGamut(int32_t profile, TessoGamut* gamut) {
  return MessageCall([&] {
    if (!gamut) return SetFailure(TessoErrorFailed, "gamut must not be null");
    const ProfileImage image = Image(profile);  // the lock is released here
    const LcmsContext context = NewLcmsContext();
    const LcmsProfile p = OpenRgbProfile(context.get(), image.bytes);
    if (cmsGetDeviceClass(p.get()) != cmsSigDisplayClass) return SetFailure(TessoErrorFailed, "not a display profile");
    // Little CMS takes D2B1 for this intent, else A2B1, else A2B0, else the
    // matrix.
    const bool lut = ColourManagedTable(p.get()) != 0;
    if (!lut && !cmsIsMatrixShaper(p.get()))
      return SetFailure(TessoErrorFailed, "neither a matrix/TRC nor a LUT profile");
    // A LUT profile's primaries are its device red, green and blue through
    // the table (its matrix/TRC tags, if any, are not what is shown).
    std::optional<std::array<Xy, 3>> primaries = image.primaries;
    if (lut) {
      primaries.reset();
      try {
        const std::array<colour, 5> c = DeviceColours(context.get(), p.get(), image.adaptation, 1.0);
        primaries = Chromaticities(c[1], c[2], c[3]);
      } catch (const Failure&) {
      }
    }
    const LcmsTransform t = RgbToLab(context.get(), p.get());
    const GamutMesh mesh = MeshThrough(t.get(), kCubeSamples);
    if (!Finite(mesh)) return SetFailure(TessoErrorFailed, "the profile maps colours outside CIELAB");

    TessoGamut g{};
    g.matrix = lut ? 0 : 1;
    g.volume = MeshVolume(mesh);
    const std::vector<GamutMesh>& refs = ReferenceMeshes();
    const std::vector<Overlap> overlaps = IntersectionVolumes(mesh, refs, kColumnStep);
    for (std::size_t k = 0; k < kReferenceGamuts.size(); ++k) {
      const ReferenceGamut& r = kReferenceGamuts[k];
      TessoGamutCoverage& c = g.coverage[k];
      CopyName(c.reference, sizeof c.reference, r.key);
      CopyName(c.name, sizeof c.name, r.name);
      c.referenceVolume = MeshVolume(refs[k]);
      c.covered = overlaps[k].reference > 0.0 ? std::min(1.0, overlaps[k].intersection / overlaps[k].reference) : 0.0;
      c.xyAreaRatio = c.xyCovered = NAN;
      if (primaries) {
        const std::array<Xy, 3> ref{r.red, r.green, r.blue};
        const double area = TriangleArea(ref);
        c.xyAreaRatio = TriangleArea(*primaries) / area;
        c.xyCovered = TriangleOverlap(*primaries, ref) / area;
      }
    }
    *gamut = g;
    return TessoErrorNone;
  });
}

TESSO_API const char* TessoGetGamutMethod(void) { return kGamutMethod; }

TESSO_API TessoError TessoGetDeviceCorners(int32_t profile, double* xyz) {
  return MessageCall([&] {
    if (!xyz) return SetFailure(TessoErrorFailed, "xyz must not be null");
    const std::vector<uint8_t> bytes = ProfileBytes(profile);  // the lock is released here
    const LcmsContext context = NewLcmsContext();
    const LcmsProfile p = OpenRgbProfile(context.get(), bytes);
    const LcmsTransform t = RgbToXyz(context.get(), p.get());
    const double rgb[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    double out[12];
    cmsDoTransform(t.get(), rgb, out, 4);
    for (double v : out)
      if (!std::isfinite(v)) return SetFailure(TessoErrorFailed, "the profile maps a corner outside XYZ");
    std::copy(out, out + 12, xyz);
    return TessoErrorNone;
  });
}
