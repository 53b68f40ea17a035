#include "setup/setup_link.h"

#include <algorithm>
#include <thread>

#include "comlink/comm_link.h"
#include "protocol/frame.h"
#include "protocol/frame_reader.h"

namespace tarvo::setup {
namespace {

// Noise before a frame is given up on after a frame's worth of bytes; start
// bytes right after the first are the line re-synchronising; a frame without
// a stop byte ends when the buffer is full.
constexpr protocol::FrameReaderOptions kFrameReading = protocol::SerialLineReading(kReadCapacity);

}  // namespace

SetupLink::SetupLink(LinkSettings settings, LinkTiming timing, const std::atomic<bool>* cancel)
    : settings_(std::move(settings)), timing_(timing), cancel_(cancel) {}

SetupLink::~SetupLink() {
  ClosePort();
}

int SetupLink::OpenPort() {
  const comlink::LineParameters line{.baud = static_cast<unsigned>(settings_.speed),
                                     .data_bits = settings_.data_bits,
                                     .parity = settings_.parity,
                                     .stop_bits = settings_.stop_bits,
                                     .flow = HandshakeFlow(settings_.handshake)};
  if (session_.Open(PortNumberFromName(settings_.port_name), line) != 0) {
    return -1;
  }
  if (!Pause(timing_.settle)) {
    ClosePort();
    return -1;
  }
  return 0;
}

void SetupLink::ClosePort() {
  session_.Close();
}

int SetupLink::WriteFrame(std::span<const uint8_t> frame) {
  if (!IsOpen()) {
    return -1;
  }
  int refusals = 0;
  for (const uint8_t byte : frame) {
    while (session_.Link()->WriteChar(static_cast<char>(byte)) != 0) {
      if (++refusals > timing_.refusal_limit) {
        return -1;
      }
      if (!Pause(timing_.byte_pause)) {
        return -1;
      }
    }
    if (!Pause(timing_.byte_pause)) {
      return -1;
    }
  }
  return 0;
}

int SetupLink::ReadFrame(std::span<uint8_t> buffer, size_t& length) {
  length = 0;
  if (!IsOpen() || buffer.size() < kReadCapacity) {
    return -1;
  }

  protocol::FrameReader reader(kFrameReading);
  int idle = 0;  // silent polls since the last byte
  const auto deadline = std::chrono::steady_clock::now() + ReadLimit();
  for (;;) {
    if (Cancelled() || std::chrono::steady_clock::now() >= deadline) {
      return -1;
    }
    if (session_.Link()->InputCount() != 0) {
      const int byte = ReadByte();
      if (byte < 0) {
        return -1;
      }
      idle = 0;
      const auto step = reader.Push(static_cast<uint8_t>(byte));
      if (step == protocol::FrameReader::Step::kHuntFailed) {
        return -1;
      }
      if (step == protocol::FrameReader::Step::kFrame) {
        const auto frame = reader.Frame();
        std::copy(frame.begin(), frame.end(), buffer.begin());
        length = frame.size();
        return 0;
      }
      continue;
    }
    if (SilenceExceeded(idle)) {
      return -1;
    }
    if (!PollOnce()) {
      return -1;
    }
    ++idle;
  }
}

bool SetupLink::PollOnce() {
  // Wakes early when a byte arrives, but a silent poll lasts the whole
  // interval, so that the time-out is not reached before its time.
  const auto end = std::chrono::steady_clock::now() + timing_.poll;
  const int waiting = session_.Link()->WaitReadable(static_cast<int>(timing_.poll.count()));
  if (waiting < 0) {
    return false;
  }
  if (waiting == 0) {
    const auto left = end - std::chrono::steady_clock::now();
    if (left > std::chrono::steady_clock::duration::zero()) {
      std::this_thread::sleep_for(left);
    }
  }
  return true;
}

int SetupLink::ReadByte() {
  const int byte = session_.Link()->ReadChar(timing_.read_char_timeout_ms);
  return byte >= 0 ? byte : -1;
}

std::chrono::milliseconds SetupLink::ReadLimit() const {
  // The silence the encoder is granted before its frame, then the longest
  // frame on the line at the port's speed (ten bits a byte): the silence
  // alone restarts at every byte, and a line that brings a stray byte now
  // and then would keep the read going for as long as they come.
  constexpr int64_t kSlowestBaud = 1200;
  constexpr int64_t kBitsPerByte = 10;
  const int64_t baud = settings_.speed > 0 ? settings_.speed : kSlowestBaud;
  const int64_t frame_ms = (static_cast<int64_t>(kReadCapacity) * kBitsPerByte * 1000 + baud - 1) / baud;
  return std::chrono::milliseconds(settings_.ack_timeout_ms + frame_ms + timing_.poll.count());
}

bool SetupLink::SilenceExceeded(int idle_polls) const {
  // Counted in polls of nominally 10 ms: the time-out 1000 fails at the 101st
  // empty poll in a row.
  const auto poll_ms = static_cast<int64_t>(timing_.poll.count());
  return settings_.ack_timeout_ms < idle_polls * poll_ms + poll_ms;
}

bool SetupLink::Pause(std::chrono::milliseconds duration) const {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  for (;;) {
    if (Cancelled()) {
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return true;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(10)));
  }
}

}  // namespace tarvo::setup
