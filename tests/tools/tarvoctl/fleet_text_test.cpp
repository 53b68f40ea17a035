// The fleet run's progress and summary lines.
#include "tools/tarvoctl/fleet_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo::ctl {
namespace {

// Width counts characters, not bytes. At width 30 the counts and " | " take 25, leaving five for
// "Hochb". At width 27 they take 24, leaving "Bär", which is four bytes long, so a cut by bytes
// would fail here.
TEST(FleetTexts, ProgressCutToTheWidthInCharacters) {
  struct Case {
    size_t done, failed, total;
    std::vector<std::string> running;
    size_t width;
    std::string expected;
  };
  const std::vector<Case> cases{
      {0, 0, 3, {}, 80, "0 of 3 done, 0 failed"},
      {5,
       1,
       12,
       {"Hochberg/Enc1", "Talstation/Studio"},
       80,
       "5 of 12 done, 1 failed | Hochberg/Enc1, Talstation/Studio"},
      {5, 1, 12, {"Hochberg/Enc1"}, 30, "5 of 12 done, 1 failed | Hochb"},
      // Umlauts count once and are never cut in half.
      {1, 0, 2, {"Bärenhöhe/Enc"}, 27, "1 of 2 done, 0 failed | Bär"},
      {1, 0, 2, {"Bärenhöhe/Enc"}, 26, "1 of 2 done, 0 failed | Bä"},
      {1, 0, 2, {}, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatProgress(c.done, c.failed, c.total, c.running, c.width), c.expected) << c.expected;
  }
}

// The arguments are total, succeeded and failed; the rest is derived, 12 - 3 - 1 = 8 not started.
// When that rest is zero the phrase is dropped, and a total of 1 takes the singular.
TEST(FleetTexts, SummaryNamesTheUnstartedOnlyWhenThereAreSome) {
  EXPECT_EQ(FormatSummary(1, 1, 0), "1 encoder: 1 OK, 0 failed");
  EXPECT_EQ(FormatSummary(12, 10, 2), "12 encoders: 10 OK, 2 failed");
  EXPECT_EQ(FormatSummary(12, 3, 1), "12 encoders: 3 OK, 1 failed, 8 not started");
}

}  // namespace
}  // namespace tarvo::ctl
