// A fleet backup never writes through a linked folder. Linux only: under
// Wine no symbolic link or junction can be made, nor does the Windows C++
// library make symbolic links.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_save.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_test_support.h"
#include "row_name.h"
#include "support/recording.h"
#include "support/temporary_folder.h"

namespace tarvo::fleet {
namespace {

namespace fs = std::filesystem;

using test::kEncoder;
using test::Records;

struct LinkRow {
  std::string name;
  std::string linked;  // below out/: the folder that is a link to "elsewhere"
};
void PrintTo(const LinkRow& row, std::ostream* out) {
  *out << row.name;
}

class BackupSetLinkTest : public ::testing::TestWithParam<LinkRow> {
 protected:
  test_support::TemporaryFolder folder_{"backup-set-link"};
  test_support::RecordingSink messages_;
};

TEST_P(BackupSetLinkTest, ALinkedFolderIsNotWrittenThrough) {
  const fs::path out = folder_.path() / "out";
  const fs::path elsewhere = folder_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path link = out / GetParam().linked;
  fs::create_directories(link.parent_path());
  fs::create_directory_symlink(elsewhere, link);
  EXPECT_EQ(WriteBackupSet(out, kEncoder, Records(70.0), messages_).fault(), Fault::kCannotStore);
  EXPECT_EQ(messages_.Warnings(),
            std::vector<std::string>{common::SaveFailureText(link.string()) + " ( symbolischer Link )"});
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(fs::is_symlink(link)) << "the link itself stays as it was";
}

INSTANTIATE_TEST_SUITE_P(Rows, BackupSetLinkTest,
                         ::testing::Values(LinkRow{"the location's folder", "Hochberg"},
                                           LinkRow{"the encoder's folder", "Hochberg/Enc1"}),
                         test_support::RowName());

}  // namespace
}  // namespace tarvo::fleet
