/*
 * The database is tested on its three kinds of disk content: the line-based tcp.txt, the folders
 * that stand for locations and encoders, and the binary record files. Parsing and formatting of
 * tcp.txt are checked on strings alone; the rest runs on real files. The DatabaseOnDisk fixture
 * gives each test a fresh working directory and a database on top of it. A test has to create the
 * encoder folder before it saves, because a save into a missing folder is expected to fail.
 */
#include "config/database/location_database.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/database/database_test_support.h"

namespace tarvo::database {
namespace {

using link::ConnectionSettings;
using test_support::AsText;
using test_support::ReadFile;
using test_support::TempWorkingDirectory;
using test_support::WriteFile;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// tcp.txt

struct ConnectionFileRow {
  std::string label;
  std::string content;
  // The members are initialized in the order port name, address, TCP port, speed, acknowledge. The
  // file has the address first, then the TCP port, then the port name, so the rows below list the
  // same values in two different orders.
  ConnectionSettings expected;
};

// GoogleTest prints the parameter of a failing test with this operator.
std::ostream& operator<<(std::ostream& out, const ConnectionFileRow& row) {
  return out << row.label;
}

class ConnectionFile : public testing::TestWithParam<ConnectionFileRow> {};

TEST_P(ConnectionFile, ReadsLinesWithTheirLimits) {
  ConnectionSettings settings;  // texts empty, SpeedIndex 3, ReadAck 2
  // Fields whose line is missing keep what the caller had in them, which is why 3 and 2 come back
  // in the rows for short files.
  ParseConnectionFile(GetParam().content, settings);
  EXPECT_EQ(settings.IpAddress, GetParam().expected.IpAddress);
  EXPECT_EQ(settings.TcpPort, GetParam().expected.TcpPort);
  EXPECT_EQ(settings.PortName, GetParam().expected.PortName);
  EXPECT_EQ(settings.SpeedIndex, GetParam().expected.SpeedIndex);
  EXPECT_EQ(settings.ReadAck, GetParam().expected.ReadAck);
}

// A text line holds 18 characters here; more spill over. In the last row the first 19 of 22
// characters become the address and the rest, "012", the TCP port. That moves everything down by
// one: "502" becomes the port name, "TCP/IP" is read as the speed and gives 0, and "1" becomes the
// acknowledge value. A numeric line that is present but blank gives 0, while an absent one keeps
// the old value.
INSTANTIATE_TEST_SUITE_P(
    LocationDatabase, ConnectionFile,
    testing::Values(
        ConnectionFileRow{"written by the original tools, CR LF",
                          "192.168.0.5\r\n4001\r\nTCP/IP\r\n4\r\n1\r\n",
                          {"TCP/IP", "192.168.0.5", "4001", 4, 1}},
        ConnectionFileRow{"LF only", "10.0.0.7\n\nCOM3\n0\n0\n", {"COM3", "10.0.0.7", "", 0, 0}},
        ConnectionFileRow{"no line end after the last line",
                          "1.2.3.4\r\n80\r\nCOM1\r\n5\r\n1",
                          {"COM1", "1.2.3.4", "80", 5, 1}},
        ConnectionFileRow{
            "numbers with blanks and trailing text", "a\nb\nc\n  2 baud\n-1x\n", {"c", "a", "b", 2, -1}},
        ConnectionFileRow{"numbers that are no numbers give 0", "a\nb\nc\nfast\n\n", {"c", "a", "b", 0, 0}},
        ConnectionFileRow{"missing numeric lines keep their values",
                          "10.0.0.1\r\n502\r\nTCP/IP\r\n",
                          {"TCP/IP", "10.0.0.1", "502", 3, 2}},
        ConnectionFileRow{"only an address", "10.0.0.1\r\n", {"", "10.0.0.1", "", 3, 2}},
        ConnectionFileRow{"empty file", "", {"", "", "", 3, 2}},
        ConnectionFileRow{"eighteen characters still fit",
                          "123456789012345678\r\n1\r\nCOM2\r\n1\r\n1\r\n",
                          {"COM2", "123456789012345678", "1", 1, 1}},
        ConnectionFileRow{"a longer line spills into the next field",
                          "1234567890123456789012\r\n502\r\nTCP/IP\r\n1\r\n0\r\n",
                          {"502", "1234567890123456789", "012", 0, 1}}));

TEST(ConnectionFile, IsWrittenWithCrLf) {
  const ConnectionSettings settings{"TCP/IP", "10.0.0.7", "4001", 3, 1};
  // The last line ends in CR LF as well.
  EXPECT_EQ(FormatConnectionFile(settings), "10.0.0.7\r\n4001\r\nTCP/IP\r\n3\r\n1\r\n");
}

TEST(ConnectionFile, ValueWithALineEndCannotShiftLaterLines) {
  // The text is cut at its first line end. If the "7" behind "COM1" were written, it would be read
  // back as the speed and the real speed 2 as the acknowledge value.
  const ConnectionSettings settings{"COM1\r\n7", "10.0.0.7\nx", "", 2, 0};
  ConnectionSettings read_back{};
  // Differs from the 2 that is written, so the comparison below fails if the speed line is not
  // read.
  read_back.SpeedIndex = 9;
  ParseConnectionFile(FormatConnectionFile(settings), read_back);
  EXPECT_EQ(read_back, (ConnectionSettings{"COM1", "10.0.0.7", "", 2, 0}));
}

class DatabaseOnDisk : public testing::Test {
 protected:
  // Must stay ahead of the database: members are initialized in the order of their declaration,
  // and the database takes its path from here.
  TempWorkingDirectory work;
  LocationDatabase database{work.path()};
};

TEST_F(DatabaseOnDisk, ConnectionSettingsSurviveWriteAndRead) {
  work.MakeEncoder("Berg", "Enc1");
  const EncoderRef encoder{"Berg", "Enc1"};
  const ConnectionSettings written{"COM12", "10.1.0.1", "", 5, 0};
  ASSERT_TRUE(database.WriteConnectionSettings(encoder, written));
  // The empty TCP port still takes up a line of its own. Without that line COM12 would be read
  // back as the port.
  EXPECT_EQ(ReadFile(work.Data() / "Berg/Enc1/tcp.txt"), "10.1.0.1\r\n\r\nCOM12\r\n5\r\n0\r\n");

  // Every field starts with a value other than the written one, so equality proves that all five
  // were read.
  ConnectionSettings read_back{"x", "y", "z", 1, 1};
  EXPECT_EQ(database.ReadConnectionSettings(encoder, read_back), 0);
  EXPECT_EQ(read_back, written);
}

TEST_F(DatabaseOnDisk, MissingConnectionFileClearsTextsAndKeepsNumbers) {
  work.MakeEncoder("Berg", "Enc1");
  ConnectionSettings settings{"COM1", "10.0.0.1", "80", 5, 0};
  // -1 reports the missing file, against 0 for a file that was read. The texts are cleared so that
  // no address of another encoder stays behind, while 5 and 0 pass through unchanged.
  EXPECT_EQ(database.ReadConnectionSettings({"Berg", "Enc1"}, settings), -1);
  EXPECT_EQ(settings, (ConnectionSettings{"", "", "", 5, 0}));
}

// ---------------------------------------------------------------------------
// Folders

TEST_F(DatabaseOnDisk, ListsOnlySubFoldersSortedCaseInsensitively) {
  // Created out of order, since the order in which a directory is listed is unspecified. A plain
  // byte sort would give Bravo, Delta, alpha, charlie, with the capitals first.
  for (const char* location : {"charlie", "Bravo", "alpha", "Delta"}) {
    fs::create_directories(work.Data() / location);
  }
  WriteFile(work.Data() / "notes.txt", "not a location");
  work.MakeEncoder("alpha", "Enc2");
  work.MakeEncoder("alpha", "enc1");
  WriteFile(work.Data() / "alpha" / "readme", "not an encoder");

  EXPECT_EQ(database.ListLocations(), (std::vector<std::string>{"alpha", "Bravo", "charlie", "Delta"}));
  EXPECT_EQ(database.ListEncoders("alpha"), (std::vector<std::string>{"enc1", "Enc2"}));
  // A location without encoders and one that does not exist both give an empty list, so the caller
  // cannot tell them apart by it.
  EXPECT_TRUE(database.ListEncoders("Bravo").empty());
  EXPECT_TRUE(database.ListEncoders("nowhere").empty());
}

TEST_F(DatabaseOnDisk, MissingDatabaseListsNothing) {
  // Nothing has created LocationData at this point; listing has to cope with the missing folder
  // instead of throwing.
  EXPECT_TRUE(database.ListLocations().empty());
}

TEST(SortForDisplay, CaseOnlyDifferencesStillHaveAFixedOrder) {
  // "b" comes before "B" here, so a stable sort that merely ignores case would leave them that
  // way. The expected "B", "b" needs a second comparison by the exact characters.
  std::vector<std::string> names{"b", "A", "a", "B"};
  SortForDisplay(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "B", "b"}));
}

TEST_F(DatabaseOnDisk, NamesNeverLeadOutsideTheDatabase) {
  // A sibling of LocationData, which ".." and "outside" would reach if names were simply joined to
  // the path.
  fs::create_directories(work.path() / "outside");
  // A file is really there, so a name that got through would load it or overwrite it. It is read
  // again at the end to show that its bytes are the same.
  WriteFile(work.path() / "outside" / "device.dat", std::string(296, 'x'));
  // "Berg/../.." climbs out from inside a single name, while "" and "." would leave out a level
  // and make Enc1 a location. Each of them has to be refused when the folder is looked up as well
  // as on load and save.
  for (const EncoderRef& encoder :
       {EncoderRef{"..", "outside"}, EncoderRef{"Berg", ".."}, EncoderRef{"", "Enc1"},
        EncoderRef{"Berg/../..", "outside"}, EncoderRef{".", "Enc1"}}) {
    EXPECT_FALSE(database.EncoderFolder(encoder).has_value()) << encoder.location << "/" << encoder.encoder;
    device::DeviceRecord record;
    EXPECT_FALSE(database.LoadDeviceRecord(encoder, record));
    EXPECT_FALSE(database.SaveDeviceRecord(encoder, record));
  }
  EXPECT_TRUE(database.ListEncoders("..").empty());
  EXPECT_EQ(ReadFile(work.path() / "outside" / "device.dat"), std::string(296, 'x'));
  // Names the old platform would refuse are still ordinary names here.
  EXPECT_EQ(database.EncoderFolder({"Berg: Nord?", "Enc*1"}), work.Data() / "Berg: Nord?" / "Enc*1");
}

// ---------------------------------------------------------------------------
// Record files

TEST_F(DatabaseOnDisk, DeviceFileRoundTripIsByteIdenticalIncludingReserved) {
  work.MakeEncoder("Berg", "Enc1");
  device::DeviceRecord record;
  record.LevelUnit = 1;
  record.Sensitivity40k = -3.5;
  record.CorrectionValues[19] = 0.123456789;
  record.Reserved44 = {1, 2, 3, 4};
  // Non-zero patterns in the reserved fields, so that a save or load that drops or clears them
  // shows up as a difference.
  record.Reserved216.fill(0xC3);
  ASSERT_TRUE(database.SaveDeviceRecord({"Berg", "Enc1"}, record));
  const std::string file = ReadFile(work.Data() / "Berg/Enc1/device.dat");
  EXPECT_EQ(file, AsText(record.ToBytes()));

  device::DeviceRecord loaded;
  ASSERT_TRUE(database.LoadDeviceRecord({"Berg", "Enc1"}, loaded));
  EXPECT_EQ(loaded, record);
  ASSERT_TRUE(database.SaveDeviceRecord({"Berg", "Enc1"}, loaded));
  // Loading and saving again has to reproduce the first file byte for byte.
  EXPECT_EQ(ReadFile(work.Data() / "Berg/Enc1/device.dat"), file);
}

TEST_F(DatabaseOnDisk, ShortDeviceFileReplacesOnlyItsLength) {
  const auto folder = work.MakeEncoder("Berg", "Enc1");
  device::DeviceRecord on_disk;
  on_disk.FrontSpeed = 5;
  on_disk.CorrectionValues.fill(1.0);
  // Keeps bytes 0 to 99 of the record, which ends the file in the middle of a correction value.
  WriteFile(folder / "device.dat", AsText(on_disk.ToBytes()).substr(0, 100));

  device::DeviceRecord record;
  record.Sensitivity40k = 2.0;        // bytes 48..55: replaced
  record.CorrectionValues.fill(7.0);  // 56..215: replaced up to byte 99
  ASSERT_TRUE(database.LoadDeviceRecord({"Berg", "Enc1"}, record));
  EXPECT_EQ(record.FrontSpeed, 5);
  // The file has 0.0 in this field, so the 2.0 set above must be gone.
  EXPECT_EQ(record.Sensitivity40k, 0.0);
  EXPECT_EQ(record.CorrectionValues[4], 1.0);  // 88..95
  // Correction value i starts at byte 56 + 8 * i. Index 4 starts at 88 and lies within the 100
  // bytes, index 6 starts at 104 and lies behind them. Index 5 covers 96 to 103 and is split by
  // the cut, so it is not checked.
  EXPECT_EQ(record.CorrectionValues[6], 7.0);  // 104..111
  EXPECT_EQ(record.CorrectionValues[19], 7.0);
}

TEST_F(DatabaseOnDisk, MissingPresetFileKeepsValuesAndTakesNumberFromName) {
  work.MakeEncoder("Berg", "Enc1");
  device::PresetRecord record;
  record.InputLevel = 75.0;
  record.PresetNumber = 2;
  // The load reports failure and still sets the preset number, so a caller that goes on with its
  // old values has them under the right preset.
  EXPECT_FALSE(database.LoadPresetRecord({"Berg", "Enc1"}, 5, record));
  EXPECT_EQ(record.InputLevel, 75.0);
  EXPECT_EQ(record.PresetNumber, 5);
}

TEST_F(DatabaseOnDisk, PresetNumberComesFromTheFileNameNotItsContent) {
  const auto folder = work.MakeEncoder("Berg", "Enc1");
  device::PresetRecord stored;
  // Disagrees with the 6 in the file name on purpose; the name has to win.
  stored.PresetNumber = 3;
  stored.PilotLevel = 6.75;
  WriteFile(folder / "Preset-6.dat", AsText(stored.ToBytes()));

  device::PresetRecord record;
  ASSERT_TRUE(database.LoadPresetRecord({"Berg", "Enc1"}, 6, record));
  EXPECT_EQ(record.PilotLevel, 6.75);
  EXPECT_EQ(record.PresetNumber, 6);
}

TEST_F(DatabaseOnDisk, SavedPresetGoesToItsNumberedFile) {
  work.MakeEncoder("Berg", "Enc1");
  device::PresetRecord record;
  record.MaxDeviation = 75.0;
  ASSERT_TRUE(database.SavePresetRecord({"Berg", "Enc1"}, 8, record));
  // The number passed to the save selects the file name, and the file holds the record exactly as
  // ToBytes() gives it.
  EXPECT_EQ(ReadFile(work.Data() / "Berg/Enc1/Preset-8.dat"), AsText(record.ToBytes()));
}

// A save that cannot complete leaves the old file whole and no temporary file
// behind.
struct SaveFailureRow {
  std::string label;
  void (*break_folder)(const fs::path& encoder_folder);
  // Set for rows that fail through file permissions alone. These do not stop root, so the test is
  // skipped for that user.
  bool needs_permissions;
};

std::ostream& operator<<(std::ostream& out, const SaveFailureRow& row) {
  return out << row.label;
}

class FailedSave : public testing::TestWithParam<SaveFailureRow> {};

TEST_P(FailedSave, LeavesTheOldFileUntouched) {
  if (GetParam().needs_permissions && !test_support::PermissionsAreEnforced()) {
    GTEST_SKIP() << "file permissions do not bind this user (root)";
  }
  TempWorkingDirectory work;
  const LocationDatabase database(work.path());
  const auto folder = work.MakeEncoder("Berg", "Enc1");
  WriteFile(folder / "device.dat", "old");
  // Runs after the old file is in place, so each row damages a folder that was in working order.
  GetParam().break_folder(folder);

  device::DeviceRecord record;
  record.LevelUnit = 1;
  EXPECT_FALSE(database.SaveDeviceRecord({"Berg", "Enc1"}, record));

  if (!fs::exists(folder)) {
    return;  // nothing was left behind where there is no folder
  }
  // Gives the owner full access again, so that the folder can be listed below and removed
  // afterwards whatever the row did to it.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  // One row puts a folder in place of device.dat, and then there is no old content to compare.
  if (fs::is_regular_file(folder / "device.dat")) {
    EXPECT_EQ(ReadFile(folder / "device.dat"), "old");
  }
  // ".tmp-" marks the temporary file of a save; none may remain after the failure.
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    LocationDatabase, FailedSave,
    testing::Values(SaveFailureRow{"read-only device.dat",
                                   [](const fs::path& folder) {
                                     // Renaming a new file over an old one needs write access to
                                     // the folder and not to the old file. A save that works this
                                     // way has to look at the file's own permissions to refuse
                                     // here.
                                     fs::permissions(folder / "device.dat", fs::perms::owner_read |
                                                                                fs::perms::group_read |
                                                                                fs::perms::others_read);
                                   },
                                   true},
                    SaveFailureRow{"device.dat is a folder",
                                   [](const fs::path& folder) {
                                     fs::remove(folder / "device.dat");
                                     // The inner folder keeps device.dat from being empty, so it
                                     // can be neither replaced by a file nor removed as an empty
                                     // directory.
                                     fs::create_directories(folder / "device.dat" / "keep");
                                   },
                                   false},
                    SaveFailureRow{"encoder folder removed",
                                   [](const fs::path& folder) { fs::remove_all(folder); }, false}));

TEST_F(DatabaseOnDisk, ServiceMarkerIsSetupTxtInTheWorkingDirectory) {
  EXPECT_FALSE(database.ServiceMarkerPresent());
  // An empty file is enough, as its presence is what counts. The same database object sees it at
  // once, so the answer is not kept from the first call.
  WriteFile(work.path() / "setup.txt", "");
  EXPECT_TRUE(database.ServiceMarkerPresent());
}

}  // namespace
}  // namespace tarvo::database
