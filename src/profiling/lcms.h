// Profiles evaluated as colour-managed applications evaluate them: through
// Little CMS, from the profile's bytes. Each call makes its own Little CMS
// context (its errors kept quiet), so calls on several threads share no
// state, and the host's own use of Little CMS is left alone.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace tesso::profiling {

struct LcmsContextFree {
  void operator()(cmsContext c) const { cmsDeleteContext(c); }
};
struct LcmsProfileClose {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
struct LcmsTransformDelete {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using LcmsContext = std::unique_ptr<std::remove_pointer_t<cmsContext>, LcmsContextFree>;
using LcmsProfile = std::unique_ptr<void, LcmsProfileClose>;
using LcmsTransform = std::unique_ptr<void, LcmsTransformDelete>;

// A context of one call, its error log silent; throws Failure when none
// can be made.
LcmsContext NewLcmsContext();

// The bytes of the registered profile, written whole under its lock; the
// lock is released before they are returned, so Little CMS reads them
// without holding it. Throws Failure: TessoErrorNoProfile for a handle
// that names no profile (readings, say), TessoErrorFailed when the profile
// cannot be written.
std::vector<uint8_t> ProfileBytes(int32_t handle);

// The profile as Little CMS reads it, an RGB one; throws Failure
// (TessoErrorFailed with the reason) when it cannot read it or it is not
// RGB. The bytes must outlive nothing: Little CMS keeps what it needs.
LcmsProfile OpenRgbProfile(cmsContext context, const std::vector<uint8_t>& bytes);

// Device RGB (0 ... 1, doubles) to CIELAB of D50 or to XYZ (white Y 1),
// relative colorimetric, unoptimised and uncached (every value computed in
// full); throws Failure when Little CMS cannot make it.
LcmsTransform RgbToLab(cmsContext context, cmsHPROFILE rgb);
LcmsTransform RgbToXyz(cmsContext context, cmsHPROFILE rgb);

// The table Little CMS takes for the relative colorimetric device-to-PCS
// transforms above: 'D2B1', else 'A2B1', else 'A2B0' (as a signature);
// 0 when it takes the matrix/TRC tags.
uint32_t ColourManagedTable(cmsHPROFILE profile);

}  // namespace tesso::profiling
