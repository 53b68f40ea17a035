#include "tools/sim/faults.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tarvo::sim {
namespace {

struct KindName {
  FaultKind kind;
  std::string_view name;
  bool takes_value;
  bool needs_value;
};

constexpr std::array<KindName, 9> kKindNames = {{
    {FaultKind::kNoAck, "no-ack", false, false},
    {FaultKind::kNoAnswer, "no-answer", false, false},
    {FaultKind::kWrongElement, "wrong-element", true, false},
    {FaultKind::kBadCrc, "bad-crc", false, false},
    {FaultKind::kGarbage, "garbage", true, false},
    {FaultKind::kNak, "nak", true, false},
    {FaultKind::kSplit, "split", true, false},
    {FaultKind::kCoalesce, "coalesce", false, false},
    {FaultKind::kCloseAfter, "close-after", true, true},
}};

std::optional<int> ParseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

std::optional<FaultRule> ParseOne(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<FaultRule> {
    if (error != nullptr) {
      *error = "fault '" + std::string(text) + "': " + why;
    }
    return std::nullopt;
  };
  FaultRule rule;
  std::string_view head = text;
  std::string_view range;
  if (const auto at = text.find('@'); at != std::string_view::npos) {
    head = text.substr(0, at);
    range = text.substr(at + 1);
  }
  std::string_view name = head;
  std::string_view value;
  const auto equals = head.find('=');
  if (equals != std::string_view::npos) {
    name = head.substr(0, equals);
    value = head.substr(equals + 1);
  }
  const auto known = std::find_if(kKindNames.begin(), kKindNames.end(),
                                  [name](const KindName& k) { return k.name == name; });
  if (known == kKindNames.end()) {
    return fail("unknown kind '" + std::string(name) + "'");
  }
  rule.kind = known->kind;
  if (equals != std::string_view::npos) {
    if (!known->takes_value) {
      return fail("takes no value");
    }
    const auto number = ParseNumber(value);
    if (!number) {
      return fail("value is not a number");
    }
    rule.value = *number;
  } else if (known->needs_value) {
    return fail("needs a value (" + std::string(name) + "=N)");
  } else {
    switch (rule.kind) {
      case FaultKind::kGarbage:
        rule.value = kDefaultGarbageLength;
        break;
      case FaultKind::kNak:
        rule.value = kDefaultNakCode;
        break;
      case FaultKind::kSplit:
        rule.value = kDefaultSplitPiece;
        break;
      case FaultKind::kWrongElement:
        rule.value = kWrongElementPlusOne;
        break;
      default:
        break;
    }
  }
  if ((rule.kind == FaultKind::kNak || rule.kind == FaultKind::kWrongElement) && rule.value > 0xFF) {
    return fail("value must fit in one byte");
  }
  if ((rule.kind == FaultKind::kSplit || rule.kind == FaultKind::kCloseAfter ||
       rule.kind == FaultKind::kGarbage) &&
      rule.value < 1) {
    return fail("value must be at least 1");
  }
  if (rule.kind == FaultKind::kGarbage && rule.value > 4096) {
    return fail("at most 4096 bytes of garbage");
  }
  if (text.find('@') != std::string_view::npos) {
    if (rule.kind == FaultKind::kCloseAfter) {
      return fail("close-after counts frames per connection and takes no '@'");
    }
    if (!range.empty() && range.back() == '+') {
      const auto first = ParseNumber(range.substr(0, range.size() - 1));
      if (!first || *first < 1) {
        return fail("commands count from 1");
      }
      rule.first = *first;
    } else if (const auto dash = range.find('-'); dash != std::string_view::npos) {
      const auto first = ParseNumber(range.substr(0, dash));
      const auto last = ParseNumber(range.substr(dash + 1));
      if (!first || !last || *first < 1 || *last < *first) {
        return fail("range must be N-M with 1 <= N <= M");
      }
      rule.first = *first;
      rule.last = *last;
    } else {
      const auto only = ParseNumber(range);
      if (!only || *only < 1) {
        return fail("commands count from 1");
      }
      rule.first = rule.last = *only;
    }
  }
  return rule;
}

}  // namespace

std::optional<FaultRule> FaultPlan::Find(FaultKind kind, int command) const {
  for (const auto& rule : rules_) {
    if (rule.kind == kind && rule.AppliesTo(command)) {
      return rule;
    }
  }
  return std::nullopt;
}

std::optional<int> FaultPlan::CloseAfter() const {
  std::optional<int> count;
  for (const auto& rule : rules_) {
    if (rule.kind == FaultKind::kCloseAfter && (!count || rule.value < *count)) {
      count = rule.value;
    }
  }
  return count;
}

std::optional<std::vector<FaultRule>> ParseFaults(std::string_view text, std::string* error) {
  std::vector<FaultRule> rules;
  while (true) {
    const auto comma = text.find(',');
    const auto part = text.substr(0, comma);
    auto rule = ParseOne(part, error);
    if (!rule) {
      return std::nullopt;
    }
    rules.push_back(*rule);
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  return rules;
}

std::string FormatFault(const FaultRule& rule) {
  const auto known = std::find_if(kKindNames.begin(), kKindNames.end(),
                                  [&rule](const KindName& k) { return k.kind == rule.kind; });
  std::string text(known->name);
  if (known->takes_value && !(rule.kind == FaultKind::kWrongElement && rule.value < 0)) {
    text += "=" + std::to_string(rule.value);
  }
  if (rule.kind == FaultKind::kCloseAfter || (rule.first == 1 && rule.last == INT_MAX)) {
    return text;
  }
  text += "@" + std::to_string(rule.first);
  if (rule.last == INT_MAX) {
    text += "+";
  } else if (rule.last != rule.first) {
    text += "-" + std::to_string(rule.last);
  }
  return text;
}

}  // namespace tarvo::sim
