// Fuzz target: the ICC core's whole-profile reader and writer.
//
// Whatever bytes the reader accepts, the profile must write; every tag must
// be written as the bytes the source held for it; the written image must
// read back, and writing that again must give the same image. Each tag's
// own writer (the one a setter's changes go through) must also cope with
// what its reader accepted, and what it writes must read back and write the
// same again.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "IccIO.h"
#include "IccProfile.h"
#include "IccTagBasic.h"
#include "IccTagFactory.h"
#include "explain.h"
#include "fuzz_check.h"

namespace {

bool WriteImage(CIccProfile& profile, std::vector<uint8_t>& out) {
  out.clear();
  CIccVectorIO io(out);
  return profile.Write(&io);
}

// The first entry of each distinct tag object: the one that loaded it (the
// reader loads in table order) and the one the writer writes it for.
bool FirstOfItsTag(const std::vector<IccTagEntry>& entries, size_t i) {
  for (size_t j = 0; j < i; ++j)
    if (entries[j].tag == entries[i].tag) return false;
  return true;
}

// The tag's model written by its own writer, read back into a fresh object
// of its type, and written again: the second image must equal the first.
void CheckModelWriter(const CIccTag* tag) {
  std::vector<uint8_t> once;
  {
    CIccVectorIO io(once);
    if (!tag->Write(&io)) return;  // a model the writer refuses (an odd LUT) is allowed
  }
  FUZZ_CHECK(once.size() <= UINT32_MAX, "a tag writes at most 4 GiB");
  CIccTag* again = CIccSpecTagFactory::CreateTag(tag->GetType());
  CIccMemIO in;
  in.Attach(once.data(), once.size());
  FUZZ_CHECK(again->Read(uint32_t(once.size()), &in), "a tag's writer output reads back");
  FUZZ_CHECK(again->GetType() == tag->GetType(), "a tag reads back as its type");
  std::vector<uint8_t> twice;
  {
    CIccVectorIO io(twice);
    FUZZ_CHECK(again->Write(&io), "a tag read from its writer's output writes");
  }
  // LUT types are left out: a 'para' curve of an unknown function type in a
  // LUT curve set takes every word left in the tag as a parameter (as ICC
  // readers always have), so each rewrite of such a tag grows it.
  if (tag->IsMBBType()) {
    delete again;
    return;
  }
  if (twice != once)
    std::fprintf(stderr, "type %08X: %zu bytes written, %zu after reading them back\n", unsigned(tag->GetType()),
                 once.size(), twice.size());
  FUZZ_CHECK(twice == once, "a tag's writer output is a fixed point");
  delete again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CIccMemIO source;
  source.Attach(data, size);
  CIccProfile first;
  if (!first.Read(&source)) return 0;

  // The source's directory, before the write replaces offsets and sizes.
  const std::vector<IccTagEntry> read = first.TagEntries();
  // What a read holds is bounded by the source: the distinct tags' kept
  // bytes and models together within the reader's budget (overlapping tags
  // reach it), never quadratic.
  uint64_t held = 0;
  for (size_t i = 0; i < read.size(); ++i) {
    if (!FirstOfItsTag(read, i)) continue;
    if (read[i].Kept()) held += read[i].Kept()->size();
    held += read[i].tag->HeldBytes();
  }
  FUZZ_CHECK(read.size() <= CIccProfile::kMaxTags, "a profile read has at most kMaxTags entries");
  FUZZ_CHECK(held <= CIccProfile::kMaxHeldBytesPerSourceByte * uint64_t(size) + CIccProfile::kHeldBytesFloor,
             "a profile read holds what its budget allows");
  std::vector<uint8_t> image;
  FUZZ_CHECK(WriteImage(first, image), "a profile that was read writes");
  FUZZ_CHECK(image.size() % 4 == 0 && image.size() >= 132, "a written profile is whole words");

  std::vector<uint8_t> serialized;
  FUZZ_CHECK(first.Serialize(serialized), "a written profile serializes");
  FUZZ_CHECK(serialized == image, "Serialize gives the bytes Write gave");

  const std::vector<IccTagEntry>& written = first.TagEntries();
  FUZZ_CHECK(written.size() == read.size(), "writing keeps every entry");
  for (size_t i = 0; i < read.size(); ++i) {
    FUZZ_CHECK(written[i].sig == read[i].sig && written[i].tag == read[i].tag, "writing keeps the table");
    if (!FirstOfItsTag(read, i)) continue;
    // What the source held for the tag: its declared bytes as far as the
    // source goes, and any bytes past them that its reader used.
    const uint64_t at = read[i].offset;
    const uint64_t declared = std::min<uint64_t>(at + read[i].size, size);
    FUZZ_CHECK(at < declared, "a tag that was read lies in the source");
    FUZZ_CHECK(written[i].size >= declared - at && at + written[i].size <= size,
               "an unchanged tag keeps its bytes, and those its reader used past them");
    FUZZ_CHECK(at + written[i].size <= declared + CIccProfile::kMaxBytesPastTag,
               "a reader uses at most kMaxBytesPastTag bytes past a tag's recorded size");
    FUZZ_CHECK(uint64_t(written[i].offset) + written[i].size <= image.size(), "a tag lies in the image");
    FUZZ_CHECK(std::memcmp(image.data() + written[i].offset, data + at, written[i].size) == 0,
               "an unchanged tag is written as the source held it");
  }

  CIccMemIO again;
  again.Attach(image.data(), image.size());
  CIccProfile second;
  const bool readBack = second.Read(&again);
  if (!readBack) ExplainUnreadable(image);
  FUZZ_CHECK(readBack, "a written profile reads back");
  const std::vector<IccTagEntry>& reread = second.TagEntries();
  FUZZ_CHECK(reread.size() == written.size(), "reading back finds every entry");
  for (size_t i = 0; i < reread.size(); ++i) {
    FUZZ_CHECK(
        reread[i].sig == written[i].sig && reread[i].offset == written[i].offset && reread[i].size == written[i].size,
        "reading back finds the directory written");
    FUZZ_CHECK(reread[i].tag->GetType() == written[i].tag->GetType(), "a tag reads back as its type");
  }
  std::vector<uint8_t> image2;
  FUZZ_CHECK(WriteImage(second, image2), "a profile read back writes");
  FUZZ_CHECK(image2 == image, "a written profile is a fixed point");

  for (size_t i = 0; i < read.size(); ++i)
    if (FirstOfItsTag(read, i)) CheckModelWriter(read[i].tag);
  return 0;
}
