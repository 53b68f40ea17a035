// The Windows side of saving, the outputs, the folder lock and the user's
// folders: what Linux reports through permission bits and open files,
// Windows reports through the read-only attribute and share modes.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "common/config_folder.h"
#include "common/file_save.h"
#include "common/folder_lock.h"
#include "common/leftovers.h"
#include "common/output_file.h"
#include "row_name.h"
#include "support/environment_guard.h"
#include "support/temporary_folder.h"

namespace tarvo::common {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

constexpr std::string_view kNew = "new content";

// The returned span points into the text's own memory and copies nothing, so the text has to
// outlive it. kNew views a string literal, which lives as long as the program.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The paths come back as text rather than as a count, so a failed comparison with "" prints what
// was left. A name counts when ".tmp-" stands anywhere in it, as in
// ".device.dat.tmp-2147483632-0", and subfolders are searched too.
std::string TemporaryFilesLeft(const fs::path& folder) {
  std::string found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
      found += "left behind: " + entry.path().string() + "; ";
    }
  }
  return found;
}

// Another program holding the file open, sharing only reading with others,
// as an editor or a virus scanner does.
class HeldOpen {
 public:
  // OPEN_EXISTING makes this fail for a file that is not there, so the file has to be written
  // first. FILE_SHARE_READ alone means that opening the file for writing or deleting fails while
  // the handle lives. A failed open throws nothing; held() tells.
  explicit HeldOpen(const fs::path& path)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
  }
  // The object owns its handle, and a copy would close the same handle a second time. The tests
  // build it in place with optional::emplace, which needs no copy.
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

enum class Arrange { kNothing, kOldFile, kReadOnlyFile, kFileInUse, kFolder, kMissingFolder };

// One row serves both tests below: SaveFile is checked against saves, SaveOutputFile against
// output_reason, so the two fields have to agree.
struct SaveRow {
  const char* name;
  Arrange arrange;
  bool saves;
  const char* output_reason;  // what SaveOutputFile names in brackets; empty: it saves
};

// The first four bracketed outcomes that differ from success are worded apart: the system reasons
// are English, in the words Linux uses for them, while the missing folder has a German text of the
// program's own.
const SaveRow kRows[] = {
    {"new_file", Arrange::kNothing, true, ""},
    {"existing_file_replaced", Arrange::kOldFile, true, ""},
    {"read_only_file", Arrange::kReadOnlyFile, false, "Permission denied"},
    {"file_in_use", Arrange::kFileInUse, false, "Device or resource busy"},
    {"folder", Arrange::kFolder, false, "Is a directory"},
    {"missing_folder", Arrange::kMissingFolder, false, "Ordner nicht vorhanden"},
};

// GoogleTest finds this overload through the row's namespace and prints the row's name in place of
// the raw bytes of the struct.
void PrintTo(const SaveRow& row, std::ostream* out) {
  *out << row.name;
}

class WindowsSaveTest : public ::testing::TestWithParam<SaveRow> {
 protected:
  // The path to save to, with the folder prepared as the row asks.
  fs::path Arrange() {
    const fs::path file = folder_.path() / "device.dat";
    // Inside this class Arrange is also the name of this method. Arrange::kNothing still means the
    // enum, because a name in front of :: is looked up among types and namespaces and functions
    // are passed over.
    switch (GetParam().arrange) {
      case Arrange::kNothing:
        break;
      case Arrange::kOldFile:
        WriteFile(file, "old");
        break;
      case Arrange::kReadOnlyFile:
        // The content goes in before the attribute is set, since a read-only file could not be
        // written any more.
        WriteFile(file, "old");
        ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
        break;
      case Arrange::kFileInUse:
        WriteFile(file, "old");
        // The hold comes after the write, because the handle shares nothing but reading and would
        // make the write fail.
        held_.emplace(file);
        break;
      case Arrange::kFolder:
        fs::create_directory(file);
        break;
      case Arrange::kMissingFolder:
        // The "missing" folder is deliberately not created here, so the path returned lacks its
        // parent.
        return folder_.path() / "missing" / "device.dat";
    }
    return file;
  }
  // What the file holds afterwards, the attribute taken off so the folder
  // can be removed.
  std::string Content(const fs::path& file) {
    // Reading the content also undoes the arrangement: the hold is released and the read-only
    // attribute cleared. A test that still needs either one has to set it up again afterwards.
    held_.reset();
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A folder, a missing file and a missing parent folder all read as "(none)", so "nothing
    // changed" can be compared as text for those rows too.
    return fs::is_regular_file(file) ? ReadFile(file) : std::string("(none)");
  }

  // Members are destroyed in reverse order, so held_ closes its handle before folder_ goes. With
  // the two swapped, the file would still be open when the folder is cleaned up.
  test_support::TemporaryFolder folder_{"tarvo-windows-save"};
  std::optional<HeldOpen> held_;
};

TEST_P(WindowsSaveTest, SavesAsCreateOrTruncateWouldOrLeavesAll) {
  const SaveRow& row = GetParam();
  const fs::path file = Arrange();
  // Without a handle really held, the save would meet an ordinary file and the row would test
  // something else.
  if (row.arrange == Arrange::kFileInUse) {
    ASSERT_TRUE(held_->held());
  }
  // Content lifts the hold and the attribute, so the two steps that follow put them back before
  // the save. For read_only_file, before is "old", the attribute is set again, SaveFile returns
  // false, and the file must still read "old".
  const std::string before = Content(file);
  if (row.arrange == Arrange::kFileInUse) {
    held_.emplace(file);
  }
  if (row.arrange == Arrange::kReadOnlyFile) {
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  EXPECT_EQ(SaveFile(file, Bytes(kNew)), row.saves);
  // This call also clears the hold and the attribute once more. It therefore has to come after
  // SaveFile, which must meet the obstacle.
  EXPECT_EQ(Content(file), row.saves ? std::string(kNew) : before);
  EXPECT_EQ(TemporaryFilesLeft(folder_.path()), "");
}

TEST_P(WindowsSaveTest, TheOutputsReportTheReasonInLinuxWords) {
  const SaveRow& row = GetParam();
  const fs::path file = Arrange();
  // An empty result means the file was saved; otherwise the result is the message itself. For
  // read_only_file it is SaveFailureText of the path followed by " ( Permission denied )".
  const std::string result = SaveOutputFile(file, Bytes(kNew));
  const std::string reason = row.output_reason;
  if (reason.empty()) {
    EXPECT_EQ(result, "");
    EXPECT_EQ(Content(file), kNew);
  } else {
    EXPECT_EQ(result, SaveFailureText(file.string()) + " ( " + reason + " )");
  }
  held_.reset();
  EXPECT_EQ(TemporaryFilesLeft(folder_.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowsSaveTest, ::testing::ValuesIn(kRows), test_support::RowName());

TEST(WindowsSave, ATemporaryFileOfAFinishedWriterIsRemovedAndOneOfOursKept) {
  test_support::TemporaryFolder folder("tarvo-windows-leftovers");
  // Far beyond the process ids Windows hands out.
  WriteFile(folder.path() / ".device.dat.tmp-2147483632-0", "dead");
  WriteFile(folder.path() / TemporaryName("other.dat", 0), "ours");
  // The save itself does the clearing up, so both temporary files have to lie in the folder before
  // it runs.
  ASSERT_TRUE(SaveFile(folder.path() / "device.dat", Bytes(kNew)));
  EXPECT_FALSE(fs::exists(folder.path() / ".device.dat.tmp-2147483632-0"));
  EXPECT_TRUE(fs::exists(folder.path() / TemporaryName("other.dat", 0)));
}

TEST(WindowsFolderLock, ASecondHolderWaitsItsPatienceThenGetsTheLockOnceFree) {
  test_support::TemporaryFolder folder("tarvo-windows-lock");
  // The optional lets reset() release the lock in the middle of the test, while the folder stays.
  // std::in_place builds the lock inside it, with no move or copy.
  std::optional<FolderLock> first(std::in_place, folder.path());
  ASSERT_TRUE(first->Locked()) << first->Failure();
  {
    // The wait is kept to 50 ms because first holds the lock throughout and waiting longer could
    // not help. The inner block ends this attempt before first lets go.
    const FolderLock second(folder.path(), std::chrono::milliseconds(50));
    EXPECT_FALSE(second.Locked());
    EXPECT_EQ(second.Failure(), folder.path().string() + ": gesperrt");
  }
  first.reset();
  // The same patience as before is enough now that first is gone, so the earlier failure came from
  // the holder and not from the short wait.
  const FolderLock third(folder.path(), std::chrono::milliseconds(50));
  EXPECT_TRUE(third.Locked()) << third.Failure();
  const FolderLock missing(folder.path() / "missing", std::chrono::milliseconds(50));
  EXPECT_FALSE(missing.Locked());
}

TEST(WindowsProcess, OurOwnProcessRunsAndNoneHasIdZero) {
  // Windows gives the id as an unsigned DWORD; the cast brings it to the type compared here.
  EXPECT_EQ(CurrentProcessId(), static_cast<long>(::GetCurrentProcessId()));
  EXPECT_TRUE(ProcessAlive(CurrentProcessId()));
  EXPECT_FALSE(ProcessAlive(0));
}

// In the two variables nullopt stands for one that is not set, in the two results for no folder
// found.
struct FolderRow {
  const char* name;
  std::optional<std::string> appdata;
  std::optional<std::string> localappdata;
  std::optional<std::string> config;
  std::optional<std::string> data;
};

void PrintTo(const FolderRow& row, std::ostream* out) {
  *out << row.name;
}

class WindowsUserFolderTest : public ::testing::TestWithParam<FolderRow> {};

TEST_P(WindowsUserFolderTest, EachFolderFromItsOwnVariable) {
  const FolderRow& row = GetParam();
  test_support::EnvironmentGuard environment;
  environment.Set("APPDATA", row.appdata);
  environment.Set("LOCALAPPDATA", row.localappdata);
  // Turning the paths into text makes the comparison exact, backslashes included, and keeps "no
  // folder" apart from an empty path.
  const auto text = [](const std::optional<fs::path>& path) {
    return path ? std::optional<std::string>(path->string()) : std::nullopt;
  };
  EXPECT_EQ(text(UserConfigFolder()), row.config);
  EXPECT_EQ(text(UserDataFolder()), row.data);
  // The vendor folder lies directly below the config folder, and without a config folder there is
  // none either. LOCALAPPDATA plays no part in it.
  EXPECT_EQ(text(VendorConfigFolder()),
            row.config ? std::optional<std::string>(*row.config + "\\Velmar") : std::nullopt);
}

// The relative_ignored row shows that the variables are judged separately: "AppData" gives no
// config folder, yet "C:\Local" still gives the data folder. The share row shows that a network
// path counts as absolute.
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowsUserFolderTest,
    ::testing::Values(FolderRow{"both_set", "C:\\Users\\a\\AppData\\Roaming", "C:\\Users\\a\\AppData\\Local",
                                "C:\\Users\\a\\AppData\\Roaming", "C:\\Users\\a\\AppData\\Local"},
                      FolderRow{"unset", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                      FolderRow{"relative_ignored", "AppData", "C:\\Local", std::nullopt, "C:\\Local"},
                      FolderRow{"share", "\\\\server\\profiles\\a", std::nullopt, "\\\\server\\profiles\\a",
                                std::nullopt}),
    test_support::RowName());

}  // namespace
}  // namespace tarvo::common
