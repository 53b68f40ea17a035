#include "protocol/reporting.h"

#include <algorithm>

namespace tarvo {

std::string FormatPortLogLine(int direction_code, std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line;
  line.reserve(3 + bytes.size() * 3);
  if (direction_code == static_cast<int>(FrameDirection::kSent)) {
    line = "-> ";
  } else if (direction_code == static_cast<int>(FrameDirection::kReceived)) {
    line = "<- ";
  }
  for (uint8_t byte : bytes) {
    line.push_back(kHex[byte >> 4]);
    line.push_back(kHex[byte & 0x0F]);
    line.push_back(' ');
  }
  return line;
}

RunOutcome MakeRunOutcome(int result, bool cancel_requested, int last_step, int total) {
  RunOutcome outcome;
  outcome.result = result;
  outcome.cancelled = cancel_requested && result != 0;
  outcome.total = total;
  outcome.completed = result == 0 ? total : std::max(last_step - 1, 0);
  return outcome;
}

}  // namespace tarvo
