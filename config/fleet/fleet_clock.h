// The encoder's clock against the PC's: what "now" is in the clock element's
// terms, and how far an encoder's clock is off. The command line and the
// overview window both measure a fleet's clocks this way.
#pragma once

#include <chrono>
#include <optional>

#include "config/device/operations.h"
#include "config/link/device_link.h"

namespace tarvo::fleet {

// The PC's local date and time now, offset code 0 (what the clock page sends
// for "PC Zeit").
device::ClockValues LocalClockNow();

// How far the encoder's clock is ahead of the PC's local time at `pc_time`
// (negative: behind), in whole seconds, rounded. The encoder counts whole
// seconds, so its reading stands for the middle of that second. Nullopt
// when the encoder's date is no calendar date.
std::optional<long long> ClockDriftSeconds(const device::ClockValues& clock,
                                           std::chrono::system_clock::time_point pc_time);

// A clock read with the drift it shows.
struct ClockReading {
  device::ClockValues clock{};
  // Nullopt when the encoder's date is no calendar date.
  std::optional<long long> drift_seconds;
};

// Reads the encoder's clock; the drift is held against the PC's time halfway
// through the exchange, where the encoder's answer most likely stood. The
// operation's result (0 ok); `reading` holds whatever was read either way.
int ReadClockDrift(link::DeviceLink& link, ClockReading& reading);

}  // namespace tarvo::fleet
