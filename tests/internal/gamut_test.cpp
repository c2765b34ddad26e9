// The gamut figures' mesh method (src/profiling/gamut.cpp) on shapes of
// known volume and on triangles of known area.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "profiling/gamut.h"

namespace {

using namespace tesso::profiling;

// A box of CIELAB: L* 0 ... 100 and a*, b* -50 ... 50 from the device cube,
// its top face pushed down by dent at the middle (0: a flat top).
GamutMesh Box(double dent, bool mirrored = false, double shiftA = 0.0) {
  return DeviceCubeMesh(kCubeSamples, [=](const double* rgb, double* lab, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const double r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
      const double top = 100.0 - dent * 16.0 * g * (1 - g) * b * (1 - b);
      lab[3 * i] = r * top;
      lab[3 * i + 1] = (mirrored ? 50.0 - 100.0 * g : 100.0 * g - 50.0) + shiftA;
      lab[3 * i + 2] = 100.0 * b - 50.0;
    }
  });
}

TEST(GamutMesh, VolumesOfKnownShapes) {
  // A box: exact.
  EXPECT_NEAR(MeshVolume(Box(0.0)), 1e6, 1e-3);
  // Inside out (a mirrored map) is turned the right way.
  EXPECT_NEAR(MeshVolume(Box(0.0, true)), 1e6, 1e-3);
  // A dent of depth 40 in the top: 1e4 x (100 - 40 x 16 / 36); the mesh is
  // a little inside the curved top.
  const double dented = 1e4 * (100.0 - 40.0 * 16.0 / 36.0);
  EXPECT_NEAR(MeshVolume(Box(40.0)), dented, dented * 2e-3);

  // Intersections: a box with itself, with a box shifted by 30 in a*, and
  // the flat box covered by the dented one (a convex hull would say 100%).
  const std::vector<Overlap> o =
      IntersectionVolumes(Box(0.0), {Box(0.0), Box(0.0, false, 30.0), Box(40.0)}, kColumnStep);
  ASSERT_EQ(o.size(), 3u);
  EXPECT_NEAR(o[0].intersection / o[0].reference, 1.0, 2e-3);
  EXPECT_NEAR(o[1].intersection / o[1].reference, 0.7, 2e-3);
  EXPECT_NEAR(o[1].reference, 1e6, 1e6 * 2e-3);
  EXPECT_NEAR(o[2].intersection, dented, dented * 3e-3);
  const std::vector<Overlap> dent = IntersectionVolumes(Box(40.0), {Box(0.0)}, kColumnStep);
  EXPECT_NEAR(dent[0].intersection / dent[0].reference, dented / 1e6, 3e-3);
}

TEST(GamutMesh, XyTriangles) {
  const std::array<Xy, 3> srgb{{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};
  const std::array<Xy, 3> p3{{{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}}};
  EXPECT_NEAR(TriangleArea(srgb), 0.1121, 1e-4);
  EXPECT_NEAR(TriangleOverlap(srgb, p3), TriangleArea(srgb), 1e-12);  // inside
  EXPECT_NEAR(TriangleOverlap(p3, srgb), TriangleArea(srgb), 1e-12);
  const std::array<Xy, 3> apart{{{0.0, 0.0}, {0.1, 0.0}, {0.0, 0.1}}};
  EXPECT_EQ(TriangleOverlap(apart, srgb), 0.0);
}

}  // namespace
