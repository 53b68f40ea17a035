// The settings file through the window program's QtCore store. Linux
// only: the Windows build has no Qt; its tarvoctl keeps the same file with
// a store of its own (ini_settings_store_test.cpp).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"
#include "setup/forked_writers.h"
#include "setup/settings.h"
#include "setup/store/qt/settings_store.h"
#include "support/environment_guard.h"
#include "support/temporary_folder.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;

// A settings folder of its own, as XDG_CONFIG_HOME would give it.
class SettingsFileTest : public ::testing::Test {
 protected:
  std::string FileText() const { return test_support::ReadFile(path_); }
  void SetFileText(const std::string& text) const {
    fs::create_directories(fs::path(path_).parent_path());
    test_support::WriteFile(path_, text);
  }

  test_support::TemporaryFolder dir_{"setup-settings"};
  std::string path_ = (dir_.path() / "Velmar" / "TarvoSetup.conf").string();
};

TEST_F(SettingsFileTest, DefaultPathFollowsTheConfigFolder) {
  test_support::EnvironmentGuard environment;
  environment.Set("XDG_CONFIG_HOME", dir_.path().string());
  EXPECT_EQ(QtSettingsStore::DefaultPath(), path_);
  environment.Set("HOME", "/home/engineer");
  environment.Set("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(QtSettingsStore::DefaultPath(), "/home/engineer/.config/Velmar/TarvoSetup.conf");
  environment.Unset("XDG_CONFIG_HOME");
  environment.Unset("HOME");
  EXPECT_EQ(QtSettingsStore::DefaultPath(), "");
  QtSettingsStore nowhere(QtSettingsStore::DefaultPath());
  EXPECT_EQ(StoreSpeed(nowhere, 4800), -1);
}

TEST_F(SettingsFileTest, MissingFileHoldsNothingAndWritingCreatesIt) {
  QtSettingsStore store(path_);
  EXPECT_FALSE(store.ReadText("Speed").has_value());
  EXPECT_EQ(ReadSetupSettings(store), SetupSettings{});
  ASSERT_EQ(StoreSpeed(store, 19200), 0);
  EXPECT_EQ(FileText(), "[Settings]\nSpeed=19200\n");
  EXPECT_EQ(store.ReadText("Speed"), "19200");
}

TEST_F(SettingsFileTest, WritesTheFileTheWindowProgramReads) {
  QtSettingsStore store(path_);
  ASSERT_EQ(WriteSetupSettings(SetupSettings{}, store), 0);
  EXPECT_EQ(FileText(),
            "[Settings]\nComPort=COM2\nDataBits=8\nHandshake=none\nHostName=localhost\nIPAddress=127.0.0.1\n"
            "Parity=none\nSpeed=9600\nStopBits=1\nTCPPort=1234\nUseCOM=1\n");
  EXPECT_EQ(ReadSetupSettings(store), SetupSettings{});
}

TEST_F(SettingsFileTest, KeepsOtherSectionsAndValues) {
  SetFileText("[General]\nTop=x\n\n[Settings]\nAckTimeout=300\nSpeed=9600\n\n[Window]\nx=1\n");
  QtSettingsStore store(path_);
  ASSERT_EQ(StoreSpeed(store, 57600), 0);
  EXPECT_EQ(FileText(), "[General]\nTop=x\n\n[Settings]\nAckTimeout=300\nSpeed=57600\n\n[Window]\nx=1\n");
  EXPECT_EQ(store.ReadNumber("AckTimeout"), 300);
}

struct TextRow {
  const char* name;
  std::string text;
  std::string written;
};

class SettingsTextTest : public SettingsFileTest, public ::testing::WithParamInterface<TextRow> {};

// Texts survive the trip through the file whatever characters they hold.
TEST_P(SettingsTextTest, WrittenAndReadBack) {
  QtSettingsStore store(path_);
  ASSERT_EQ(store.WriteText("Handshake", GetParam().text), 0);
  EXPECT_EQ(FileText(), "[Settings]\nHandshake=" + GetParam().written + "\n");
  EXPECT_EQ(store.ReadText("Handshake"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsTextTest,
    ::testing::Values(TextRow{"plain", "XON/XOFF", "XON/XOFF"}, TextRow{"empty", "", ""},
                      TextRow{"at sign doubled", "@home", "@@home"},
                      TextRow{"leading blank quoted", " lead space", "\" lead space\""},
                      TextRow{"separators quoted", "a,b;c=d", "\"a,b;c=d\""},
                      TextRow{"quote and backslash", "say \"hi\" \\ back", "say \\\"hi\\\" \\\\ back"},
                      TextRow{"utf8 as it is", "Geschwind\xC3\xB6gkeit", "Geschwind\xC3\xB6gkeit"}),
    test_support::RowName());

struct ReadRow {
  const char* name;
  const char* raw;
  std::optional<std::string> text;
};

class SettingsReadTest : public SettingsFileTest, public ::testing::WithParamInterface<ReadRow> {};

TEST_P(SettingsReadTest, HandEditedValueReadAsTheWindowProgramReadsIt) {
  SetFileText(std::string("[Settings]\nComPort=") + GetParam().raw + "\n");
  QtSettingsStore store(path_);
  EXPECT_EQ(store.ReadText("ComPort"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsReadTest,
                         ::testing::Values(ReadRow{"inner blanks kept", "a  b", "a  b"},
                                           ReadRow{"quoted then plain", "\"x y\" z", "x yz"},
                                           ReadRow{"list is no single text", "a,b", ""},
                                           ReadRow{"byte array", "@ByteArray(raw)", "raw"},
                                           ReadRow{"invalid", "@Invalid()", std::nullopt},
                                           ReadRow{"escaped quote", "\\\"q", "\"q"}),
                         test_support::RowName());

TEST_F(SettingsFileTest, ReadsHandEditedFiles) {
  SetFileText(
      "; comment\n[Settings]\n  Speed  =  19200  \nAckTimeout = 250 \nTCPPort=12ab\nPct%20Key=1\n"
      "[settings]\nComPort=COM9\n");
  QtSettingsStore store(path_);
  EXPECT_EQ(store.ReadText("Speed"), "19200");
  EXPECT_EQ(store.ReadNumber("AckTimeout"), 250);
  EXPECT_FALSE(store.ReadNumber("TCPPort").has_value());  // not a number: the default applies
  EXPECT_EQ(store.ReadText("Pct Key"), "1");
  EXPECT_FALSE(store.ReadText("ComPort").has_value());  // section names are case-sensitive
  EXPECT_EQ(ReadSetupSettings(store).tcp_port, 1234);
}

TEST_F(SettingsFileTest, FolderThatCannotBeMadeFails) {
  // A file where the folder should be: no permission trick, so it holds for root too.
  test_support::WriteFile(dir_.path() / "Velmar", "in the way");
  QtSettingsStore store(path_);
  EXPECT_EQ(StoreSpeed(store, 4800), -1);
  EXPECT_FALSE(store.ReadText("Speed").has_value());
}

// The window program and `tarvoctl detect-speed` may store at the same moment;
// neither may lose the other's value. Two processes each store values of
// their own, one write at a time, and every value must be in the file.
TEST_F(SettingsFileTest, TwoProcessesWritingAtOnceLoseNoUpdate) {
  constexpr int kWritesEach = 40;
  EXPECT_TRUE(test::StoreFromTwoProcesses<QtSettingsStore>(path_, kWritesEach));
  EXPECT_EQ(test::LostValues<QtSettingsStore>(path_, {'A', 'B'}, kWritesEach), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarvo::setup
