// tarvo-frame as a process: its version, and the decode example of its help
// in both the forms a user types it.
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "row_name.h"

namespace {

using tarvo::test_support::ChildProcess;
using tarvo::test_support::Outcome;

Outcome RunFrame(const std::vector<std::string>& args) {
  ChildProcess tool(TARVO_FRAME, args, {}, ".");
  return tool.Finish();
}

TEST(TarvoFrameTest, VersionAnswersTheVersion) {
  const Outcome outcome = RunFrame({"--version"});
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "tarvo-frame " TARVO_VERSION_TEXT "\n");
  EXPECT_EQ(outcome.err, "");
}

struct DecodeRow {
  std::string name;
  std::vector<std::string> args;
  int exit;
  std::string out_part;  // in stdout, or in stderr for a refusal
};

void PrintTo(const DecodeRow& row, std::ostream* out) {
  *out << row.name;
}

class TarvoFrameDecodeTest : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(TarvoFrameDecodeTest, DecodesTheHelpsExample) {
  const DecodeRow& row = GetParam();
  const Outcome outcome = RunFrame(row.args);
  EXPECT_EQ(outcome.exit, row.exit) << outcome.err;
  const std::string& shown = row.exit == 0 ? outcome.out : outcome.err;
  EXPECT_NE(shown.find(row.out_part), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TarvoFrameDecodeTest,
    ::testing::Values(
        DecodeRow{"one_argument_a_byte",
                  {"--decode", "FE", "00", "00", "07", "03", "18", "00", "07", "68", "1C", "FF"},
                  0,
                  "crc:        ok\nack code:   0\n"},
        DecodeRow{"bytes_quoted_as_one_argument",
                  {"--decode", "FE 00 00 07 03 18 00 07 68 1C FF"},
                  0,
                  "crc:        ok\nack code:   0\n"},
        DecodeRow{"word_that_is_no_byte", {"--decode", "FE 0G FF"}, 2, "'0G' is not a hex byte"}),
    tarvo::test_support::RowName{});

// The example is run as the help prints it, word by word as a shell splits it.
TEST(TarvoFrameTest, TheHelpsDecodeExampleWorksAsPrinted) {
  const Outcome help = RunFrame({"--help"});
  ASSERT_EQ(help.exit, 0);
  const std::string prefix = "\n  tarvo-frame ";
  const size_t start = help.out.find(prefix + "--decode");
  ASSERT_NE(start, std::string::npos) << help.out;
  const size_t first = start + prefix.size();
  std::istringstream words(help.out.substr(first, help.out.find('\n', first) - first));
  std::vector<std::string> args;
  for (std::string word; words >> word;) {
    args.push_back(word);
  }
  const Outcome outcome = RunFrame(args);
  EXPECT_EQ(outcome.exit, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("crc:        ok\n"), std::string::npos) << outcome.out;
}

}  // namespace
