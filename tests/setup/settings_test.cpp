#include "setup/settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comlink/result_codes.h"
#include "row_name.h"
#include "setup/ini_settings_store.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;

// Keeps texts and numbers apart, as the registry does, and records the order
// of writes.
class MemoryStore : public SettingsStore {
 public:
  std::optional<std::string> ReadText(std::string_view name) override {
    const auto found = texts.find(std::string(name));
    return found == texts.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<int32_t> ReadNumber(std::string_view name) override {
    const auto found = numbers.find(std::string(name));
    return found == numbers.end() ? std::nullopt : std::optional(found->second);
  }
  int WriteText(std::string_view name, std::string_view value) override {
    writes.emplace_back(name);
    texts[std::string(name)] = value;
    return 0;
  }
  int WriteNumber(std::string_view name, int32_t value) override {
    writes.emplace_back(name);
    numbers[std::string(name)] = value;
    return 0;
  }
  std::map<std::string, std::string> texts;
  std::map<std::string, int32_t> numbers;
  std::vector<std::string> writes;
};

TEST(SetupSettingsTest, EmptyStoreGivesTheDefaults) {
  MemoryStore store;
  const SetupSettings s = ReadSetupSettings(store);
  EXPECT_EQ(s.com_port, "COM2");
  EXPECT_EQ(s.speed, "9600");
  EXPECT_EQ(s.data_bits, "8");
  EXPECT_EQ(s.parity, "none");
  EXPECT_EQ(s.stop_bits, "1");
  EXPECT_EQ(s.handshake, "none");
  EXPECT_EQ(s.host_name, "localhost");
  EXPECT_EQ(s.tcp_port, 1234);
  EXPECT_EQ(s.ip_address, "127.0.0.1");
  EXPECT_EQ(s.use_com, 1);
  EXPECT_EQ(s.ack_timeout_ms, 1000);
  const LinkSettings link = ToLinkSettings(s);
  EXPECT_EQ(link, LinkSettings{});
  EXPECT_EQ(link.speed, 9600);
  EXPECT_EQ(link.parity, 'N');
}

TEST(SetupSettingsTest, StoredValuesWinAndNumbersAreNumbers) {
  MemoryStore store;
  store.texts = {{"ComPort", "COM12"}, {"Speed", "19200"}, {"Parity", "even"}, {"Handshake", "RTS/CTS"}};
  store.numbers = {{"AckTimeout", 300}, {"TCPPort", 80}};
  const SetupSettings s = ReadSetupSettings(store);
  EXPECT_EQ(s.tcp_port, 80);
  const LinkSettings link = ToLinkSettings(s);
  EXPECT_EQ(link.port_name, "COM12");
  EXPECT_EQ(link.speed, 19200);
  EXPECT_EQ(link.parity, 'E');
  EXPECT_EQ(link.ack_timeout_ms, 300);
  EXPECT_EQ(link.handshake, "RTS/CTS");
}

TEST(SetupSettingsTest, DialogStoresInItsOrderWithoutTheAckTimeout) {
  MemoryStore store;
  SetupSettings s;
  s.host_name = std::string(300, 'h');
  ASSERT_EQ(WriteSetupSettings(s, store), 0);
  EXPECT_EQ(store.writes,
            (std::vector<std::string>{"ComPort", "Speed", "DataBits", "Parity", "StopBits", "Handshake",
                                      "HostName", "TCPPort", "IPAddress", "UseCOM"}));
  EXPECT_EQ(store.texts["HostName"].size(), 254u);
  EXPECT_EQ(store.numbers["TCPPort"], 1234);
  EXPECT_EQ(store.numbers.count("UseCOM"), 1u);
  EXPECT_EQ(store.texts.count("TCPPort"), 0u);
}

TEST(SetupSettingsTest, LongNamesAreCut) {
  SetupSettings s;
  s.com_port = std::string(60, 'C');
  s.handshake = std::string(60, 'x');
  const LinkSettings link = ToLinkSettings(s);
  EXPECT_EQ(link.port_name.size(), 51u);
  EXPECT_EQ(link.handshake.size(), 50u);
}

struct NumberRow {
  const char* name;
  const char* text;
  int32_t value;
};

class LeadingNumberTest : public ::testing::TestWithParam<NumberRow> {};

TEST_P(LeadingNumberTest, Converts) {
  EXPECT_EQ(LeadingNumber(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LeadingNumberTest,
    ::testing::Values(NumberRow{"plain", "19200", 19200}, NumberRow{"empty speed entry", "", 0},
                      NumberRow{"no digits", "fast", 0}, NumberRow{"trailing text", "9600 baud", 9600},
                      NumberRow{"leading blanks", "  4800", 4800}, NumberRow{"sign", "-7", -7},
                      NumberRow{"too large stops at the limit", "99999999999", 2147483647},
                      NumberRow{"too small stops at the limit", "-99999999999", -2147483647 - 1}),
    testing::RowName());

TEST(ParityLetterTest, ExactWordsOnly) {
  EXPECT_EQ(ParityLetter("none"), 'N');
  EXPECT_EQ(ParityLetter("even"), 'E');
  EXPECT_EQ(ParityLetter("odd"), 'O');
  EXPECT_EQ(ParityLetter("Even"), 'N');
  EXPECT_EQ(ParityLetter("mark"), 'N');
  EXPECT_EQ(ParityLetter(""), 'N');
}

struct FlowRow {
  const char* name;
  const char* handshake;
  FlowPair flow;
};

class HandshakeFlowTest : public ::testing::TestWithParam<FlowRow> {};

TEST_P(HandshakeFlowTest, GivesTheLineCodes) {
  EXPECT_EQ(HandshakeFlow(GetParam().handshake), GetParam().flow);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HandshakeFlowTest,
    ::testing::Values(FlowRow{"rts cts", "RTS/CTS", {comlink::LINE_RTS, comlink::LINE_CTS}},
                      FlowRow{"xon xoff upper", "XON/XOFF", {comlink::LINE_XONXOFF, comlink::LINE_XONXOFF}},
                      FlowRow{"xon xoff mixed", "Xon/Xoff", {comlink::LINE_XONXOFF, comlink::LINE_XONXOFF}},
                      FlowRow{"rts cts lower case", "rts/cts", {comlink::LINE_NONE, comlink::LINE_NONE}},
                      FlowRow{"none", "none", {comlink::LINE_NONE, comlink::LINE_NONE}},
                      FlowRow{"xon xoff lower case", "xon/xoff", {comlink::LINE_NONE, comlink::LINE_NONE}}),
    testing::RowName());

struct PortRow {
  const char* name;
  const char* port;
  int number;
};

class PortNumberTest : public ::testing::TestWithParam<PortRow> {};

TEST_P(PortNumberTest, FromName) {
  EXPECT_EQ(PortNumberFromName(GetParam().port), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Rows, PortNumberTest,
                         ::testing::Values(PortRow{"com1", "COM1", 0}, PortRow{"com9", "COM9", 8},
                                           PortRow{"com10", "COM10", 9}, PortRow{"com12", "COM12", 11},
                                           PortRow{"com66", "COM66", 65}, PortRow{"com67", "COM67", 100},
                                           PortRow{"com0", "COM0", 100},
                                           PortRow{"leading zero", "COM02", 100},
                                           PortRow{"lpt1", "LPT1", 100}, PortRow{"lower case", "com3", 100},
                                           PortRow{"trailing text", "COM1x", 100},
                                           PortRow{"three digits", "COM123", 100}, PortRow{"empty", "", 100}),
                         testing::RowName());

TEST(DialogListTest, FirstEntryThatBeginsWithTheValueIgnoringCase) {
  EXPECT_EQ(MatchEntry(PortEntries(), "com3"), 2u);
  EXPECT_EQ(MatchEntry(PortEntries(), "COM1"), 0u);  // the first of COM1, COM10, ...
  EXPECT_EQ(MatchEntry(SpeedEntries(), "9600"), 5u);
  EXPECT_EQ(MatchEntry(HandshakeEntries(), "xon/xoff"), 2u);
  EXPECT_FALSE(MatchEntry(SpeedEntries(), "115200").has_value());
  EXPECT_EQ(SpeedEntries().back(), "");
  EXPECT_EQ(WrongValueText("115200"), "Can't Select '115200' - Wrong Value!");
}

// A settings folder of its own, pointed to by XDG_CONFIG_HOME.
class IniStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "setup-ini-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    path_ = (dir_ / "Velmar" / "TarvoSetup.conf").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string FileText() const {
    std::ifstream file(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  void SetFileText(const std::string& text) const {
    fs::create_directories(fs::path(path_).parent_path());
    std::ofstream(path_, std::ios::binary) << text;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(IniStoreTest, DefaultPathFollowsXdgConfigHome) {
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old_xdg != nullptr ? old_xdg : "";
  ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  EXPECT_EQ(IniSettingsStore::DefaultPath(), path_);
  ::setenv("XDG_CONFIG_HOME", "", 1);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    EXPECT_EQ(IniSettingsStore::DefaultPath(), std::string(home) + "/.config/Velmar/TarvoSetup.conf");
  }
  if (old_xdg != nullptr) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

TEST_F(IniStoreTest, MissingFileHoldsNothingAndWritingCreatesIt) {
  IniSettingsStore store(path_);
  EXPECT_FALSE(store.ReadText("Speed").has_value());
  EXPECT_EQ(ReadSetupSettings(store), SetupSettings{});
  ASSERT_EQ(StoreSpeed(store, 19200), 0);
  EXPECT_EQ(FileText(), "[Settings]\nSpeed=19200\n");
  EXPECT_EQ(store.ReadText("Speed"), "19200");
}

TEST_F(IniStoreTest, WritesTheFileQtWrites) {
  // The text Qt 6 writes for these values (checked against QSettings).
  IniSettingsStore store(path_);
  ASSERT_EQ(WriteSetupSettings(SetupSettings{}, store), 0);
  EXPECT_EQ(FileText(),
            "[Settings]\nComPort=COM2\nDataBits=8\nHandshake=none\nHostName=localhost\nIPAddress=127.0.0.1\n"
            "Parity=none\nSpeed=9600\nStopBits=1\nTCPPort=1234\nUseCOM=1\n");
}

TEST_F(IniStoreTest, KeepsOtherSectionsAndValues) {
  SetFileText("[General]\nTop=x\n\n[Settings]\nAckTimeout=300\nSpeed=9600\n\n[Window]\nx=1\n");
  IniSettingsStore store(path_);
  ASSERT_EQ(StoreSpeed(store, 57600), 0);
  EXPECT_EQ(FileText(), "[General]\nTop=x\n\n[Settings]\nAckTimeout=300\nSpeed=57600\n\n[Window]\nx=1\n");
  EXPECT_EQ(store.ReadNumber("AckTimeout"), 300);
}

struct EscapeRow {
  const char* name;
  std::string text;
  std::string written;  // as Qt 6 writes it
};

class IniEscapeTest : public ::testing::TestWithParam<EscapeRow> {};

TEST_P(IniEscapeTest, WrittenAsQtWritesAndReadBack) {
  EXPECT_EQ(EscapeIniText(GetParam().text), GetParam().written);
  EXPECT_EQ(UnescapeIniText(GetParam().written), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IniEscapeTest,
    ::testing::Values(EscapeRow{"plain", "XON/XOFF", "XON/XOFF"}, EscapeRow{"empty", "", ""},
                      EscapeRow{"at sign doubled", "@home", "@@home"},
                      EscapeRow{"control characters",
                                "a\tb\x01"
                                "1",
                                "a\\tb\\x1\\x31"},
                      EscapeRow{"leading blank quoted", " lead space", "\" lead space\""},
                      EscapeRow{"separators quoted", "a,b;c=d", "\"a,b;c=d\""},
                      EscapeRow{"quote and backslash", "say \"hi\" \\ back", "say \\\"hi\\\" \\\\ back"},
                      EscapeRow{"utf8 as it is", "Geschwind\xC3\xB6gkeit", "Geschwind\xC3\xB6gkeit"}),
    testing::RowName());

struct ReadRow {
  const char* name;
  const char* raw;
  std::optional<std::string> text;  // as Qt 6 reads it
};

class IniReadTest : public ::testing::TestWithParam<ReadRow> {};

TEST_P(IniReadTest, ReadAsQtReads) {
  EXPECT_EQ(UnescapeIniText(GetParam().raw), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Rows, IniReadTest,
                         ::testing::Values(ReadRow{"inner blanks kept", "a  b", "a  b"},
                                           ReadRow{"blank before quote kept", "a \"b\"", "a b"},
                                           ReadRow{"blank after quote dropped", "\"a\" \"b\"", "ab"},
                                           ReadRow{"quoted then plain", "\"x y\" z", "x yz"},
                                           ReadRow{"list is no single text", "a,b", ""},
                                           ReadRow{"trailing comma makes a list", "a,", ""},
                                           ReadRow{"byte array", "@ByteArray(raw)", "raw"},
                                           ReadRow{"invalid", "@Invalid()", std::nullopt},
                                           ReadRow{"escaped quote", "\\\"q", "\"q"},
                                           ReadRow{"trailing backslash dropped", "tail\\", "tail"}),
                         testing::RowName());

TEST_F(IniStoreTest, ReadsHandEditedFiles) {
  SetFileText(
      "; comment\n[Settings]\n  Speed  =  19200  \nAckTimeout = 250 \nTCPPort=12ab\nPct%20Key=1\n"
      "[settings]\nComPort=COM9\n");
  IniSettingsStore store(path_);
  EXPECT_EQ(store.ReadText("Speed"), "19200");
  EXPECT_EQ(store.ReadNumber("AckTimeout"), 250);
  EXPECT_FALSE(store.ReadNumber("TCPPort").has_value());  // not a number: the default applies
  EXPECT_EQ(store.ReadText("Pct Key"), "1");
  EXPECT_FALSE(store.ReadText("ComPort").has_value());  // section names are case-sensitive
  EXPECT_EQ(ReadSetupSettings(store).tcp_port, 1234);
}

TEST_F(IniStoreTest, FolderThatCannotBeMadeFails) {
  // A file where the folder should be: no permission trick, so it holds for root too.
  std::ofstream(dir_ / "Velmar") << "in the way";
  IniSettingsStore store(path_);
  EXPECT_EQ(StoreSpeed(store, 4800), -1);
  EXPECT_FALSE(store.ReadText("Speed").has_value());
}

}  // namespace
}  // namespace tarvo::setup
