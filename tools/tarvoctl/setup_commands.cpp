/*
 * Runs two functions of the setup program from the command line: sending an assignment file and
 * finding a port's speed. Both refuse --tcp and --encoder first, then open the setup program's
 * settings and lay the command line's values over them. RunSend and RunTest do the device work and
 * report to an object that collects their lines, and the commands take the failure text and the
 * exit status from that object.
 */
#include <optional>
#include <string>
#include <string_view>

#include "comlink/port_names.h"
#include "common/file_save.h"
#include "setup/send_worker.h"
#include "setup/settings.h"
#include "setup/test_worker.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/registry.h"
#include "tools/tarvoctl/setup_settings_file.h"
#include "tools/tarvoctl/target.h"

namespace tarvo::ctl {
namespace {

// The setup program's port settings from its settings file, with the port,
// speed and answer time-out the command line names.
setup::LinkSettings SetupLinkSettings(const GlobalOptions& global, setup::SettingsStore& store) {
  // The command line's values go only into this copy; the store is not written here.
  setup::LinkSettings settings = setup::ReadLinkSettings(store);
  if (global.serial) {
    settings.port_name = *global.serial;
  }
  if (global.speed) {
    settings.speed = *global.speed;
  }
  if (global.answer_timeout_ms) {
    settings.ack_timeout_ms = *global.answer_timeout_ms;
  }
  return settings;
}

int RefuseConfigConnection(const GlobalOptions& global) {
  if (global.tcp || global.encoder) {
    return UsageError("the setup program's commands work over --serial only");
  }
  // Without --serial the port from the settings file is used, so its absence is no error. A device
  // path is made known to comlink by this call, so it has to come before the port is used.
  return global.serial ? ResolveSerialPort(*global.serial) : kExitOk;
}

// Collects the named groups as bits: "leds,inputs" takes two rounds and gives kSendLeds |
// kSendInputs, and a repeated word changes nothing. A leading or doubled comma yields an empty
// word and is refused, while a trailing one leaves an empty rest and ends the loop.
std::optional<unsigned> ParseGroups(std::string_view text) {
  unsigned groups = 0;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    if (word == "leds") {
      groups |= setup::kSendLeds;
    } else if (word == "relays") {
      groups |= setup::kSendRelays;
    } else if (word == "inputs") {
      groups |= setup::kSendInputs;
    } else {
      return std::nullopt;
    }
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  // No group at all is refused, so a send never runs with nothing chosen.
  return groups == 0 ? std::nullopt : std::optional(groups);
}

// The failure's second line for a COM name missing from the ports folder.
void PrintPortHint(const std::string& port_name) {
  if (const std::string hint = MissingPortEntryHint(port_name, comlink::PortsDirectory()); !hint.empty()) {
    PrintError(hint);
  }
}

int SendAssignmentsCommand(const Invocation& call) {
  if (const int status = RefuseConfigConnection(call.global)) {
    return status;
  }
  const auto groups_text = call.arguments.Value("--groups").value_or("leds,relays,inputs");
  const auto groups = ParseGroups(groups_text);
  if (!groups) {
    return UsageError("--groups wants a comma-separated choice of leds, relays, inputs, not '" + groups_text +
                      "'");
  }
  StderrMessages messages;
  setup::SendJob job;
  // A file that does not load ends the command with the usage status before the settings are
  // opened or anything is sent.
  if (job.table.LoadFile(call.arguments.positional.at(0), &messages) != 0) {
    return kExitUsage;
  }
  const auto store = OpenSetupSettings();
  job.settings = SetupLinkSettings(call.global, *store);
  job.groups = *groups;
  // The dialog's "ACK Frame lesen" starts unticked.
  job.read_ack = call.arguments.Has("--ack") || call.global.ack.value_or(false);
  SendLines lines;
  StderrFrameLog frame_log;
  setup::RunSend(job, lines, call.global.log ? &frame_log : nullptr);
  // Success is judged by the lines RunSend reported; of several failures the first is the one
  // printed.
  if (lines.FirstFailure()) {
    PrintError(*lines.FirstFailure());
    PrintPortHint(job.settings.port_name);
    return kExitFailure;
  }
  return kExitOk;
}

int DetectSpeedCommand(const Invocation& call) {
  if (const int status = RefuseConfigConnection(call.global)) {
    return status;
  }
  // A given speed is refused, because SetupLinkSettings would otherwise put it in place of the
  // stored one.
  if (call.global.speed) {
    return UsageError("detect-speed finds the speed itself; leave out --speed");
  }
  const auto store = OpenSetupSettings();
  setup::TestJob job;
  job.settings = SetupLinkSettings(call.global, *store);
  // The setup program pairs its stored port with the stored speed, so the
  // port the speed was found on goes in with it. A device path is no name the
  // window knows: then nothing is stored, rather than a speed for another port.
  const bool device_path = job.settings.port_name.starts_with('/');
  TestStatusLines status;
  // RunTest gets the store so that it can save the speed; for a device path it gets null and has
  // nowhere to save it.
  setup::RunTest(job, status, device_path ? nullptr : store.get());
  if (!status.Speed()) {
    PrintError(status.LastStatus());
    PrintPortHint(job.settings.port_name);
    return kExitFailure;
  }
  // Written only after a speed was found, so a failed test leaves the stored port name as it was.
  if (!device_path && store->WriteText(setup::key::kComPort, job.settings.port_name) != 0) {
    PrintError(common::SaveFailureText(SetupSettingsPath()));
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

void RegisterSetupCommands(Registry& registry) {
  registry.Add({HelpPlace::kSendAssignments,
                "send-assignments",
                "send-assignments FILE [--groups leds,relays,inputs] [--ack]",
                "The setup program's \"Senden\": sends the assignment file's LEDs #1-#8,\n"
                "relays #1-#10 and inputs #1-#12 (of the groups chosen, default all) over\n"
                "--serial COMn, reading acknowledgements with --ack. Prints the dialog's\n"
                "lines. Port settings other than the port come from the setup program's\n"
                "settings file ($XDG_CONFIG_HOME/Velmar/TarvoSetup.conf).\n",
                {{"--groups"}, {"--ack"}, 1, 1},
                SendAssignmentsCommand});
  registry.Add({HelpPlace::kDetectSpeed,
                "detect-speed",
                "detect-speed",
                "The setup program's \"COM Test\" over --serial COMn (or the settings file's\n"
                "port): tries the speeds in turn, prints each status text and stores the\n"
                "port with the speed found in the setup program's settings file (a device\n"
                "path given to --serial stores neither: the windows know COM names).\n",
                {{}, {}, 0, 0},
                DetectSpeedCommand});
}

}  // namespace tarvo::ctl
