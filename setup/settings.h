// The setup program's port settings: the values the port settings dialog
// keeps, their defaults, and how a SetupLink turns them into line parameters.
// Where they live is the SettingsStore's business (the registry on Windows,
// Qt's settings file on Linux: setup/store/qt/settings_store.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "comlink/line_words.h"
#include "comlink/port_names.h"
#include "common/text.h"

namespace tarvo::setup {

// The values of section "Settings", by the names the store knows them by.
namespace key {
inline constexpr std::string_view kComPort = "ComPort";
inline constexpr std::string_view kSpeed = "Speed";
inline constexpr std::string_view kDataBits = "DataBits";
inline constexpr std::string_view kParity = "Parity";
inline constexpr std::string_view kStopBits = "StopBits";
inline constexpr std::string_view kHandshake = "Handshake";
inline constexpr std::string_view kHostName = "HostName";
inline constexpr std::string_view kTcpPort = "TCPPort";
inline constexpr std::string_view kIpAddress = "IPAddress";
inline constexpr std::string_view kUseCom = "UseCOM";
inline constexpr std::string_view kAckTimeout = "AckTimeout";
}  // namespace key

// Section "Settings" of the program's settings. Texts and numbers are kept
// apart because the registry keeps them apart.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored value, or nothing when it is absent (or, for a number, not one).
  virtual std::optional<std::string> ReadText(std::string_view name) = 0;
  virtual std::optional<int32_t> ReadNumber(std::string_view name) = 0;
  // 0 when stored, -1 when the store could not be written.
  virtual int WriteText(std::string_view name, std::string_view value) = 0;
  virtual int WriteNumber(std::string_view name, int32_t value) = 0;
};

// Every value, as stored, with the defaults of an empty store.
struct SetupSettings {
  std::string com_port = "COM2";
  std::string speed = "9600";
  std::string data_bits = "8";
  std::string parity = "none";
  std::string stop_bits = "1";
  std::string handshake = "none";
  std::string host_name = "localhost";
  int32_t tcp_port = 1234;
  std::string ip_address = "127.0.0.1";
  int32_t use_com = 1;            // read, never used
  int32_t ack_timeout_ms = 1000;  // only ever read; nothing in the program writes it

  bool operator==(const SetupSettings&) const = default;
};

// Every value from the store, each with its default when absent.
SetupSettings ReadSetupSettings(SettingsStore& store);

// What the dialog's "OK" stores, in its order: the six port texts, host
// name (cut to 254 characters), TCP port, IP address, "use COM". AckTimeout
// is not written. Answers 0, or -1 when any value could not be stored (the
// others are still tried).
int WriteSetupSettings(const SetupSettings& settings, SettingsStore& store);

// The connection test's result: "Speed" as decimal text.
int StoreSpeed(SettingsStore& store, long speed);

// What a SetupLink opens the port with.
struct LinkSettings {
  int32_t speed = 9600;
  std::string port_name = "COM2";  // at most 51 characters
  int32_t data_bits = 8;
  char parity = 'N';
  int32_t ack_timeout_ms = 1000;
  int32_t stop_bits = 1;
  std::string handshake = "none";  // at most 50 characters

  bool operator==(const LinkSettings&) const = default;
};

inline constexpr size_t kPortNameLimit = 51;
inline constexpr size_t kHandshakeLimit = 50;

LinkSettings ToLinkSettings(const SetupSettings& settings);
// What a new link reads from the store: ToLinkSettings(ReadSetupSettings(store)).
LinkSettings ReadLinkSettings(SettingsStore& store);

// Decimal text to integer the C library's way: leading blanks and a sign are
// allowed, digits are read from there on, 0 when there are none. Values
// beyond 32 bits stop at the nearest limit.
inline int32_t LeadingNumber(std::string_view text) {
  return common::LeadingNumber(text, common::LeadingBlanks::kAny);
}

// "none" N, "even" E, "odd" O, anything else N; exact comparison.
using comlink::ParityLetter;

// Flow control for the input and output side, in the serial library's line
// codes: "RTS/CTS" gives RTS in and CTS out, "Xon/Xoff" or "XON/XOFF" XON/XOFF
// both ways, any other text (also "rts/cts") none both ways.
using comlink::FlowPair;
inline FlowPair HandshakeFlow(std::string_view handshake) {
  return comlink::HandshakeFlow(handshake, comlink::XonXoffCapitals::kAccepted);
}

// "COM1" to "COM66" give port numbers 0 to 65; every other name gives
// kNoSuchPort, which no port has.
using comlink::kNoSuchPort;
using comlink::PortNumberFromName;

// The entries of the dialog's six lists (the speed list ends in an empty
// entry), for the dialog and for command-line checks.
std::span<const std::string_view> PortEntries();
std::span<const std::string_view> SpeedEntries();
std::span<const std::string_view> HandshakeEntries();
std::span<const std::string_view> DataBitsEntries();
std::span<const std::string_view> StopBitsEntries();
std::span<const std::string_view> ParityEntries();

// The first entry that begins with `value`, ignoring letter case, or nothing
// (the dialog then warns with WrongValueText and leaves its list empty).
std::optional<size_t> MatchEntry(std::span<const std::string_view> entries, std::string_view value);
std::string WrongValueText(std::string_view value);

}  // namespace tarvo::setup
