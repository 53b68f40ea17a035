// How long the link waits. The defaults are the encoder's documented
// behaviour; tools and tests may shorten them. Every wait ends as soon as
// what it waits for has arrived, so the values only bound the failure cases.
#pragma once

#include <chrono>

namespace tarvo::link {

struct LinkTimings {
  // One TCP frame: about a second (a hundred and one 10 ms slices).
  std::chrono::milliseconds tcp_frame_wait{1010};
  // Silence on the serial line that ends a frame read: 500 polls of 5 ms.
  std::chrono::milliseconds serial_silence{2500};
  // Pause after a serial command when acknowledgements are not read.
  std::chrono::milliseconds pause_without_ack{100};
  // Longest wait for another program (or link) to finish with the encoder's
  // connection before giving up with "belegt von ..."; zero tries once.
  std::chrono::milliseconds lock_wait{30000};
};

// Longest a wait for the encoder goes without looking at the cancel request,
// where the wait cannot be woken by it directly (the serial line, the TCP
// connect). Short enough that a cancel feels immediate, long enough not to
// spin.
inline constexpr std::chrono::milliseconds kCancelPollSlice{50};

}  // namespace tarvo::link
