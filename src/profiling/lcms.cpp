/*
 * Turns a registered profile into Little CMS transforms: its bytes are serialised, reopened in a
 * private context, then joined to a built-in Lab or XYZ profile. The context must be created first
 * and destroyed last, since profiles and transforms free their memory through it. Null results
 * from Little CMS become Failure exceptions.
 */
#include "profiling/lcms.h"

#include "IccIO.h"
#include "IccProfile.h"
#include "frame/registry.h"
#include "profiling/messages.h"

namespace tesso::profiling {
namespace {

// Drops the message text; callers learn of an error from the null handle alone.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

// Owns pcs, so it is closed on return or throw; the finished transform no longer needs it.
LcmsTransform RgbTo(cmsContext context, cmsHPROFILE rgb, LcmsProfile pcs, cmsUInt32Number format, const char* what) {
  if (!pcs) throw Failure(TessoErrorFailed, "out of memory");
  LcmsTransform t(cmsCreateTransformTHR(context, rgb, TYPE_RGB_DBL, pcs.get(), format, INTENT_RELATIVE_COLORIMETRIC,
                                        cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  if (!t) throw Failure(TessoErrorFailed, std::string("Little CMS cannot take RGB through the profile to ") + what);
  return t;
}

}  // namespace

LcmsContext NewLcmsContext() {
  LcmsContext c(cmsCreateContext(nullptr, nullptr));
  if (!c) throw Failure(TessoErrorFailed, "out of memory");
  cmsSetLogErrorHandlerTHR(c.get(), Quiet);
  return c;
}

std::vector<uint8_t> ProfileBytes(int32_t handle) {
  std::vector<uint8_t> bytes;
  {
    ProfileRef p = FindProfile(handle);
    if (!p) throw Failure(TessoErrorNoProfile, "handle " + std::to_string(handle) + " names no profile");
    CIccVectorIO io(bytes);
    if (!p->Write(&io)) throw Failure(TessoErrorFailed, "the profile cannot be written");
  }
  return bytes;
}

LcmsProfile OpenRgbProfile(cmsContext context, const std::vector<uint8_t>& bytes) {
  LcmsProfile p(cmsOpenProfileFromMemTHR(context, bytes.data(), cmsUInt32Number(bytes.size())));
  if (!p) throw Failure(TessoErrorFailed, "Little CMS cannot read the profile");
  // Throwing here still closes the profile, through p's deleter.
  if (cmsGetColorSpace(p.get()) != cmsSigRgbData) throw Failure(TessoErrorFailed, "not an RGB profile");
  return p;
}

LcmsTransform RgbToLab(cmsContext context, cmsHPROFILE rgb) {
  // A null white point means D50 to Little CMS.
  return RgbTo(context, rgb, LcmsProfile(cmsCreateLab4ProfileTHR(context, nullptr)), TYPE_Lab_DBL, "CIELAB");
}

LcmsTransform RgbToXyz(cmsContext context, cmsHPROFILE rgb) {
  return RgbTo(context, rgb, LcmsProfile(cmsCreateXYZProfileTHR(context)), TYPE_XYZ_DBL, "XYZ");
}

uint32_t ColourManagedTable(cmsHPROFILE profile) {
  // Order is precedence: with both A2B1 and A2B0 present, A2B1 is returned. Only a tag's presence
  // is tested, not its contents.
  for (cmsTagSignature s : {cmsSigDToB1Tag, cmsSigAToB1Tag, cmsSigAToB0Tag})
    if (cmsIsTag(profile, s)) return uint32_t(s);
  return 0;
}

}  // namespace tesso::profiling
