/*
 * Measures how far an encoder's clock is from the PC's by turning both local times into plain
 * calendar seconds and subtracting them. ReadClockDrift takes the PC's time before and after the
 * exchange and hands the midpoint to ClockDriftSeconds, which does the arithmetic. A date that is
 * not in the calendar gives no drift instead of a wrong one.
 */
#include "config/fleet/fleet_clock.h"

#include <cmath>
#include <ctime>

#include "common/local_time.h"
#include "config/pages/page_rules.h"

namespace tarvo::fleet {
namespace {

// The clock's date and time as if it were UTC, so that two local times can
// be subtracted without a time zone.
std::optional<std::chrono::sys_seconds> AsPlainSeconds(const device::ClockValues& clock) {
  using namespace std::chrono;
  const year_month_day date{year{pages::FullYear(clock.Year)}, month{static_cast<unsigned>(clock.Month)},
                            day{static_cast<unsigned>(clock.Day)}};
  // Without this check sys_days would roll 31 February over into March and yield a plausible but
  // false drift.
  if (!date.ok()) {
    return std::nullopt;
  }
  return sys_days{date} + hours{clock.Hour} + minutes{clock.Minute} + seconds{clock.Second};
}

}  // namespace

device::ClockValues LocalClockNow() {
  const std::tm local = common::LocalTime(std::time(nullptr)).value_or(std::tm{});
  // tm_year counts from 1900 and the clock's year from 2000, so 2025 arrives as 125 and becomes
  // 25.
  return {local.tm_year + 1900 - 2000, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
          // A leap second shows as :59; the clock element has no :60.
          local.tm_sec > 59 ? 59 : local.tm_sec, 0};
}

std::optional<long long> ClockDriftSeconds(const device::ClockValues& clock,
                                           std::chrono::system_clock::time_point pc_time) {
  using namespace std::chrono;
  const auto encoder = AsPlainSeconds(clock);
  const std::time_t pc_seconds = system_clock::to_time_t(pc_time);
  const std::optional<std::tm> local = common::LocalTime(pc_seconds);
  if (!encoder || !local) {
    return std::nullopt;
  }
  // The PC's time takes the same two-digit year form as the encoder's, so both pass through the
  // same conversion.
  const device::ClockValues pc_clock{local->tm_year % 100,
                                     local->tm_mon + 1,
                                     local->tm_mday,
                                     local->tm_hour,
                                     local->tm_min,
                                     local->tm_sec > 59 ? 59 : local->tm_sec,
                                     0};
  const auto pc = AsPlainSeconds(pc_clock);
  if (!pc) {
    return std::nullopt;
  }
  const duration<double> pc_fraction = pc_time - system_clock::from_time_t(pc_seconds);
  // With the encoder at 12:00:10 and the PC at 12:00:08.7, this is 2 + 0.5 - 0.7 = 1.8, rounded to
  // 2.
  const double drift = static_cast<double>((*encoder - *pc).count()) + 0.5 - pc_fraction.count();
  return std::llround(drift);
}

int ReadClockDrift(link::DeviceLink& link, ClockReading& reading) {
  const auto before = std::chrono::system_clock::now();
  const int result = device::ReadClock(link, reading.clock, nullptr);
  const auto after = std::chrono::system_clock::now();
  reading.drift_seconds = ClockDriftSeconds(reading.clock, before + (after - before) / 2);
  return result;
}

}  // namespace tarvo::fleet
