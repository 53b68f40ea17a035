#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace tarvo::comlink {

// Receives one NUL-terminated line of a dump; the pointer is valid only during the call.
using TextCallback = std::function<void(const char* line)>;

// The sixteen 2-bit fields of a LineStatus, in record order.
enum class StatusField : int {
  kDtr,
  kRts,
  kBreak,
  kDsr,  // byte 0
  kCts,
  kRi,
  kDcd,
  kDdcd,  // byte 1
  kDri,
  kDcts,
  kDdsr,
  kBd,  // byte 2
  kPe,
  kFe,
  kOv,
  kOe,  // byte 3
};
inline constexpr int kStatusFieldCount = 16;

// Four bytes of sixteen 2-bit fields: 0 off or not seen, 1 on or seen,
// 2 the port cannot report this line.
struct LineStatus {
  std::array<std::uint8_t, 4> bytes{};

  int Get(StatusField field) const {
    const int index = static_cast<int>(field);
    return (bytes[static_cast<std::size_t>(index / 4)] >> (2 * (index % 4))) & 3;
  }
  void Set(StatusField field, int value) {
    const int index = static_cast<int>(field);
    const int shift = 2 * (index % 4);
    auto& byte = bytes[static_cast<std::size_t>(index / 4)];
    byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | ((value & 3) << shift));
  }
};

// Hold flags of QueueStatus.
inline constexpr std::uint16_t kHoldXoffSent = 0x0001;
inline constexpr std::uint16_t kHoldTransmit = 0x0002;

struct QueueStatus {
  int rx_flag = 1;
  int rx_waiting = 0;
  int rx_size = 0;
  int tx_flag = 1;
  int tx_waiting = 0;
  int tx_size = 0;
  std::uint16_t hold = 0;
};

// The port's line parameter block: everything a device is configured with, kept by the
// port and handed whole to the device whenever a setting changes. Settings that a device
// cannot represent are still kept here, so the port reports what was asked of it.
struct LineBlock {
  std::uint32_t baud = 0;
  std::uint8_t byte_size = 8;
  std::uint8_t parity = 0;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t stop_bits = 0;  // 0 one, 1 one and a half, 2 two
  bool binary = true;
  bool parity_check = false;
  bool out_cts_flow = false;
  bool out_dsr_flow = false;
  std::uint8_t dtr_control = 1;  // 0 disabled, 1 enabled, 2 handshake
  std::uint8_t rts_control = 0;  // likewise
  bool tx_continue_on_xoff = false;
  bool out_x = false;
  bool in_x = false;
  bool error_char_replace = false;
  bool null_strip = false;
  bool abort_on_error = false;
  std::uint16_t xon_limit = 0;
  std::uint16_t xoff_limit = 0;
  std::uint8_t xon_char = 0x11;
  std::uint8_t xoff_char = 0x13;
  std::uint8_t eof_char = 0;
  std::uint8_t event_char = 0;
};

inline constexpr std::uint8_t kControlDisabled = 0;
inline constexpr std::uint8_t kControlEnabled = 1;
inline constexpr std::uint8_t kControlHandshake = 2;

}  // namespace tarvo::comlink
