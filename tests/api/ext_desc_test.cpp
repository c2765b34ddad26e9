// The identity of a display profile: version and texts set by
// TessoExtSetDesc in each version's form, the header made by
// TessoExtSetHeader, and Little CMS reading both.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "api_support.h"
#include "bytes.h"
#include "lcms_peer.h"
#include "portable.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

// Each test drives a profile through the exported calls, reads it back through the library's own
// getters, then serialises it and lets Little CMS parse the bytes as an independent check. The two
// version tests show which tag types each form of the texts takes, and the failure test shows how
// far a refused call gets before it stops. The header test starts from an image with foreign
// values, so that a field left alone can be told from one that was set. The constants hold a
// version as major and minor in separate bytes, 0x04020000 for 4.2.
constexpr uint32_t kV22 = 0x02020000, kV42 = 0x04020000;
// Two ASCII letters packed into 16 bits, first letter high: 'e' 0x65 and 'n' 0x6E give 0x656E.
constexpr uint16_t kEn = 0x656E, kUS = 0x5553, kJa = 0x6A61, kJP = 0x4A50;
// 'desc' names both a tag and a tag type, so kDescSig and kDescType are equal: the first is what
// TagType looks up, the second what it may return.
constexpr uint32_t kDescSig = 0x64657363, kCprtSig = 0x63707274;
constexpr uint32_t kDescType = 0x64657363, kTextType = 0x74657874, kMlucType = 0x6D6C7563;

// Worked out at run time because the default text carries the current local year; tm_year counts
// from 1900, so 125 gives 2025.
std::string DefaultCopyright() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  portable::LocalTime(now, &local);
  return "Copyright (C) " + std::to_string(local.tm_year + 1900) + " TAVI Corporation. All rights reserved.";
}

// What Little CMS reads from a text tag in one language and country.
std::string LcmsText(cmsHPROFILE p, cmsTagSignature sig, const char* language, const char* country) {
  // The returned object belongs to the profile and dies with it, so the text is copied into a
  // std::string before the caller closes the profile.
  const auto* mlu = static_cast<const cmsMLU*>(cmsReadTag(p, sig));
  if (!mlu) return "(none)";
  char buf[256] = {};
  cmsMLUgetASCII(mlu, language, country, buf, sizeof buf);
  return buf;
}

class ExtDescTest : public ApiTestWithProfile {};

}  // namespace

TEST_F(ExtDescTest, Version42WritesLocalizedTextsAndTheDefaultCopyright) {
  ASSERT_EQ(TessoExtSetDesc(h_, kV22, "first", "first"), TessoErrorNone);  // a second call replaces the forms
  ASSERT_EQ(TessoExtSetDesc(h_, kV42, "Studio Display", nullptr), TessoErrorNone);
  double version = 0;
  ASSERT_EQ(TessoGetVersion(h_, &version), TessoErrorNone);
  // The version passes through a float, so the exact match is with 4.2f widened to double, which
  // differs from the double 4.2.
  EXPECT_EQ(version, double(4.2f));
  EXPECT_EQ(TagType(h_, kDescSig), kMlucType);
  EXPECT_EQ(TagType(h_, kCprtSig), kMlucType);

  uint32_t count = 0;
  ASSERT_EQ(TessoV4GetNumDESCtag(h_, &count), TessoErrorNone);
  ASSERT_EQ(count, 2u);
  const uint16_t codes[2][2] = {{kEn, kUS}, {kJa, kJP}};
  for (uint32_t i = 0; i < 2; ++i) {
    uint16_t language = 0, country = 0;
    char text[64] = {};
    ASSERT_EQ(TessoV4GetDESCtagByIndex(h_, i, &language, &country, text), TessoErrorNone);
    EXPECT_EQ(language, codes[i][0]) << i;
    EXPECT_EQ(country, codes[i][1]) << i;
    EXPECT_STREQ(text, "Studio Display") << i;
  }
  ASSERT_EQ(TessoV4GetNumCPRTtag(h_, &count), TessoErrorNone);
  ASSERT_EQ(count, 1u);
  uint16_t language = 0, country = 0;
  char text[128] = {};
  ASSERT_EQ(TessoV4GetCPRTtagByIndex(h_, 0, &language, &country, text), TessoErrorNone);
  EXPECT_EQ(language, kEn);
  EXPECT_EQ(country, kUS);
  EXPECT_EQ(std::string(text), DefaultCopyright());

  const std::vector<uint8_t> bytes = WrittenBytes(h_);
  cmsHPROFILE p = LcmsOpen(bytes);
  ASSERT_NE(p, nullptr);
  // The file header packs the minor version into the high nibble of the second byte, so 4.2 is
  // 0x04200000 here but 0x04020000 as an argument.
  EXPECT_EQ(cmsGetEncodedICCversion(p), 0x04200000u);
  EXPECT_EQ(LcmsText(p, cmsSigProfileDescriptionTag, "en", "US"), "Studio Display");
  EXPECT_EQ(LcmsText(p, cmsSigProfileDescriptionTag, "ja", "JP"), "Studio Display");
  EXPECT_EQ(LcmsText(p, cmsSigCopyrightTag, "en", "US"), DefaultCopyright());
  cmsCloseProfile(p);
}

TEST_F(ExtDescTest, Version22WritesTheSingleByteForms) {
  ASSERT_EQ(TessoExtSetDesc(h_, kV22, "Office Monitor", "(c) the host"), TessoErrorNone);
  double version = 0;
  ASSERT_EQ(TessoGetVersion(h_, &version), TessoErrorNone);
  EXPECT_EQ(version, double(2.2f));
  EXPECT_EQ(TagType(h_, kDescSig), kDescType);
  EXPECT_EQ(TagType(h_, kCprtSig), kTextType);
  // One buffer serves both getters. The second text is two characters shorter, so without a
  // terminator written by the getter the "or" of "Monitor" would still trail it.
  char text[64] = {};
  ASSERT_EQ(TessoV2GetDESCtag(h_, text), TessoErrorNone);
  EXPECT_STREQ(text, "Office Monitor");
  ASSERT_EQ(TessoV2GetCPRTtag(h_, text), TessoErrorNone);
  EXPECT_STREQ(text, "(c) the host");

  const std::vector<uint8_t> bytes = WrittenBytes(h_);
  cmsHPROFILE p = LcmsOpen(bytes);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(cmsGetEncodedICCversion(p), 0x02200000u);
  EXPECT_EQ(LcmsText(p, cmsSigProfileDescriptionTag, "en", "US"), "Office Monitor");
  EXPECT_EQ(LcmsText(p, cmsSigCopyrightTag, "en", "US"), "(c) the host");
  cmsCloseProfile(p);
}

// Each step looks at the profile after the refused call, since the error code alone does not tell
// whether the version or a tag was touched.
TEST_F(ExtDescTest, FailuresInTheirOrder) {
  // The version is checked first, even before the handle; nothing changes.
  for (uint32_t version : {0x02200000u, 0x04200000u, 0u, 0x02010000u, 0x04020001u}) {
    EXPECT_EQ(TessoExtSetDesc(h_, version, "d", "c"), TessoErrorBadValue) << std::hex << version;
    // The handle is bad as well, so BadValue rather than NoProfile proves which check runs first.
    EXPECT_EQ(TessoExtSetDesc(kUnknownHandle, version, "d", nullptr), TessoErrorBadValue) << std::hex << version;
  }
  uint32_t tags = 99;
  ASSERT_EQ(TessoGetNumTag(h_, &tags), TessoErrorNone);
  EXPECT_EQ(tags, 0u);
  double version = 0;
  ASSERT_EQ(TessoGetVersion(h_, &version), TessoErrorNone);
  EXPECT_EQ(version, 4.0);

  EXPECT_EQ(TessoExtSetDesc(kUnknownHandle, kV42, "d", nullptr), TessoErrorNoProfile);
  // A null description fails after the version has been set.
  EXPECT_EQ(TessoExtSetDesc(h_, kV22, nullptr, "c"), TessoErrorFailed);
  ASSERT_EQ(TessoGetVersion(h_, &version), TessoErrorNone);
  EXPECT_EQ(version, double(2.2f));
  ASSERT_EQ(TessoGetNumTag(h_, &tags), TessoErrorNone);
  EXPECT_EQ(tags, 0u);
  EXPECT_EQ(TessoExtSetDesc(h_, kV42, nullptr, nullptr), TessoErrorFailed);
  ASSERT_EQ(TessoGetVersion(h_, &version), TessoErrorNone);
  EXPECT_EQ(version, double(4.2f));
}

TEST_F(ExtDescTest, HeaderOfADisplayProfileOfTheMaker) {
  // A profile whose header holds other values everywhere.
  std::vector<uint8_t> image = MakeProfileImage({}, 0x02100000, "scnr", "CMYK", "Lab ");
  const uint8_t fill[] = {0xAB, 0xCD, 0xEF, 0x01};
  // The offsets are header fields: CMM 4, platform 40, flags 44, manufacturer 48, model 52,
  // attributes 56 and 60, intent 64, creator 80.
  for (size_t at : {4, 40, 44, 48, 52, 56, 60, 64, 80}) std::memcpy(&image[at], fill, 4);
  int32_t h = 0;
  ASSERT_EQ(TessoCreateWithBytes(image.data(), uint32_t(image.size()), &h), TessoErrorNone);

  // The clock is read on both sides of the call, so the stamped second must fall between the two
  // readings, ends included.
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(TessoExtSetHeader(h), TessoErrorNone);
  const std::time_t after = std::time(nullptr);

  struct Field {
    const char* name;
    TessoError (*get)(int32_t, uint32_t*);
    uint32_t expected;
  };
  const Field fields[] = {
      {"CMM", TessoGetCMMType, Sig("MSFT")},
      {"platform", TessoGetPlatform, Sig("MSFT")},
      {"class", TessoGetProfClass, Sig("mntr")},
      {"colour space", TessoGetColorSpace, Sig("RGB ")},
      {"PCS", TessoGetPCS, Sig("XYZ ")},
      {"manufacturer", TessoGetManufacturer, Sig("Tavi")},
      {"model", TessoGetModel, 0},
      {"intent", TessoGetRenderingIntent, 0},
      {"creator", TessoGetCreator, Sig("Tavi")},
  };
  for (const Field& f : fields) {
    // Starts at 1 because model and intent are expected to be 0: a getter that wrote nothing would
    // otherwise pass.
    uint32_t value = 1;
    ASSERT_EQ(f.get(h, &value), TessoErrorNone) << f.name;
    EXPECT_EQ(value, f.expected) << f.name;
  }

  const std::vector<uint8_t> bytes = WrittenBytes(h);
  // Fatal, because the slices below index into the 128-byte header.
  ASSERT_GE(bytes.size(), 128u);
  // Flags 0; the attributes' low half 0, the vendor's high half kept.
  EXPECT_EQ(std::vector<uint8_t>(&bytes[44], &bytes[48]), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(std::vector<uint8_t>(&bytes[56], &bytes[60]), std::vector<uint8_t>(fill, fill + 4));
  EXPECT_EQ(std::vector<uint8_t>(&bytes[60], &bytes[64]), std::vector<uint8_t>(4, 0));
  // Version and illuminant as they were.
  EXPECT_EQ(std::vector<uint8_t>(&bytes[8], &bytes[12]), std::vector<uint8_t>(&image[8], &image[12]));
  EXPECT_EQ(std::vector<uint8_t>(&bytes[68], &bytes[80]), std::vector<uint8_t>(&image[68], &image[80]));

  cmsHPROFILE p = LcmsOpen(bytes);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(cmsGetDeviceClass(p), cmsSigDisplayClass);
  EXPECT_EQ(cmsGetColorSpace(p), cmsSigRgbData);
  EXPECT_EQ(cmsGetPCS(p), cmsSigXYZData);
  EXPECT_EQ(cmsGetHeaderManufacturer(p), Sig("Tavi"));
  EXPECT_EQ(cmsGetHeaderCreator(p), Sig("Tavi"));
  EXPECT_EQ(cmsGetHeaderModel(p), 0u);
  EXPECT_EQ(cmsGetHeaderFlags(p), 0u);
  EXPECT_EQ(cmsGetHeaderRenderingIntent(p), 0u);
  std::tm date{};
  ASSERT_TRUE(cmsGetHeaderCreationDateTime(p, &date));
  const std::time_t stamped = portable::UtcToTime(&date);  // the header's date is UTC
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
  cmsCloseProfile(p);

  EXPECT_EQ(TessoExtSetHeader(kUnknownHandle), TessoErrorNoProfile);
}
