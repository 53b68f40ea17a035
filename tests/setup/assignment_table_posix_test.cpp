// A save through a symbolic link. Linux only: under Wine no symbolic link
// can be made, nor does the Windows C++ library make one.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup/assignment_table_test_support.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;
using test::AssignmentFileOnDiskTest;
using test::DistinctTable;
using test::ReadBytes;
using test::WriteBytes;

TEST_F(AssignmentFileOnDiskTest, SaveThroughALinkReplacesTheFileItLeadsTo) {
  const std::string target = dir_.File("target.dat");
  const std::string link = dir_.File("link.dat");
  WriteBytes(target, std::vector<uint8_t>(10, 0x11));
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(target, link);
  ASSERT_EQ(DistinctTable().SaveFile(link, &messages_), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target).size(), 288u);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace tarvo::setup
