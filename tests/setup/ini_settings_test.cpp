// tarvoctl's own settings store against the window program's Qt one: on the
// same file each must read what the other wrote, and a write by either must
// leave the same bytes, so neither program sees a difference. Linux only:
// the window program's store is QtCore's, which the Windows build lacks.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"
#include "setup/ini_settings_test_support.h"
#include "setup/store/ini_settings_store.h"
#include "setup/store/qt/settings_store.h"
#include "support/environment_guard.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;

using test::IniSettingsTest;

// Pointing XDG_CONFIG_HOME at the test's own folder gives both stores the same environment to work
// from, so the two default paths can be compared directly.
TEST_F(IniSettingsTest, SameDefaultFileAsTheWindowProgram) {
  test_support::EnvironmentGuard environment;
  environment.Set("XDG_CONFIG_HOME", dir_.path().string());
  EXPECT_EQ(IniSettingsStore::DefaultPath(), QtSettingsStore::DefaultPath());
  environment.Unset("XDG_CONFIG_HOME");
  environment.Unset("HOME");
  EXPECT_EQ(IniSettingsStore::DefaultPath(), "");
  // With neither XDG_CONFIG_HOME nor HOME set, a store made from the resulting default path must
  // report a failed write as -1.
  IniSettingsStore nowhere(IniSettingsStore::DefaultPath());
  EXPECT_EQ(StoreSpeed(nowhere, 4800), -1);
}

TEST_F(IniSettingsTest, TheDialogsValuesMakeTheSameFile) {
  QtSettingsStore qt(path_);
  ASSERT_EQ(WriteSetupSettings(SetupSettings{}, qt), 0);
  const std::string by_qt = FileText();
  // Both stores must start without a file. If Qt's stayed, the plain store would be changing an
  // existing file, and equal bytes could simply be Qt's own left in place.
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
  // This read comes before the removal, while the file is still the one Qt wrote. The plain store
  // then writes a file from nothing, which Qt reads at the end, so each direction is tried on the
  // other store's output.
  EXPECT_EQ(plain.ReadText("Handshake"), text);
  fs::remove(path_);
  ASSERT_EQ(plain.WriteText("Handshake", text), 0);
  EXPECT_EQ(FileText(), by_qt);
  EXPECT_EQ(qt.ReadText("Handshake"), text);
}

// Two rows split their literal after the control character because a C++ hex escape takes every
// hex digit that follows: "\x01e" would be one escape, not the byte 1 and the letter e. The same
// holds for the byte 2 before "7f", which also checks that the written escape does not swallow the
// digit after it.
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
  // The raw text goes into the file without either store's escaping. No expected value is listed
  // because Qt's answer is the expectation, so a new row needs just the text after the equals
  // sign.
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
  // One file mixes a byte order mark, a comment, both line endings, blanks around the equals sign,
  // a percent-encoded key, a key without a value, a section name in lower case and a second
  // [Settings] section.
  SetFileText(
      "\xEF\xBB\xBF; comment\r\n[Settings]\r\n  Speed  =  19200  \r\nAckTimeout = 250 \nTCPPort=12ab\n"
      "Pct%20Key=1\nSpeed2\n[settings]\nComPort=COM9\n[Settings]\nHostName=second section\n");
  QtSettingsStore qt(path_);
  IniSettingsStore plain(path_);
  // "Pct Key" is the decoded form of Pct%20Key. Reading every name as a number too covers text
  // such as 12ab.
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
  // Qt has just rewritten the file, so the same starting text is put back before the plain store's
  // turn. The result is compared with Qt's output and not with `before`, since a write may respell
  // or reorder what it keeps.
  SetFileText(before);
  IniSettingsStore plain(path_);
  ASSERT_EQ(StoreSpeed(plain, 57600), 0);
  EXPECT_EQ(FileText(), by_qt);
  EXPECT_EQ(plain.ReadNumber("AckTimeout"), 300);
}

}  // namespace
}  // namespace tarvo::setup
