// The rules behind the encoder properties dialog and the database edits of
// the location tree, without any window.
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "config/database/database_edits.h"
#include "config/database/location_database.h"
#include "config/shell/connection_form.h"
#include "support/temporary_folder.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;

TEST(PortList, SixteenComPortsThenTcp) {
  const auto entries = PortListEntries();
  ASSERT_EQ(entries.size(), 17u);
  EXPECT_EQ(entries.front(), "COM1");
  EXPECT_EQ(entries[15], "COM16");
  EXPECT_EQ(entries.back(), "TCP/IP");
}

// Upper and lower case count as equal, and the first entry that starts with the stored text wins:
// "COM" gives COM1 at 0, and "COM1" gives 0 although COM10 starts with it too. Empty text would
// begin every entry, yet it stands for TCP/IP at 16. No match gives -1.
TEST(PortList, StoredNamePicksTheFirstEntryItBegins) {
  const auto entries = PortListEntries();
  struct Row {
    const char* stored;
    int entry;
  };
  const Row rows[] = {
      {"COM1", 0}, {"com3", 2}, {"COM10", 9},  {"COM16", 15}, {"TCP/IP", 16}, {"tcp", 16},
      {"", 16},    {"COM", 0},  {"COM20", -1}, {"COM17", -1}, {"X", -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(PortEntryIndex(entries, row.stored), row.entry) << "'" << row.stored << "'";
  }
}

TEST(AddressField, MissingPartsComeFromLoopbackAndLargePartsStayVisible) {
  struct Row {
    const char* stored;
    const char* shown;
  };
  const Row rows[] = {
      {"", "127.0.0.1"},          {"10.1", "10.1.0.1"},       {"192.168.0.5", "192.168.0.5"},
      {"300.1.2.3", "300.1.2.3"}, {"10.0.0.7.9", "10.0.0.7"}, {"10..5", "10.0.0.1"},
      {"abc", "127.0.0.1"},       {"10.1x", "10.1.0.1"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AddressFieldText(row.stored), row.shown) << "'" << row.stored << "'";
  }
}

// OK stores and Ping pings what this answers, so the two can never reach
// different encoders; a part above 255 is refused, never cut to 8 bits.
TEST(AddressField, FieldGivesOneAddressOrNone) {
  struct Row {
    const char* field;
    std::optional<std::string> address;
  };
  const Row rows[] = {
      {"192.168.1.20", "192.168.1.20"},
      {"10.0.0", "10.0.0.0"},
      {"10..5", "10.0.5.0"},
      {"", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"192.168.1.300", std::nullopt},
      {"256.0.0.1", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.99999999999", std::nullopt},
      {"10.0.0.x", std::nullopt},
      {" 10.0.0.1", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AddressOfField(row.field), row.address) << "'" << row.field << "'";
  }
}

TEST(TcpPortField, AcceptsZeroToMaxAndEmpty) {
  // Empty text is valid, and leading zeros do no harm.
  for (const char* text : {"", "0", "4001", "65535", "00080"}) {
    EXPECT_TRUE(IsValidTcpPort(text)) << text;
  }
  // 65536 is the first number past the range. A sign or a letter refuses the text as a whole, so
  // "1a" is not read as 1.
  for (const char* text : {"65536", "70000", "99999", "-1", "1a", "123456"}) {
    EXPECT_FALSE(IsValidTcpPort(text)) << text;
  }
}

// Only the major number is set off by a dot and nothing is padded, so the text cannot be split
// again: 1, 2, 10 and 1, 21, 0 would both read "1.210".
TEST(Version, MajorDotMinorAndPatchRunTogether) {
  EXPECT_EQ(VersionText(1, 2, 6), "1.26");
  EXPECT_EQ(VersionText(2, 0, 10), "2.010");
}

TEST(FolderNames, RefusedNamesSayWhy) {
  struct Row {
    const char* name;
    bool encoder;
    std::optional<database::NameProblem> problem;
  };
  // Some names break two rules, and the rows fix which one is reported: blanks alone are empty
  // rather than blank at the edge, and ".." leaves the folder although it also ends in a dot.
  const Row rows[] = {
      {"Hochberg", false, std::nullopt},
      {"Sendeturm Nord", false, std::nullopt},
      {"Enc-1", false, std::nullopt},  // a location may hold a dash
      {"Enc-1", true, database::NameProblem::kDash},
      {"", false, database::NameProblem::kEmpty},
      {"   ", true, database::NameProblem::kEmpty},
      {"..", false, database::NameProblem::kLeavesFolder},
      {".", true, database::NameProblem::kLeavesFolder},
      {"../x", false, database::NameProblem::kLeavesFolder},
      {"a/b", true, database::NameProblem::kLeavesFolder},
      {"a\\b", false, database::NameProblem::kLeavesFolder},
      {"what?", false, database::NameProblem::kInvalidCharacter},
      {"tab\there", false, database::NameProblem::kInvalidCharacter},
      {" lead", false, database::NameProblem::kEdgeBlank},
      {"trail.", true, database::NameProblem::kEdgeBlank},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(database::CheckFolderName(row.name, row.encoder), row.problem) << "'" << row.name << "'";
  }
  // The limit applies to location and encoder name together: 200 and 32 characters are too long,
  // 200 and 31 still fit.
  EXPECT_EQ(database::CheckFolderName(std::string(200, 'e'), true, std::string(32, 'l')),
            database::NameProblem::kTooLong);
  EXPECT_EQ(database::CheckFolderName(std::string(200, 'e'), true, std::string(31, 'l')), std::nullopt);
}

class DatabaseEdits : public ::testing::Test {
 protected:
  fs::path Data() const { return work_.path() / "LocationData"; }

  // Declared before the database, which takes its path from here.
  test_support::TemporaryFolder work_{"tarvo-edits"};
  database::LocationDatabase database_{work_.path()};
};

TEST_F(DatabaseEdits, CreateMakesTheDatabaseFolderAndRefusesTakenNames) {
  // The test has not made LocationData itself, so creating the first location must make it as
  // well.
  EXPECT_TRUE(database::CreateLocation(database_, "Berg").Done());
  EXPECT_TRUE(fs::is_directory(Data() / "Berg"));
  EXPECT_TRUE(database::CreateEncoder(database_, {"Berg", "Enc1"}).Done());
  EXPECT_TRUE(fs::is_directory(Data() / "Berg" / "Enc1"));

  EXPECT_FALSE(database::CreateLocation(database_, "Berg").Done());
  // A plain file takes the name just as a folder does.
  test_support::WriteFile(Data() / "Berg" / "Enc2", "a file, not a folder");
  EXPECT_FALSE(database::CreateEncoder(database_, {"Berg", "Enc2"}).Done());
  // Comparing the message shows that the name check itself refused, not some later failure in the
  // file system.
  EXPECT_EQ(database::CreateEncoder(database_, {"Berg", "Enc-3"}).German(),
            database::NameProblemText(database::NameProblem::kDash, "Enc-3").German());
  EXPECT_EQ(database::CreateLocation(database_, "../x").German(),
            database::NameProblemText(database::NameProblem::kLeavesFolder, "../x").German());
  EXPECT_FALSE(fs::exists(work_.path() / "x"));
  // The location half of the pair is checked too; ".." with "x" would otherwise end up beside
  // LocationData.
  EXPECT_FALSE(database::CreateEncoder(database_, {"..", "x"}).Done());
}

TEST_F(DatabaseEdits, RenameKeepsTheContentAndNeverOverwrites) {
  fs::create_directories(Data() / "Berg" / "Enc1");
  // Enc2 is left empty because a POSIX rename replaces an empty folder without an error, so the
  // refusal needs a check of its own.
  fs::create_directories(Data() / "Berg" / "Enc2");
  test_support::WriteFile(Data() / "Berg" / "Enc1" / "device.dat", "x");

  EXPECT_FALSE(database::RenameEncoder(database_, {"Berg", "Enc1"}, "Enc2").Done());
  EXPECT_EQ(test_support::ReadFile(Data() / "Berg" / "Enc1" / "device.dat"), "x");
  EXPECT_TRUE(database::RenameEncoder(database_, {"Berg", "Enc1"}, "Enc9").Done());
  EXPECT_EQ(test_support::ReadFile(Data() / "Berg" / "Enc9" / "device.dat"), "x");
  // The new name follows the same rules as a created one; this one would move the encoder out of
  // LocationData.
  EXPECT_FALSE(database::RenameEncoder(database_, {"Berg", "Enc9"}, "../../Enc9").Done());
  // Renaming a location takes its encoders along, here the Enc9 renamed above.
  EXPECT_TRUE(database::RenameLocation(database_, "Berg", "Gipfel").Done());
  EXPECT_TRUE(fs::is_directory(Data() / "Gipfel" / "Enc9"));
  EXPECT_FALSE(database::RenameLocation(database_, "Nowhere", "Other").Done());
}

}  // namespace
}  // namespace tarvo::shell
