// tarvoctl: the encoder operations of the configuration and setup programs
// from the command line, for scripts that look after many transmitter sites.
// Everything it does with an encoder is done by the core libraries; this
// program only reads the command line, picks the connection and prints.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tarvoctl/check_command.h"
#include "tools/tarvoctl/commands.h"
#include "tools/tarvoctl/compare_commands.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/fleet_commands.h"
#include "tools/tarvoctl/history_command.h"
#include "tools/tarvoctl/options.h"
#include "tools/tarvoctl/record_files.h"
#include "tools/tarvoctl/schedule_commands.h"

namespace {

using namespace tarvo::ctl;

// One row of the command table: the texts for the help, the rules for the command line and the
// functions to call. The rows fill it by position, so a new member belongs at the end with a
// default, as the last two have; a row that stops after `run` gets UsageError and no further help.
struct Command {
  // Compared as a whole with the word typed, so `read-dev` does not find read-device. It also
  // opens the message for a wrong command line. The views here point at string literals, which
  // last as long as the process.
  std::string_view name;
  // Has no closing newline, since both help texts end the line themselves. The tool's help indents
  // only the first line by two spaces, so a synopsis of two lines, as schedule's, has to carry the
  // indent of its second line.
  std::string_view synopsis;
  std::string_view help;
  // Filled as the options that take a value, the options that stand alone, and the least and the
  // most positional words. diff has 2 and 4: two files are two words, while `preset 1 preset 2`
  // are four. The limits alone cannot tell which of these forms was meant.
  CommandGrammar grammar;
  // Its answer is the exit status of the process, since main returns it unchanged.
  int (*run)(const Invocation&);
  // Says what is wrong with the command line and answers the exit status.
  int (*usage_error)(std::string_view) = UsageError;
  // Help made from the field tables, after `help`.
  std::string (*more_help)() = nullptr;
};

// Takes the fields from kDeviceFields, so write-device's help follows that table without a change
// here. The leading newline sets the list off from the row's help.
std::string DeviceSetHelp() {
  return "\nList fields take the texts the pages show (or their codes):\n" +
         ListFieldsHelp(tarvo::device::kDeviceFields);
}

std::string PresetSetHelp() {
  return "\nList fields take the texts the pages show (or their codes):\n" +
         ListFieldsHelp(tarvo::device::kPresetFields);
}

// The rows in the order the tool's help lists them. To add a command is to add a row: the help,
// the lookup, the parsing and the call all work from it. main names just two words itself, `help`
// and, for mistakes in the global options, `check`.
const std::vector<Command>& Commands() {
  // Built at the first call and kept until the process ends. Being const it never grows, so the
  // pointers FindCommand hands out stay valid; a vector made anew for each call would leave them
  // dangling.
  static const std::vector<Command> commands = {
      {"read-device",
       "read-device [-o FILE] [--json]",
       "Reads the device settings and the four status values and prints them, one\n"
       "\"Name = value unit\" per line; a code the pages show as a word reads\n"
       "\"Name = word (code)\", e.g. \"FrontSpeed = 9600 (3)\" (a JSON object with\n"
       "--json: the codes, and the words under \"texts\"). -o FILE also writes the\n"
       "296-byte device.dat image, only after a complete read.\n",
       {{"-o"}, {"--json"}, 0, 0},
       ReadDeviceCommand},
      {"write-device",
       "write-device FILE [--set NAME=VALUE ...] [--force]",
       "Sends a device.dat image (296 bytes): sensitivity, level unit, language,\n"
       "active preset and the four serial ports' response modes and speeds.\n"
       "--set NAME=VALUE (repeatable) changes a field by its name first, as the\n"
       "field is stored: --set ActivePreset=2 makes preset 3 active. A list field\n"
       "also takes the text its page shows: --set Language=Englisch,\n"
       "--set FrontSpeed=19200 (a port speed in baud).\n"
       "A value outside the range the pages print is refused with a line per\n"
       "field and exit 1; nothing is sent unless --force.\n",
       {{"--set"}, {"--force"}, 1, 1},
       WriteDeviceCommand,
       UsageError,
       DeviceSetHelp},
      {"read-preset",
       "read-preset N [-o FILE] [--json]",
       "Reads preset N (1 to 8) and prints its fields. -o FILE also writes the\n"
       "200-byte preset image, only after a complete read.\n",
       {{"-o"}, {"--json"}, 1, 1},
       ReadPresetCommand},
      {"write-preset",
       "write-preset N FILE [--set NAME=VALUE ...] [--force]",
       "Sends a 200-byte preset image as preset N (1 to 8); N decides, whatever\n"
       "preset number the file holds. --set NAME=VALUE (repeatable) changes a\n"
       "field by its name first, in the unit decode shows (levels in kHz), e.g.\n"
       "--set MaxDeviation=70; a list field also takes the text its page shows,\n"
       "--set \"TestToneFrequency=1 kHz\". The file itself is not changed.\n"
       "A value outside the range the pages print is refused with a line per\n"
       "field (\"MaxDeviation 775.0 kHz liegt außerhalb 20 bis 100 kHz\") and exit\n"
       "1; nothing is sent unless --force. The levels are checked at the\n"
       "sensitivity of the database's device.dat, or of one beside FILE.\n",
       {{"--set"}, {"--force"}, 2, 2},
       WritePresetCommand,
       UsageError,
       PresetSetHelp},
      {"get-clock",
       "get-clock [--json] | get-clock --all [--jobs N] [--json | --format prometheus [--output FILE]]",
       "Reads the encoder's real-time clock and prints it as\n"
       "YYYY-MM-DD HH:MM:SS ±H:MM (date, time, local time offset). Two-digit years\n"
       "below 70 are 20yy, the others 19yy. --json prints the clock, the offset and\n"
       "the drift: seconds the encoder's clock is ahead of the PC's local time.\n"
       "--all reads every encoder of the location database, N at a time (see\n"
       "backup), and prints a table of clock, offset and drift per encoder (a JSON\n"
       "array with --json, failures as {\"encoder\", \"error\"}). --format prometheus\n"
       "prints the metrics of check's --format prometheus instead (see check).\n",
       {{"--jobs", "--format", "--output"}, {"--all", "--json"}, 0, 0},
       GetClockEntry},
      {"set-clock",
       "set-clock [now | YYYY-MM-DDTHH:MM:SS] [--offset ±H:MM] [--all [--jobs N]]",
       "Sets the encoder's clock to the PC's local time (now, the default) or to\n"
       "the given date and time (years 2000 to 2099), with local time offset\n"
       "+0:00 unless --offset gives one in half hours from -12:00 to +12:00.\n"
       "Prints the clock sent. --all sets every encoder of the location database,\n"
       "N at a time (see backup), \"now\" being each encoder's own moment, and\n"
       "prints \"LOCATION/ENCODER: OK\" or the failure per encoder and a summary.\n",
       {{"--offset", "--jobs"}, {"--all"}, 0, 1},
       SetClockCommand},
      {"set-active-preset",
       "set-active-preset N [--all [--jobs N]]",
       "Makes preset N (1 to 8) the encoder's active preset with the active\n"
       "preset's own element alone: reads it, sends N, reads it back; no other\n"
       "device setting is sent. Prints \"Preset N aktiv (vorher M)\". --all does it\n"
       "on every encoder of the location database, N at a time (see backup).\n",
       {{"--jobs"}, {"--all"}, 1, 1},
       SetActivePresetCommand},
      {"schedule",
       "schedule add DAYS HH:MM PRESET | schedule list [--json] [--at T] | schedule remove NR |\n"
       "  schedule apply [--all [--jobs N]] [--at YYYY-MM-DDTHH:MM] [--enforce]",
       "The encoder's preset plan, kept as schedule.txt in its folder of the\n"
       "database (add, list and remove need --encoder LOC/ENC). DAYS is a weekday\n"
       "(Mo Di Mi Do Fr Sa So, or Mon ... Sun), a range (Mo-Fr), a list (Sa,So),\n"
       "täglich/daily, or one date YYYY-MM-DD; HH:MM is the PC's local time. The\n"
       "preset due at a moment is that of the latest entry at or before it.\n"
       "list prints the numbered entries, the preset due and the next switch\n"
       "(--json: {\"entries\", \"due\", \"next_switch\"}); remove NR deletes entry NR.\n"
       "apply reads the active preset of every encoder with a plan (--all) or of\n"
       "--encoder's, and sends the due one when it differs and that entry has not\n"
       "been applied to the encoder before: a preset chosen by hand since stays\n"
       "until the next entry, unless --enforce. Encoders without a plan are not\n"
       "contacted. --at applies as at that local time. One line per encoder,\n"
       "\"Hochberg/Enc1: umgeschaltet von 7 auf 2 laut Plan (Mo-Fr 06:00)\"; exits 1\n"
       "when any failed. The timer tarvo-schedule.timer runs apply every minute.\n",
       {{"--jobs", "--at"}, {"--all", "--json", "--enforce"}, 1, 4},
       ScheduleCommand},
      {"dyn",
       "dyn [--count N] [--interval MS]",
       "Reads the eight dynamic readings N times (default 1), MS milliseconds apart\n"
       "(default 100), one line of eight values per cycle.\n",
       {{"--count", "--interval"}, {}, 0, 0},
       DynCommand},
      {"backup",
       "backup DIR | backup --all [--jobs N] DIR",
       "Reads all eight presets and the device settings and writes them as\n"
       "DIR/Preset-1.dat ... DIR/Preset-8.dat and DIR/device.dat once every record\n"
       "has been read. With --encoder, fields the encoder does not report (such as\n"
       "the correction values) keep the values of the database's files.\n"
       "--all walks every encoder of the location database, each with its own\n"
       "tcp.txt, writes DIR/LOCATION/ENCODER/..., prints \"LOCATION/ENCODER: OK\" or\n"
       "\"LOCATION/ENCODER: message\" on stderr in the database's order, then a summary\n"
       "line; goes on past failures and exits 1 if any failed.\n"
       "--jobs N (default 1) handles up to N TCP encoders at a time; encoders on\n"
       "the same serial port always take turns. On a terminal a progress line on\n"
       "stderr shows done, failed and the encoders under way. Ctrl+C (or SIGTERM)\n"
       "starts no further encoder, stops the running ones after the exchange under\n"
       "way (nothing of theirs is written) and exits 130 (143 after SIGTERM); a\n"
       "second Ctrl+C ends at once. Each encoder's folder is put in place whole.\n",
       {{"--jobs"}, {"--all"}, 1, 1},
       BackupCommand},
      {"restore",
       "restore DIR [--force]",
       "Sends the eight presets and the device settings from the files backup\n"
       "writes. Every file is checked before anything is sent, its values\n"
       "against the ranges the pages print too (refused as write-preset does,\n"
       "unless --force).\n",
       {{}, {"--force"}, 1, 1},
       RestoreCommand},
      {"decode",
       "decode FILE [--json]",
       "Prints the fields of a device.dat (296 bytes), a preset file (200 bytes) or\n"
       "an assignment file (288 bytes) by name with units; refuses other sizes.\n",
       {{}, {"--json"}, 1, 1},
       DecodeCommand},
      {"diff",
       "diff A B [--all] [--json]",
       "Compares two presets or two device records field by field as the pages\n"
       "show them; nothing is written. A and B are each a record file (200 bytes\n"
       "a preset, 296 device.dat), \"preset N\" or \"device\" for the encoder on the\n"
       "connection, or a history entry LOCATION/ENCODER@ID (see history; a file of\n"
       "such a name is ./LOCATION/ENCODER@ID). Presets are shown in the level unit\n"
       "of the live encoder's device settings, else of the device.dat beside the\n"
       "first file or of --encoder's in the database, else in kHz.\n"
       "Prints the differing fields as a table of Seite, Feld, A and B, fields no\n"
       "page shows under \"Nicht angezeigte Felder:\"; --all prints every field,\n"
       "\"*\" marking the differing ones; --json prints {\"same\", \"fields\": [...]}.\n"
       "As diff(1): exit status 0 when the shown fields are equal, 1 when they\n"
       "differ, 2 on any trouble, a failed read as much as a usage error.\n",
       {{}, {"--all", "--json"}, 2, 4},
       DiffCommand},
      {"audit",
       "audit --all [--jobs N] [--json | --format prometheus [--output FILE]] [LOCATIONDATA]",
       "Reads every encoder of the location database (N at a time, see backup)\n"
       "and holds its presets and device settings against its files there;\n"
       "writes nothing into the database. LOCATIONDATA is the folder holding\n"
       "LocationData, as --db gives it. Prints a line per encoder in the\n"
       "database's order, \"LOCATION/ENCODER: OK\" or \"LOCATION/ENCODER: 1\n"
       "abweichendes Feld: Preset-3 maximaler Hub: Datei 75.0 kHz, Encoder\n"
       "70.0 kHz\" (a missing file as \"Preset-3: Datei fehlt\"), failures on\n"
       "stderr, then a summary; --json prints a JSON array, one object per\n"
       "encoder; --format prometheus prints metrics instead (see check). Exits 1\n"
       "when any encoder differs or failed. The reads go into the history.\n",
       {{"--jobs", "--format", "--output"}, {"--all", "--json"}, 0, 1},
       AuditCommand},
      {"check",
       "check [--all [--jobs N]] [--warn-drift S] [--crit-drift S] [--audit] [--format prometheus [--output "
       "FILE]]",
       "A monitoring plugin (Icinga, Nagios, Checkmk, Zabbix): reads the clock of\n"
       "the encoder on the connection, or of every encoder of the database with\n"
       "--all, and with --audit also every record, held against its files. Exits\n"
       "0 OK, 1 WARNING (a drift over --warn-drift seconds either way, default\n"
       "10; with --audit a setting differing from its file), 2 CRITICAL (no\n"
       "answer, a drift over --crit-drift, default 60) or 3 UNKNOWN (a wrong\n"
       "command line, an interrupted run). Prints \"TARVO OK - 12 encoders, max\n"
       "drift 3 s\" or the worst problem as the first line, a line per encoder,\n"
       "then performance data after \"|\": 'LOCATION/ENCODER drift'=3s;-10:10;-60:60\n"
       "and with --audit 'LOCATION/ENCODER differing'=0;0;;0.\n"
       "--format prometheus prints, instead, the text exposition format for\n"
       "node_exporter's textfile collector: tarvo_encoder_up,\n"
       "tarvo_clock_drift_seconds, tarvo_settings_differing_fields and\n"
       "tarvo_last_check_timestamp_seconds, labelled location and encoder; the\n"
       "exit status stays the check's. --output FILE writes them into a temporary\n"
       "file beside FILE and renames it, so a reader never sees half a file.\n"
       "check writes nothing else: no history, no files of the database.\n",
       {{"--jobs", "--warn-drift", "--crit-drift", "--format", "--output"}, {"--all", "--audit"}, 0, 0},
       CheckCommand,
       CheckUsageError},
      {"history",
       "history LOCATION/ENCODER [--json]",
       "Lists what was read from and sent to the encoder, newest first, one entry\n"
       "a line: ID, local time, gelesen or gesendet, and the record; then when the\n"
       "encoder last answered (\"zuletzt gesehen\"). ID names the entry for diff\n"
       "(LOCATION/ENCODER@ID). Every complete read and every send to an encoder\n"
       "named by --encoder or reached by --all keeps a copy of the record in\n"
       "$XDG_DATA_HOME/tarvo-tools/history (~/.local/share/...), at most 100 per\n"
       "encoder, the oldest going first; a read that finds the newest copy\n"
       "unchanged keeps only the time. --no-history keeps nothing. --json prints\n"
       "an array of {\"id\", \"time\" (UTC), \"direction\" (read or sent), \"record\"\n"
       "(preset or device), \"preset\" (number or null), \"file\"}.\n",
       {{}, {"--json"}, 1, 1},
       HistoryCommand},
      {"ping",
       "ping HOST [--timeout MS]",
       "Sends one ICMP echo request (32 bytes, time to live 50) and prints\n"
       "\"Antwort in Nms\", or \"Keine Antwort.\" on stderr; \"Ping nicht möglich: REASON\"\n"
       "when this user may not send ICMP. Default time-out 3000 ms.\n",
       {{"--timeout"}, {}, 1, 1},
       PingCommand},
      {"send-assignments",
       "send-assignments FILE [--groups leds,relays,inputs] [--ack]",
       "The setup program's \"Senden\": sends the assignment file's LEDs #1-#8,\n"
       "relays #1-#10 and inputs #1-#12 (of the groups chosen, default all) over\n"
       "--serial COMn, reading acknowledgements with --ack. Prints the dialog's\n"
       "lines. Port settings other than the port come from the setup program's\n"
       "settings file ($XDG_CONFIG_HOME/Velmar/TarvoSetup.conf).\n",
       {{"--groups"}, {"--ack"}, 1, 1},
       SendAssignmentsCommand},
      {"detect-speed",
       "detect-speed",
       "The setup program's \"COM Test\" over --serial COMn (or the settings file's\n"
       "port): tries the speeds in turn, prints each status text and stores the\n"
       "port with the speed found in the setup program's settings file (a device\n"
       "path given to --serial stores neither: the windows know COM names).\n",
       {{}, {}, 0, 0},
       DetectSpeedCommand},
  };
  return commands;
}

// Ends with the heading under which PrintToolHelp writes the synopses. The commands come from the
// table, but the global options are written out here by hand, so a new one needs its lines here as
// well.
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

// Closes the tool's help and each command's. The meanings are the general ones; diff and check,
// whose statuses mean something else, say so in their own help above this. The leading newline
// makes the blank line before it.
constexpr std::string_view kExitStatusHelp =
    "\n"
    "Exit status: 0 success, 1 the encoder failed (no answer, wrong answer, port\n"
    "not openable), a result could not be stored or a value to send was outside\n"
    "its range, 2 usage error, 130 a run over every encoder stopped by Ctrl+C,\n"
    "143 by SIGTERM. Every failure prints one message on stderr, in the\n"
    "programs' own words.\n";

void PrintToolHelp() {
  // A copy, since the synopses are appended to it and fputs needs the terminating zero that a
  // string_view does not promise.
  std::string text(kToolHelp);
  for (const Command& command : Commands()) {
    text += "  " + std::string(command.synopsis) + "\n";
  }
  text += kExitStatusHelp;
  std::fputs(text.c_str(), stdout);
}

// Puts the parts together in the order usage line, help, list fields, exit statuses. The usage
// line has the global options before the command, because what follows the command is parsed by
// the command's own grammar.
void PrintCommandHelp(const Command& command) {
  const std::string text = "usage: tarvoctl [GLOBAL OPTIONS] " + std::string(command.synopsis) + "\n\n" +
                           std::string(command.help) +
                           (command.more_help != nullptr ? command.more_help() : std::string()) +
                           std::string(kExitStatusHelp);
  std::fputs(text.c_str(), stdout);
}

// Answers the row in the table, or nullptr for a name no row has. The rows are searched in turn,
// so of two with the same name the first would win.
const Command* FindCommand(std::string_view name) {
  for (const Command& command : Commands()) {
    if (command.name == name) {
      return &command;
    }
  }
  return nullptr;
}

}  // namespace

// Goes from the outside in: global options, the command's name, then its own options. No command
// runs before the last line, so a mistake found on the way costs no contact with an encoder.
int main(int argc, char** argv) {
  // Leaves out the program's name, so indexes count from the first word after it. For `tarvoctl
  // --db data backup out` args holds four words, `command_index` is 2 and the command's own words
  // start at 3.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // `command_index` is the place of the command's name, and args.size() when there is none, so it
  // has to be compared with the size before it is used as an index.
  const ParsedGlobals globals = ParseGlobals(args);
  // Comes before --version and --help, so a mistake in the global options is reported even when
  // the line also asks for one of them.
  if (!globals.error.empty()) {
    // A monitoring system runs check and shows its first line: a mistake in
    // the global options of its command line is UNKNOWN there too.
    if (globals.command_index < args.size() && args[globals.command_index] == "check") {
      // The command's row has not been looked up yet, so the word itself is compared and the
      // function called directly instead of through `usage_error`.
      return CheckUsageError(globals.error);
    }
    return UsageError(globals.error);
  }
  // Looked at before the command, so `tarvoctl --version backup out` prints the version and runs
  // nothing.
  if (globals.options.version) {
    std::puts("tarvoctl " TARVO_VERSION_TEXT);
    return kExitOk;
  }
  // Without a command only --help makes a complete line. An empty one is a usage error, so a
  // script that lost its arguments does not look as if it had succeeded.
  if (globals.command_index == args.size()) {
    if (globals.options.help) {
      PrintToolHelp();
      return kExitOk;
    }
    return UsageError("no command given");
  }
  // A view into args, which lives until main returns, so it can be pointed at another word below
  // without a copy.
  std::string_view name = args[globals.command_index];
  size_t first_argument = globals.command_index + 1;
  // Help can be asked for in three ways that end in the same text: --help before the command, the
  // word `help` in its place, and --help among the command's own options, which comes back as
  // `parsed.help`.
  bool help = globals.options.help;
  // `help` is no row of the table but a word before one. For `tarvoctl help backup` the command's
  // index is 0 and `first_argument` 1, so the name becomes `backup` and `first_argument` 2.
  if (name == "help") {
    if (first_argument == args.size()) {
      PrintToolHelp();
      return kExitOk;
    }
    // Takes the word and steps past it; otherwise ParseCommand would meet the command's name as
    // its first positional word.
    name = args[first_argument++];
    help = true;
  }
  // Must come before the parsing, as the grammar is in the row. An unknown name is an error even
  // with help asked for: `help bakup` prints the message, not the tool's help.
  const Command* command = FindCommand(name);
  if (command == nullptr) {
    return UsageError("unknown command '" + std::string(name) + "'");
  }
  const ParsedCommand parsed = ParseCommand(args, first_argument, command->grammar);
  // Tested before the error, because a line that asks for help is seldom complete: `help backup`
  // names no DIR although the grammar wants one, and has to print the help all the same.
  if (help || parsed.help) {
    PrintCommandHelp(*command);
    return kExitOk;
  }
  if (!parsed.error.empty()) {
    // Goes through the row's own function, so check answers with its UNKNOWN status. The name in
    // front says which command's rules were broken.
    return command->usage_error(std::string(command->name) + ": " + parsed.error);
  }
  // From here the counts are settled: a command can rely on the least number of positional words
  // its row asks for, as HistoryCommand does when it takes `positional.at(0)` without a test.
  // Lowering that number in a row therefore needs a look at its function first.
  return command->run(Invocation{globals.options, parsed.arguments});
}
