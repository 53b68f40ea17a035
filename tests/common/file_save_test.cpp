/*
 * Checks that SaveFile behaves like creating or truncating a file, whatever stands at the path,
 * and that ReadFileStart keeps to its limit. Each row arranges a folder, saves kNew to the path it
 * answers and checks the result, inside RunUnprivileged so that file modes take effect. Faults
 * travel back as text, and an empty text means success. A separate test compares inode numbers to
 * show that a plain file is replaced and not rewritten.
 */
#include "common/file_save.h"

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "row_name.h"
#include "support/temporary_folder.h"
#include "support/unprivileged.h"

namespace tarvo::common {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

constexpr std::string_view kNew = "new content";

// The span only points into `text`, so the characters must outlive its use; kNew does, being a
// constant over a literal.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Answers 0 when the path cannot be examined. Links are followed, so the number is that of the
// file they lead to.
ino_t Inode(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

unsigned Mode(const fs::path& path) {
  return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
}

// Each row prepares a folder, saves to the path `arrange` answers and checks
// the outcome, all as a user whom permissions bind. `check` answers what is
// wrong, or nothing.
struct SaveRow {
  const char* name;
  // Answers a path relative to the folder; the test joins the two. Plain function pointers suffice
  // because the rows' lambdas capture nothing.
  fs::path (*arrange)(const fs::path& folder);
  bool saves;
  std::string (*check)(const fs::path& folder);
};

// `what` names the condition that should hold. The trailing separator lets several results be
// joined with +, and the sum is empty only if all of them hold.
std::string Expect(bool holds, const std::string& what) {
  return holds ? std::string() : what + "; ";
}

// Searches subfolders as well, since a temporary file may lie beside a link's target and not in
// the top folder.
std::string TemporaryFilesLeft(const fs::path& folder) {
  std::string found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
      found += "left behind: " + entry.path().string() + "; ";
    }
  }
  return found;
}

const SaveRow kRows[] = {
    {"new file in a writable folder", [](const fs::path&) { return fs::path("new.dat"); }, true,
     [](const fs::path& f) {
       // The test sets the umask to 022, so a new file asked for with 0666 ends up as 0644.
       return Expect(ReadFile(f / "new.dat") == kNew, "content") +
              Expect(Mode(f / "new.dat") == 0644, "mode from the umask");
     }},
    {"existing file replaced, mode kept",
     [](const fs::path& f) {
       WriteFile(f / "old.dat", "old");
       // 0640 differs from the 0644 a new file would get, so a replacement that lost the old mode
       // is noticed.
       fs::permissions(f / "old.dat", static_cast<fs::perms>(0640));
       return fs::path("old.dat");
     },
     true,
     [](const fs::path& f) {
       return Expect(ReadFile(f / "old.dat") == kNew, "content") +
              Expect(Mode(f / "old.dat") == 0640, "mode kept");
     }},
    {"symbolic link: the file it leads to is written",
     [](const fs::path& f) {
       fs::create_directory(f / "shared");
       WriteFile(f / "shared/device.dat", "old");
       // A relative link is resolved from the folder that holds it, not from the working
       // directory.
       fs::create_symlink("shared/device.dat", f / "link.dat");
       return fs::path("link.dat");
     },
     true,
     [](const fs::path& f) {
       // Renaming over the link's own path would turn the link into a plain file and leave the
       // target old, hence both checks.
       return Expect(fs::is_symlink(f / "link.dat"), "link kept") +
              Expect(ReadFile(f / "shared/device.dat") == kNew, "target content");
     }},
    {"dangling link: the file it names is created",
     [](const fs::path& f) {
       fs::create_symlink("missing.dat", f / "link.dat");
       return fs::path("link.dat");
     },
     true,
     [](const fs::path& f) {
       return Expect(fs::is_symlink(f / "link.dat"), "link kept") +
              Expect(ReadFile(f / "missing.dat") == kNew, "target created");
     }},
    {"read-only file is refused",
     [](const fs::path& f) {
       WriteFile(f / "ro.dat", "old");
       // The folder stays writable, so a rename would be possible here; the refusal has to come
       // from the mode of the file itself.
       fs::permissions(f / "ro.dat", static_cast<fs::perms>(0444));
       return fs::path("ro.dat");
     },
     false, [](const fs::path& f) { return Expect(ReadFile(f / "ro.dat") == "old", "old content kept"); }},
    {"writable file in a read-only folder is written in place",
     [](const fs::path& f) {
       fs::create_directory(f / "ro");
       WriteFile(f / "ro/device.dat", "old old old");
       // The mode is taken away only after the file exists. From then on no name can be added to
       // the folder, which rules out a temporary file with a rename and leaves only writing to the
       // existing file.
       fs::permissions(f / "ro", static_cast<fs::perms>(0555));
       return fs::path("ro/device.dat");
     },
     true, [](const fs::path& f) { return Expect(ReadFile(f / "ro/device.dat") == kNew, "content"); }},
    {"new file in a read-only folder is refused",
     [](const fs::path& f) {
       fs::create_directory(f / "ro");
       fs::permissions(f / "ro", static_cast<fs::perms>(0555));
       return fs::path("ro/new.dat");
     },
     false, [](const fs::path& f) { return Expect(!fs::exists(f / "ro/new.dat"), "nothing created"); }},
    {"missing folder is refused", [](const fs::path&) { return fs::path("nowhere/new.dat"); }, false,
     [](const fs::path& f) { return Expect(!fs::exists(f / "nowhere"), "no folder made"); }},
    {"folder in the way is refused",
     [](const fs::path& f) {
       // The inner folder makes it visible if the one in the way was removed or emptied.
       fs::create_directories(f / "device.dat/keep");
       return fs::path("device.dat");
     },
     false, [](const fs::path& f) { return Expect(fs::exists(f / "device.dat/keep"), "folder kept"); }},
    {"hard link: every name sees the new content",
     [](const fs::path& f) {
       // A rename would give a.dat a new file and leave b.dat on the old one, so content seen
       // through b.dat proves that the shared file was written.
       WriteFile(f / "a.dat", "old");
       fs::create_hard_link(f / "a.dat", f / "b.dat");
       return fs::path("a.dat");
     },
     true, [](const fs::path& f) { return Expect(ReadFile(f / "b.dat") == kNew, "other name updated"); }},
};

class SaveFileTest : public ::testing::TestWithParam<SaveRow> {};

TEST_P(SaveFileTest, BehavesAsCreateOrTruncate) {
  const test_support::TemporaryFolder folder("file-save");
  // An empty path means there is no folder; the later joins would then name places relative to the
  // working directory.
  ASSERT_FALSE(folder.path().empty());
  ASSERT_EQ(
      ::chown(folder.path().c_str(), test_support::UnprivilegedUser(), test_support::UnprivilegedGroup()), 0);
  const SaveRow row = GetParam();
  const fs::path root = folder.path();
  const auto result = test_support::RunUnprivileged([&row, &root]() -> std::string {
    ::umask(022);
    const fs::path target = row.arrange(root);
    const bool saved = SaveFile(root / target, Bytes(kNew));
    // The text states what really happened, so a row that should have been refused but was not
    // reports "saved". The row's own check runs in either case.
    std::string wrong = Expect(saved == row.saves, saved ? "saved" : "not saved") + row.check(root);
    // Let the parent clean up what the row made read-only.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      // Entries cannot be removed from a folder without write permission, so the rows with a 0555
      // folder would otherwise stay behind. This comes after the row's check, which must see the
      // modes as saved.
      if (entry.is_directory()) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      }
    }
    return wrong + TemporaryFilesLeft(root);
  });
  // If the function could not be run as the other user, there is no result to judge, and the text
  // gives the reason.
  if (!result.ran) {
    GTEST_SKIP() << result.text;
  }
  EXPECT_EQ(result.text, "");
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveFileTest, ::testing::ValuesIn(kRows), test_support::RowName());

// The normal case must be the safe one: the old file is never opened for
// writing, so a crash leaves it whole. A new inode shows the rename (both
// exist at once, so the number cannot be reused).
TEST(SaveFile, ReplacesAPlainFileByRenaming) {
  const test_support::TemporaryFolder folder("file-save");
  const fs::path path = folder.path() / "device.dat";
  WriteFile(path, "old");
  // Must be read before saving, as the path leads to the new file afterwards.
  const ino_t before = Inode(path);
  ASSERT_TRUE(SaveFile(path, Bytes(kNew)));
  EXPECT_EQ(ReadFile(path), kNew);
  EXPECT_NE(Inode(path), before);
}

TEST(ReadFileStart, ReadsUpToTheLimitAndNothingForAMissingFile) {
  const test_support::TemporaryFolder folder("file-read");
  WriteFile(folder.path() / "f", "abcdef");
  // Of the six bytes only the first four are answered; the limit of 100 below gives all six
  // without padding.
  EXPECT_EQ(ReadFileStart(folder.path() / "f", 4), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
  EXPECT_EQ(ReadFileStart(folder.path() / "f", 100)->size(), 6u);
  EXPECT_FALSE(ReadFileStart(folder.path() / "missing", 4).has_value());
  // A folder can be named but not read as a file, and gives nothing, just like a missing path.
  EXPECT_FALSE(ReadFileStart(folder.path(), 4).has_value());
}

}  // namespace
}  // namespace tarvo::common
