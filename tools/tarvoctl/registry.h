// tarvoctl's commands: each command file registers its commands (name,
// synopsis, help, grammar and run function) through its Register function,
// so the program's entry only finds and runs them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/options.h"

namespace tarvo::ctl {

// A command's run answers the exit status: kExitOk, kExitFailure after the
// one message of the failure on stderr, or kExitUsage after a usage message.
struct Invocation {
  const GlobalOptions& global;
  const CommandArguments& arguments;
};

// Where a command stands in the list of tarvoctl --help: the record
// commands, the clock, the plan, the backups, the comparisons, monitoring,
// the history and the setup program's commands.
enum class HelpPlace {
  kReadDevice,
  kWriteDevice,
  kReadPreset,
  kWritePreset,
  kGetClock,
  kSetClock,
  kSetActivePreset,
  kSchedule,
  kDyn,
  kBackup,
  kRestore,
  kDecode,
  kDiff,
  kAudit,
  kCheck,
  kHistory,
  kPing,
  kSendAssignments,
  kDetectSpeed,
};

struct Command {
  HelpPlace place;
  std::string_view name;
  std::string_view synopsis;
  std::string_view help;
  CommandGrammar grammar;
  int (*run)(const Invocation&);
  // Says what is wrong with the command line and answers the exit status.
  int (*usage_error)(std::string_view) = UsageError;
  // Help made from the field tables, after `help`.
  std::string (*more_help)() = nullptr;
};

class Registry {
 public:
  void Add(Command command);
  const Command* Find(std::string_view name) const;
  // Every command in its help place.
  const std::vector<Command>& Commands() const { return commands_; }

 private:
  std::vector<Command> commands_;
};

// One per command file.
void RegisterRecordCommands(Registry& registry);    // commands.cpp
void RegisterClockCommands(Registry& registry);     // fleet_commands.cpp
void RegisterScheduleCommands(Registry& registry);  // schedule_commands.cpp
void RegisterCompareCommands(Registry& registry);   // compare_commands.cpp
void RegisterCheckCommand(Registry& registry);      // check_command.cpp
void RegisterHistoryCommand(Registry& registry);    // history_command.cpp
void RegisterSetupCommands(Registry& registry);     // setup_commands.cpp

// Every command of tarvoctl.
const Registry& AllCommands();

}  // namespace tarvo::ctl
