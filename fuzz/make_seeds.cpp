// Writes the hand-made seed profiles of the fuzz targets into a directory:
// one small profile per tag type and form the readers know (so the fuzzer
// starts inside every reader), profiles the library builds itself (default
// profiles, LUT tags of each type made through the setters), and the
// hostile images the tests already keep. The real profiles Debian installs
// are seeds too; scripts/fuzz and the replay tests add them.
//
// Usage: fuzz_make_seeds DIR
// The byte images here are laid out a field group to a line, as the
// format reads; clang-format would give every field a line of its own.
// clang-format off
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bombs.h"
#include "bytes.h"
#include "hostile.h"
#include "profile_image.h"
#include "tessokit.h"

namespace {

std::vector<uint8_t> XYZ(double x, double y, double z) { return Bytes().sig("XYZ ").u32(0).s15(x).s15(y).s15(z); }

std::vector<uint8_t> Text(const std::string& s) { return Bytes().sig("text").u32(0).str(s).u8(0); }

// textDescriptionType with an ASCII part, a two-unit Unicode part and an
// empty ScriptCode part.
std::vector<uint8_t> Desc(const std::string& s) {
  Bytes b;
  b.sig("desc").u32(0).u32(uint32_t(s.size() + 1)).str(s).u8(0);
  b.u32(0x656E0000).u32(2).u16('A').u16(0);
  b.u16(0).u8(0).zeros(67);
  return b;
}

std::vector<uint8_t> Chad() {
  Bytes b;
  b.sig("sf32").u32(0);
  const double m[9] = {1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519};
  for (double v : m) b.s15(v);
  return b;
}

// lut8: nIn = nOut = 3, two grid points, identity tables.
std::vector<uint8_t> Lut8() {
  Bytes b;
  b.sig("mft1").u32(0).u8(3).u8(3).u8(2).u8(0);
  for (int i = 0; i < 9; ++i) b.s15(i % 4 == 0 ? 1.0 : 0.0);
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 256; ++i) b.u8(uint32_t(i));
  for (int p = 0; p < 8; ++p)
    for (int o = 0; o < 3; ++o) b.u8((p >> (2 - o)) & 1 ? 255 : 0);
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 256; ++i) b.u8(uint32_t(i));
  return b;
}

// lut16: nIn = nOut = 3, two grid points, three-entry tables.
std::vector<uint8_t> Lut16() {
  Bytes b;
  b.sig("mft2").u32(0).u8(3).u8(3).u8(2).u8(0);
  for (int i = 0; i < 9; ++i) b.s15(i % 4 == 0 ? 1.0 : 0.0);
  b.u16(3).u16(3);
  for (int t = 0; t < 3; ++t) b.u16(0).u16(0x8000).u16(0xFFFF);
  for (int p = 0; p < 8; ++p)
    for (int o = 0; o < 3; ++o) b.u16((p >> (2 - o)) & 1 ? 0xFFFF : 0);
  for (int t = 0; t < 3; ++t) b.u16(0).u16(0x8000).u16(0xFFFF);
  return b;
}

// lutAtoB or lutBtoA, 3 in and 3 out, with every element: B curves, matrix,
// M curves, CLUT (two grid points, 16-bit), A curves; curves of both types.
std::vector<uint8_t> LutAB(const char* type) {
  Bytes b;
  b.sig(type).u32(0).u8(3).u8(3).u16(0);
  const size_t offsets = b.size();
  b.zeros(20);
  auto curves = [&b] {
    b.raw(CurvTag({})).pad4();
    b.raw(CurvTag({0x0233})).pad4();
    b.raw(ParaTag(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045})).pad4();
  };
  const size_t bAt = b.size();
  curves();
  const size_t matrixAt = b.size();
  for (int i = 0; i < 12; ++i) b.s15(i < 9 && i % 4 == 0 ? 1.0 : 0.0);
  const size_t mAt = b.size();
  curves();
  const size_t clutAt = b.size();
  b.u8(2).u8(2).u8(2).zeros(13).u8(2).zeros(3);
  for (int p = 0; p < 8; ++p)
    for (int o = 0; o < 3; ++o) b.u16((p >> (2 - o)) & 1 ? 0xFFFF : 0);
  b.pad4();
  const size_t aAt = b.size();
  curves();
  b.put32(offsets, uint32_t(bAt)).put32(offsets + 4, uint32_t(matrixAt)).put32(offsets + 8, uint32_t(mAt));
  b.put32(offsets + 12, uint32_t(clutAt)).put32(offsets + 16, uint32_t(aAt));
  return b;
}

// A linear 'vcgt' in table form.
std::vector<uint8_t> Vcgt() {
  Bytes b;
  b.sig("vcgt").u32(0).u32(0).u16(3).u16(4).u16(2);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 4; ++i) b.u16(uint32_t(i * 0x5555));
  return b;
}

std::vector<TagBytes> DisplayTags() {
  return {{"desc", Desc("hand-made display")},
          {"cprt", Text("No copyright")},
          {"wtpt", XYZ(0.9642, 1.0, 0.8249)},
          {"bkpt", XYZ(0.0, 0.0, 0.0)},
          {"rXYZ", XYZ(0.4361, 0.2225, 0.0139)},
          {"gXYZ", XYZ(0.3851, 0.7169, 0.0971)},
          {"bXYZ", XYZ(0.1431, 0.0606, 0.7141)},
          {"lumi", XYZ(0.0, 120.0, 0.0)},
          {"chad", Chad()},
          {"rTRC", CurvTag({0x0233})},
          {"gTRC", CurvTag({0, 0x4000, 0x8000, 0xC000, 0xFFFF})},
          {"bTRC", ParaTag(4, {2.4, 0.9479, 0.0521, 0.0774, 0.0405, 0.0, 0.0})},
          {"vcgt", Vcgt()}};
}

// The bytes of a profile the library holds.
std::vector<uint8_t> BytesOf(int32_t h) {
  std::vector<uint8_t> out(1 << 20);
  if (TessoGetBytes(h, out.data(), uint32_t(out.size())) != TessoErrorNone) return {};
  uint32_t size = 0;
  TessoGetSize(h, &size);
  out.resize(size);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  auto add = [&seeds](std::string name, std::vector<uint8_t> bytes) {
    if (!bytes.empty()) seeds.emplace_back(std::move(name), std::move(bytes));
  };

  add("display-v2", MakeProfileImage(DisplayTags(), 0x02200000));
  add("display-v4-mluc",
      MakeProfileImage({{"desc", MlucTag({{"en", "US", u"Display"}, {"ja", "JP", u"\u30c7\u30a3\u30b9"}})},
                        {"cprt", MlucTag({{"en", "US", u"No copyright"}})},
                        {"dscm", MlucTag({{"en", "US", u"dscm record"}, {"de", "DE", u"\xd800 lone surrogate"}})},
                        {"rTRC", ParaTag(0, {2.2})},
                        {"gTRC", ParaTag(1, {2.2, 1.0, 0.0})},
                        {"bTRC", ParaTag(2, {2.2, 1.0, 0.0, 0.1})},
                        {"wtpt", XYZ(0.9642, 1.0, 0.8249)}}));
  add("shared-trc", [] {
    std::vector<uint8_t> p = MakeProfileImage({{"rTRC", CurvTag({0x0100})}, {"gTRC", {}}, {"bTRC", {}}});
    // gTRC and bTRC point at rTRC's bytes, as real profiles share one curve.
    Bytes b;
    b.raw(p);
    for (int i = 1; i < 3; ++i) b.put32(132 + 12 * i + 4, 132 + 36).put32(132 + 12 * i + 8, 16);
    return b.vec();
  }());
  add("duplicate-signature", MakeProfileImage({{"desc", Desc("first")}, {"desc", Desc("second")}}));
  add("lut8", MakeProfileImage({{"A2B0", Lut8()}, {"B2A0", Lut8()}, {"gamt", Lut8()}}, 0x02100000, "prtr", "RGB ", "Lab "));
  add("lut16", MakeProfileImage({{"A2B1", Lut16()}, {"B2A1", Lut16()}}, 0x02100000, "scnr", "RGB ", "XYZ "));
  add("lutAtoB-lutBtoA", MakeProfileImage({{"A2B0", LutAB("mAB ")}, {"B2A0", LutAB("mBA ")}, {"A2B2", LutAB("mAB ")}},
                                          0x04200000, "prtr", "RGB ", "Lab "));

  // Profiles the library makes: the default profiles, and LUT tags of each
  // type made and filled through the setters.
  int32_t h = 0;
  if (TessoV2CreateTaviProfile(&h) == TessoErrorNone) add("tavi-v2", BytesOf(h));
  if (TessoV4CreateTaviProfile(&h) == TessoErrorNone) add("tavi-v4", BytesOf(h));
  if (TessoCreate(&h) == TessoErrorNone) {
    const uint32_t grid[3] = {3, 3, 3};
    TessoSetColorSpace(h, 0x52474220);  // 'RGB '
    TessoSetPCS(h, 0x4C616220);         // 'Lab '
    TessoSetAToB0TagBasic(h, 3, grid, 3, 0x6D667432, 2);  // 'mft2'
    TessoSetAToB1TagBasic(h, 3, grid, 3, 0x6D667431, 1);  // 'mft1'
    TessoSetAToB2TagBasic(h, 3, grid, 3, 0x6D414220, 2);  // 'mAB '
    TessoSetBToA0TagBasic(h, 3, grid, 3, 0x6D414220, 1);  // 'mBA ' by signature
    const double params[5] = {2.4, 0.9479, 0.0521, 0.0774, 0.0405};
    const double matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.1, 0.2, 0.3};
    for (int32_t c = 0; c < 3; ++c) {
      TessoSetAToB2TagACurveParamInLutAtoBType(h, c, 3, params);
      TessoSetAToB2TagMCurveGammaInLutAtoBType(h, c, 1.8);
      TessoSetAToB2TagBCurveIdentityInLutAtoBType(h, c);
      TessoSetBToA0TagBCurveGammaInLutAtoBType(h, c, 2.2);
      TessoSetBToA0TagACurveIdentityInLutAtoBType(h, c);
    }
    TessoSetAToB2TagMatrixInLutAtoBType(h, matrix);
    add("library-luts", BytesOf(h));
  }
  TessoAllClose();

  // 'vcgt' tags of each form, and content that is neither: each must read
  // (the unknown form kept as it is), never be evaluated past its bytes.
  const auto vcgt = [&add](const std::string& name, const Bytes& tag) {
    add("vcgt-" + name, MakeProfileImage({{"wtpt", XYZ(0.9642, 1.0, 0.8249)}, {"vcgt", tag}}));
  };
  vcgt("formula", Bytes().sig("vcgt").u32(0).u32(1).s15(2.2).s15(0).s15(1).s15(1.8).s15(0.1).s15(0.9).s15(1).s15(0).s15(1));
  vcgt("formula-hostile", Bytes().sig("vcgt").u32(0).u32(1).s15(-3).s15(-5).s15(300).s15(0).s15(2).s15(-2)
                              .u32(0x80000000).u32(0x7FFFFFFF).u32(0x80000000));
  vcgt("formula-cut", Bytes().sig("vcgt").u32(0).u32(1).s15(2.2).s15(0));
  vcgt("table-1-channel-8-bit", Bytes().sig("vcgt").u32(0).u32(0).u16(1).u16(4).u16(1).u8(0).u8(80).u8(170).u8(255));
  vcgt("table-count-past-the-tag", Bytes().sig("vcgt").u32(0).u32(0).u16(3).u16(65535).u16(2).zeros(16));
  vcgt("table-one-entry", Bytes().sig("vcgt").u32(0).u32(0).u16(3).u16(1).u16(2).u16(1).u16(2).u16(3));
  vcgt("table-two-channels", Bytes().sig("vcgt").u32(0).u32(0).u16(2).u16(2).u16(2).zeros(8));
  vcgt("table-entry-size-0", Bytes().sig("vcgt").u32(0).u32(0).u16(3).u16(256).u16(0).zeros(8));
  vcgt("table-head-cut", Bytes().sig("vcgt").u32(0).u32(0).u16(3));
  vcgt("form-7", Bytes().sig("vcgt").u32(0).u32(7).zeros(40));
  vcgt("type-only", Bytes().sig("vcgt"));

  int hostile = 0;
  for (const HostileImage& image : HostileImages()) {
    std::string name = "hostile-" + std::to_string(++hostile) + "-";
    for (char c : image.why) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    add(name.substr(0, 80), image.bytes);
  }

  // Small forms of the images built to cost a reader memory or time.
  add("bomb-run-on-curv", RunOnCurvImage(20, 4096));
  add("bomb-distinct-offsets", DistinctOffsetDirectory(200));
  add("bomb-overlapping-xyz", OverlappingTagsImage(8, 8192, "XYZ "));
  add("bomb-shared-mluc-strings", SharedStringMlucImage(4, 40, 200));

  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(dir / (name + ".icc"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (dir / name).string().c_str());
      return 1;
    }
  }
  std::printf("%zu seeds in %s\n", seeds.size(), dir.string().c_str());
  return 0;
}
