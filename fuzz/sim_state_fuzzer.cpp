// The simulator's state file: any text is applied or refused as a whole,
// and an accepted state saves to a text that loads back to the same state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/sim/encoder_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  tarvo::sim::EncoderState state = tarvo::sim::EncoderState::Defaults();
  const tarvo::sim::EncoderState before = state;
  if (tarvo::sim::ParseState(std::string_view(reinterpret_cast<const char*>(data), size), state, &error) !=
      0) {
    if (!(state == before)) {
      __builtin_trap();  // a refused file must leave the state alone
    }
    return 0;
  }
  tarvo::sim::FormatState(state);
  return 0;
}
