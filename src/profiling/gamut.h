// Gamut figures of an RGB display profile: its volume in CIELAB and how much
// of the standard gamuts it covers (docs/gamut.md tells the method), behind
// TessoGetGamut and TessoGetDeviceCorners.
//
// The profile's colours come from Little CMS (relative colorimetric, CIELAB
// of D50); the standard gamuts are built with Little CMS from their
// primaries, white and tone curve, so no file is needed for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tesso::profiling {

struct Xy {
  double x = 0.0, y = 0.0;
};

// A standard RGB gamut by its chromaticities.
struct ReferenceGamut {
  const char* key;   // JSON name: "sRGB", "AdobeRGB", "DCI-P3-D65", "Rec2020"
  const char* name;  // as printed
  Xy red, green, blue, white;
};
// sRGB, Adobe RGB (1998), DCI-P3 (D65), Rec. 2020, in that order.
extern const std::array<ReferenceGamut, 4> kReferenceGamuts;

// A closed triangulated surface in CIELAB: vertices (L*, a*, b*) and
// triangles of vertex indices, oriented outwards.
struct GamutMesh {
  std::vector<std::array<double, 3>> lab;
  std::vector<std::array<uint32_t, 3>> triangles;
};

// The device cube's six faces sampled n x n each (n >= 2), mapped through
// toLab (count RGB triples 0...1 in, count L*a*b* triples out), each grid
// square split into two triangles. Orientation is made outward.
using LabMap = std::function<void(const double* rgb, double* lab, std::size_t count)>;
GamutMesh DeviceCubeMesh(int n, const LabMap& toLab);
// The volume a closed mesh encloses, in cubic CIELAB units.
double MeshVolume(const GamutMesh& mesh);
// For each reference mesh, its volume and the volume of its intersection
// with the gamut mesh, both by integrating along L* over columns of the
// a*b* plane step wide (CIELAB units), the nonzero winding rule deciding
// what is inside.
struct Overlap {
  double reference = 0.0, intersection = 0.0;
};
std::vector<Overlap> IntersectionVolumes(const GamutMesh& gamut, const std::vector<GamutMesh>& references, double step);

constexpr int kCubeSamples = 33;     // points along each edge of the device cube
constexpr double kColumnStep = 1.0;  // a*b* column width of the intersections

// The standard gamuts' meshes (the same sampling as a profile's), in the
// order of kReferenceGamuts, made once.
const std::vector<GamutMesh>& ReferenceMeshes();

// The area of triangle a and the area of its intersection with b.
double TriangleArea(const std::array<Xy, 3>& t);
double TriangleOverlap(const std::array<Xy, 3>& a, const std::array<Xy, 3>& b);

// The name of the method, as show prints it.
extern const char* const kGamutMethod;

}  // namespace tesso::profiling
