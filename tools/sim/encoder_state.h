// What the simulated encoder remembers: eight presets, the device settings,
// the four status values, its real-time clock, the LED/relay/input
// assignments, and the eight measured readings that move with time.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/device/records.h"

namespace tarvo::sim {

inline constexpr int kPresetCount = 8;
inline constexpr int kAssignmentGroups = 3;  // LEDs, relays, inputs
inline constexpr int kAssignmentSlots = 12;
inline constexpr int kReadingCount = 8;

// Memory addresses of the status values, as the memory read names them.
inline constexpr uint32_t kInputInUseAddress = 0x7F24;
inline constexpr uint32_t kAnalogChannelsAddress = 0x7F3C;
inline constexpr uint32_t kDigitalChannelsAddress = 0x7F40;
inline constexpr uint32_t kAesFramePresentAddress = 0x7F44;

// One reading of the real-time clock in the clock element's own terms.
struct ClockReading {
  int year = 24;  // two digits: 0 to 99 stand for 2000 to 2099
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  int offset_code = 0;  // half hours in bits 0-4, bit 5 set for a negative offset

  bool operator==(const ClockReading&) const = default;
};

// Whether the fields name a real calendar moment (leap years included).
bool IsValidClock(const ClockReading& clock);

// The PC's local date and time now as the clock element holds it, with the
// local time offset (half hours, sign bit) when `with_offset`.
ClockReading HostClock(bool with_offset = false);

// `clock` moved on by `elapsed`; past 2099 it wraps to 2000 as a two-digit
// year would.
ClockReading AdvanceClock(const ClockReading& clock, std::chrono::milliseconds elapsed);

struct Assignment {
  int function_code = 0;
  int parameter = 0;
  bool operator==(const Assignment&) const = default;
};

struct EncoderState {
  std::array<device::PresetRecord, kPresetCount> presets{};
  device::DeviceRecord device{};
  device::DeviceStatus status{};
  ClockReading clock{};
  std::array<std::array<Assignment, kAssignmentSlots>, kAssignmentGroups> assignments{};

  bool operator==(const EncoderState&) const = default;

  // A plausible encoder out of the box: analog input, 75 kHz limiter,
  // 9600 baud on every port, German menus, both inputs present. The clock
  // starts at 2024-01-01 00:00:00; the programs' built-in assignments.
  static EncoderState Defaults();
};

// The status byte the encoder keeps at `address`; 0 for any other address.
int32_t MemoryValue(const EncoderState& state, uint32_t address);

// Reading `index` (0 to 7) after `elapsed`: a pure function, so a run with
// the same timing sees the same values. Readings 1 and 2 (index 0, 1) are
// the left and right deviation in kHz, swinging between about 10 and 70 kHz
// with periods of 7 s and 9 s; 3 is the MPX deviation (kHz, 45 to 75), 4 the
// pilot deviation (kHz, around 6.75), 5 the modulation power (dBr, -3 to +1),
// 6 the RDS deviation (kHz, around 4), 7 and 8 the SCA deviations (kHz, 0 to
// 7.5).
double DynamicReading(int index, std::chrono::milliseconds elapsed);

// The state file: UTF-8 text, one "key = value" per line, "#" starts a
// comment. Keys: device.<field>, device.CorrectionValues.<1-20>,
// preset<1-8>.<field> (the record field names), status.<field>,
// clock (YYYY-MM-DD hh:mm:ss.cc), clock.offset, led.<1-12>, relay.<1-12>,
// input.<1-12> (function code and parameter). Doubles are written with 17
// significant digits, so a save and load gives the same bits.
std::string FormatState(const EncoderState& state);

// Applies the lines of `text` to `state`; keys that are absent keep their
// value. Answers 0, or -1 with `error` naming the first bad line (the state
// is then unchanged).
int ParseState(std::string_view text, EncoderState& state, std::string* error);

// File wrappers: 0 or -1 with `error` filled. SaveState writes a temporary
// file and renames it, so an interrupted save leaves the old file intact.
int SaveState(const EncoderState& state, const std::string& path, std::string* error);
int LoadState(const std::string& path, EncoderState& state, std::string* error);

}  // namespace tarvo::sim
