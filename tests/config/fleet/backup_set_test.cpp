// A fleet backup's files of one encoder as one set: whole or absent after a
// kill, never written through a linked folder, and what killed runs left
// cleaned by the next one.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/file_save.h"
#include "common/leftovers.h"
#include "config/fleet/encoder_backup.h"
#include "row_name.h"
#include "support/recording.h"
#include "support/temporary_folder.h"

namespace tarvo::fleet {
namespace {

namespace fs = std::filesystem;
using test_support::FilesBelow;
using test_support::WriteFile;

const database::EncoderRef kEncoder{"Hochberg", "Enc1"};

long EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return child;
}

EncoderRecords Records(double deviation) {
  EncoderRecords records;
  for (int number = 1; number <= database::kPresetCount; ++number) {
    records.presets[static_cast<size_t>(number - 1)].PresetNumber = number;
    records.presets[static_cast<size_t>(number - 1)].MaxDeviation = deviation;
  }
  return records;
}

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

std::string Filled(std::string text, long dead) {
  for (const auto& [mark, pid] : {std::pair{std::string("{dead}"), dead},
                                  std::pair{std::string("{live}"), static_cast<long>(::getppid())}}) {
    if (const size_t at = text.find(mark); at != std::string::npos) {
      text.replace(at, mark.size(), std::to_string(pid));
    }
  }
  return text;
}

TEST_P(BackupSetTest, TheEncodersFolderEndsWholeAndLeftoversOfTheDeadGo) {
  const SetRow& row = GetParam();
  const long dead = EndedProcess();
  const fs::path out = folder_.path() / "out";
  for (const std::string& file : row.before) {
    const fs::path path = out / Filled(file, dead);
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
    expected.push_back(Filled(file, dead));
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
