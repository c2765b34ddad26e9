// The thread's texts: a message longer than its room is cut at a
// character's start, and warnings past theirs end in one note.
#include <gtest/gtest.h>

#include <string>

#include "profiling/messages.h"
#include "tessokit.h"

namespace {

using tesso::profiling::AddWarning;
using tesso::profiling::ClearMessages;
using tesso::profiling::SetFailure;

TEST(Messages, LongTextsAreCutWhole) {
  std::string long_message;
  for (int i = 0; i < 3000; ++i) long_message += "\xC3\xA9";  // é
  EXPECT_EQ(SetFailure(TessoErrorBadValue, long_message), TessoErrorBadValue);
  const std::string kept = TessoGetLastErrorMessage();
  EXPECT_LT(kept.size(), 2048u);
  EXPECT_GT(kept.size(), 2000u);
  EXPECT_EQ(kept.size() % 2, 0u);  // no é cut in two
  EXPECT_EQ(long_message.compare(0, kept.size(), kept), 0);

  ClearMessages();
  EXPECT_STREQ(TessoGetLastErrorMessage(), "");
  for (int i = 0; i < 1000; ++i) AddWarning("line " + std::to_string(i) + ": a warning");
  const std::string warnings = TessoGetLastWarnings();
  EXPECT_LT(warnings.size(), 8192u);
  EXPECT_EQ(warnings.rfind("line 0: a warning\n", 0), 0u);
  const std::string more = "(more warnings)\n";
  ASSERT_GT(warnings.size(), more.size());
  EXPECT_EQ(warnings.substr(warnings.size() - more.size()), more);
  EXPECT_EQ(warnings.find(more), warnings.size() - more.size());  // said once
  ClearMessages();
  EXPECT_STREQ(TessoGetLastWarnings(), "");
}

}  // namespace
