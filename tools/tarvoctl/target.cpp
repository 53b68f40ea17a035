/*
 * Turns the connection options into link settings, makes links from them and turns an operation's
 * outcome into an exit status. ResolveTarget accepts exactly one of --tcp, --serial and --encoder,
 * fills the settings and lays --speed and --ack over them. LinkMaker then builds a new link on
 * each call of Make. Afterwards OutcomeStatus shows the failure if nothing has shown it yet, with
 * a hint when the port's entry is missing.
 */
#include "tools/tarvoctl/target.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "comlink/port_names.h"
#include "common/file_save.h"
#include "config/fleet/fleet_encoders.h"
#include "config/link/line_profile.h"
#include "config/link/link_messages.h"
#include "config/link/serial_channel.h"
#include "tools/tarvoctl/fleet_console.h"

namespace tarvo::ctl {
namespace {

constexpr int kSpeedIndexCount = 6;
constexpr int kDefaultSpeedIndex = 3;  // 9600 baud

// Searches the speed table backwards from baud to index: 9600 gives 3, and a speed not among the
// six gives nullopt.
std::optional<int> SpeedIndexOf(int baud) {
  for (int index = 0; index < kSpeedIndexCount; ++index) {
    if (link::BaudForSpeedIndex(index) == baud) {
      return index;
    }
  }
  return std::nullopt;
}

}  // namespace

int ResolveSerialPort(const std::string& text) {
  // A path has no COM number to check, so it is only made known to comlink; whether it exists is
  // not tested here.
  if (text.starts_with('/')) {
    comlink::UseDevicePath(text);
    return kExitOk;
  }
  if (comlink::PortNumberFromName(text) == comlink::kNoSuchPort) {
    return UsageError("--serial wants COM1 to COM" + std::to_string(comlink::kPortCount) +
                      " or a device path such as /dev/ttyUSB0, not '" + text + "'");
  }
  return kExitOk;
}

// Splits at the first slash: "Hochberg/Enc1" gives location Hochberg and encoder Enc1. Both parts
// name folders of the database, so each must pass as a plain folder name.
std::optional<database::EncoderRef> ParseEncoderName(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    return std::nullopt;
  }
  database::EncoderRef ref{std::string(text.substr(0, slash)), std::string(text.substr(slash + 1))};
  if (!database::IsPlainFolderName(ref.location) || !database::IsPlainFolderName(ref.encoder)) {
    return std::nullopt;
  }
  return ref;
}

int ApplyOverrides(const GlobalOptions& global, link::ConnectionSettings& settings) {
  if (global.speed) {
    const auto index = SpeedIndexOf(*global.speed);
    if (!index) {
      return UsageError("speed " + std::to_string(*global.speed) +
                        " is not one of 1200, 2400, 4800, 9600, 19200, 38400");
    }
    settings.SpeedIndex = *index;
  }
  // An option that was not given leaves the setting alone, so the stored or default value stays.
  if (global.ack) {
    settings.ReadAck = *global.ack ? 1 : 0;
  }
  return kExitOk;
}

int ResolveTarget(const GlobalOptions& global, Target& target) {
  const int given =
      int{global.tcp.has_value()} + int{global.serial.has_value()} + int{global.encoder.has_value()};
  if (given != 1) {
    return UsageError(given == 0 ? "this command needs a connection: --tcp, --serial or --encoder"
                                 : "give only one of --tcp, --serial and --encoder");
  }
  link::ConnectionSettings& settings = target.settings;
  // Set before the branches because --tcp and --serial bring no stored values for these two.
  settings.SpeedIndex = kDefaultSpeedIndex;
  settings.ReadAck = 1;
  if (global.tcp) {
    // The last colon separates the port, so a host that contains colons stays whole: "::1:4001"
    // gives "::1" and 4001. A colon at the very start would mean an empty host and is refused.
    const size_t colon = global.tcp->rfind(':');
    const auto port = colon == std::string::npos
                          ? std::nullopt
                          : ParseInteger(std::string_view(*global.tcp).substr(colon + 1), 1, 65535);
    if (!port || colon == 0) {
      return UsageError("--tcp wants HOST:PORT, not '" + *global.tcp + "'");
    }
    if (global.speed) {
      return UsageError("--speed belongs to a serial connection");
    }
    settings.PortName = std::string(link::kTcpPortName);
    settings.IpAddress = global.tcp->substr(0, colon);
    settings.TcpPort = std::to_string(*port);
  } else if (global.serial) {
    if (const int status = ResolveSerialPort(*global.serial)) {
      return status;
    }
    settings.PortName = *global.serial;
  } else {
    const auto ref = ParseEncoderName(*global.encoder);
    if (!ref) {
      return UsageError("--encoder wants LOCATION/ENCODER, not '" + *global.encoder + "'");
    }
    const database::LocationDatabase db(global.db);
    if (db.ReadConnectionSettings(*ref, settings) != 0) {
      PrintError(common::OpenFailureText(fleet::ConnectionFilePath(db, *ref).string()));
      return kExitUsage;
    }
    // Set only here, after the settings were read, so callers can tell by it that the target is an
    // encoder of the database.
    target.stored = ref;
  }
  return ApplyOverrides(global, settings);
}

LinkMaker::LinkMaker(const GlobalOptions& global, link::ConnectionSettings settings, std::string log_prefix)
    : settings_(std::move(settings)), log_(global.log), frame_log_(std::move(log_prefix)) {
  timings_.lock_wait = std::chrono::seconds(global.wait_seconds);
  // One option sets the waits of both kinds of connection, so the maker need not ask which kind it
  // has; without it the defaults stay.
  if (global.answer_timeout_ms) {
    timings_.tcp_frame_wait = std::chrono::milliseconds(*global.answer_timeout_ms);
    timings_.serial_silence = std::chrono::milliseconds(*global.answer_timeout_ms);
  }
}

std::unique_ptr<link::DeviceLink> LinkMaker::Make(MessageSink& messages) {
  // The link gets a pointer to the maker's own frame log, so the maker must outlive the links it
  // makes.
  auto made = std::make_unique<link::DeviceLink>(settings_, link::LoadLineProfile(), timings_, messages,
                                                 log_ ? &frame_log_ : nullptr);
  made->SetCancel(InterruptToken(), link::DeviceLink::CancelReach::kBetweenExchanges);
  return made;
}

// Gives an empty string when there is nothing to advise, which callers test before printing.
std::string MissingPortEntryHint(std::string_view port_name, const std::string& ports_dir) {
  const int number = comlink::PortNumberFromName(port_name);
  if (number < 0 || number >= comlink::kPortCount) {
    return {};  // TCP/IP or a device path: no ports folder involved
  }
  const std::string name(port_name);
  if (ports_dir.empty()) {
    return name +
           " has no ports folder to be looked up in (neither TARVO_PORTS_DIR nor HOME is set), so it stood "
           "for /dev/ttyS" +
           std::to_string(number);
  }
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose adapter is unplugged still counts as
  // an entry and brings no advice to create it.
  if (std::filesystem::exists(std::filesystem::symlink_status(ports_dir + "/" + name, error))) {
    return {};
  }
  return name + " is not in the ports folder " + ports_dir + ", so it stood for /dev/ttyS" +
         std::to_string(number) + "; link your adapter there: mkdir -p " + ports_dir +
         " && ln -s /dev/ttyUSB0 " + ports_dir + "/" + name + " (or give --serial /dev/ttyUSB0)";
}

int OutcomeStatus(const Outcome& outcome, CountingSink& messages, std::string_view port_name) {
  if (outcome.Ok()) {
    return kExitOk;
  }
  // The outcome's message is shown only when the sink has counted none, so a failure already
  // reported is not printed twice.
  if (messages.Count() == 0 && !outcome.Message().empty()) {
    messages.ShowWarning(outcome.Message());
  }
  if (const std::string hint = MissingPortEntryHint(port_name, comlink::PortsDirectory()); !hint.empty()) {
    messages.Hint(hint);
  }
  return kExitFailure;
}

// For operations that answer a plain number: the link used supplies the rest of the outcome and
// the port name for the hint.
int OperationStatus(int result, CountingSink& messages, const link::DeviceLink& used) {
  return OutcomeStatus(link::OutcomeOf(result, used), messages, used.PortName());
}

}  // namespace tarvo::ctl
