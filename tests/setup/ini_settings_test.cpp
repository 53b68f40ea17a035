// tarvoctl's own settings store against the window program's Qt one: on the
// same file each must read what the other wrote, and a write by either must
// leave the same bytes, so neither program sees a difference.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "row_name.h"
#include "setup/store/ini_settings_store.h"
#include "setup/store/qt/settings_store.h"
#include "support/environment_guard.h"
#include "support/temporary_folder.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;

class IniSettingsTest : public ::testing::Test {
 protected:
  std::string FileText() const { return test_support::ReadFile(path_); }
  void SetFileText(const std::string& text) const {
    fs::create_directories(fs::path(path_).parent_path());
    test_support::WriteFile(path_, text);
  }

  test_support::TemporaryFolder dir_{"ini-settings"};
  std::string path_ = (dir_.path() / "Velmar" / "TarvoSetup.conf").string();
};

TEST_F(IniSettingsTest, SameDefaultFileAsTheWindowProgram) {
  test_support::EnvironmentGuard environment;
  environment.Set("XDG_CONFIG_HOME", dir_.path().string());
  EXPECT_EQ(IniSettingsStore::DefaultPath(), QtSettingsStore::DefaultPath());
  environment.Unset("XDG_CONFIG_HOME");
  environment.Unset("HOME");
  EXPECT_EQ(IniSettingsStore::DefaultPath(), "");
  IniSettingsStore nowhere(IniSettingsStore::DefaultPath());
  EXPECT_EQ(StoreSpeed(nowhere, 4800), -1);
}

TEST_F(IniSettingsTest, TheDialogsValuesMakeTheSameFile) {
  QtSettingsStore qt(path_);
  ASSERT_EQ(WriteSetupSettings(SetupSettings{}, qt), 0);
  const std::string by_qt = FileText();
  fs::remove(path_);
  IniSettingsStore plain(path_);
  ASSERT_EQ(WriteSetupSettings(SetupSettings{}, plain), 0);
  EXPECT_EQ(FileText(), by_qt);
  EXPECT_EQ(ReadSetupSettings(plain), SetupSettings{});
  EXPECT_EQ(ReadSetupSettings(qt), SetupSettings{});
}

struct TextRow {
  const char* name;
  std::string text;
};

class IniTextTest : public IniSettingsTest, public ::testing::WithParamInterface<TextRow> {};

// Written by either store, the same bytes, and each reads the other's.
TEST_P(IniTextTest, WrittenAlikeAndReadAcross) {
  const std::string& text = GetParam().text;
  QtSettingsStore qt(path_);
  ASSERT_EQ(qt.WriteText("Handshake", text), 0);
  const std::string by_qt = FileText();
  IniSettingsStore plain(path_);
  EXPECT_EQ(plain.ReadText("Handshake"), text);
  fs::remove(path_);
  ASSERT_EQ(plain.WriteText("Handshake", text), 0);
  EXPECT_EQ(FileText(), by_qt);
  EXPECT_EQ(qt.ReadText("Handshake"), text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IniTextTest,
    ::testing::Values(TextRow{"plain", "XON/XOFF"}, TextRow{"empty", ""}, TextRow{"at sign", "@home"},
                      TextRow{"looks typed", "@ByteArray(x)"}, TextRow{"blanks around", " lead and trail "},
                      TextRow{"separators", "a,b;c=d"}, TextRow{"quote and backslash", "say \"hi\" \\ back"},
                      TextRow{"utf8", "Geschwind\xC3\xB6gkeit \xE2\x82\xAC"},
                      TextRow{"control characters",
                              "a\tb\nc\rd\x01"
                              "e"},
                      TextRow{"digit after a control character",
                              "\x02"
                              "7f"},
                      TextRow{"escape letters", "\a\b\f\v"}, TextRow{"percent", "100%"}),
    test_support::RowName());

struct ReadRow {
  const char* name;
  std::string raw;
};

class IniReadTest : public IniSettingsTest, public ::testing::WithParamInterface<ReadRow> {};

// A hand-edited value reads as the window program reads it.
TEST_P(IniReadTest, AsQtReadsIt) {
  SetFileText("[Settings]\nComPort=" + GetParam().raw + "\n");
  QtSettingsStore qt(path_);
  IniSettingsStore plain(path_);
  EXPECT_EQ(plain.ReadText("ComPort"), qt.ReadText("ComPort"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IniReadTest,
    ::testing::Values(ReadRow{"inner blanks", "a  b"}, ReadRow{"outer blanks", "   COM3   "},
                      ReadRow{"quoted then plain", "\"x y\" z"}, ReadRow{"quoted blanks", "\" x \""},
                      ReadRow{"list", "a,b"}, ReadRow{"quoted list", "\" x\" , y"},
                      ReadRow{"byte array", "@ByteArray(raw)"}, ReadRow{"string", "@String(s)"},
                      ReadRow{"doubled at", "@@x"}, ReadRow{"invalid", "@Invalid()"},
                      ReadRow{"escaped quote", "\\\"q"}, ReadRow{"hex and octal", "\\x41\\102\\u"},
                      ReadRow{"hex running on", "\\x4142"}, ReadRow{"escape at the end", "x\\"},
                      ReadRow{"tab before the end", "COM1\t"}),
    test_support::RowName());

TEST_F(IniSettingsTest, ReadsHandEditedFilesAsQtDoes) {
  SetFileText(
      "\xEF\xBB\xBF; comment\r\n[Settings]\r\n  Speed  =  19200  \r\nAckTimeout = 250 \nTCPPort=12ab\n"
      "Pct%20Key=1\nSpeed2\n[settings]\nComPort=COM9\n[Settings]\nHostName=second section\n");
  QtSettingsStore qt(path_);
  IniSettingsStore plain(path_);
  for (const char* name : {"Speed", "AckTimeout", "TCPPort", "Pct Key", "ComPort", "HostName", "Speed2"}) {
    EXPECT_EQ(plain.ReadText(name), qt.ReadText(name)) << name;
    EXPECT_EQ(plain.ReadNumber(name), qt.ReadNumber(name)) << name;
  }
}

TEST_F(IniSettingsTest, KeepsOtherSectionsAndValuesAsQtWouldWriteThem) {
  const std::string before =
      "[Window]\nx=1\n\n[Settings]\nZed=1\nalpha=2\nAckTimeout=300\nList=a, "
      "b\nHex=\\x41\n\n[General]\nTop=x\n"
      "\n[Sp%20ace]\nk=v\n";
  SetFileText(before);
  QtSettingsStore qt(path_);
  ASSERT_EQ(StoreSpeed(qt, 57600), 0);
  const std::string by_qt = FileText();
  SetFileText(before);
  IniSettingsStore plain(path_);
  ASSERT_EQ(StoreSpeed(plain, 57600), 0);
  EXPECT_EQ(FileText(), by_qt);
  EXPECT_EQ(plain.ReadNumber("AckTimeout"), 300);
}

TEST_F(IniSettingsTest, FolderThatCannotBeMadeFails) {
  test_support::WriteFile(dir_.path() / "Velmar", "in the way");
  IniSettingsStore store(path_);
  EXPECT_EQ(StoreSpeed(store, 4800), -1);
  EXPECT_FALSE(store.ReadText("Speed").has_value());
}

// Two tarvoctl runs storing at the same moment lose neither's values.
TEST_F(IniSettingsTest, TwoProcessesWritingAtOnceLoseNoUpdate) {
  constexpr int kWritesEach = 40;
  const auto writer = [this](char prefix) {
    const pid_t child = ::fork();
    if (child == 0) {
      IniSettingsStore store(path_);
      int failures = 0;
      for (int i = 0; i < kWritesEach; ++i) {
        failures += store.WriteNumber(std::string(1, prefix) + std::to_string(i), i) != 0 ? 1 : 0;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    return child;
  };
  const pid_t first = writer('A');
  const pid_t second = writer('B');
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  for (const pid_t child : {first, second}) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  IniSettingsStore store(path_);
  std::vector<std::string> lost;
  for (const char prefix : {'A', 'B'}) {
    for (int i = 0; i < kWritesEach; ++i) {
      const std::string name = std::string(1, prefix) + std::to_string(i);
      if (store.ReadNumber(name) != i) {
        lost.push_back(name);
      }
    }
  }
  EXPECT_EQ(lost, std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(path_ + ".lock"));
}

}  // namespace
}  // namespace tarvo::setup
