// tarvoctl's command line: the global options before the command, and each
// command's own arguments and options after it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::ctl {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the encoder failed, or a result could not be stored
inline constexpr int kExitUsage = 2;

struct GlobalOptions {
  std::optional<std::string> tcp;      // HOST:PORT
  std::optional<std::string> serial;   // COMn
  std::optional<int> speed;            // baud
  std::optional<std::string> encoder;  // LOCATION/ENCODER
  std::string db = ".";                // folder holding LocationData
  std::optional<bool> ack;
  bool log = false;
  bool no_history = false;  // keep no copy of what is read and sent
  std::optional<int> answer_timeout_ms;
  // How long to wait for another program using the encoder (--wait).
  int wait_seconds = 30;
  bool help = false;
  bool version = false;
};

// What follows the command: positional arguments in order, options by name.
struct CommandArguments {
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>, std::less<>> values;  // in order given
  std::set<std::string, std::less<>> flags;

  bool Has(std::string_view flag) const { return flags.contains(flag); }
  // The last value given for the option.
  std::optional<std::string> Value(std::string_view option) const;
  // Every value given for a repeatable option.
  std::vector<std::string> All(std::string_view option) const;
};

// Which options a command takes.
struct CommandGrammar {
  std::vector<std::string_view> valued;  // take the next word (or "=value")
  std::vector<std::string_view> flags;
  size_t min_positional = 0;
  size_t max_positional = 0;
};

// Result of parsing: on failure `error` says what is wrong, in English.
struct ParsedGlobals {
  GlobalOptions options;
  size_t command_index = 0;  // index of the command word in args (== size when none)
  std::string error;
};
ParsedGlobals ParseGlobals(const std::vector<std::string>& args);

struct ParsedCommand {
  CommandArguments arguments;
  bool help = false;
  std::string error;
};
ParsedCommand ParseCommand(const std::vector<std::string>& args, size_t first, const CommandGrammar& grammar);

// For a global option `word` found among a command's words (args[first] on;
// the command word is args[first - 1]): that the command does not know it,
// that it is global, and the command line as it should read. Empty when
// `word` is no global option.
std::string MisplacedGlobalText(const std::vector<std::string>& args, size_t first, std::string_view word);

// A whole decimal number in [low, high], nothing else.
std::optional<int> ParseInteger(std::string_view text, int low, int high);

}  // namespace tarvo::ctl
