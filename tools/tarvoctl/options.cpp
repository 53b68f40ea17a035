#include "tools/tarvoctl/options.h"

#include <algorithm>
#include <charconv>

namespace tarvo::ctl {
namespace {

// Splits "--name=value" into its two halves; a word without "=" is all name.
std::pair<std::string_view, std::optional<std::string_view>> SplitOption(std::string_view word) {
  const size_t equals = word.find('=');
  if (word.starts_with("--") && equals != std::string_view::npos) {
    return {word.substr(0, equals), word.substr(equals + 1)};
  }
  return {word, std::nullopt};
}

bool Contains(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr int kLongestWaitMs = 600'000;

}  // namespace

std::optional<std::string> CommandArguments::Value(std::string_view option) const {
  const auto found = values.find(option);
  if (found == values.end()) {
    return std::nullopt;
  }
  return found->second.back();
}

std::vector<std::string> CommandArguments::All(std::string_view option) const {
  const auto found = values.find(option);
  return found == values.end() ? std::vector<std::string>{} : found->second;
}

std::optional<int> ParseInteger(std::string_view text, int low, int high) {
  int value = 0;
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
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string_view word = args[i];
    if (!word.starts_with("-")) {
      break;
    }
    auto [name, inline_value] = SplitOption(word);
    const auto value = [&]() -> std::optional<std::string> {
      if (inline_value) {
        return std::string(*inline_value);
      }
      if (i + 1 < args.size()) {
        return args[++i];
      }
      return std::nullopt;
    };
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--log") {
      options.log = true;
    } else if (name == "--ack") {
      options.ack = true;
    } else if (name == "--no-ack") {
      options.ack = false;
    } else if (name == "--tcp" || name == "--serial" || name == "--encoder" || name == "--db" ||
               name == "--speed" || name == "--answer-timeout") {
      const auto text = value();
      if (!text) {
        parsed.error = std::string(name) + " needs a value";
        return parsed;
      }
      if (name == "--tcp") {
        options.tcp = *text;
      } else if (name == "--serial") {
        options.serial = *text;
      } else if (name == "--encoder") {
        options.encoder = *text;
      } else if (name == "--db") {
        options.db = *text;
      } else if (name == "--speed") {
        options.speed = ParseInteger(*text, 1, 1'000'000);
        if (!options.speed) {
          parsed.error = "speed '" + *text + "' is not a number of baud";
          return parsed;
        }
      } else {
        options.answer_timeout_ms = ParseInteger(*text, 1, kLongestWaitMs);
        if (!options.answer_timeout_ms) {
          parsed.error = "answer time-out '" + *text + "' is not a number of milliseconds (1 to 600000)";
          return parsed;
        }
      }
    } else {
      parsed.error = "unknown option '" + std::string(word) + "'";
      return parsed;
    }
  }
  parsed.command_index = i;
  return parsed;
}

ParsedCommand ParseCommand(const std::vector<std::string>& args, size_t first,
                           const CommandGrammar& grammar) {
  ParsedCommand parsed;
  bool options_ended = false;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A lone "-" and negative-looking offsets ("-1:00") are arguments, not options.
    const bool looks_like_option =
        !options_ended && word.size() > 1 && word[0] == '-' && (word[1] < '0' || word[1] > '9');
    if (!looks_like_option) {
      parsed.arguments.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    auto [name, inline_value] = SplitOption(word);
    if (name == "--help" || name == "-h") {
      parsed.help = true;
    } else if (Contains(grammar.flags, name) && !inline_value) {
      parsed.arguments.flags.emplace(name);
    } else if (Contains(grammar.valued, name)) {
      if (inline_value) {
        parsed.arguments.values[std::string(name)].emplace_back(*inline_value);
      } else if (i + 1 < args.size()) {
        parsed.arguments.values[std::string(name)].push_back(args[++i]);
      } else {
        parsed.error = std::string(name) + " needs a value";
        return parsed;
      }
    } else {
      parsed.error = "unknown option '" + word + "' for this command";
      return parsed;
    }
  }
  if (parsed.help) {
    return parsed;
  }
  const size_t count = parsed.arguments.positional.size();
  if (count < grammar.min_positional) {
    parsed.error = "missing argument";
  } else if (count > grammar.max_positional) {
    parsed.error = "unexpected argument '" + parsed.arguments.positional[grammar.max_positional] + "'";
  }
  return parsed;
}

}  // namespace tarvo::ctl
