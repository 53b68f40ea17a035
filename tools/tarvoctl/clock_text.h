// The clock as tarvoctl reads it from the command line and prints it: dates
// as YYYY-MM-DD HH:MM:SS and the local time offset as ±H:MM, translated to
// and from the clock element's two-digit year and offset code.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/device/operations.h"
#include "config/fleet/fleet_clock.h"

namespace tarvo::ctl {

// "YYYY-MM-DDTHH:MM:SS" (a blank instead of the T is accepted) within the
// years the clock element can carry, 2000 to 2099, and naming a real day and
// time of day. The offset code is left 0.
std::optional<device::ClockValues> ParseClockTime(std::string_view text);

using fleet::ClockDriftSeconds;
using fleet::LocalClockNow;

// "±H:MM" in half hours from -12:00 to +12:00 ("1:30" without a sign counts
// as positive), as the offset code: half hours in bits 0-4, bit 5 for a
// negative offset.
std::optional<int> ParseOffset(std::string_view text);

// The offset of a code as "±H:MM": 0x22 is "-1:00", 3 is "+1:30", 0 "+0:00".
std::string FormatOffset(int offset_code);

// "YYYY-MM-DD HH:MM:SS ±H:MM"; a two-digit year below 70 is 20yy, otherwise
// 19yy, as the clock page reads it.
std::string FormatClock(const device::ClockValues& clock);

// {"clock": "YYYY-MM-DD HH:MM:SS", "offset": "±H:MM", "drift_seconds": N}
// and a line end; drift null when unknown.
std::string ClockJson(const device::ClockValues& clock, std::optional<long long> drift);

// One encoder of get-clock --all: its clock, or the message of its failure.
struct ClockTableRow {
  std::string encoder;
  std::optional<device::ClockValues> clock;
  std::optional<long long> drift;
  std::string failure;
};

// The rows that have a clock, as a table with a heading, names as
// common::ShownName shows them and padded by their width on a terminal:
//   Encoder        Clock                Offset  Drift s
//   Hochberg/Enc1  2031-03-24 13:05:09  -1:00       +30
std::string ClockTableText(const std::vector<ClockTableRow>& rows);

// Every row as a JSON array: {"encoder", "clock", "offset", "drift_seconds"}
// or {"encoder", "error"}; names and messages as common::ShownName shows
// them, since JSON holds nothing but UTF-8.
std::string ClockTableJson(const std::vector<ClockTableRow>& rows);

}  // namespace tarvo::ctl
