// tarvoctl: the encoder operations of the configuration and setup programs
// from the command line, for scripts that look after many transmitter sites.
// Everything it does with an encoder is done by the core libraries; this
// program only reads the command line, picks the connection and prints.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tarvoctl/check_command.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/options.h"
#include "tools/tarvoctl/registry.h"

namespace {

using namespace tarvo::ctl;

// Ends at the "Commands:" heading because PrintToolHelp appends the command list and then the exit
// statuses.
constexpr std::string_view kToolHelp =
    "usage: tarvoctl [GLOBAL OPTIONS] COMMAND [ARGUMENTS] [COMMAND OPTIONS]\n"
    "\n"
    "The encoder operations of TarvoConfig and TarvoSetup from the command line.\n"
    "\n"
    "Connection (one of them for every command that talks to an encoder):\n"
    "  --tcp HOST:PORT       TCP/IP\n"
    "  --serial COMn|PATH    serial port: a COM name (see the ports directory,\n"
    "                        $TARVO_PORTS_DIR) or a device path such as /dev/ttyUSB0\n"
    "  --speed BAUD          serial speed: 1200, 2400, 4800, 9600 (default), 19200, 38400\n"
    "  --encoder LOC/ENC     the connection in LocationData/LOC/ENC/tcp.txt\n"
    "  --db DIR              folder holding LocationData (default: working folder)\n"
    "  --ack, --no-ack       read acknowledgements on a serial line (default: on,\n"
    "                        or tcp.txt's setting)\n"
    "Other global options:\n"
    "  --log                 every frame on stderr: \"-> \" sent, \"<- \" received\n"
    "  --no-history          keep no copy of the records read and sent (see history)\n"
    "  --answer-timeout MS   wait at most MS for each frame (default: the encoder's\n"
    "                        own timing, about 1 s on TCP, 2.5 s of silence on serial)\n"
    "  --wait SECONDS        wait so long for another program using the encoder's\n"
    "                        port or address (default 30; 0 fails at once)\n"
    "  --help                this text; COMMAND --help describes a command\n"
    "  --version             the version of tarvoctl\n"
    "\n"
    "Commands:\n";

constexpr std::string_view kExitStatusHelp =
    "\n"
    "Exit status: 0 success, 1 the encoder failed (no answer, wrong answer, port\n"
    "not openable), a result could not be stored or a value to send was outside\n"
    "its range, 2 usage error, 130 a run over every encoder stopped by Ctrl+C,\n"
    "143 by SIGTERM. Every failure prints one message on stderr, in the\n"
    "programs' own words.\n";

void PrintToolHelp() {
  std::string text(kToolHelp);
  // The list comes from the registry, so a newly registered command shows up here without a change
  // to the help text.
  for (const Command& command : AllCommands().Commands()) {
    text += "  " + std::string(command.synopsis) + "\n";
  }
  text += kExitStatusHelp;
  std::fputs(text.c_str(), stdout);
}

void PrintCommandHelp(const Command& command) {
  const std::string text = "usage: tarvoctl [GLOBAL OPTIONS] " + std::string(command.synopsis) + "\n\n" +
                           std::string(command.help) +
                           (command.more_help != nullptr ? command.more_help() : std::string()) +
                           std::string(kExitStatusHelp);
  std::fputs(text.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // The program's name is left out, so index 0 is the first word the user typed and command_index
  // counts from there.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParsedGlobals globals = ParseGlobals(args);
  if (!globals.error.empty()) {
    // A monitoring system runs check and shows its first line: a mistake in
    // the global options of its command line is UNKNOWN there too.
    if (globals.command_index < args.size() && args[globals.command_index] == "check") {
      return CheckUsageError(globals.error);
    }
    return UsageError(globals.error);
  }
  // Tested before the command word is looked for: --version needs no command, and it wins over
  // --help and over a command given with it.
  if (globals.options.version) {
    // The macro has to be a string literal, since it is joined to the text before it at compile
    // time.
    std::puts("tarvoctl " TARVO_VERSION_TEXT);
    return kExitOk;
  }
  if (globals.command_index == args.size()) {
    if (globals.options.help) {
      PrintToolHelp();
      return kExitOk;
    }
    return UsageError("no command given");
  }
  // A view into args, which outlives it. For "--speed 9600 history A/B" the command index is 2 and
  // the command's own words start at 3.
  std::string_view name = args[globals.command_index];
  size_t first_argument = globals.command_index + 1;
  bool help = globals.options.help;
  if (name == "help") {
    if (first_argument == args.size()) {
      PrintToolHelp();
      return kExitOk;
    }
    // "help history" is turned into "history --help": the name moves on to the next word, and
    // first_argument steps past it so that the command's name is not parsed as its argument.
    name = args[first_argument++];
    help = true;
  }
  const Command* command = AllCommands().Find(name);
  if (command == nullptr) {
    return UsageError("unknown command '" + std::string(name) + "'");
  }
  // The lookup has to come first, because the words after the command can only be parsed with that
  // command's grammar.
  const ParsedCommand parsed = ParseCommand(args, first_argument, command->grammar);
  // Help goes before the parse error: "help history" lacks the required encoder name and would
  // otherwise end as a usage error.
  if (help || parsed.help) {
    PrintCommandHelp(*command);
    return kExitOk;
  }
  if (!parsed.error.empty()) {
    // Goes through the command's own usage_error instead of UsageError, so that a command can
    // answer a mistake with its own wording and status.
    return command->usage_error(std::string(command->name) + ": " + parsed.error);
  }
  // What the command returns becomes the exit status of the process.
  return command->run(Invocation{globals.options, parsed.arguments});
}
