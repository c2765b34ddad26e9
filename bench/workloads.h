// The benchmarked work, shared by the timing program (Google Benchmark), the
// instruction-count driver (run under callgrind) and the memory driver.
//
// Every workload is one pass of plain C++ over prepared inputs: TessoKit
// through its exported C interface, Little CMS 2 through its own, and a
// memcpy of the same bytes as the floor. A pass returns a number derived
// from its output so that nothing can be optimised away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// One profile image in memory.
struct Image {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A set of images that one round-trip pass opens, reads and writes.
struct ImageSet {
  std::string name;
  std::vector<Image> images;
  uint64_t bytes = 0;  // sum of the image sizes
};

// Every ICC profile under /usr/share/color that both libraries open with
// every tag read and write back (the others: SkippedCorpusFiles()).
const ImageSet& Corpus();
const std::vector<std::string>& SkippedCorpusFiles();
// The largest corpus file: its path and bytes.
const std::string& LargestCorpusPath();
// A version 2 display-class profile whose 'A2B0' is a lut16Type of 3 inputs,
// 3 outputs, a 33^3 CLUT and 256-entry tables, built through the ICC core.
const ImageSet& Lut16Profile();
// A version 4 profile whose 'A2B0' is a lutAtoBType of 3 inputs and 3
// outputs: B, M and A curves, a matrix and a 16-bit 65^3 CLUT (about 1.6 MB).
const ImageSet& LutAtoBProfile();

// Round trip: open the bytes, read every tag, write the profile to memory.
// TessoKit: TessoCreateWithBytes (which parses every tag into its model),
// the tag directory walked with TessoGetTagInfo, TessoGetBytes, TessoClose.
// Little CMS: cmsOpenProfileFromMem, cmsReadTag of every tag,
// cmsSaveProfileToMem, cmsCloseProfile. Floor: memcpy of the bytes.
uint64_t TessoRoundTrip(const ImageSet& set);
uint64_t LcmsRoundTrip(const ImageSet& set);
uint64_t MemcpyRoundTrip(const ImageSet& set);

// A version 4 RGB display profile with 1024-entry tone curves, built and
// serialised. TessoKit: the steps of TessoExtCreateDisplayProfile with the
// 10-bit record (TessoCreate, TessoExtSetDesc, TessoExtSetHeader,
// TessoExtSetDisplayData10bit, TessoSetVCGTTagLiner), then TessoGetBytes.
// Little CMS: cmsCreateRGBProfile with tabulated curves, the same
// description, copyright, luminance and a linear 'vcgt', then
// cmsSaveProfileToMem. Returns the bytes written.
uint64_t TessoDisplayProfile1024();
uint64_t LcmsDisplayProfile1024();
// The same with 256-entry curves, TessoKit through TessoExtCreateDisplayProfile itself.
uint64_t TessoDisplayProfile256();
uint64_t LcmsDisplayProfile256();

// The whole 33^3 x 3 CLUT of a lut16Type 'A2B0'. TessoKit: the table getter
// and setter of the LUT exports (with the header's PCS 'Lab ', so every point
// is decoded from or encoded to L*a*b*, and with a device PCS, where values
// pass as 0 ... 1). Little CMS: cmsStageSampleCLut16bit over a 16-bit CLUT
// stage of the same grid, inspecting (get) or sampling (set).
uint64_t TessoCLUTGet(bool lab);
uint64_t TessoCLUTSet(bool lab);
uint64_t LcmsCLUTGet();
uint64_t LcmsCLUTSet();
// The grid of the CLUT workloads.
constexpr uint32_t kCLUTGrid = 33;
constexpr uint64_t kCLUTValues = uint64_t(kCLUTGrid) * kCLUTGrid * kCLUTGrid * 3;

// The largest corpus file: TessoSummaryCreate + TessoSummaryRelease against
// TessoOpen + TessoClose (both from its path).
uint64_t TessoSummaryOfLargest();
uint64_t TessoOpenOfLargest();
uint64_t LcmsOpenOfLargest();

// A workload by name, for the drivers: "<group>/<input>/<library>".
struct Workload {
  const char* name;
  uint64_t (*run)();
  uint64_t (*bytes)();  // bytes one pass processes (0: not a byte stream)
};
const std::vector<Workload>& Workloads();
const Workload* FindWorkload(const std::string& name);

}  // namespace bench
