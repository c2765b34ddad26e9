// The real-profile corpus: every profile Debian's colour packages ship opens,
// writes, and reopens with every tag's bytes unchanged, a true profile ID,
// and the same values for Little CMS.
#include <gtest/gtest.h>
#include <nettle/md5.h>

#include <cstring>

#include "IccProfile.h"
#include "corpus.h"
#include "lcms_peer.h"

namespace {

std::vector<uint8_t> Range(const std::vector<uint8_t>& v, uint64_t at, uint64_t n) {
  if (at >= v.size()) return {};
  uint64_t end = at + n < v.size() ? at + n : v.size();
  return std::vector<uint8_t>(v.begin() + long(at), v.begin() + long(end));
}

// The ICC profile ID, computed with a digest of another library than the
// core's: MD5 with flags, rendering intent and ID zeroed.
std::vector<uint8_t> TrueProfileID(std::vector<uint8_t> image) {
  std::memset(image.data() + 44, 0, 4);
  std::memset(image.data() + 64, 0, 4);
  std::memset(image.data() + 84, 0, 16);
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, image.size(), image.data());
  std::vector<uint8_t> id(16);
  md5_digest(&ctx, 16, id.data());
  return id;
}

bool AllZero(const std::vector<uint8_t>& v) {
  for (uint8_t b : v)
    if (b) return false;
  return true;
}

}  // namespace

TEST(IccCorpus, TheCorpusIsInstalled) {
  EXPECT_EQ(CorpusFiles().size(), kCorpusSize)
      << "install icc-profiles-free colord-data libgs-common argyll-ref (scripts/test does)";
}

TEST(IccCorpus, EveryProfileRoundTripsTagForTag) {
  const std::vector<std::string> files = CorpusFiles();
  ASSERT_FALSE(files.empty()) << "no profiles under /usr/share/color";
  size_t checked = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> src = ReadFileBytes(path);
    CIccProfile p;
    CIccMemIO in;
    in.Attach(src.data(), src.size());
    if (IsKnownMalformed(path)) {
      EXPECT_FALSE(p.Read(&in));
      EXPECT_TRUE(p.TagEntries().empty());
      continue;
    }
    ASSERT_TRUE(p.Read(&in));
    std::vector<IccTagEntry> before = p.TagEntries();
    std::vector<uint8_t> out;
    CIccVectorIO sink(out);
    ASSERT_TRUE(p.Write(&sink));
    ASSERT_EQ(out.size() % 4, 0u);

    // Every entry's bytes, as its source held them, are what was written.
    const std::vector<IccTagEntry>& after = p.TagEntries();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].sig, before[i].sig);
      // Entries that share an object hold the bytes of the first of them.
      size_t first = 0;
      while (before[first].tag != before[i].tag) ++first;
      const std::vector<uint8_t> original = Range(src, before[first].offset, before[first].size);
      const std::vector<uint8_t> written = Range(out, after[i].offset, after[i].size);
      EXPECT_EQ(written, original) << "tag " << i << " class " << after[i].tag->GetClassName();
    }

    // A non-zero profile ID is the true digest of the written bytes.
    const std::vector<uint8_t> srcID = Range(src, 84, 16), outID = Range(out, 84, 16);
    if (!AllZero(srcID))
      EXPECT_EQ(outID, TrueProfileID(out));
    else
      EXPECT_TRUE(AllZero(outID));

    // Reopened by us and by Little CMS, with the same values as the source.
    CIccProfile again;
    CIccMemIO reread;
    reread.Attach(out.data(), out.size());
    EXPECT_TRUE(again.Read(&reread));
    cmsHPROFILE a = LcmsOpen(src), b = LcmsOpen(out);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (const IccTagEntry& e : before)
      EXPECT_EQ(LcmsTagDump(b, cmsTagSignature(e.sig)), LcmsTagDump(a, cmsTagSignature(e.sig))) << std::hex << e.sig;
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    ++checked;
  }
  EXPECT_EQ(checked, kCorpusSize - 2);
}
