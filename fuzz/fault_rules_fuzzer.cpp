// The simulator's --fault text: whatever is typed, a rule it accepts must
// format to a text that reads back to the same rule.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/sim/faults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto rules =
      tarvo::sim::ParseFaults(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!rules) {
    return 0;
  }
  for (const auto& rule : *rules) {
    const auto again = tarvo::sim::ParseFaults(tarvo::sim::FormatFault(rule), &error);
    if (!again || again->size() != 1 || again->front() != rule) {
      __builtin_trap();
    }
  }
  return 0;
}
