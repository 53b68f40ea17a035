// Fault injection of the encoder simulator. Every fault is tied to command
// numbers, never to chance: the simulator numbers every frame it receives
// from 1 (well-formed or not, across all connections), and a rule names the
// commands it applies to. The same run therefore misbehaves the same way
// every time.
#pragma once

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::sim {

enum class FaultKind {
  kNoAck,         // the acknowledgement of the command is not sent
  kNoAnswer,      // the answer of a request is not sent (the acknowledgement is)
  kWrongElement,  // the last reply frame carries another element code
  kBadCrc,        // the last reply frame carries a wrong CRC
  kGarbage,       // noise bytes go out before the reply
  kNak,           // negative acknowledgement instead of 0; no answer follows
  kSplit,         // each reply frame is written in small pieces
  kCoalesce,      // acknowledgement and answer leave in one write
  kCloseAfter,    // the connection ends after `value` frames received on it
};

struct FaultRule {
  FaultKind kind = FaultKind::kNoAck;
  // Kind-specific: element code for kWrongElement (kWrongElementPlusOne: the right code + 1),
  // noise length for kGarbage, acknowledgement code for kNak, piece size for
  // kSplit, frame count for kCloseAfter.
  int value = 0;
  // Commands 1, 2, ... the rule applies to, inclusive. kCloseAfter ignores them.
  int first = 1;
  int last = INT_MAX;

  bool AppliesTo(int command) const { return command >= first && command <= last; }
  bool operator==(const FaultRule&) const = default;
};

// Defaults of the kind-specific values.
inline constexpr int kWrongElementPlusOne = -1;
inline constexpr int kDefaultGarbageLength = 8;
inline constexpr int kDefaultNakCode = 9;  // "message not acceptable"
inline constexpr int kDefaultSplitPiece = 3;

// A set of rules; several rules may name the same command.
class FaultPlan {
 public:
  FaultPlan() = default;
  explicit FaultPlan(std::vector<FaultRule> rules) : rules_(std::move(rules)) {}

  void Add(const FaultRule& rule) { rules_.push_back(rule); }
  const std::vector<FaultRule>& Rules() const { return rules_; }
  bool Empty() const { return rules_.empty(); }

  // The first rule of `kind` that applies to `command`, or nothing.
  std::optional<FaultRule> Find(FaultKind kind, int command) const;
  // The smallest close-after count, or nothing when no rule closes.
  std::optional<int> CloseAfter() const;

 private:
  std::vector<FaultRule> rules_;
};

// Parses one command-line fault: KIND[=VALUE][@N | @N-M | @N+], for example
// "no-ack@3", "nak=5@4", "wrong-element=0x3b@9", "garbage@1-3", "split",
// "close-after=10". Without "@" a rule applies to every command. VALUE is
// decimal, or hexadecimal with "0x". Several faults may be joined by commas.
// Answers nothing and fills `error` when the text is not understood.
std::optional<std::vector<FaultRule>> ParseFaults(std::string_view text, std::string* error);

// The text ParseFaults reads back into `rule`.
std::string FormatFault(const FaultRule& rule);

}  // namespace tarvo::sim
