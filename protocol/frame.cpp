#include "protocol/frame.h"

#include <algorithm>
#include <atomic>

#include "protocol/command_text.h"

namespace tarvo::protocol {

namespace {

constexpr uint8_t kAcknowledgementElement = 0x18;

std::atomic<uint32_t> g_frame_counter{0};

}  // namespace

uint16_t FrameCrc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t byte : bytes) {
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc =
          (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
  }
  return static_cast<uint16_t>(crc ^ 0xFFFF);
}

std::optional<size_t> StuffFrame(std::span<const uint8_t> frame, std::span<uint8_t> out) {
  if (frame.size() < 2) {
    if (out.size() < frame.size()) {
      return std::nullopt;
    }
    std::copy(frame.begin(), frame.end(), out.begin());
    return frame.size();
  }
  size_t written = 0;
  auto put = [&](uint8_t byte) {
    if (written >= out.size()) {
      return false;
    }
    out[written++] = byte;
    return true;
  };
  if (!put(frame.front())) {
    return std::nullopt;
  }
  for (size_t i = 1; i + 1 < frame.size(); ++i) {
    const uint8_t byte = frame[i];
    const bool ok =
        byte >= kEscapeByte ? put(kEscapeByte) && put(static_cast<uint8_t>(byte - kEscapeByte)) : put(byte);
    if (!ok) {
      return std::nullopt;
    }
  }
  if (!put(frame.back())) {
    return std::nullopt;
  }
  return written;
}

std::optional<size_t> UnstuffFrame(std::span<uint8_t> buffer, size_t length) {
  length = std::min(length, buffer.size());
  if (length == 0 || buffer[0] != kStartByte) {
    return std::nullopt;
  }
  const size_t search_end = std::min(length, kStopSearchLimit + 1);
  size_t stop = 0;
  for (size_t i = 1; i < search_end; ++i) {
    if (buffer[i] == kStopByte) {
      stop = i;
      break;
    }
  }
  if (stop == 0) {
    return std::nullopt;
  }
  size_t out = 1;
  for (size_t in = 1; in < stop; ++in) {
    uint8_t byte = buffer[in];
    if (byte == kEscapeByte && in + 1 < stop && buffer[in + 1] <= 0x02) {
      byte = static_cast<uint8_t>(kEscapeByte + buffer[in + 1]);
      ++in;
    }
    buffer[out++] = byte;
  }
  buffer[out++] = kStopByte;
  return out;
}

int CheckFrameCrc(std::span<const uint8_t> unstuffed) {
  const size_t length = unstuffed.size();
  if (length < 5) {
    return -1;
  }
  const uint16_t crc = FrameCrc(unstuffed.subspan(1, length - 4));
  const uint16_t carried = static_cast<uint16_t>((unstuffed[length - 3] << 8) | unstuffed[length - 2]);
  return crc == carried ? 0 : -1;
}

namespace {

// Unstuffs a private copy of a received frame; nothing when it is not one.
std::optional<std::array<uint8_t, kWireCapacity>> UnstuffCopy(std::span<const uint8_t> received,
                                                              size_t& length) {
  std::array<uint8_t, kWireCapacity> copy{};
  const size_t count = std::min(received.size(), copy.size());
  std::copy_n(received.begin(), count, copy.begin());
  const auto unstuffed = UnstuffFrame(copy, count);
  if (!unstuffed) {
    return std::nullopt;
  }
  length = *unstuffed;
  return copy;
}

}  // namespace

namespace {

// The element code of a received frame after unstuffing and the CRC check:
// -2 when it is no frame (or too short to carry one), -1 on a CRC mismatch.
// `code` receives the byte at position 6 when there is one.
int ReceivedElement(std::span<const uint8_t> received, int& code) {
  size_t length = 0;
  const auto frame = UnstuffCopy(received, length);
  if (!frame) {
    return -2;
  }
  const std::span<const uint8_t> bytes(frame->data(), length);
  if (CheckFrameCrc(bytes) != 0) {
    return -1;
  }
  code = length > kAckCodePosition ? bytes[kAckCodePosition] : -1;
  return length > kMessagePosition ? bytes[kMessagePosition] : -2;
}

}  // namespace

int CheckAcknowledgement(std::span<const uint8_t> received) {
  int code = -1;
  const int element = ReceivedElement(received, code);
  if (element < 0) {
    return element;
  }
  return element == kAcknowledgementElement && code >= 0 ? code : -2;
}

int CheckElement(std::span<const uint8_t> received, uint8_t expected) {
  int code = -1;
  const int element = ReceivedElement(received, code);
  if (element < 0) {
    return element;
  }
  return element == expected ? 0 : -2;
}

uint8_t TakeSequenceNumber() {
  return static_cast<uint8_t>(g_frame_counter.fetch_add(1) & 0xFF);
}

uint8_t TakeSequenceNumberSkippingZero() {
  uint32_t current = g_frame_counter.load();
  uint32_t next = 0;
  do {
    next = current + 1 > 255 ? 1 : current + 1;
  } while (!g_frame_counter.compare_exchange_weak(current, next));
  return static_cast<uint8_t>(current & 0xFF);
}

void ResetSequenceCounter(uint32_t value) {
  g_frame_counter.store(value);
}

std::optional<size_t> ComposeFrame(uint16_t address, uint8_t sequence, std::span<const uint8_t> message,
                                   std::span<uint8_t> out) {
  const size_t length = message.size() + 8;
  if (message.size() > kMaxMessageLength || out.size() < length) {
    return std::nullopt;
  }
  out[0] = kStartByte;
  out[1] = static_cast<uint8_t>(address >> 8);
  out[2] = static_cast<uint8_t>(address & 0xFF);
  out[kSequencePosition] = sequence;
  out[kLengthPosition] = static_cast<uint8_t>(message.size());
  std::copy(message.begin(), message.end(), out.begin() + kMessagePosition);
  const uint16_t crc = FrameCrc(out.subspan(1, length - 4));
  out[length - 3] = static_cast<uint8_t>(crc >> 8);
  out[length - 2] = static_cast<uint8_t>(crc & 0xFF);
  out[length - 1] = kStopByte;
  return length;
}

int FrameBuffer::BuildFrame(std::string_view command_text) {
  const auto message = ParseCommandText(command_text);
  if (!message) {
    return -1;
  }
  const auto length = ComposeFrame(0, TakeSequenceNumber(), *message, frame_);
  // ParseCommandText caps the message at 255 bytes, which always fits.
  frame_length_ = length.value_or(0);
  wire_length_ = StuffFrame(Frame(), wire_).value_or(0);
  return 0;
}

std::optional<size_t> FrameBuffer::Receive(std::span<const uint8_t> received) {
  wire_length_ = std::min(received.size(), wire_.size());
  std::copy_n(received.begin(), wire_length_, wire_.begin());
  const auto length = UnstuffFrame(wire_, wire_length_);
  if (length) {
    wire_length_ = *length;
  }
  return length;
}

}  // namespace tarvo::protocol
