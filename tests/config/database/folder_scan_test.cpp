/*
 * Checks how changes to the database folder are found and how a path into it is carried along. A
 * fixture builds a small tree on disk; a test scans it, lets a table row alter the disk, scans
 * again and compares the differences as short text lines. The first scan has to come before the
 * change, and the files are dated back before either scan, because a rewrite of equal size shows
 * in the time stamp alone. The last table needs no disk: it hands a ready-made set of changes to
 * FollowPath and checks whether a path is kept, moved or dropped.
 */
#include "config/database/folder_scan.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/database/database_test_support.h"

namespace tarvo::database {
namespace {

namespace fs = std::filesystem;
using test_support::TempWorkingDirectory;

// The stream is a temporary that closes at the end of the statement, so the text is written out
// before the next scan. An existing file is replaced; the parent folder must already exist, and a
// failed open is not reported.
void WriteFile(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every change of a snapshot as one short line, in the lists' order.
std::vector<std::string> Describe(const FolderChanges& changes) {
  // The order of the blocks is part of each row's expectation: locations before encoders before
  // files, and within the first two added, removed, renamed. That is why a replaced location is
  // expected as "+location Berg" first and "-location Tal" second.
  std::vector<std::string> lines;
  for (const auto& name : changes.added_locations) {
    lines.push_back("+location " + name);
  }
  for (const auto& name : changes.removed_locations) {
    lines.push_back("-location " + name);
  }
  for (const auto& [from, to] : changes.renamed_locations) {
    lines.push_back("location " + from + " -> " + to);
  }
  for (const auto& ref : changes.added_encoders) {
    lines.push_back("+encoder " + ref.location + "/" + ref.encoder);
  }
  for (const auto& ref : changes.removed_encoders) {
    lines.push_back("-encoder " + ref.location + "/" + ref.encoder);
  }
  for (const auto& [from, to] : changes.renamed_encoders) {
    lines.push_back("encoder " + from.location + "/" + from.encoder + " -> " + to.location + "/" +
                    to.encoder);
  }
  for (const auto& file : changes.changed_files) {
    lines.push_back("file " + file.encoder.location + "/" + file.encoder.encoder + "/" + file.file_name);
  }
  return lines;
}

// Hochberg/Enc1 with a device, a preset and a connection file, Hochberg/Enc2
// with its connection only, Tal/EncA with a device file. Every file is dated
// an hour back, so a rewrite in the same clock tick still moves its stamp.
class FolderScanFixture {
 public:
  FolderScanFixture() {
    const fs::path enc1 = work_.MakeEncoder("Hochberg", "Enc1");
    WriteFile(enc1 / "device.dat", std::string(296, 'd'));
    WriteFile(enc1 / "Preset-6.dat", std::string(200, 'p'));
    WriteFile(enc1 / "tcp.txt", "TCP/IP\r\n");
    WriteFile(work_.MakeEncoder("Hochberg", "Enc2") / "tcp.txt", "COM1\r\n");
    WriteFile(work_.MakeEncoder("Tal", "EncA") / "device.dat", std::string(296, 'a'));
    // One stamp for all files, set after the last write, since writing would move it again. Names,
    // sizes and stamps are then known, and any file a row writes later stands out by about an
    // hour.
    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(work_.Data())) {
      if (entry.is_regular_file()) {
        fs::last_write_time(entry.path(), an_hour_ago);
      }
    }
  }
  const fs::path& Data() const { return data_; }
  FolderSnapshot Scan() const { return ScanFolder(database_); }
  const TempWorkingDirectory& Work() const { return work_; }

 private:
  // The order matters: members are initialised as declared, and both data_ and database_ read
  // work_. The database gets the working directory, while data_ is the LocationData folder inside
  // it.
  TempWorkingDirectory work_;
  fs::path data_ = work_.Data();
  LocationDatabase database_{work_.path()};
};

struct ScanRow {
  const char* name;
  // The fixture is handed over as const, so a row can alter the disk but not the paths or the
  // database that both scans use.
  std::function<void(const FolderScanFixture&)> change;
  std::vector<std::string> expected;
};

class CompareSnapshotsTable : public testing::TestWithParam<ScanRow> {};

TEST_P(CompareSnapshotsTable, FindsWhatHappenedOnDisk) {
  const FolderScanFixture fixture;
  // This snapshot must be taken before the row's change runs, or both scans would see the same
  // tree and every row would look unchanged.
  const FolderSnapshot before = fixture.Scan();
  GetParam().change(fixture);
  const FolderChanges changes = CompareSnapshots(before, fixture.Scan());
  EXPECT_EQ(Describe(changes), GetParam().expected);
  // Empty() is checked apart from the lines, so it must be true for rows that expect none and
  // false for all others.
  EXPECT_EQ(changes.Empty(), GetParam().expected.empty());
}

INSTANTIATE_TEST_SUITE_P(
    FolderScan, CompareSnapshotsTable,
    testing::Values(
        ScanRow{"nothing_changed", [](const FolderScanFixture&) {}, {}},
        // Only folders below LocationData and files in encoder folders count.
        ScanRow{"stray_files_ignored",
                [](const FolderScanFixture& f) {
                  WriteFile(f.Data() / "notes.txt", "x");
                  WriteFile(f.Data() / "Hochberg" / "notes.txt", "x");
                },
                {}},
        ScanRow{"location_added",
                [](const FolderScanFixture& f) { fs::create_directory(f.Data() / "Neu"); },
                {"+location Neu"}},
        ScanRow{"location_removed",
                [](const FolderScanFixture& f) { fs::remove_all(f.Data() / "Tal"); },
                {"-location Tal"}},
        ScanRow{"location_renamed",
                [](const FolderScanFixture& f) { fs::rename(f.Data() / "Tal", f.Data() / "Talstation"); },
                {"location Tal -> Talstation"}},
        // A location that went and a different one that came are no rename.
        ScanRow{"location_replaced_by_another",
                [](const FolderScanFixture& f) {
                  // MakeEncoder creates Berg and Berg/EncB together, yet one line is expected for
                  // each location. Encoders that come or go with their whole location are not
                  // listed on their own.
                  fs::remove_all(f.Data() / "Tal");
                  f.Work().MakeEncoder("Berg", "EncB");
                },
                {"+location Berg", "-location Tal"}},
        ScanRow{"encoder_added",
                [](const FolderScanFixture& f) { f.Work().MakeEncoder("Hochberg", "Enc3"); },
                {"+encoder Hochberg/Enc3"}},
        ScanRow{"encoder_removed",
                [](const FolderScanFixture& f) { fs::remove_all(f.Data() / "Hochberg" / "Enc2"); },
                {"-encoder Hochberg/Enc2"}},
        ScanRow{"encoder_renamed",
                [](const FolderScanFixture& f) {
                  // Renaming a folder leaves the sizes and stamps of the files in it alone, so all
                  // three files of Enc1 are found again under Enc9.
                  fs::rename(f.Data() / "Hochberg" / "Enc1", f.Data() / "Hochberg" / "Enc9");
                },
                {"encoder Hochberg/Enc1 -> Hochberg/Enc9"}},
        // A file written within the moment of the rename: most files kept
        // their stamps, so it is the same encoder, its file changed under
        // the new name.
        ScanRow{"encoder_renamed_and_edited",
                [](const FolderScanFixture& f) {
                  // The rename has to come first, as the write goes to the new path. Two of three
                  // files, device.dat and tcp.txt, keep their stamps, so the rename is recognised
                  // and the third is reported under Enc9.
                  fs::rename(f.Data() / "Hochberg" / "Enc1", f.Data() / "Hochberg" / "Enc9");
                  WriteFile(f.Data() / "Hochberg" / "Enc9" / "Preset-6.dat", std::string(200, 'q'));
                },
                {"encoder Hochberg/Enc1 -> Hochberg/Enc9", "file Hochberg/Enc9/Preset-6.dat"}},
        // Fewer than half its files as they were: one went and another came.
        ScanRow{"encoder_renamed_and_mostly_rewritten",
                [](const FolderScanFixture& f) {
                  fs::rename(f.Data() / "Hochberg" / "Enc1", f.Data() / "Hochberg" / "Enc9");
                  // Both files keep their sizes of 200 and 296 bytes but get new stamps. That
                  // leaves tcp.txt, one of three, and no file lines are expected because Enc9 now
                  // counts as new.
                  WriteFile(f.Data() / "Hochberg" / "Enc9" / "Preset-6.dat", std::string(200, 'q'));
                  WriteFile(f.Data() / "Hochberg" / "Enc9" / "device.dat", std::string(296, 'e'));
                },
                {"+encoder Hochberg/Enc9", "-encoder Hochberg/Enc1"}},
        // The same file names written anew are another encoder, not a rename.
        ScanRow{"encoder_replaced_by_another",
                [](const FolderScanFixture& f) {
                  fs::remove_all(f.Data() / "Hochberg" / "Enc2");
                  // Name, text and size equal those of the file just removed; the stamp is new.
                  // None of the one file is as it was, so no rename is seen.
                  WriteFile(f.Work().MakeEncoder("Hochberg", "Enc3") / "tcp.txt", "COM1\r\n");
                },
                {"+encoder Hochberg/Enc3", "-encoder Hochberg/Enc2"}},
        // Same size: only the time stamp tells.
        ScanRow{"preset_file_changed",
                [](const FolderScanFixture& f) {
                  WriteFile(f.Data() / "Hochberg" / "Enc1" / "Preset-6.dat", std::string(200, 'q'));
                },
                {"file Hochberg/Enc1/Preset-6.dat"}},
        ScanRow{"preset_file_created_and_device_file_deleted",
                [](const FolderScanFixture& f) {
                  // A file created and a file deleted both appear as a plain "file" line; the line
                  // does not tell which happened. Tal/EncA loses its only file but its folder
                  // stays, so no "-encoder" line is expected.
                  WriteFile(f.Data() / "Hochberg" / "Enc2" / "Preset-1.dat", std::string(200, 'p'));
                  fs::remove(f.Data() / "Tal" / "EncA" / "device.dat");
                },
                {"file Hochberg/Enc2/Preset-1.dat", "file Tal/EncA/device.dat"}},
        ScanRow{"database_folder_removed",
                [](const FolderScanFixture& f) { fs::remove_all(f.Data()); },
                {"-location Hochberg", "-location Tal"}}),
    [](const testing::TestParamInfo<ScanRow>& row) { return std::string(row.param.name); });

TEST(FolderScan, SnapshotHoldsSizesOfEveryEncoderFile) {
  const FolderScanFixture fixture;
  const FolderSnapshot snapshot = fixture.Scan();
  // Enc1 and Enc2 share Hochberg, so three encoders make two locations. The lookups below use
  // at(), which throws for a missing name instead of adding an empty entry.
  ASSERT_EQ(snapshot.locations.size(), 2U);
  const EncoderFiles& enc1 = snapshot.locations.at("Hochberg").at("Enc1");
  EXPECT_EQ(enc1.size(), 3U);
  EXPECT_EQ(enc1.at("device.dat").size, 296U);
  EXPECT_EQ(enc1.at("Preset-6.dat").size, 200U);
  EXPECT_TRUE(snapshot.locations.at("Hochberg").at("Enc2").contains("tcp.txt"));
}

struct FollowRow {
  const char* name;
  // The three parts are location, encoder and preset number. A number of 0 means the encoder
  // itself, and an empty encoder name the location.
  NodePath path;
  // nullopt means that what the path named is gone.
  std::optional<NodePath> expected;
};

class FollowPathTable : public testing::TestWithParam<FollowRow> {};

TEST_P(FollowPathTable, FollowsRenamesAndDropsRemovals) {
  // Every row meets the same four changes; the path alone decides which of them applies. Nothing
  // is read from disk, so the names need not exist there.
  FolderChanges changes;
  changes.removed_locations = {"Tal"};
  changes.renamed_locations = {{"Alt", "Neu"}};
  changes.removed_encoders = {{"Hochberg", "Enc2"}};
  changes.renamed_encoders = {{{"Hochberg", "Enc1"}, {"Hochberg", "Enc9"}}};
  EXPECT_EQ(FollowPath(GetParam().path, changes), GetParam().expected);
}

// An encoder's rename counts within its own location: Hochberg/Enc1 becomes Enc9 and keeps preset
// 6, while Alt/Enc1 becomes Neu/Enc1 with its encoder name unchanged. Tal/EncA is dropped through
// its location, though it is not among the removed encoders.
INSTANTIATE_TEST_SUITE_P(
    FolderScan, FollowPathTable,
    testing::Values(
        FollowRow{"untouched_preset", {"Hochberg", "Enc3", 6}, NodePath{"Hochberg", "Enc3", 6}},
        FollowRow{"preset_of_renamed_encoder", {"Hochberg", "Enc1", 6}, NodePath{"Hochberg", "Enc9", 6}},
        FollowRow{"encoder_of_renamed_location", {"Alt", "Enc1", 0}, NodePath{"Neu", "Enc1", 0}},
        FollowRow{"renamed_location", {"Alt", "", 0}, NodePath{"Neu", "", 0}},
        FollowRow{"removed_encoder", {"Hochberg", "Enc2", 3}, std::nullopt},
        FollowRow{"encoder_of_removed_location", {"Tal", "EncA", 0}, std::nullopt},
        FollowRow{"removed_location", {"Tal", "", 0}, std::nullopt}),
    [](const testing::TestParamInfo<FollowRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tarvo::database
