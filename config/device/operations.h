// The encoder operations of the configuration program: reading and writing
// a preset and the device settings, setting and reading the real-time clock,
// and fetching the measured values. Each runs on a DeviceLink the caller has
// configured (and, for ReadDynamicValues, opened); the records are the
// caller's, changed in place.
//
// Failures are shown through the link's message sink, one warning each, and
// end the operation with -1; the link's Failure() then says what went wrong. A read that fails part-way keeps
// the fields read before the failure, stores the failed reader's error value into the field being read (-1
// for byte and u16 fields, -1.0 for float fields, -2 for ActivePreset, -6 for a port speed) and leaves the
// later fields as they were.
//
// The notice's cancel request (ProgressNotice::CancelToken) stops an
// operation between two exchanges, or cuts short the wait of the exchange
// under way: it then answers -1 without a warning, with the link closed. A
// read keeps the fields of the exchanges done before the stop; the field
// whose answer was still awaited keeps its old value (nothing was read, and
// nothing failed). Without a notice, a cancel token the caller set on the
// link acts the same way.
#pragma once

#include <array>
#include <cstdint>

#include "config/device/records.h"
#include "config/link/device_link.h"
#include "protocol/reporting.h"

namespace tarvo::device {

// `notice` (may be null) shows the operation's line while it runs and is
// hidden again when it ends, also after a failure.

// 28 requests; every field with a read identifier is set. 0, or -1: "'%s'
// kann nicht geöffnet werden!" when the link does not open (record
// unchanged), or the link's time-out / wrong-answer warning.
[[nodiscard]] int ReadPreset(link::DeviceLink& link, PresetRecord& preset, ProgressNotice* notice);
// 28 commands, each field in the record's wire encoding, with the low byte of
// PresetNumber as preset byte. 0, or -1; a link that does not open fails
// without a message.
[[nodiscard]] int WritePreset(link::DeviceLink& link, const PresetRecord& preset, ProgressNotice* notice);
// 16 requests: sensitivity, unit, language, active preset, the four port
// response modes and speeds, then the four status values. 0, or -1 as
// ReadPreset.
[[nodiscard]] int ReadDeviceSettings(link::DeviceLink& link, DeviceRecord& device, DeviceStatus& status,
                                     ProgressNotice* notice);
// 12 commands. 0, or -1 as ReadPreset (with the open-failure message).
[[nodiscard]] int WriteDeviceSettings(link::DeviceLink& link, const DeviceRecord& device,
                                      ProgressNotice* notice);

// The active preset alone (zero-based, as DeviceRecord::ActivePreset), with
// the device table's own short-form element, so no other device setting is
// read or sent. 0, or -1 as ReadPreset; a failed read leaves `preset` as it was.
[[nodiscard]] int ReadActivePreset(link::DeviceLink& link, std::int32_t& preset, ProgressNotice* notice);
[[nodiscard]] int WriteActivePreset(link::DeviceLink& link, std::int32_t preset, ProgressNotice* notice);

// The real-time clock in the clock element's terms: a two-digit year
// (year - 2000), binary fields, and the local time offset code (half hours in
// bits 0-4, bit 5 for a negative offset).
struct ClockValues {
  int Year = 0;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int OffsetCode = 0;

  bool operator==(const ClockValues&) const = default;
};

// Sets the encoder's clock (hundredths sent as 0). 0, or -1: a link that does
// not open fails without a message; a missing acknowledgement shows the
// time-out warning.
[[nodiscard]] int WriteClock(link::DeviceLink& link, const ClockValues& clock, ProgressNotice* notice);
// Reads the encoder's clock into `clock` (untouched on failure). The answer's
// element code and hundredths are not looked at. 0, or -1 as WriteClock, or
// the time-out warning when no answer frame came.
[[nodiscard]] int ReadClock(link::DeviceLink& link, ClockValues& clock, ProgressNotice* notice);

// The eight measured values: 1 and 2 from the first set, 3 to 8 from the
// second.
using DynamicReadings = std::array<double, 8>;
inline constexpr int kDynamicFirstSet = 0;
inline constexpr int kDynamicSecondSet = 1;

// Asks the open link for one set (kDynamicFirstSet, or any other value for
// the second) and stores its values; the answer's element code, length and
// selector are not compared. 0, or -1 after the time-out warning (link
// closed) when the acknowledgement or the answer does not come or the answer
// is too short: the readings are then unchanged.
[[nodiscard]] int ReadDynamicValues(link::DeviceLink& link, int set, DynamicReadings& readings);

}  // namespace tarvo::device
