/*
 * Checks the two decisions that keep a save from touching a file needlessly. The table hands
 * DecideSave byte images of a file and of a window, built in memory from short texts, so it needs
 * no disk. The test after it works in a real folder: it saves through the writers of
 * LocationDatabase and compares file identities and contents between saves. ReadFileContent
 * supplies those contents, and its answer where there is no file is checked last.
 */
#include "config/database/loaded_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/database/database_test_support.h"
#include "config/database/location_database.h"

namespace tarvo::database {
namespace {

namespace fs = std::filesystem;
using test_support::TempWorkingDirectory;

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Returning the bytes makes a FileContent that holds a value. The rows write std::nullopt where
// the file does not exist, which is not the same as an empty file.
FileContent Content(std::string_view text) {
  return Bytes(text);
}

struct DecideRow {
  const char* name;
  FileContent loaded;     // the file when it was read
  std::string shown;      // the window's image right after reading
  std::string new_image;  // the window's image now
  FileContent now;        // the file now
  SaveStep expected;
};

class DecideSaveTable : public testing::TestWithParam<DecideRow> {};

TEST_P(DecideSaveTable, Decides) {
  const DecideRow& row = GetParam();
  // For edited_file_changed_outside the window showed A, now holds C, and the file went from A to
  // B: both sides moved, so the expected step is kAskFirst.
  const LoadedFile loaded{"Preset-6.dat", row.loaded, Bytes(row.shown)};
  EXPECT_EQ(DecideSave(loaded, Bytes(row.new_image), row.now), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    LoadedFile, DecideSaveTable,
    testing::Values(
        DecideRow{"values_as_loaded_file_untouched", Content("A"), "A", "A", Content("A"),
                  SaveStep::kNothingToWrite},
        // Only looked at: another window's change stays on disk.
        DecideRow{"values_as_loaded_file_changed_outside", Content("A"), "A", "A", Content("B"),
                  SaveStep::kNothingToWrite},
        // A short file shows as a full record: unchanged values still write nothing.
        DecideRow{"short_file_values_as_shown", Content("A"), "A0", "A0", Content("A"),
                  SaveStep::kNothingToWrite},
        DecideRow{"edited_file_untouched", Content("A"), "A", "C", Content("A"), SaveStep::kWrite},
        DecideRow{"edited_file_changed_outside", Content("A"), "A", "C", Content("B"), SaveStep::kAskFirst},
        DecideRow{"edited_file_deleted_outside", Content("A"), "A", "C", std::nullopt, SaveStep::kAskFirst},
        DecideRow{"edited_file_already_holds_the_values", Content("A"), "A", "C", Content("C"),
                  SaveStep::kNothingToWrite},
        DecideRow{"missing_file_first_save", std::nullopt, "A", "A", std::nullopt, SaveStep::kWrite},
        DecideRow{"missing_file_created_outside", std::nullopt, "A", "A", Content("B"), SaveStep::kAskFirst}),
    [](const testing::TestParamInfo<DecideRow>& row) { return std::string(row.param.name); });

// A zero identity is reported here with its path. Two zeros would compare equal and pass for an
// untouched file.
std::uint64_t IdentityOf(const fs::path& path) {
  const std::uint64_t identity = test_support::FileIdentity(path);
  EXPECT_NE(identity, 0U) << path;
  return identity;
}

// Each kind of file the database writes is left alone, the very same file,
// when it already holds the bytes, and replaced when it does not.
TEST(SaveFileIfDifferent, TouchesOnlyFilesWhoseBytesDiffer) {
  TempWorkingDirectory work;
  const fs::path folder = work.MakeEncoder("Hochberg", "Enc1");
  const LocationDatabase database(work.path());
  const EncoderRef enc1{"Hochberg", "Enc1"};
  device::DeviceRecord device;
  device.Language = 1;
  device::PresetRecord preset;
  preset.PilotLevel = 6.8;
  link::ConnectionSettings connection;
  connection.IpAddress = "127.0.0.1";
  connection.TcpPort = "4001";
  connection.PortName = "TCP/IP";

  // The lambdas capture the records by reference, so what change() alters is what the next save()
  // of the same row writes.
  struct Kind {
    const char* file;
    std::function<bool()> save;
    std::function<void()> change;
  };
  const std::vector<Kind> kinds{
      {"device.dat", [&] { return database.SaveDeviceRecord(enc1, device); }, [&] { device.Language = 2; }},
      {"Preset-6.dat", [&] { return database.SavePresetRecord(enc1, 6, preset); },
       [&] { preset.PilotLevel = 7.3; }},
      {"tcp.txt", [&] { return database.WriteConnectionSettings(enc1, connection); },
       [&] { connection.TcpPort = "4002"; }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.file);
    ASSERT_TRUE(kind.save());
    const std::uint64_t first = IdentityOf(folder / kind.file);
    const auto content = ReadFileContent(folder / kind.file);
    ASSERT_TRUE(kind.save());
    // Equal contents could not tell a skipped write from a rewrite of the same bytes, so the
    // identity is compared.
    EXPECT_EQ(IdentityOf(folder / kind.file), first);
    kind.change();
    ASSERT_TRUE(kind.save());
    // The content was read before change(), so a difference shows that the third save reached the
    // disk.
    EXPECT_NE(ReadFileContent(folder / kind.file), content);
  }
}

TEST(ReadFileContent, FolderInPlaceOfTheFileIsNoFile) {
  TempWorkingDirectory work;
  const fs::path folder = work.MakeEncoder("Hochberg", "Enc1");
  // A folder takes the file's name, so the path exists but has no bytes to read. It must give the
  // same answer as the absent Preset-1.dat.
  fs::create_directories(folder / "device.dat");
  EXPECT_EQ(ReadFileContent(folder / "device.dat"), std::nullopt);
  EXPECT_EQ(ReadFileContent(folder / "Preset-1.dat"), std::nullopt);
}

}  // namespace
}  // namespace tarvo::database
