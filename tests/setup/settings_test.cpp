#include "setup/settings.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::setup {
namespace {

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
                         test_support::RowName());

TEST(DialogListTest, FirstEntryThatBeginsWithTheValueIgnoringCase) {
  EXPECT_EQ(MatchEntry(PortEntries(), "com3"), 2u);
  EXPECT_EQ(MatchEntry(PortEntries(), "COM1"), 0u);  // the first of COM1, COM10, ...
  EXPECT_EQ(MatchEntry(SpeedEntries(), "9600"), 5u);
  EXPECT_EQ(MatchEntry(HandshakeEntries(), "xon/xoff"), 2u);
  EXPECT_FALSE(MatchEntry(SpeedEntries(), "115200").has_value());
  EXPECT_EQ(SpeedEntries().back(), "");
  EXPECT_EQ(WrongValueText("115200"), "Can't Select '115200' - Wrong Value!");
}

}  // namespace
}  // namespace tarvo::setup
