// A fleet backup's files of one encoder as one set: whole or absent after a
// kill, and what killed runs left cleaned by the next one.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_save.h"
#include "common/leftovers.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_test_support.h"
#include "row_name.h"
#include "support/processes.h"
#include "support/recording.h"
#include "support/temporary_folder.h"

namespace tarvo::fleet {
namespace {

namespace fs = std::filesystem;
using test_support::FilesBelow;
using test_support::WriteFile;

using test::kEncoder;
using test::Records;

std::string PresetImage(const EncoderRecords& records, int number) {
  const auto bytes = records.presets[static_cast<size_t>(number - 1)].ToBytes();
  return {bytes.begin(), bytes.end()};
}

// What stands in the backup before the run, in the folder "out".
struct SetRow {
  std::string name;
  std::vector<std::string> before;  // files below out/ ({dead}, {live}: a process id)
  std::vector<std::string> after;   // every file below out/ afterwards; Hochberg/Enc1 is the new set
};
void PrintTo(const SetRow& row, std::ostream* out) {
  *out << row.name;
}

std::vector<std::string> BackupFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (int number = 1; number <= database::kPresetCount; ++number) {
    files.push_back(folder + "/" + database::PresetFileName(number));
  }
  files.push_back(folder + "/device.dat");
  return files;
}

std::vector<std::string> With(std::vector<std::string> files, const std::vector<std::string>& more) {
  files.insert(files.end(), more.begin(), more.end());
  std::sort(files.begin(), files.end());
  return files;
}

class BackupSetTest : public ::testing::TestWithParam<SetRow> {
 protected:
  test_support::TemporaryFolder folder_{"backup-set"};
  test_support::RecordingSink messages_;
};

std::string Filled(std::string text, long dead, long live) {
  for (const auto& [mark, pid] :
       {std::pair{std::string("{dead}"), dead}, std::pair{std::string("{live}"), live}}) {
    if (const size_t at = text.find(mark); at != std::string::npos) {
      text.replace(at, mark.size(), std::to_string(pid));
    }
  }
  return text;
}

TEST_P(BackupSetTest, TheEncodersFolderEndsWholeAndLeftoversOfTheDeadGo) {
  const SetRow& row = GetParam();
  const long dead = test_support::EndedProcessId();
  const test_support::OtherLiveProcess live;
  ASSERT_NE(dead, 0);
  ASSERT_NE(live.id(), 0);
  const fs::path out = folder_.path() / "out";
  for (const std::string& file : row.before) {
    const fs::path path = out / Filled(file, dead, live.id());
    fs::create_directories(path.parent_path());
    WriteFile(path, "old");
    ASSERT_TRUE(fs::exists(path)) << path;
  }
  const EncoderRecords records = Records(70.0);
  ASSERT_TRUE(WriteBackupSet(out, kEncoder, records, messages_).Ok())
      << ::testing::PrintToString(messages_.Warnings());
  EXPECT_TRUE(messages_.Warnings().empty());
  std::vector<std::string> found;
  for (const auto& [path, content] : FilesBelow(out)) {
    found.push_back(path);
  }
  std::vector<std::string> expected;
  for (const std::string& file : row.after) {
    expected.push_back(Filled(file, dead, live.id()));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(test_support::ReadFile(out / "Hochberg/Enc1/Preset-3.dat"), PresetImage(records, 3));
}

const std::vector<std::string> kSet = BackupFiles("Hochberg/Enc1");

INSTANTIATE_TEST_SUITE_P(
    Rows, BackupSetTest,
    ::testing::Values(SetRow{"the first backup", {}, kSet},
                      SetRow{"an earlier set is replaced whole", BackupFiles("Hochberg/Enc1"), kSet},
                      SetRow{"a set a killed run was writing is removed",
                             {"Hochberg/.Enc1.tmp-{dead}-0/Preset-1.dat",
                              "Hochberg/.Enc1.tmp-{dead}-0/.Preset-2.dat.tmp-{dead}-1"},
                             kSet},
                      SetRow{"a set another run is still writing stays",
                             {"Hochberg/.Enc2.tmp-{live}-0/Preset-1.dat"},
                             With(kSet, {"Hochberg/.Enc2.tmp-{live}-0/Preset-1.dat"})},
                      SetRow{"someone else's file in the folder stays beside the new files",
                             With(BackupFiles("Hochberg/Enc1"), {"Hochberg/Enc1/notes.txt"}),
                             With(kSet, {"Hochberg/Enc1/notes.txt"})}),
    test_support::RowName());

}  // namespace
}  // namespace tarvo::fleet
