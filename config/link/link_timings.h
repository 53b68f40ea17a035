// How long the link waits. The defaults are the encoder's documented
// behaviour; tools and tests may shorten them. Every wait ends as soon as
// what it waits for has arrived, so the values only bound the failure cases.
#pragma once

#include <chrono>
#include <cstddef>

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

// Longest a serial exchange may take from its first byte sent, whatever
// arrives meanwhile: for each of its two frames (the acknowledgement and the
// answer) the silence the encoder is granted before it starts, and the time
// the longest frame takes on the line at `baud`. The silence alone restarts
// at every byte, so a line that delivers a stray byte now and then would
// otherwise keep a read waiting for as long as the bytes come. 0 baud (a
// port that does not open) counts as the slowest speed.
constexpr std::chrono::milliseconds SerialExchangeLimit(const LinkTimings& timings, int baud,
                                                        std::size_t longest_frame) {
  constexpr int kSlowestBaud = 1200;
  constexpr long long kBitsPerByte = 10;  // start bit, eight data bits, stop bit
  constexpr int kFramesPerExchange = 2;
  const long long line_baud = baud > 0 ? baud : kSlowestBaud;
  const auto frame_on_line = std::chrono::milliseconds(
      (static_cast<long long>(longest_frame) * kBitsPerByte * 1000 + line_baud - 1) / line_baud);
  return kFramesPerExchange * (timings.serial_silence + frame_on_line);
}

// Longest a wait for the encoder goes without looking at the cancel request,
// where the wait cannot be woken by it directly (the serial line, the TCP
// connect). Short enough that a cancel feels immediate, long enough not to
// spin.
inline constexpr std::chrono::milliseconds kCancelPollSlice{50};

}  // namespace tarvo::link
