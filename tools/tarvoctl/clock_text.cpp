#include "tools/tarvoctl/clock_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "config/pages/page_rules.h"
#include "protocol/messages.h"

namespace tarvo::ctl {
namespace {

using pages::FullYear;

constexpr int kNegativeOffsetBit = protocol::kClockOffsetNegative;
constexpr int kHalfHourMask = protocol::kClockOffsetHalfHours;
constexpr int kMostHalfHours = 24;  // ±12:00

// Exactly `digits` decimal digits at `text[at]`.
std::optional<int> Digits(std::string_view text, size_t at, size_t digits) {
  if (at + digits > text.size()) {
    return std::nullopt;
  }
  int value = 0;
  for (size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool IsCalendarDate(int year, int month, int day) {
  using namespace std::chrono;
  return year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                        std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

std::string SignedNumber(long long value) {
  return (value > 0 ? "+" : "") + std::to_string(value);
}

nlohmann::ordered_json ClockObject(const device::ClockValues& clock, std::optional<long long> drift) {
  const std::string text = FormatClock(clock);
  nlohmann::ordered_json object;
  object["clock"] = text.substr(0, text.rfind(' '));
  object["offset"] = FormatOffset(clock.OffsetCode);
  object["drift_seconds"] = drift ? nlohmann::ordered_json(*drift) : nlohmann::ordered_json(nullptr);
  return object;
}

}  // namespace

std::optional<device::ClockValues> ParseClockTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2);
  const auto minute = Digits(text, 14, 2);
  const auto second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) {
    return std::nullopt;
  }
  if (*year < 2000 || *year > 2099 || *month < 1 || *month > 12 || *day < 1 ||
      !IsCalendarDate(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  return device::ClockValues{*year - 2000, *month, *day, *hour, *minute, *second, 0};
}

std::optional<int> ParseOffset(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3) {
    return std::nullopt;
  }
  const auto hours = Digits(text, 0, colon);
  const auto minutes = Digits(text, colon + 1, 2);
  if (!hours || !minutes || (*minutes != 0 && *minutes != 30)) {
    return std::nullopt;
  }
  const int half_hours = *hours * 2 + *minutes / 30;
  if (half_hours > kMostHalfHours) {
    return std::nullopt;
  }
  return negative && half_hours != 0 ? (half_hours | kNegativeOffsetBit) : half_hours;
}

std::string FormatOffset(int offset_code) {
  const int half_hours = offset_code & kHalfHourMask;
  const bool negative = (offset_code & kNegativeOffsetBit) != 0;
  char text[16];
  std::snprintf(text, sizeof text, "%c%d:%02d", negative ? '-' : '+', half_hours / 2, half_hours % 2 * 30);
  return text;
}

std::string FormatClock(const device::ClockValues& clock) {
  const int year = FullYear(clock.Year);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d ", year, clock.Month, clock.Day, clock.Hour,
                clock.Minute, clock.Second);
  return text + FormatOffset(clock.OffsetCode);
}

std::string ClockJson(const device::ClockValues& clock, std::optional<long long> drift) {
  return ClockObject(clock, drift).dump(2) + "\n";
}

std::string ClockTableText(const std::vector<ClockTableRow>& rows) {
  size_t name_width = std::string_view("Encoder").size();
  for (const auto& row : rows) {
    name_width = std::max(name_width, common::DisplayWidth(common::ShownName(row.encoder)));
  }
  auto line = [&](const std::string& name, const std::string& clock, const std::string& offset,
                  const std::string& drift) {
    char text[64];
    std::snprintf(text, sizeof text, "  %-19s  %-6s  %7s\n", clock.c_str(), offset.c_str(), drift.c_str());
    return name + std::string(name_width - common::DisplayWidth(name), ' ') + text;
  };
  std::string table = line("Encoder", "Clock", "Offset", "Drift s");
  for (const auto& row : rows) {
    if (!row.clock) {
      continue;
    }
    const std::string text = FormatClock(*row.clock);
    table += line(common::ShownName(row.encoder), text.substr(0, text.rfind(' ')),
                  FormatOffset(row.clock->OffsetCode), row.drift ? SignedNumber(*row.drift) : "?");
  }
  return table;
}

std::string ClockTableJson(const std::vector<ClockTableRow>& rows) {
  auto array = nlohmann::ordered_json::array();
  for (const auto& row : rows) {
    nlohmann::ordered_json object;
    object["encoder"] = common::ShownName(row.encoder);
    if (row.clock) {
      object.update(ClockObject(*row.clock, row.drift));
    } else {
      object["error"] = common::ShownName(row.failure);
    }
    array.push_back(std::move(object));
  }
  return array.dump(2) + "\n";
}

}  // namespace tarvo::ctl
