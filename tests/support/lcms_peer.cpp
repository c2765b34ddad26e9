/*
 * Opens a profile with Little CMS and turns what it reads for a tag into text, so that another
 * reader's result can be compared as a string. LcmsTagDump picks the rendering by tag signature
 * and casts the untyped pointer to match; the helpers print numbers, sample curves and pipelines
 * at fixed points, or spell out text. The tag pointers belong to the open profile, so nothing here
 * frees them and the profile must stay open during the call.
 */
#include "lcms_peer.h"

#include <cstdio>
#include <sstream>

namespace {

// 17 significant digits are enough to tell any two doubles apart, so equal text means equal value.
std::string Num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof(buf), "%.17g", v);
  return buf;
}

std::string Curve(const cmsToneCurve* c) {
  std::string s;
  for (int i = 0; i <= 16; ++i) s += Num(cmsEvalToneCurveFloat(c, float(i) / 16.0f)) + " ";
  return s;
}

std::string Pipeline(const cmsPipeline* p) {
  const cmsUInt32Number nIn = cmsPipelineInputChannels(p), nOut = cmsPipelineOutputChannels(p);
  // Keeps the channel counts within the 16-element arrays below; outside that range the text gives
  // the pipeline's size instead of its values.
  if (nIn == 0 || nIn > 15 || nOut == 0 || nOut > 15)
    return "pipeline " + std::to_string(nIn) + "x" + std::to_string(nOut);
  std::string s;
  // Three steps for up to 4 inputs give at most 3^4 = 81 points; two steps above that give at most
  // 2^15 = 32768.
  const int steps = nIn <= 4 ? 3 : 2;
  size_t points = 1;
  for (cmsUInt32Number i = 0; i < nIn; ++i) points *= size_t(steps);
  for (size_t k = 0; k < points; ++k) {
    float in[16], out[16];
    // The digits of k in base steps choose one level per input. With 3 steps, k = 5 has the digits
    // 2 and 1, so the first input is 0.95, the second 0.5 and any others 0.05.
    size_t r = k;
    for (cmsUInt32Number i = 0; i < nIn; ++i) {
      in[i] = float(r % size_t(steps)) / float(steps - 1) * 0.9f + 0.05f;
      r /= size_t(steps);
    }
    cmsPipelineEvalFloat(in, out, p);
    for (cmsUInt32Number o = 0; o < nOut; ++o) s += Num(out[o]) + " ";
  }
  return s;
}

std::string Mlu(const cmsMLU* m) {
  char buf[4096];
  cmsUInt32Number n = cmsMLUgetASCII(m, cmsNoLanguage, cmsNoCountry, buf, sizeof(buf));
  std::string s = n ? std::string(buf) : std::string();
  wchar_t wbuf[2048];
  // The wide call counts in bytes, both in the size passed and in the result, hence the division
  // by sizeof(wchar_t) below.
  n = cmsMLUgetWide(m, cmsNoLanguage, cmsNoCountry, wbuf, sizeof(wbuf));
  for (cmsUInt32Number i = 0; n && i < n / sizeof(wchar_t) && wbuf[i]; ++i)
    s += " " + std::to_string(unsigned(wbuf[i]));
  return "mlu " + s + " #" + std::to_string(cmsMLUtranslationsCount(m));
}

}  // namespace

cmsHPROFILE LcmsOpen(const std::vector<uint8_t>& bytes) {
  return cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
}

std::string LcmsTagDump(cmsHPROFILE profile, cmsTagSignature sig) {
  void* tag = cmsReadTag(profile, sig);
  if (!tag) return "";
  switch (uint32_t(sig)) {
    case cmsSigMediaWhitePointTag:
    case cmsSigMediaBlackPointTag:
    case cmsSigRedColorantTag:
    case cmsSigGreenColorantTag:
    case cmsSigBlueColorantTag:
    case cmsSigLuminanceTag: {
      auto* v = static_cast<cmsCIEXYZ*>(tag);
      return "xyz " + Num(v->X) + " " + Num(v->Y) + " " + Num(v->Z);
    }
    case cmsSigRedTRCTag:
    case cmsSigGreenTRCTag:
    case cmsSigBlueTRCTag:
    case cmsSigGrayTRCTag: return "curve " + Curve(static_cast<cmsToneCurve*>(tag));
    case cmsSigProfileDescriptionTag:
    case cmsSigCopyrightTag:
    case cmsSigDeviceMfgDescTag:
    case cmsSigDeviceModelDescTag:
    case cmsSigViewingCondDescTag:
    case cmsSigProfileDescriptionMLTag:
    case cmsSigScreeningDescTag: return Mlu(static_cast<cmsMLU*>(tag));
    case cmsSigAToB0Tag:
    case cmsSigAToB1Tag:
    case cmsSigAToB2Tag:
    case cmsSigBToA0Tag:
    case cmsSigBToA1Tag:
    case cmsSigBToA2Tag:
    case cmsSigGamutTag:
    case cmsSigPreview0Tag:
    case cmsSigPreview1Tag:
    case cmsSigPreview2Tag:
    case cmsSigDToB0Tag:
    case cmsSigBToD0Tag: return "pipeline " + Pipeline(static_cast<cmsPipeline*>(tag));
    case cmsSigChromaticAdaptationTag: {
      auto* m = static_cast<cmsFloat64Number*>(tag);
      std::string s = "matrix";
      for (int i = 0; i < 9; ++i) s += " " + Num(m[i]);
      return s;
    }
    case cmsSigChromaticityTag: {
      auto* c = static_cast<cmsCIExyYTRIPLE*>(tag);
      return "chrm " + Num(c->Red.x) + " " + Num(c->Red.y) + " " + Num(c->Green.x) + " " + Num(c->Green.y) + " " +
             Num(c->Blue.x) + " " + Num(c->Blue.y);
    }
    case cmsSigTechnologyTag:
    case cmsSigColorimetricIntentImageStateTag: return "sig " + std::to_string(*static_cast<cmsSignature*>(tag));
    case cmsSigVcgtTag: {
      auto** curves = static_cast<cmsToneCurve**>(tag);
      return "vcgt " + Curve(curves[0]) + Curve(curves[1]) + Curve(curves[2]);
    }
    default: return "?";
  }
}
