// The PC's local time of a moment, from the system's time zone rules: the
// clock commands, the preset plan and the history print and compare local
// times, and the C library asks for that differently on each system.
#pragma once

#include <ctime>
#include <optional>

namespace tarvo::common {

// The broken-down local time of `moment`; nullopt where the system cannot
// convert it (far outside its calendar).
std::optional<std::tm> LocalTime(std::time_t moment);

// How far local time is ahead of UTC at `moment`, in seconds, daylight
// saving included; nullopt where the system cannot convert the moment.
std::optional<long> LocalOffsetSeconds(std::time_t moment);

}  // namespace tarvo::common
