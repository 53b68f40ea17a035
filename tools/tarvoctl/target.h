// Where a single-encoder command's connection comes from (--tcp, --serial or
// --encoder with the command line's overrides), and the links made for it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/database/location_database.h"
#include "config/link/connection_settings.h"
#include "config/link/device_link.h"
#include "config/link/link_timings.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/options.h"

namespace tarvo::ctl {

// The connection settings, and the database entry when --encoder named one
// (its record files are then the starting values, as the configuration
// program has them loaded when it reads the encoder).
struct Target {
  link::ConnectionSettings settings;
  std::optional<database::EncoderRef> stored;
};

// "LOCATION/ENCODER" with two names that stay inside the database.
std::optional<database::EncoderRef> ParseEncoderName(std::string_view text);

// The port --serial names: a COM name of the windows, or a device path
// ("/dev/ttyUSB0") that this process then opens by that name
// (comlink::UseDevicePath). The usage status after its message for anything
// else.
int ResolveSerialPort(const std::string& text);

// Exactly one of --tcp, --serial and --encoder into `target`, with --speed
// and --ack applied; the usage status after its message otherwise.
int ResolveTarget(const GlobalOptions& global, Target& target);

// --speed and --ack over a connection read from a file; the usage status
// after its message for a speed the encoder does not have.
int ApplyOverrides(const GlobalOptions& global, link::ConnectionSettings& settings);

// Makes one configured link per operation, as the configuration program's
// main window does; a caught Ctrl+C or SIGTERM stops each after the
// exchange under way (InterruptToken).
class LinkMaker {
 public:
  // `log_prefix` goes before every port log line (the encoder's name in a
  // fleet run).
  LinkMaker(const GlobalOptions& global, link::ConnectionSettings settings, std::string log_prefix = {});

  std::unique_ptr<link::DeviceLink> Make(MessageSink& messages);

 private:
  link::ConnectionSettings settings_;
  link::LinkTimings timings_;
  bool log_;
  StderrFrameLog frame_log_;
};

// For a failure on the COM name `port_name` ("COM7") that has no entry in
// `ports_dir`: which folder was looked in, which device the name stood for
// instead, and how to link an adapter there. Empty for a name with an entry,
// TCP/IP and device paths.
std::string MissingPortEntryHint(std::string_view port_name, const std::string& ports_dir);

// kExitOk for an outcome that is ok, else kExitFailure. Every failed
// operation says why: where `messages` was told nothing (the configuration
// program lets a port that does not open for a write or a clock operation
// fail silently) it is told the outcome's message; a COM name `port_name`
// missing from the ports folder gets a hint; a stop by the interrupt adds
// nothing.
int OutcomeStatus(const Outcome& outcome, CountingSink& messages, std::string_view port_name);
// The same for an operation that answered `result` on `used`.
int OperationStatus(int result, CountingSink& messages, const link::DeviceLink& used);

}  // namespace tarvo::ctl
