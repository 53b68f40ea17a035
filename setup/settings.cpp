/*
 * Carries the port settings between a SettingsStore and the forms the program works with. Reading
 * takes each value from the store, or from a default-constructed SetupSettings where the store has
 * none; ToLinkSettings then turns the texts into the numbers, parity letter and shortened names a
 * link opens its port with. The fixed lists and MatchEntry tie a stored text to a dialog entry.
 * Nothing is cached here, so each read goes back to the store.
 */
#include "setup/settings.h"

#include <array>
#include <cctype>
#include <charconv>

namespace tarvo::setup {
namespace {

constexpr size_t kHostNameLimit = 254;

constexpr std::array<std::string_view, 16> kPorts{"COM1",  "COM2",  "COM3",  "COM4",  "COM5",  "COM6",
                                                  "COM7",  "COM8",  "COM9",  "COM10", "COM11", "COM12",
                                                  "COM13", "COM14", "COM15", "COM16"};
constexpr std::array<std::string_view, 10> kSpeeds{"300",  "600",   "1200",  "2400",  "4800",
                                                   "9600", "19200", "38400", "57600", ""};
constexpr std::array<std::string_view, 3> kHandshakes{"none", "RTS/CTS", "XON/XOFF"};
constexpr std::array<std::string_view, 4> kDataBits{"5", "6", "7", "8"};
constexpr std::array<std::string_view, 2> kStopBits{"1", "2"};
constexpr std::array<std::string_view, 3> kParities{"none", "even", "odd"};

// A text stored empty counts as present and comes back empty; the fallback serves only when the
// store has nothing under the name.
std::string TextOr(SettingsStore& store, std::string_view name, std::string_view fallback) {
  auto value = store.ReadText(name);
  return value ? std::move(*value) : std::string(fallback);
}

int32_t NumberOr(SettingsStore& store, std::string_view name, int32_t fallback) {
  return store.ReadNumber(name).value_or(fallback);
}

// std::tolower is defined only for EOF and values that fit unsigned char, so a char that may be
// negative is cast first.
char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

SetupSettings ReadSetupSettings(SettingsStore& store) {
  const SetupSettings defaults;
  SetupSettings s;
  s.com_port = TextOr(store, key::kComPort, defaults.com_port);
  s.speed = TextOr(store, key::kSpeed, defaults.speed);
  s.data_bits = TextOr(store, key::kDataBits, defaults.data_bits);
  s.parity = TextOr(store, key::kParity, defaults.parity);
  s.stop_bits = TextOr(store, key::kStopBits, defaults.stop_bits);
  s.handshake = TextOr(store, key::kHandshake, defaults.handshake);
  s.host_name = TextOr(store, key::kHostName, defaults.host_name);
  s.tcp_port = NumberOr(store, key::kTcpPort, defaults.tcp_port);
  s.ip_address = TextOr(store, key::kIpAddress, defaults.ip_address);
  s.use_com = NumberOr(store, key::kUseCom, defaults.use_com);
  s.ack_timeout_ms = NumberOr(store, key::kAckTimeout, defaults.ack_timeout_ms);
  return s;
}

int WriteSetupSettings(const SetupSettings& s, SettingsStore& store) {
  int failures = 0;
  failures += store.WriteText(key::kComPort, s.com_port) != 0;
  failures += store.WriteText(key::kSpeed, s.speed) != 0;
  failures += store.WriteText(key::kDataBits, s.data_bits) != 0;
  failures += store.WriteText(key::kParity, s.parity) != 0;
  failures += store.WriteText(key::kStopBits, s.stop_bits) != 0;
  failures += store.WriteText(key::kHandshake, s.handshake) != 0;
  // Cutting a view avoids a copy, and substr from position 0 accepts a name shorter than the
  // limit.
  failures += store.WriteText(key::kHostName, std::string_view(s.host_name).substr(0, kHostNameLimit)) != 0;
  failures += store.WriteNumber(key::kTcpPort, s.tcp_port) != 0;
  failures += store.WriteText(key::kIpAddress, s.ip_address) != 0;
  failures += store.WriteNumber(key::kUseCom, s.use_com) != 0;
  return failures == 0 ? 0 : -1;
}

int StoreSpeed(SettingsStore& store, long speed) {
  return store.WriteText(key::kSpeed, std::to_string(speed));
}

// Nothing is checked against the entry lists: a speed text without digits goes on as 0, and "7
// bits" as data bits gives 7.
LinkSettings ToLinkSettings(const SetupSettings& s) {
  LinkSettings link;
  link.speed = LeadingNumber(s.speed);
  link.port_name = s.com_port.substr(0, kPortNameLimit);
  link.data_bits = LeadingNumber(s.data_bits);
  link.parity = ParityLetter(s.parity);
  link.ack_timeout_ms = s.ack_timeout_ms;
  link.stop_bits = LeadingNumber(s.stop_bits);
  link.handshake = s.handshake.substr(0, kHandshakeLimit);
  return link;
}

LinkSettings ReadLinkSettings(SettingsStore& store) {
  return ToLinkSettings(ReadSetupSettings(store));
}

// The spans point into constants of static lifetime, so a caller may keep them.
std::span<const std::string_view> PortEntries() {
  return kPorts;
}
std::span<const std::string_view> SpeedEntries() {
  return kSpeeds;
}
std::span<const std::string_view> HandshakeEntries() {
  return kHandshakes;
}
std::span<const std::string_view> DataBitsEntries() {
  return kDataBits;
}
std::span<const std::string_view> StopBitsEntries() {
  return kStopBits;
}
std::span<const std::string_view> ParityEntries() {
  return kParities;
}

// The order of a list decides between several matches: "com1" gives 0 (COM1) although COM10 to
// COM16 begin with it too, and "19" among the speeds gives 6 (19200). An empty value compares no
// characters, so it matches the first entry.
std::optional<size_t> MatchEntry(std::span<const std::string_view> entries, std::string_view value) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string_view entry = entries[i];
    // A shorter entry cannot begin with the value, and skipping it keeps entry[c] below within
    // bounds.
    if (entry.size() < value.size()) {
      continue;
    }
    bool same = true;
    for (size_t c = 0; c < value.size() && same; ++c) {
      same = Lower(entry[c]) == Lower(value[c]);
    }
    if (same) {
      return i;
    }
  }
  return std::nullopt;
}

std::string WrongValueText(std::string_view value) {
  return "Can't Select '" + std::string(value) + "' - Wrong Value!";
}

}  // namespace tarvo::setup
