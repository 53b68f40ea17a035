// Command texts are built from user-edited values; whatever the text, the
// reader must stay inside its limits and a built frame must unstuff back.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/command_text.h"
#include "protocol/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = tarvo::protocol::ParseCommandText(text);
  if (message && message->size() > tarvo::protocol::kMaxMessageLength) {
    __builtin_trap();
  }
  tarvo::protocol::FrameBuffer buffer;
  if (buffer.BuildFrame(text) != 0) {
    return 0;
  }
  std::vector<uint8_t> wire(buffer.Wire().begin(), buffer.Wire().end());
  const auto length = tarvo::protocol::UnstuffFrame(wire, wire.size());
  if (!length ||
      !std::equal(buffer.Frame().begin(), buffer.Frame().end(), wire.begin(), wire.begin() + *length) ||
      *length != buffer.Frame().size() || tarvo::protocol::CheckFrameCrc(buffer.Frame()) != 0) {
    __builtin_trap();
  }
  return 0;
}
