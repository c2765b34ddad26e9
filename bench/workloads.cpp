/*
 * Supplies the named passes that the benchmarks time, together with their inputs. Inputs are built
 * on first use and kept in function-local statics: profiles found on disk, two synthetic profiles,
 * display measurements and CLUT fixtures. A pass fetches its input, does the work through
 * TessoKit, Little CMS or memcpy, and returns a number derived from the result. Many passes write
 * to one shared scratch buffer, so its contents last only until the next writer. Running a
 * workload once before timing keeps the building of its inputs out of the measurement.
 */
#include "workloads.h"

#include <lcms2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "IccProfile.h"
#include "IccTagBasic.h"
#include "IccTagCurve.h"
#include "IccTagLut.h"
#include "IccTagText.h"
#include "IccUtil.h"
#include "tessokit.h"

namespace bench {
namespace {

// Aborting on failure keeps a pass that did not do its work from being timed as if it had.
[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "bench: %s\n", what);
  std::abort();
}

// Room for any profile a pass writes.
std::vector<uint8_t>& Scratch() {
  // 8u << 20 is 8 MiB. The buffer is allocated and zeroed on the first call, so later passes do
  // not pay for it. Callers must take what they need from it before anything else writes there.
  static std::vector<uint8_t> buffer(8u << 20);
  return buffer;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector, not an error; the caller's read checks
  // decide what happens to it.
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Tests opening alone; unlike the Little CMS check below, it neither walks the tags nor writes the
// profile back.
bool TessoReads(const std::vector<uint8_t>& bytes) {
  int32_t h = 0;
  const bool ok = TessoCreateWithBytes(bytes.data(), uint32_t(bytes.size()), &h) == TessoErrorNone;
  TessoClose(h);
  return ok;
}

// Opens, reads every tag and writes the profile back.
bool LcmsReadsEveryTag(const std::vector<uint8_t>& bytes) {
  cmsHPROFILE p = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  if (!p) return false;
  bool ok = true;
  // A tag that cannot be read marks the profile as failed, but the loop goes on so that the close
  // below is reached on every path after a successful open.
  for (cmsInt32Number i = 0, n = cmsGetTagCount(p); i < n; ++i)
    if (!cmsReadTag(p, cmsGetTagSignature(p, cmsUInt32Number(i)))) ok = false;
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  cmsUInt32Number size = cmsUInt32Number(Scratch().size());
  if (ok && !cmsSaveProfileToMem(p, Scratch().data(), &size)) ok = false;
  cmsCloseProfile(p);
  return ok;
}

// set.bytes is the sum of the image sizes. skipped holds bare file names for printing, while
// largest holds a full path because the largest-file workloads open it from disk.
struct CorpusData {
  ImageSet set;
  std::vector<std::string> skipped;
  std::string largest;
};

const CorpusData& LoadCorpus() {
  // The scan runs once, on the first call; the three public accessors return references into this
  // one result.
  static const CorpusData data = [] {
    namespace fs = std::filesystem;
    CorpusData d;
    d.set.name = "corpus";
    std::vector<std::string> paths;
    std::error_code ec;
    // The error_code forms make a missing directory end the loop instead of throwing. An error
    // partway through also ends it, keeping the paths found so far.
    for (auto it = fs::recursive_directory_iterator("/usr/share/color", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      std::string ext = it->path().extension().string();
      // Lowercasing lets ".ICC" and ".Icm" match too. The parameter is unsigned char because
      // tolower is undefined for negative values.
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      if (ext == ".icc" || ext == ".icm") paths.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes the order of the images, and the choice
    // between equally large files, repeatable.
    std::sort(paths.begin(), paths.end());
    uint64_t largestSize = 0;
    for (const std::string& path : paths) {
      Image image{fs::path(path).filename().string(), ReadFile(path)};
      // A profile stays only if both libraries can handle it, so that their round trips cover the
      // same bytes and cannot stop halfway on a known failure.
      if (!TessoReads(image.bytes) || !LcmsReadsEveryTag(image.bytes)) {
        d.skipped.push_back(image.name);
        continue;
      }
      // Strictly greater, so among files of equal size the first in path order wins.
      if (image.bytes.size() > largestSize) {
        largestSize = image.bytes.size();
        d.largest = path;
      }
      // The size must be added before the move on the next line empties the image.
      d.set.bytes += image.bytes.size();
      d.set.images.push_back(std::move(image));
    }
    if (d.set.images.empty())
      Die("no readable profile under /usr/share/color (install icc-profiles-free, colord-data)");
    return d;
  }();
  return data;
}

// ---- Synthetic profiles, built through the ICC core ----

icXYZNumber XYZ(double x, double y, double z) {
  // Converts to the signed 16.16 fixed point of ICC files, where 1.0 is stored as 65536.
  return {icDtoF(icFloatNumber(x)), icDtoF(icFloatNumber(y)), icDtoF(icFloatNumber(z))};
}

// The flag must agree with the version in the header: version 4 describes itself with
// multi-localized Unicode, version 2 with the older text description type.
void AttachCommonTags(CIccProfile& p, const char* description, bool v4) {
  if (v4) {
    auto* desc = new CIccTagMultiLocalizedUnicode;
    // The range includes the terminating zero, which SetText needs to find the end. Widening char
    // by char is correct for ASCII descriptions.
    std::vector<icUInt16Number> units(description, description + std::strlen(description) + 1);
    desc->SetText(0x656E /* en */, 0x5553 /* US */, units.data());
    p.AttachTag(icSig("desc"), desc);
  } else {
    auto* desc = new CIccTagTextDescription;
    desc->SetText(description);
    p.AttachTag(icSig("desc"), desc);
    auto* cprt = new CIccTagText;
    cprt->SetText("No copyright, use freely");
    p.AttachTag(icSig("cprt"), cprt);
  }
  auto* wtpt = new CIccTagXYZ(1);
  // This is D50, the white of the ICC profile connection space.
  wtpt->Set(0, XYZ(0.9642, 1.0, 0.8249));
  p.AttachTag(icSig("wtpt"), wtpt);
}

// A smooth, non-trivial CLUT: every output a different blend of the inputs.
void FillCLUT(CIccCLUT& clut) {
  // Takes the first dimension's grid size for all three inputs, so the CLUT must have three inputs
  // with equal grids of at least 2 points. The first input varies slowest and the last fastest; k
  // numbers the nodes, and output c of node k sits at k * nOut + c.
  const uint32_t g = clut.GridPoint(0), nOut = clut.GetOutputChannels();
  icFloatNumber* v = clut.EditData();
  uint64_t k = 0;
  for (uint32_t r = 0; r < g; ++r)
    for (uint32_t gg = 0; gg < g; ++gg)
      for (uint32_t b = 0; b < g; ++b, ++k)
        for (uint32_t c = 0; c < nOut; ++c) {
          // The weights c+1, c+2 and c+3 add up to 3c+6, so x runs from 0 to 1. With g = 33, c = 0
          // and all three indices at 16, it is 16 * 6 / (32 * 6) = 0.5.
          const double x = (r * (c + 1) + gg * (c + 2) + b * (c + 3)) / double((g - 1) * (3 * c + 6));
          // The sine is scaled into 0 ... 1. For x = 0.5 and c = 0 the value is 0.5 + 0.5 *
          // sin(3), about 0.57.
          v[k * nOut + c] = icFloatNumber(0.5 + 0.5 * std::sin(6.0 * x + c));
        }
}

// Samples x^gamma evenly from exactly 0 to exactly 1; entries must be at least 2 because of the
// division by entries - 1. With 256 entries and gamma 1, entry 51 is 51 / 255 = 0.2.
CIccTagCurve* Ramp(uint32_t entries, double gamma) {
  auto* c = new CIccTagCurve;
  c->SetSize(entries);
  for (uint32_t i = 0; i < entries; ++i) c->SetValue(i, icFloatNumber(std::pow(i / double(entries - 1), gamma)));
  return c;
}

// Turns a profile built in memory into a set of one image. Checking it with both libraries here
// makes a badly built profile fail during preparation, not in a timed pass.
ImageSet Serialised(const char* name, CIccProfile& p) {
  ImageSet set;
  set.name = name;
  Image image{name, {}};
  if (!p.Serialize(image.bytes)) Die("could not serialise a synthetic profile");
  set.bytes = image.bytes.size();
  set.images.push_back(std::move(image));
  if (!TessoReads(set.images[0].bytes) || !LcmsReadsEveryTag(set.images[0].bytes))
    Die("a synthetic profile is not read back");
  return set;
}

ImageSet MakeLut16Profile() {
  CIccProfile p;
  p.InitHeader();
  // Version 2.1, which is why AttachCommonTags is called with false.
  p.m_Header.version = 0x02100000;
  p.m_Header.deviceClass = icSig("mntr");
  p.m_Header.colorSpace = icSig("RGB ");
  p.m_Header.pcs = icSigLabData;
  AttachCommonTags(p, "Synthetic lut16 A2B0, 33^3 CLUT", false);
  auto* lut = new CIccTagLut16;
  lut->Init(3, 3);
  // In this tag the B curves are on the input side and the A curves on the output side; in the
  // lutAtoB below, the A curves come first.
  CIccCurveSet* in = lut->NewCurvesB();
  CIccCurveSet* out = lut->NewCurvesA();
  // Each channel gets a different gamma, with the reciprocal on the output side: channel 2 uses
  // 1.2 going in and 1 / 1.2, about 0.83, coming out.
  for (uint32_t i = 0; i < 3; ++i) {
    in->SetCurve(i, Ramp(256, 1.0 + 0.1 * i));
    out->SetCurve(i, Ramp(256, 1.0 / (1.0 + 0.1 * i)));
  }
  // The 2 asks for two bytes per value: 33^3 nodes with 3 outputs make 215,622 bytes.
  CIccCLUT* clut = lut->NewCLUT(icUInt8Number(kCLUTGrid), 2);
  if (!clut) Die("no CLUT");
  FillCLUT(*clut);
  p.AttachTag(icSig("A2B0"), lut);
  return Serialised("lut16-33", p);
}

ImageSet MakeLutAtoBProfile() {
  CIccProfile p;
  p.InitHeader();
  // Version 4.2, matching the true passed to AttachCommonTags.
  p.m_Header.version = 0x04200000;
  p.m_Header.deviceClass = icSig("mntr");
  p.m_Header.colorSpace = icSig("RGB ");
  p.m_Header.pcs = icSigLabData;
  AttachCommonTags(p, "Synthetic lutAtoB A2B0, 65^3 CLUT", true);
  auto* lut = new CIccTagLutAtoB;
  lut->Init(3, 3);
  CIccCurveSet* a = lut->NewCurvesA();
  CIccCurveSet* m = lut->NewCurvesM();
  CIccCurveSet* b = lut->NewCurvesB();
  for (uint32_t i = 0; i < 3; ++i) {
    a->SetCurve(i, Ramp(1024, 2.2));
    m->SetCurve(i, Ramp(256, 1.0));
    // Function type 0 is a plain power curve with one parameter, the gamma; at 1.0 it is the
    // identity.
    auto* para = new CIccTagParametricCurve;
    para->SetFunctionType(0);
    para->SetParam(0, icDtoF(1.0f));
    b->SetCurve(i, para);
  }
  // With the matrix the tag has all five stages of a lutAtoB: A curves, CLUT, M curves, matrix and
  // B curves.
  lut->NewMatrix();
  // At two bytes per value, 65^3 nodes with 3 outputs make 1,647,750 bytes, which dominate the
  // size of this profile.
  CIccCLUT* clut = lut->NewCLUT(icUInt8Number(65), 2);
  if (!clut) Die("no CLUT");
  FillCLUT(*clut);
  p.AttachTag(icSig("A2B0"), lut);
  return Serialised("lutAtoB-65", p);
}

// Reads one byte from the middle and adds the length, so the returned number depends on the output
// at almost no cost. With n = 0 it does not touch p.
uint64_t Consume(const uint8_t* p, size_t n) { return n ? uint64_t(p[n / 2]) + n : 0; }

// ---- Display profiles ----

colour Colour(double X, double Y, double Z) {
  colour c;
  std::memset(&c, 0, sizeof(c));
  c.X = X;
  c.Y = Y;
  c.Z = Z;
  return c;
}

// A measured display: a D65-ish white of 120 cd/m^2, sRGB-like primaries,
// a faint black and gamma-2.2 tables.
template <typename Data, size_t N>
const Data& DisplayData() {
  // Built once for each combination of Data and N. N must not exceed the length of the tables in
  // Data, since the loop below fills N entries of each.
  static const std::unique_ptr<Data> data = [] {
    auto d = std::make_unique<Data>();
    std::memset(static_cast<void*>(d.get()), 0, sizeof(Data));
    d->whiteLuminance = 120.0;
    d->white = Colour(95.05, 100.0, 108.9);
    d->black = Colour(0.19, 0.2, 0.22);
    d->red = Colour(41.24, 21.26, 1.93);
    d->green = Colour(35.76, 71.52, 11.92);
    d->blue = Colour(18.05, 7.22, 95.05);
    for (auto* trc : {&d->redTRC, &d->greenTRC, &d->blueTRC}) {
      trc->type = TessoExtTRCTable;
      // The entries run from 0 to 1, so the last one is exactly full drive.
      for (size_t i = 0; i < N; ++i) trc->table[i] = std::pow(i / double(N - 1), 2.2);
    }
    return d;
  }();
  return *data;
}

template <size_t N>
uint64_t LcmsDisplayProfile() {
  // Both tables are static, so the pow calls stay out of the timing; building tone curves from
  // them is part of each pass.
  static const std::vector<cmsUInt16Number> table = [] {
    std::vector<cmsUInt16Number> t(N);
    for (size_t i = 0; i < N; ++i) t[i] = cmsUInt16Number(std::lround(std::pow(i / double(N - 1), 2.2) * 65535.0));
    return t;
  }();
  static const std::vector<cmsUInt16Number> linear = [] {
    std::vector<cmsUInt16Number> t(256);
    // 257 spreads 8 bits over 16 exactly: 255 * 257 = 65535.
    for (size_t i = 0; i < 256; ++i) t[i] = cmsUInt16Number(i * 257);
    return t;
  }();
  auto xyY = [](double X, double Y, double Z) {
    // Chromaticity is each of X and Y over the sum, with luminance set to 1. The white gives 95.05
    // / 303.95 = 0.3127 and 100 / 303.95 = 0.3290.
    const double s = X + Y + Z;
    return cmsCIExyY{X / s, Y / s, 1.0};
  };
  const cmsCIExyY white = xyY(95.05, 100.0, 108.9);
  const cmsCIExyYTRIPLE primaries = {xyY(41.24, 21.26, 1.93), xyY(35.76, 71.52, 11.92), xyY(18.05, 7.22, 95.05)};
  cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(N), table.data());
  // All three channels point to the same curve, so it is freed once below; the same holds for
  // vcgt.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  if (!p) Die("cmsCreateRGBProfile failed");
  cmsSetProfileVersion(p, 4.2);
  cmsMLU* desc = cmsMLUalloc(nullptr, 2);
  cmsMLUsetASCII(desc, "en", "US", "Benchmark display");
  cmsMLUsetWide(desc, "ja", "JP", L"Benchmark display");
  cmsMLU* cprt = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(cprt, "en", "US", "Copyright (C) 2026 TAVI Corporation. All rights reserved.");
  cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
  cmsWriteTag(p, cmsSigCopyrightTag, cprt);
  // Luminance is carried in Y, with the same 120 cd/m^2 as DisplayData.
  const cmsCIEXYZ lumi = {0.0, 120.0, 0.0};
  cmsWriteTag(p, cmsSigLuminanceTag, &lumi);
  cmsToneCurve* vcgt = cmsBuildTabulatedToneCurve16(nullptr, 256, linear.data());
  cmsToneCurve* vcgts[3] = {vcgt, vcgt, vcgt};
  cmsWriteTag(p, cmsSigVcgtTag, vcgts);
  std::vector<uint8_t>& buf = Scratch();
  cmsUInt32Number size = cmsUInt32Number(buf.size());
  if (!cmsSaveProfileToMem(p, buf.data(), &size)) Die("cmsSaveProfileToMem failed");
  cmsFreeToneCurve(vcgt);
  cmsMLUfree(cprt);
  cmsMLUfree(desc);
  cmsFreeToneCurve(curve);
  cmsCloseProfile(p);
  return Consume(buf.data(), size);
}

// Ends a display pass and takes over the handle, which the caller must not use afterwards. The
// buffer's capacity goes into TessoGetBytes; the real length comes from TessoGetSize, which has to
// be asked before the close.
uint64_t TessoWriteAndClose(int32_t h) {
  std::vector<uint8_t>& buf = Scratch();
  if (TessoGetBytes(h, buf.data(), uint32_t(buf.size())) != TessoErrorNone) Die("TessoGetBytes failed");
  uint32_t size = 0;
  TessoGetSize(h, &size);
  TessoClose(h);
  return Consume(buf.data(), size);
}

// ---- CLUT ----

// A profile holding the 33^3 lut16 'A2B0' of the CLUT workloads, and the
// values exchanged with it.
struct CLUTFixture {
  int32_t lab = 0, device = 0;
  std::vector<double> labValues, deviceValues;
};

CLUTFixture& TheCLUTFixture() {
  // The fixture is allocated once and kept until the process ends, with both handles left open for
  // later passes.
  static CLUTFixture* f = [] {
    auto* fx = new CLUTFixture;
    const uint32_t grid[1] = {kCLUTGrid};
    for (int32_t* h : {&fx->lab, &fx->device}) {
      if (TessoCreate(h) != TessoErrorNone ||
          TessoSetAToB0TagBasic(*h, 3, grid, 3, icSigLut16Type, 2) != TessoErrorNone)
        Die("TessoSetAToB0TagBasic failed");
    }
    // A2B tags exchange values in the PCS: 'Lab ' (the default header) is
    // decoded to L*a*b*, a device space passes 0 ... 1.
    TessoSetPCS(fx->device, icSig("RGB "));
    fx->labValues.resize(kCLUTValues);
    fx->deviceValues.resize(kCLUTValues);
    for (uint64_t i = 0; i < kCLUTValues; ++i) {
      // Multiplying by an odd constant modulo 65536 scatters the values while hitting each 16-bit
      // number once in any 65,536 consecutive indices. Index 1 gives 31153 / 65535, about 0.475.
      const double u = double((i * 2654435761u) % 65536) / 65535.0;
      fx->deviceValues[i] = u;
      // Values come in triples: the first is L* in 0 ... 100, the other two are a* and b* in -128
      // ... 127.
      fx->labValues[i] = i % 3 == 0 ? u * 100.0 : u * 255.0 - 128.0;
    }
    uint32_t space;
    // The order matters: both CLUTs are filled first, then the Lab values are read back, so
    // labValues ends up holding what the tag returns, not the generated numbers.
    if (TessoSetAToB0TagCLUTEntriesInLutType(fx->lab, icSigLabData, fx->labValues.data()) != TessoErrorNone ||
        TessoSetAToB0TagCLUTEntriesInLutType(fx->device, icSig("RGB "), fx->deviceValues.data()) != TessoErrorNone ||
        TessoGetAToB0TagCLUTEntriesInLutType(fx->lab, &space, fx->labValues.data()) != TessoErrorNone)
      Die("CLUT fixture");
    return fx;
  }();
  return *f;
}

// at is the samplers' position in values. Little CMS calls a sampler once per node, so the
// position has to live outside the callback and be reset before each walk.
struct LcmsCLUT {
  cmsStage* stage = nullptr;
  std::vector<cmsUInt16Number> values;
  size_t at = 0;
};

LcmsCLUT& TheLcmsCLUT() {
  static LcmsCLUT* c = [] {
    auto* l = new LcmsCLUT;
    l->values.resize(kCLUTValues);
    // The same scattered sequence as in the TessoKit fixture, here kept as 16-bit integers.
    for (uint64_t i = 0; i < kCLUTValues; ++i) l->values[i] = cmsUInt16Number((i * 2654435761u) % 65536);
    l->stage = cmsStageAllocCLut16bit(nullptr, kCLUTGrid, 3, 3, l->values.data());
    if (!l->stage) Die("cmsStageAllocCLut16bit failed");
    return l;
  }();
  return *c;
}

// Supplies the three outputs of one node and moves on by three. Returning TRUE lets the walk
// continue; zero would stop it.
cmsInt32Number StoreSampler(const cmsUInt16Number[], cmsUInt16Number out[], void* cargo) {
  auto* l = static_cast<LcmsCLUT*>(cargo);
  out[0] = l->values[l->at];
  out[1] = l->values[l->at + 1];
  out[2] = l->values[l->at + 2];
  l->at += 3;
  return TRUE;
}

// The opposite direction to StoreSampler: copies the node's outputs from the stage into values.
cmsInt32Number InspectSampler(const cmsUInt16Number[], cmsUInt16Number out[], void* cargo) {
  auto* l = static_cast<LcmsCLUT*>(cargo);
  l->values[l->at] = out[0];
  l->values[l->at + 1] = out[1];
  l->values[l->at + 2] = out[2];
  l->at += 3;
  return TRUE;
}

uint64_t Bytes(const ImageSet& s) { return s.bytes; }

}  // namespace

const ImageSet& Corpus() { return LoadCorpus().set; }
const std::vector<std::string>& SkippedCorpusFiles() { return LoadCorpus().skipped; }
const std::string& LargestCorpusPath() { return LoadCorpus().largest; }

const ImageSet& Lut16Profile() {
  static const ImageSet set = MakeLut16Profile();
  return set;
}

const ImageSet& LutAtoBProfile() {
  static const ImageSet set = MakeLutAtoBProfile();
  return set;
}

// Opens each image, visits its tags through TessoGetTagInfo and writes the profile out again. The
// tag types and a byte of the output go into the sum so that this work has a visible result.
uint64_t TessoRoundTrip(const ImageSet& set) {
  std::vector<uint8_t>& buf = Scratch();
  uint64_t sum = 0;
  for (const Image& image : set.images) {
    int32_t h = 0;
    if (TessoCreateWithBytes(image.bytes.data(), uint32_t(image.bytes.size()), &h) != TessoErrorNone)
      Die("TessoCreateWithBytes failed");
    uint32_t count = 0;
    TessoGetNumTag(h, &count);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t sig = 0, type = 0;
      TessoGetTagInfo(h, int32_t(i), &sig, &type, nullptr, nullptr);
      sum += type;
    }
    if (TessoGetBytes(h, buf.data(), uint32_t(buf.size())) != TessoErrorNone) Die("TessoGetBytes failed");
    uint32_t size = 0;
    TessoGetSize(h, &size);
    sum += Consume(buf.data(), size);
    TessoClose(h);
  }
  return sum;
}

uint64_t LcmsRoundTrip(const ImageSet& set) {
  std::vector<uint8_t>& buf = Scratch();
  uint64_t sum = 0;
  for (const Image& image : set.images) {
    cmsHPROFILE p = cmsOpenProfileFromMem(image.bytes.data(), cmsUInt32Number(image.bytes.size()));
    if (!p) Die("cmsOpenProfileFromMem failed");
    // Little CMS parses a tag when it is asked for, so each one is read explicitly to make the
    // pass cover the contents as well as the directory.
    for (cmsInt32Number i = 0, n = cmsGetTagCount(p); i < n; ++i)
      sum += cmsReadTag(p, cmsGetTagSignature(p, cmsUInt32Number(i))) != nullptr;
    // Must be set again for each image: the save overwrites it with the size written, which would
    // otherwise become the capacity for the next, possibly larger, profile.
    cmsUInt32Number size = cmsUInt32Number(buf.size());
    if (!cmsSaveProfileToMem(p, buf.data(), &size)) Die("cmsSaveProfileToMem failed");
    sum += Consume(buf.data(), size);
    cmsCloseProfile(p);
  }
  return sum;
}

// The floor for the round trips: it copies the same bytes into the same buffer without
// interpreting them.
uint64_t MemcpyRoundTrip(const ImageSet& set) {
  std::vector<uint8_t>& buf = Scratch();
  uint64_t sum = 0;
  for (const Image& image : set.images) {
    std::memcpy(buf.data(), image.bytes.data(), image.bytes.size());
    sum += Consume(buf.data(), image.bytes.size());
  }
  return sum;
}

uint64_t TessoDisplayProfile1024() {
  int32_t h = 0;
  // The steps run from left to right and the first nonzero result stops the chain, so the profile
  // exists before its description, header, display data and VCGT are set.
  if (TessoCreate(&h) != TessoErrorNone || TessoExtSetDesc(h, 0x04020000, "Benchmark display", nullptr) ||
      TessoExtSetHeader(h) ||
      TessoExtSetDisplayData10bit(h, DisplayData<TessoExtDisplayData10bit, 1024>(), TessoExtBlackLevelReflected,
                                  TessoExtBlackLevelReflected) ||
      TessoSetVCGTTagLiner(h))
    Die("10-bit display profile");
  return TessoWriteAndClose(h);
}

uint64_t TessoDisplayProfile256() {
  // The 256-entry path builds the profile in one call that returns the handle itself, with 0
  // meaning failure.
  const int32_t h =
      TessoExtCreateDisplayProfile(0x04020000, "Benchmark display", nullptr, DisplayData<TessoExtDisplayData, 256>(),
                                   TessoExtBlackLevelReflected, TessoExtBlackLevelReflected);
  if (!h) Die("TessoExtCreateDisplayProfile failed");
  return TessoWriteAndClose(h);
}

uint64_t LcmsDisplayProfile1024() { return LcmsDisplayProfile<1024>(); }
uint64_t LcmsDisplayProfile256() { return LcmsDisplayProfile<256>(); }

uint64_t TessoCLUTGet(bool lab) {
  CLUTFixture& f = TheCLUTFixture();
  // The values read replace those in the fixture, which TessoCLUTSet uses as its input, so the two
  // workloads share these vectors.
  std::vector<double>& v = lab ? f.labValues : f.deviceValues;
  uint32_t space = 0;
  if (TessoGetAToB0TagCLUTEntriesInLutType(lab ? f.lab : f.device, &space, v.data()) != TessoErrorNone) Die("CLUT get");
  return uint64_t(v[kCLUTValues / 2] * 1000.0) + space;
}

uint64_t TessoCLUTSet(bool lab) {
  CLUTFixture& f = TheCLUTFixture();
  const std::vector<double>& v = lab ? f.labValues : f.deviceValues;
  // The handle, the colour space and the values must be chosen together: the lab profile takes
  // L*a*b* numbers, the device one takes 0 ... 1.
  if (TessoSetAToB0TagCLUTEntriesInLutType(lab ? f.lab : f.device, lab ? icSigLabData : icSig("RGB "), v.data()) !=
      TessoErrorNone)
    Die("CLUT set");
  return 1;
}

uint64_t LcmsCLUTGet() {
  LcmsCLUT& l = TheLcmsCLUT();
  // Without this reset a second pass would continue past the end of values.
  l.at = 0;
  // SAMPLER_INSPECT makes the walk read-only for the stage; the sampler merely copies values out.
  if (!cmsStageSampleCLut16bit(l.stage, InspectSampler, &l, SAMPLER_INSPECT)) Die("CLUT inspect");
  return l.values[kCLUTValues / 2];
}

uint64_t LcmsCLUTSet() {
  LcmsCLUT& l = TheLcmsCLUT();
  l.at = 0;
  // With flags 0 the sampler's outputs are written into the stage. At the end l.at equals the
  // number of values, 33^3 * 3 = 107,811.
  if (!cmsStageSampleCLut16bit(l.stage, StoreSampler, &l, 0)) Die("CLUT sample");
  return l.at;
}

uint64_t TessoSummaryOfLargest() {
  TessoSummary* s = nullptr;
  if (TessoSummaryCreate(LargestCorpusPath().c_str(), &s) != TessoErrorNone) Die("TessoSummaryCreate failed");
  // The size is copied out before the summary is released.
  const uint64_t r = TessoSummaryGetHeader(s).size;
  TessoSummaryRelease(s);
  return r;
}

// Opens by path, so reading the file belongs to the measured time. It serves both as the peer of
// the summary and as the TessoKit side against Little CMS.
uint64_t TessoOpenOfLargest() {
  int32_t h = 0;
  if (TessoOpen(LargestCorpusPath().c_str(), &h) != TessoErrorNone) Die("TessoOpen failed");
  uint32_t size = 0;
  TessoGetSize(h, &size);
  TessoClose(h);
  return size;
}

uint64_t LcmsOpenOfLargest() {
  cmsHPROFILE p = cmsOpenProfileFromFile(LargestCorpusPath().c_str(), "r");
  if (!p) Die("cmsOpenProfileFromFile failed");
  uint64_t n = 0;
  // Reads all tags because opening alone would leave their contents unparsed.
  for (cmsInt32Number i = 0, count = cmsGetTagCount(p); i < count; ++i)
    n += cmsReadTag(p, cmsGetTagSignature(p, cmsUInt32Number(i))) != nullptr;
  cmsCloseProfile(p);
  return n;
}

const std::vector<Workload>& Workloads() {
  // Each entry is a name, the pass, and a function for its bytes per pass, or null where
  // throughput is not reported. The list is static, so pointers from FindWorkload and references
  // held by registered benchmarks stay valid.
  static const std::vector<Workload> list = {
      {"roundtrip/corpus/tessokit", [] { return TessoRoundTrip(Corpus()); }, [] { return Bytes(Corpus()); }},
      {"roundtrip/corpus/lcms", [] { return LcmsRoundTrip(Corpus()); }, [] { return Bytes(Corpus()); }},
      {"roundtrip/corpus/memcpy", [] { return MemcpyRoundTrip(Corpus()); }, [] { return Bytes(Corpus()); }},
      {"roundtrip/lut16-33/tessokit", [] { return TessoRoundTrip(Lut16Profile()); },
       [] { return Bytes(Lut16Profile()); }},
      {"roundtrip/lut16-33/lcms", [] { return LcmsRoundTrip(Lut16Profile()); }, [] { return Bytes(Lut16Profile()); }},
      {"roundtrip/lut16-33/memcpy", [] { return MemcpyRoundTrip(Lut16Profile()); },
       [] { return Bytes(Lut16Profile()); }},
      {"roundtrip/lutAtoB-65/tessokit", [] { return TessoRoundTrip(LutAtoBProfile()); },
       [] { return Bytes(LutAtoBProfile()); }},
      {"roundtrip/lutAtoB-65/lcms", [] { return LcmsRoundTrip(LutAtoBProfile()); },
       [] { return Bytes(LutAtoBProfile()); }},
      {"roundtrip/lutAtoB-65/memcpy", [] { return MemcpyRoundTrip(LutAtoBProfile()); },
       [] { return Bytes(LutAtoBProfile()); }},
      {"display/1024/tessokit", TessoDisplayProfile1024, nullptr},
      {"display/1024/lcms", LcmsDisplayProfile1024, nullptr},
      {"display/256/tessokit", TessoDisplayProfile256, nullptr},
      {"display/256/lcms", LcmsDisplayProfile256, nullptr},
      {"clut-get/lab/tessokit", [] { return TessoCLUTGet(true); }, nullptr},
      {"clut-get/device/tessokit", [] { return TessoCLUTGet(false); }, nullptr},
      {"clut-get/any/lcms", LcmsCLUTGet, nullptr},
      {"clut-set/lab/tessokit", [] { return TessoCLUTSet(true); }, nullptr},
      {"clut-set/device/tessokit", [] { return TessoCLUTSet(false); }, nullptr},
      {"clut-set/any/lcms", LcmsCLUTSet, nullptr},
      {"largest/summary/tessokit", TessoSummaryOfLargest, nullptr},
      {"largest/open/tessokit", TessoOpenOfLargest, nullptr},
      {"largest/open/lcms", LcmsOpenOfLargest, nullptr},
  };
  return list;
}

// The name must match in full; an unknown one gives null, which callers have to check.
const Workload* FindWorkload(const std::string& name) {
  for (const Workload& w : Workloads())
    if (name == w.name) return &w;
  return nullptr;
}

}  // namespace bench
