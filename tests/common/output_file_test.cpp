// An output file (metrics, a report) is replaced whole or left alone, and
// never written through a link into a file it does not name.
#include "common/output_file.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/file_save.h"
#include "row_name.h"
#include "support/temporary_folder.h"
#include "support/unprivileged.h"

namespace tarvo::common {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

constexpr std::string_view kNew = "tarvo_encoder_up 1\n";

// Makes a view without copying, so the text has to stay alive until the save is done.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Answers the number of a process that has just ended, for use in the name of a leftover file. The
// child must be waited for: until then it remains as a zombie and its number still counts as an
// existing process.
long EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return child;
}

struct OutputRow {
  std::string name;
  // Prepares the folder and answers the path to save to.
  std::function<fs::path(const fs::path& folder)> arrange;
  // A row with a reason expects the full answer: the failure text for the path, then " ( ", the
  // reason and " )".
  std::string reason;  // in the answer's brackets; empty: saved
  // What must hold afterwards; answers what is wrong, or nothing.
  std::function<std::string(const fs::path& folder)> check;
};
// Lets GoogleTest show a row by its name, as the function objects in it have no readable form.
void PrintTo(const OutputRow& row, std::ostream* out) {
  *out << row.name;
}

// GoogleTest builds a new fixture object for each row, so every row starts in a folder of its own
// and sees nothing of the others.
class OutputFileTest : public ::testing::TestWithParam<OutputRow> {
 protected:
  test_support::TemporaryFolder folder_{"output-file"};
};

TEST_P(OutputFileTest, SavesOrRefusesWithTheReason) {
  const OutputRow& row = GetParam();
  const fs::path path = row.arrange(folder_.path());
  const std::string answer = SaveOutputFile(path, Bytes(kNew));
  if (row.reason.empty()) {
    EXPECT_EQ(answer, "");
  } else {
    EXPECT_EQ(answer, SaveFailureText(path.string()) + " ( " + row.reason + " )");
  }
  // Runs after refusals too, since a refused save must also leave the folder as the row expects.
  EXPECT_EQ(row.check(folder_.path()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OutputFileTest,
    ::testing::Values(
        OutputRow{"a new file", [](const fs::path& folder) { return folder / "m.prom"; }, "",
                  [](const fs::path& folder) {
                    return ReadFile(folder / "m.prom") == kNew ? ""
                                                               : "content " + ReadFile(folder / "m.prom");
                  }},
        OutputRow{"an old file is replaced, its mode kept",
                  [](const fs::path& folder) {
                    // The mode is set by a separate chmod because the one given at creation
                    // depends on the umask.
                    WriteFile(folder / "m.prom", "old\n");
                    ::chmod((folder / "m.prom").c_str(), 0640);
                    return folder / "m.prom";
                  },
                  "",
                  [](const fs::path& folder) -> std::string {
                    struct stat status {};
                    ::stat((folder / "m.prom").c_str(), &status);
                    // st_mode also holds the file type; 07777 keeps just the permission bits and
                    // the set-id and sticky bits.
                    if ((status.st_mode & 07777) != 0640) {
                      return "mode changed";
                    }
                    return ReadFile(folder / "m.prom") == kNew ? "" : "not replaced";
                  }},
        OutputRow{"a folder that is not there",
                  [](const fs::path& folder) { return folder / "nowhere" / "m.prom"; },
                  "Ordner nicht vorhanden",
                  [](const fs::path& folder) { return fs::exists(folder / "nowhere") ? "folder made" : ""; }},
        OutputRow{"a device reached through a link is written as it is",
                  [](const fs::path& folder) {
                    // A link is accepted here because it leads to a device, which can only be
                    // written to and not replaced. One that leads to an ordinary file is refused,
                    // as OutputFileLinkTest shows.
                    fs::create_symlink("/dev/null", folder / "m.prom");
                    return folder / "m.prom";
                  },
                  "",
                  [](const fs::path& folder) {
                    return fs::is_symlink(folder / "m.prom") ? "" : "the link was replaced";
                  }},
        OutputRow{"what killed writers left beside it goes",
                  [](const fs::path& folder) {
                    // The process number in the name tells whether the writer still lives. This
                    // one has ended, so its file may go.
                    WriteFile(folder / (".m.prom.tmp-" + std::to_string(EndedProcess()) + "-0"), "half");
                    // The parent process is still running, so its file has to be treated as work
                    // in progress and kept.
                    WriteFile(folder / (".m.prom.tmp-" + std::to_string(::getppid()) + "-0"), "busy");
                    return folder / "m.prom";
                  },
                  "",
                  [](const fs::path& folder) -> std::string {
                    int left = 0;
                    for (const auto& entry : fs::directory_iterator(folder)) {
                      // Counts what the save itself may have left as well: 2 would mean that
                      // nothing was cleared, 0 that the live writer's file went too.
                      left += entry.path().filename().string().starts_with(".m.prom.tmp-") ? 1 : 0;
                    }
                    return left == 1 ? "" : std::to_string(left) + " temporary files, not the live one alone";
                  }}),
    test_support::RowName());

TEST(OutputFileLinkTest, ALinkIsRefusedNamingItsTargetAndNothingIsWrittenThere) {
  test_support::TemporaryFolder folder("output-link");
  // Runs once with a target that exists and once with a dangling link. Separate names keep the
  // second pass from meeting the files of the first.
  for (const bool target_exists : {true, false}) {
    const fs::path target = folder.path() / (target_exists ? "device.dat" : "made.dat");
    const fs::path link = folder.path() / (target_exists ? "a.prom" : "b.prom");
    if (target_exists) {
      WriteFile(target, "record");
    }
    // The target is given as a full path, and the refusal is expected to quote it in that form.
    fs::create_symlink(target, link);
    EXPECT_EQ(SaveOutputFile(link, Bytes(kNew)), SaveFailureText(link.string()) +
                                                     " ( symbolischer Link auf '" + target.string() +
                                                     "'; nicht überschrieben )");
    // For the dangling link this shows that the target was not created by opening through the
    // link.
    EXPECT_EQ(fs::exists(target), target_exists);
    if (target_exists) {
      EXPECT_EQ(ReadFile(target), "record");
    }
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

TEST(OutputFileReaderTest, AReaderNeverSeesTheFileEmpty) {
  // A reader that opened the old file keeps reading it whole: the new one
  // is another file put in its place, never the old one cut to nothing.
  test_support::TemporaryFolder folder("output-reader");
  const fs::path path = folder.path() / "m.prom";
  WriteFile(path, "old content\n");
  // Opened before the save, so the descriptor stays tied to the old file whatever the path names
  // later.
  const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(SaveOutputFile(path, Bytes(kNew)), "");
  char buffer[64] = {};
  // The first read happens after the save. Had the old file been truncated and rewritten, this
  // would return the new content or nothing.
  const ssize_t got = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  // A failed read gives -1, which as an unsigned length would be enormous, so it is turned into an
  // empty string.
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "old content\n");
  // The path leads to the new file while the open descriptor still delivered the old one: two
  // files, not one rewritten.
  EXPECT_EQ(ReadFile(path), kNew);
}

TEST(OutputFileFolderTest, AFolderThatMayNotBeWrittenRefusesAndLeavesTheFile) {
  test_support::TemporaryFolder folder("output-folder");
  const fs::path inner = folder.path() / "textfile";
  fs::create_directories(inner);
  const fs::path path = inner / "m.prom";
  WriteFile(path, "old\n");
  // The other user is made owner of the file and of both folders, so only the mode set next stands
  // in the way. That mode has no write bit for the owner either.
  for (const fs::path& owned : {folder.path(), inner, path}) {
    ASSERT_EQ(::chown(owned.c_str(), test_support::UnprivilegedUser(), test_support::UnprivilegedGroup()), 0);
  }
  // The file may be written, its folder not: the old fallback truncated it
  // in place.
  ASSERT_EQ(::chmod(inner.c_str(), 0555), 0);
  // The comparison is made inside and only its outcome is returned as text: empty for the expected
  // answer, otherwise the answer received.
  const auto result = test_support::RunUnprivileged([&path]() -> std::string {
    const std::string answer = SaveOutputFile(path, Bytes(kNew));
    const std::string expected =
        SaveFailureText(path.string()) + " ( Ordner nicht beschreibbar: Permission denied )";
    return answer == expected ? "" : "answered '" + answer + "'";
  });
  ::chmod(inner.c_str(), 0755);
  // The folder has its write permission back by now, so it can be cleaned up even when the test is
  // skipped.
  if (!result.ran) {
    GTEST_SKIP() << result.text;
  }
  EXPECT_EQ(result.text, "");
  // Refusing is not enough: the old content must be whole although the file itself was writable
  // for that user.
  EXPECT_EQ(ReadFile(path), "old\n");
}

}  // namespace
}  // namespace tarvo::common
