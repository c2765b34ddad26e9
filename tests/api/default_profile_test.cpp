// The default display profiles: their header, their tags in order, their
// exact layout, and what Little CMS reads from them.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "tessokit.h"

namespace {

// Creates the built-in version 2 and version 4 display profiles through the exported C interface
// and compares them with fixed values. Both version tests run the same steps: read header fields
// and tags from the handle, write the profile with WrittenBytes, compare the directory with a
// table of offsets and sizes, and give the written bytes to Little CMS as an independent reader.
// The write must come before the directory check, because a tag attached in memory has no offset
// until then. An ASSERT in a helper leaves only that helper, so the calling test goes on after it.
class DefaultProfile : public ApiTest {};

// One expected directory entry. The size leaves out the padding between tags: a 'desc' of 110
// bytes at 264 ends at 374, and the next tag starts at 376.
struct Layout {
  const char* sig;
  uint32_t type, offset, size;
};

void ExpectLayout(int32_t h, const std::vector<Layout>& expected) {
  uint32_t n = 0;
  ASSERT_EQ(TessoGetNumTag(h, &n), TessoErrorNone);
  // Must stop here on a mismatch, since the loop indexes expected by the profile's own tag count.
  ASSERT_EQ(n, expected.size());
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t sig, type, offset, size;
    ASSERT_EQ(TessoGetTagInfo(h, int32_t(i), &sig, &type, &offset, &size), TessoErrorNone);
    EXPECT_EQ(sig, TessoStrToSig(expected[i].sig)) << expected[i].sig;
    EXPECT_EQ(type, expected[i].type) << expected[i].sig;
    EXPECT_EQ(offset, expected[i].offset) << expected[i].sig;
    EXPECT_EQ(size, expected[i].size) << expected[i].sig;
  }
}

void ExpectCommonHeaderAndTags(int32_t h) {
  uint32_t v = 0;
  const struct {
    TessoError (*get)(int32_t, uint32_t*);
    uint32_t value;
  } fields[] = {
      {TessoGetCMMType, Sig("MSFT")},    {TessoGetProfClass, Sig("mntr")},
      {TessoGetColorSpace, Sig("RGB ")}, {TessoGetPCS, Sig("XYZ ")},
      {TessoGetPlatform, Sig("MSFT")},   {TessoGetManufacturer, Sig("Tavi")},
      {TessoGetCreator, Sig("Tavi")},    {TessoGetModel, 0},
      {TessoGetRenderingIntent, 0},
  };
  for (const auto& f : fields) {
    ASSERT_EQ(f.get(h, &v), TessoErrorNone);
    EXPECT_EQ(v, f.value);
  }
  double x, y, z;
  ASSERT_EQ(TessoGetRedXYZtag(h, &x, &y, &z), TessoErrorNone);
  // Exact comparison works because the stored number is known: 0.1 × 65536 = 6553.6 is held as
  // 6554, and 6554 / 65536 is this double. The 'lumi' Y below is 62259 / 65536 in the same way.
  EXPECT_EQ(x, 0.100006103515625);
  EXPECT_EQ(z, 0.100006103515625);
  ASSERT_EQ(TessoGetLUMItag(h, &x, &y, &z), TessoErrorNone);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.9499969482421875);
  ASSERT_EQ(TessoGetWTPTtag(h, &x, &y, &z), TessoErrorNone);
  EXPECT_EQ(x, 1.0);
  double chad[9];
  ASSERT_EQ(TessoGetCHADtag(h, chad), TessoErrorNone);
  // Elements 0, 4 and 8 are the diagonal of the 3×3 matrix, so this expects the identity.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(chad[i], i % 4 == 0 ? 1.0 : 0.0);
  double gamma = 0;
  ASSERT_EQ(TessoGetGreenTRCtagGamma(h, &gamma), TessoErrorNone);
  // The held gamma is 2.2 in single precision. The file form, 563/256 = 2.19921875, would fall
  // outside this tolerance of a few units in the last place.
  EXPECT_FLOAT_EQ(gamma, 2.2);
  TessoDateTime when{};
  ASSERT_EQ(TessoGetDateTime(h, &when), TessoErrorNone);
  EXPECT_GE(when.year, 2026);
}

// What Little CMS reads from the saved profile.
void ExpectLittleCmsReads(const std::vector<uint8_t>& image, const char* description) {
  cmsHPROFILE p = cmsOpenProfileFromMem(image.data(), cmsUInt32Number(image.size()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(cmsGetDeviceClass(p), cmsSigDisplayClass);
  EXPECT_EQ(cmsGetColorSpace(p), cmsSigRgbData);
  EXPECT_EQ(cmsGetPCS(p), cmsSigXYZData);
  // The pointers cmsReadTag returns belong to the profile: they are not freed here and are used
  // only before cmsCloseProfile.
  auto* green = static_cast<cmsCIEXYZ*>(cmsReadTag(p, cmsSigGreenColorantTag));
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(green->Y, 13107 / 65536.0);
  auto* trc = static_cast<cmsToneCurve*>(cmsReadTag(p, cmsSigBlueTRCTag));
  ASSERT_NE(trc, nullptr);
  // This tolerance would also accept 2.2. The next check separates the two: at 0.5 the curve gives
  // about 0.21776 for 563/256 and 0.21764 for 2.2, more than 1e-4 apart.
  EXPECT_NEAR(cmsEstimateGamma(trc, 0.001), 563 / 256.0, 1e-3);
  EXPECT_NEAR(cmsEvalToneCurveFloat(trc, 0.5f), std::pow(0.5, 563 / 256.0), 1e-4);
  char text[128] = {0};
  auto* desc = static_cast<cmsMLU*>(cmsReadTag(p, cmsSigProfileDescriptionTag));
  ASSERT_NE(desc, nullptr);
  // A version 2 description carries no language, so Little CMS falls back to the text it has; the
  // same call therefore serves both versions.
  cmsMLUgetASCII(desc, "en", "US", text, sizeof(text));
  EXPECT_STREQ(text, description);
  auto* cprt = static_cast<cmsMLU*>(cmsReadTag(p, cmsSigCopyrightTag));
  ASSERT_NE(cprt, nullptr);
  cmsMLUgetASCII(cprt, "en", "US", text, sizeof(text));
  EXPECT_STREQ(text, "Copyright (C) 2008-2011 TAVI ULMEN CORPORATION, All rights reserved.");
  cmsCloseProfile(p);
}

}  // namespace

TEST_F(DefaultProfile, NullOutUsesNoHandle) {
  EXPECT_EQ(TessoV2CreateTaviProfile(nullptr), TessoErrorFailed);
  EXPECT_EQ(TessoV4CreateTaviProfile(nullptr), TessoErrorFailed);
  int32_t a = 0, b = 0;
  ASSERT_EQ(TessoV2CreateTaviProfile(&a), TessoErrorNone);
  ASSERT_EQ(TessoV2CreateTaviProfile(&b), TessoErrorNone);
  // Handles 1 and 2 show that the two failed calls above used up no number.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  ASSERT_EQ(TessoSetRedXYZtag(a, 0.5, 0.5, 0.5), TessoErrorNone);
  double x = 0;
  ASSERT_EQ(TessoGetRedXYZtag(b, &x, nullptr, nullptr), TessoErrorNone);
  EXPECT_EQ(x, 0.100006103515625);  // independent profiles
}

TEST_F(DefaultProfile, Version2) {
  int32_t h = 0;
  ASSERT_EQ(TessoV2CreateTaviProfile(&h), TessoErrorNone);
  double version = 0;
  ASSERT_EQ(TessoGetVersion(h, &version), TessoErrorNone);
  EXPECT_EQ(version, 2.200000047683716);
  ExpectCommonHeaderAndTags(h);
  char text[128];
  ASSERT_EQ(TessoV2GetDESCtag(h, text), TessoErrorNone);
  EXPECT_STREQ(text, "V2 Tavi ICC Profile");
  ASSERT_EQ(TessoV2GetCPRTtag(h, text), TessoErrorNone);
  EXPECT_STREQ(text, "Copyright (C) 2008-2011 TAVI ULMEN CORPORATION, All rights reserved.");
  uint32_t count = 0;
  // The 'desc' tag exists but is not multi-localised, which this call reports as a missing tag.
  // The opposite mismatch in Version4 gives TessoErrorTagType.
  EXPECT_EQ(TessoV4GetNumDESCtag(h, &count), TessoErrorNoTag);

  const std::vector<uint8_t> image = WrittenBytes(h);
  EXPECT_EQ(image.size(), 648u);
  const uint32_t XYZ = Sig("XYZ "), curv = Sig("curv");
  // The first offset is 128 header bytes + 4 for the count + 11 entries × 12 = 264. The last tag
  // ends at 628 + 20 = 648, the image size.
  ExpectLayout(h, {{"desc", Sig("desc"), 264, 110},
                   {"rXYZ", XYZ, 376, 20},
                   {"gXYZ", XYZ, 396, 20},
                   {"bXYZ", XYZ, 416, 20},
                   {"rTRC", curv, 436, 16},
                   {"gTRC", curv, 452, 16},
                   {"bTRC", curv, 468, 16},
                   {"wtpt", XYZ, 484, 20},
                   {"chad", Sig("sf32"), 504, 44},
                   {"cprt", Sig("text"), 548, 77},
                   {"lumi", XYZ, 628, 20}});
  ExpectLittleCmsReads(image, "V2 Tavi ICC Profile");
}

TEST_F(DefaultProfile, Version4) {
  int32_t h = 0;
  ASSERT_EQ(TessoV4CreateTaviProfile(&h), TessoErrorNone);
  double version = 0;
  ASSERT_EQ(TessoGetVersion(h, &version), TessoErrorNone);
  EXPECT_EQ(version, 4.199999809265137);
  ExpectCommonHeaderAndTags(h);
  uint32_t count = 0;
  ASSERT_EQ(TessoV4GetNumDESCtag(h, &count), TessoErrorNone);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(TessoV4GetNumCPRTtag(h, &count), TessoErrorNone);
  EXPECT_EQ(count, 1u);
  char text[128];
  ASSERT_EQ(TessoV4GetDESCtagByLang(h, 0x656E, 0x5553, text), TessoErrorNone);
  EXPECT_STREQ(text, "V4 Tavi ICC Profile");
  EXPECT_EQ(TessoV2GetDESCtag(h, text), TessoErrorTagType);

  const std::vector<uint8_t> image = WrittenBytes(h);
  EXPECT_EQ(image.size(), 688u);
  uint8_t id[16];
  ASSERT_EQ(TessoGetProfileID(h, id), TessoErrorNone);
  // Checked after the write, so this also shows that writing leaves the profile ID at zero.
  for (uint8_t b : id) EXPECT_EQ(b, 0);
  const uint32_t XYZ = Sig("XYZ "), curv = Sig("curv"), mluc = Sig("mluc");
  ExpectLayout(h, {{"desc", mluc, 264, 66},
                   {"rXYZ", XYZ, 332, 20},
                   {"gXYZ", XYZ, 352, 20},
                   {"bXYZ", XYZ, 372, 20},
                   {"rTRC", curv, 392, 16},
                   {"gTRC", curv, 408, 16},
                   {"bTRC", curv, 424, 16},
                   {"wtpt", XYZ, 440, 20},
                   {"chad", Sig("sf32"), 460, 44},
                   {"cprt", mluc, 504, 164},
                   {"lumi", XYZ, 668, 20}});
  ExpectLittleCmsReads(image, "V4 Tavi ICC Profile");
}
