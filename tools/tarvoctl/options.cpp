/*
 * Reads a command line in two passes, each with a CLI11 parser of its own. ParseGlobals takes the
 * options up to the command word and reports that word's index; ParseCommand then takes the words
 * from `first` on, guided by the command's grammar. Both run CLI11 through Parse, which turns its
 * exceptions into text, and both leave an empty `error` on success. A global option found behind
 * the command is explained by MisplacedGlobalText, which needs the whole of `args` to rebuild the
 * line.
 */
#include "tools/tarvoctl/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <span>
#include <utility>

#include <CLI/CLI.hpp>

namespace tarvo::ctl {
namespace {

// Bounds --answer-timeout directly and --wait after division by 1000. The error texts in
// ParseGlobals spell out 600000 and 600, so they must change with it.
constexpr int kLongestWaitMs = 600'000;

// Parses `words` with `app`: nothing, or what is wrong. A missing value is
// said as before ("--tcp needs a value"); CLI11's message names the option
// first ("--tcp: 1 required TEXT missing").
std::optional<std::string> Parse(CLI::App& app, std::span<const std::string> words) {
  std::vector<std::string> last_first(words.rbegin(), words.rend());  // as CLI11 takes them
  try {
    app.parse(last_first);
  } catch (const CLI::ArgumentMismatch& error) {
    // ArgumentMismatch derives from ParseError, so its handler has to stand first or the general
    // one would take it.
    const std::string_view message = error.what();
    return std::string(message.substr(0, message.find(':'))) + " needs a value";
  } catch (const CLI::ParseError& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// A word the old command lines would take for an option: a lone "-" and
// negative-looking values ("-1:00") are arguments.
bool LooksLikeOption(std::string_view word) {
  return word.size() > 1 && word[0] == '-' && (word[1] < '0' || word[1] > '9');
}

// The global options: those that take a value, then the flags.
constexpr std::array<std::string_view, 6> kGlobalValued = {"--tcp", "--serial", "--encoder",
                                                           "--db",  "--speed",  "--answer-timeout"};
constexpr std::array<std::string_view, 6> kGlobalFlags = {"--log",    "--no-history", "--ack",
                                                          "--no-ack", "--help",       "--version"};

}  // namespace

std::string MisplacedGlobalText(const std::vector<std::string>& args, size_t first, std::string_view word) {
  const std::string_view name = word.substr(0, word.find('='));
  const bool valued = std::find(kGlobalValued.begin(), kGlobalValued.end(), name) != kGlobalValued.end();
  if (!valued && std::find(kGlobalFlags.begin(), kGlobalFlags.end(), name) == kGlobalFlags.end()) {
    return {};
  }
  // The same command line with the option (and its value) moved in front of
  // the command word.
  const size_t command = first > 0 ? first - 1 : 0;
  // With args {"--log", "read", "A", "--tcp", "h:1"}, first 2 and word "--tcp", `moved` gets
  // "--tcp" and "h:1", `after` gets "A", and the line reads "tarvoctl --log --tcp h:1 read A".
  std::vector<std::string> moved;
  std::vector<std::string> after;
  bool taken = false;
  for (size_t index = command + 1; index < args.size(); ++index) {
    if (!taken && args[index] == word) {
      taken = true;
      moved.push_back(args[index]);
      // In the form "--tcp=h:1" the name is shorter than the word and the value travels inside it,
      // so the next word is left alone.
      if (valued && name == word && index + 1 < args.size()) {
        moved.push_back(args[++index]);
      }
      continue;
    }
    after.push_back(args[index]);
  }
  std::string line = "tarvoctl";
  const auto add = [&line](const std::string& part) {
    line += ' ';
    // An empty part is quoted too, or it would vanish from the line.
    line += part.find(' ') == std::string::npos && !part.empty() ? part : "'" + part + "'";
  };
  for (size_t index = 0; index < command && index < args.size(); ++index) {
    add(args[index]);
  }
  for (const std::string& part : moved) {
    add(part);
  }
  if (command < args.size()) {
    add(args[command]);
  }
  for (const std::string& part : after) {
    add(part);
  }
  return "unknown option '" + std::string(word) + "' for this command; " + std::string(name) +
         " is a global option and goes before the command: " + line;
}

std::optional<std::string> CommandArguments::Value(std::string_view option) const {
  const auto found = values.find(option);
  if (found == values.end()) {
    return std::nullopt;
  }
  // back() relies on no list being empty; ParseCommand keeps this by storing just the options that
  // were given.
  return found->second.back();
}

std::vector<std::string> CommandArguments::All(std::string_view option) const {
  const auto found = values.find(option);
  return found == values.end() ? std::vector<std::string>{} : found->second;
}

std::optional<int> ParseInteger(std::string_view text, int low, int high) {
  int value = 0;
  // from_chars skips no blanks and takes no "+", and reports overflow as an error. It stops
  // quietly at the "x" of "12x", which is why `end` is compared with the end of the text.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

ParsedGlobals ParseGlobals(const std::vector<std::string>& args) {
  ParsedGlobals parsed;
  GlobalOptions& options = parsed.options;
  CLI::App app;
  // Drops CLI11's own help flag, which would throw instead of setting options.help.
  app.set_help_flag();
  app.prefix_command();  // global options end at the command word
  app.add_flag("--help,-h", options.help);
  app.add_flag("--version", options.version);
  app.add_flag("--log", options.log);
  app.add_flag("--no-history", options.no_history);
  // The last of --ack and --no-ack wins.
  app.add_flag_callback("--ack", [&options] { options.ack = true; })->trigger_on_parse();
  // trigger_on_parse runs the callback as the word is met. Otherwise callbacks would run in the
  // order of definition, and --no-ack would win even in "--no-ack --ack".
  app.add_flag_callback("--no-ack", [&options] { options.ack = false; })->trigger_on_parse();
  // Numbers are taken as text so that ParseInteger sets the range and the messages below quote the
  // word as typed.
  std::optional<std::string> speed;
  std::optional<std::string> answer_timeout;
  app.add_option("--tcp", options.tcp);
  app.add_option("--serial", options.serial);
  app.add_option("--encoder", options.encoder);
  app.add_option("--db", options.db);
  app.add_option("--speed", speed);
  app.add_option("--answer-timeout", answer_timeout);
  std::optional<std::string> wait;
  app.add_option("--wait", wait);
  if (auto error = Parse(app, args)) {
    parsed.error = std::move(*error);
    parsed.command_index = args.size();
    return parsed;
  }
  const std::vector<std::string> rest = app.remaining();
  // The leftover words are the tail of args: for {"--tcp", "h:1", "read", "A"} two are left, so
  // the command is at 4 - 2 = 2.
  parsed.command_index = args.size() - rest.size();
  if (!rest.empty() && rest.front().starts_with("-")) {
    parsed.error = "unknown option '" + rest.front() + "'";
    // The command is told for the error's sake: the first word that is no
    // option (global options that take a value were known and taken).
    const auto command = std::find_if(rest.begin(), rest.end(),
                                      [](const std::string& word) { return !word.starts_with("-"); });
    // Counted from the end as well: {"--bogus", "read"} gives 2 - 1 = 1. Without any command word
    // the distance is 0 and the index is args.size().
    parsed.command_index = args.size() - static_cast<size_t>(rest.end() - command);
    return parsed;
  }
  // command_index is already set here, so a bad number is reported with the command known.
  if (speed) {
    options.speed = ParseInteger(*speed, 1, 1'000'000);
    if (!options.speed) {
      parsed.error = "speed '" + *speed + "' is not a number of baud";
      return parsed;
    }
  }
  if (answer_timeout) {
    options.answer_timeout_ms = ParseInteger(*answer_timeout, 1, kLongestWaitMs);
    if (!options.answer_timeout_ms) {
      parsed.error =
          "answer time-out '" + *answer_timeout + "' is not a number of milliseconds (1 to 600000)";
      return parsed;
    }
  }
  if (wait) {
    // Zero is allowed here, unlike for the speed and the answer time-out.
    const std::optional<int> seconds = ParseInteger(*wait, 0, kLongestWaitMs / 1000);
    if (!seconds) {
      parsed.error = "wait '" + *wait + "' is not a number of seconds (0 to 600)";
      return parsed;
    }
    options.wait_seconds = *seconds;
  }
  return parsed;
}

ParsedCommand ParseCommand(const std::vector<std::string>& args, size_t first,
                           const CommandGrammar& grammar) {
  ParsedCommand parsed;
  CLI::App app;
  app.set_help_flag();
  app.allow_extras();  // told apart below, in the words of the old command line
  app.add_flag("--help,-h", parsed.help);
  // CLI11 keeps references to the mapped vectors while more names are added. A std::map leaves its
  // elements in place on insertion; a container that moves them would break this.
  std::map<std::string_view, std::vector<std::string>> values;
  for (const std::string_view name : grammar.valued) {
    // Each occurrence takes exactly the next word; repeats add up.
    app.add_option(std::string(name), values[name])
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
  std::map<std::string_view, bool> flags;
  for (const std::string_view name : grammar.flags) {
    app.add_flag(std::string(name), flags[name]);
  }
  std::vector<std::string>& positional = parsed.arguments.positional;
  app.add_option("arguments", positional);
  // `first` may lie past the end when there is no command word, and subspan beyond the size is
  // undefined, hence the min.
  if (auto error = Parse(app, std::span<const std::string>(args).subspan(std::min(first, args.size())))) {
    parsed.error = std::move(*error);
    return parsed;
  }
  for (const std::string& word : app.remaining()) {
    // "--" needs its own exception because LooksLikeOption holds for it.
    if (word != "--" && LooksLikeOption(word)) {
      parsed.error = MisplacedGlobalText(args, first, word);
      if (parsed.error.empty()) {
        parsed.error = "unknown option '" + word + "' for this command";
      }
      return parsed;
    }
  }
  // Every option of the grammar has an entry by now, given or not; the empty ones are left out.
  for (auto& [name, given] : values) {
    if (!given.empty()) {
      parsed.arguments.values[std::string(name)] = std::move(given);
    }
  }
  for (const auto& [name, given] : flags) {
    if (given) {
      parsed.arguments.flags.emplace(name);
    }
  }
  // Help is answered before the arguments are counted, so "--help" alone is no "missing argument".
  // Unknown options and missing values are still reported first.
  if (parsed.help) {
    return parsed;
  }
  const size_t count = positional.size();
  if (count < grammar.min_positional) {
    parsed.error = "missing argument";
  } else if (count > grammar.max_positional) {
    // max_positional is also the index of the first surplus word: with a maximum of 1, {"A", "B"}
    // names 'B'.
    parsed.error = "unexpected argument '" + positional[grammar.max_positional] + "'";
  }
  return parsed;
}

}  // namespace tarvo::ctl
