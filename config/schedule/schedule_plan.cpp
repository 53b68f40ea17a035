#include "config/schedule/schedule_plan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <ctime>
#include <optional>
#include <tuple>

#include "common/file_save.h"
#include "common/local_time.h"

namespace tarvo::schedule {
namespace {

namespace fs = std::filesystem;

constexpr int kWeekDays = 7;
constexpr std::int64_t kMinutesPerDay = 1440;
constexpr std::int64_t kMinutesPerHour = 60;
// Far enough either side of a local time for every zone's offset, near
// enough that no two transitions fall inside.
constexpr std::int64_t kSearchReach = 2 * kMinutesPerDay;

constexpr std::array<std::string_view, kWeekDays> kGermanDays = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
constexpr std::array<std::string_view, kWeekDays> kEnglishDays = {"Mon", "Tue", "Wed", "Thu",
                                                                  "Fri", "Sat", "Sun"};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<int> Number(std::string_view text) {
  int value = 0;
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// 0 for Monday … 6 for Sunday.
std::optional<int> DayIndex(std::string_view name) {
  const std::string lower = Lower(name);
  for (int day = 0; day < kWeekDays; ++day) {
    if (lower == Lower(kGermanDays.at(static_cast<size_t>(day))) ||
        lower == Lower(kEnglishDays.at(static_cast<size_t>(day)))) {
      return day;
    }
  }
  return std::nullopt;
}

bool ValidDate(const Date& date) {
  using namespace std::chrono;
  return year_month_day{year{date.year}, month{static_cast<unsigned>(date.month)},
                        day{static_cast<unsigned>(date.day)}}
      .ok();
}

std::optional<Date> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  const auto year = Number(text.substr(0, 4));
  const auto month = Number(text.substr(5, 2));
  const auto day = Number(text.substr(8, 2));
  if (!year || !month || !day) {
    return std::nullopt;
  }
  const Date date{*year, *month, *day};
  return ValidDate(date) ? std::optional(date) : std::nullopt;
}

std::int64_t DayNumber(const Date& date) {
  using namespace std::chrono;
  return sys_days{year_month_day{year{date.year}, month{static_cast<unsigned>(date.month)},
                                 day{static_cast<unsigned>(date.day)}}}
      .time_since_epoch()
      .count();
}

Date DateOf(std::int64_t day_number) {
  using namespace std::chrono;
  const year_month_day date{sys_days{days{day_number}}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

// 0 for Monday … 6 for Sunday.
int WeekdayOf(std::int64_t day_number) {
  using namespace std::chrono;
  return static_cast<int>(weekday{sys_days{days{day_number}}}.iso_encoding()) - 1;
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

std::int64_t PlainMinute(const LocalMinute& local) {
  return DayNumber(local.date) * kMinutesPerDay + local.hour * kMinutesPerHour + local.minute;
}

std::string TwoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

std::string DateText(const Date& date) {
  return std::to_string(date.year) + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day);
}

// Same instant: a later planned time, then a dated entry before a weekday
// entry before a daily one, then the later line.
int Rank(const Entry& entry) {
  if (entry.date) {
    return 2;
  }
  return entry.daily ? 0 : 1;
}

struct Candidate {
  std::int64_t instant;
  std::int64_t planned;  // the local time as planned
  int rank;
  std::size_t index;

  auto Key() const { return std::tie(instant, planned, rank, index); }
};

// Calls `visit(candidate)` for every occurrence of the entry on the local
// days `first_day` to `last_day`, and for a dated entry on its own day.
template <typename Visit>
void Occurrences(const Plan& plan, std::size_t index, std::int64_t first_day, std::int64_t last_day,
                 const ZoneOffset& zone, Visit visit) {
  const Entry& entry = plan.entries[index];
  const std::int64_t time = entry.hour * kMinutesPerHour + entry.minute;
  const auto at = [&](std::int64_t day) {
    const LocalMinute local{DateOf(day), entry.hour, entry.minute};
    visit(Candidate{ToInstant(local, zone), day * kMinutesPerDay + time, Rank(entry), index});
  };
  if (entry.date) {
    at(DayNumber(*entry.date));
    return;
  }
  for (std::int64_t day = first_day; day <= last_day; ++day) {
    if ((entry.weekdays >> WeekdayOf(day) & 1) != 0) {
      at(day);
    }
  }
}

std::int64_t LocalDay(std::int64_t utc_minute, const ZoneOffset& zone) {
  return FloorDiv(utc_minute + zone(utc_minute), kMinutesPerDay);
}

std::optional<Candidate> DueCandidate(const Plan& plan, std::int64_t utc_minute, const ZoneOffset& zone) {
  const std::int64_t today = LocalDay(utc_minute, zone);
  std::optional<Candidate> best;
  for (std::size_t index = 0; index < plan.entries.size(); ++index) {
    // A week and a day back reaches every weekday; a day ahead covers a
    // local day that a zone change pushes before the moment.
    Occurrences(plan, index, today - kWeekDays - 1, today + 1, zone, [&](const Candidate& candidate) {
      if (candidate.instant <= utc_minute && (!best || best->Key() < candidate.Key())) {
        best = candidate;
      }
    });
  }
  return best;
}

std::string UtcText(std::int64_t utc_minute) {
  const std::int64_t day = FloorDiv(utc_minute, kMinutesPerDay);
  const auto in_day = static_cast<int>(utc_minute - day * kMinutesPerDay);
  return DateText(DateOf(day)) + "T" + TwoDigits(in_day / 60) + ":" + TwoDigits(in_day % 60) + "Z";
}

}  // namespace

bool ParseDays(std::string_view text, Entry& entry, std::string& error) {
  entry.weekdays = 0;
  entry.daily = false;
  entry.date.reset();
  const std::string lower = Lower(text);
  if (lower == "täglich" || text == "Täglich" || lower == "daily") {
    entry.weekdays = kEveryDay;
    entry.daily = true;
    return true;
  }
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    entry.date = ParseDate(text);
    if (!entry.date) {
      error = "kein Datum: '" + std::string(text) + "'";
      return false;
    }
    return true;
  }
  std::string_view rest = text;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    const size_t dash = part.find('-');
    const auto first = DayIndex(part.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : DayIndex(part.substr(dash + 1));
    if (!first || !last) {
      error = "unbekannte Tage: '" + std::string(part) + "' (Mo Di Mi Do Fr Sa So, Mo-Fr, Sa,So, täglich " +
              "oder YYYY-MM-DD)";
      entry.weekdays = 0;
      return false;
    }
    // A range may run over the week's end: Fr-Mo.
    for (int day = *first;; day = (day + 1) % kWeekDays) {
      entry.weekdays = static_cast<std::uint8_t>(entry.weekdays | (1U << static_cast<unsigned>(day)));
      if (day == *last) {
        break;
      }
    }
    if (comma == std::string_view::npos) {
      return true;
    }
    rest = rest.substr(comma + 1);
  }
}

std::optional<Entry> ParseEntry(std::string_view days, std::string_view time, std::string_view preset,
                                std::string& error) {
  Entry entry;
  if (!ParseDays(days, entry, error)) {
    return std::nullopt;
  }
  const size_t colon = time.find(':');
  // Plain numbers, -1 for none: GCC 12 at -O3 takes two optionals here for
  // possibly unset.
  const int hour = colon == std::string_view::npos || colon == 0 || colon > 2
                       ? -1
                       : Number(time.substr(0, colon)).value_or(-1);
  const int minute = colon == std::string_view::npos || time.size() - colon != 3
                         ? -1
                         : Number(time.substr(colon + 1)).value_or(-1);
  if (hour < 0 || minute < 0 || hour > 23 || minute > 59) {
    error = "keine Uhrzeit HH:MM: '" + std::string(time) + "'";
    return std::nullopt;
  }
  entry.hour = hour;
  entry.minute = minute;
  const auto number = Number(preset);
  if (!number || *number < kFirstPreset || *number > kLastPreset) {
    error = "kein Preset 1 bis 8: '" + std::string(preset) + "'";
    return std::nullopt;
  }
  entry.preset = *number;
  return entry;
}

ParsedPlan ParsePlan(std::string_view text) {
  ParsedPlan parsed;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) {
      continue;
    }
    std::vector<std::string_view> words;
    while (!line.empty()) {
      const size_t gap = line.find_first_of(" \t");
      words.push_back(line.substr(0, gap));
      line = gap == std::string_view::npos ? std::string_view() : Trim(line.substr(gap));
    }
    std::string error;
    if (words.size() != 3) {
      parsed.errors.push_back({number, "erwartet TAGE HH:MM PRESET"});
      continue;
    }
    if (const auto entry = ParseEntry(words[0], words[1], words[2], error)) {
      parsed.plan.entries.push_back(*entry);
      parsed.lines.push_back(number);
    } else {
      parsed.errors.push_back({number, error});
    }
  }
  return parsed;
}

std::string DaysText(const Entry& entry) {
  if (entry.date) {
    return DateText(*entry.date);
  }
  if (entry.daily) {
    return "täglich";
  }
  std::string text;
  int day = 0;
  while (day < kWeekDays) {
    if ((entry.weekdays >> day & 1) == 0) {
      ++day;
      continue;
    }
    int last = day;
    while (last + 1 < kWeekDays && (entry.weekdays >> (last + 1) & 1) != 0) {
      ++last;
    }
    if (!text.empty()) {
      text += ",";
    }
    text += kGermanDays.at(static_cast<size_t>(day));
    if (last - day >= 2) {
      text += "-";
      text += kGermanDays.at(static_cast<size_t>(last));
      day = last + 1;
    } else {
      ++day;
    }
  }
  return text;
}

std::string TimeText(const Entry& entry) {
  return TwoDigits(entry.hour) + ":" + TwoDigits(entry.minute);
}

std::string EntryText(const Entry& entry) {
  return DaysText(entry) + " " + TimeText(entry) + " " + std::to_string(entry.preset);
}

std::string FormatPlan(const Plan& plan) {
  std::string text =
      "# Zeitplan des Encoders: TAGE HH:MM PRESET je Zeile (Mo-Fr, Sa,So, täglich, YYYY-MM-DD)\n";
  for (const Entry& entry : plan.entries) {
    text += EntryText(entry) + "\n";
  }
  return text;
}

std::string AddEntryLine(std::string_view text, const Entry& entry) {
  std::string added(text);
  if (added.empty()) {
    added = FormatPlan({});
  } else if (added.back() != '\n') {
    added += '\n';
  }
  return added + EntryText(entry) + "\n";
}

std::optional<std::string> RemoveEntryLine(std::string_view text, const ParsedPlan& parsed, int number) {
  if (number < 1 || static_cast<size_t>(number) > parsed.lines.size()) {
    return std::nullopt;
  }
  const int line = parsed.lines[static_cast<size_t>(number) - 1];
  std::string kept;
  int current = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view this_line = text.substr(0, end == std::string_view::npos ? end : end + 1);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (++current != line) {
      kept += this_line;
    }
  }
  return kept;
}

int LocalZoneOffset(std::int64_t utc_minute) {
  const auto seconds = static_cast<std::time_t>(utc_minute * kMinutesPerHour);
  const std::optional<long> offset = common::LocalOffsetSeconds(seconds);
  if (!offset) {
    return 0;
  }
  return static_cast<int>(*offset / kMinutesPerHour);
}

LocalMinute ToLocal(std::int64_t utc_minute, const ZoneOffset& zone) {
  const std::int64_t plain = utc_minute + zone(utc_minute);
  const std::int64_t day = FloorDiv(plain, kMinutesPerDay);
  const auto in_day = static_cast<int>(plain - day * kMinutesPerDay);
  return {DateOf(day), in_day / 60, in_day % 60};
}

std::int64_t ToInstant(const LocalMinute& local, const ZoneOffset& zone) {
  const std::int64_t plain = PlainMinute(local);
  const auto shows = [&zone](std::int64_t instant) { return instant + zone(instant); };
  std::optional<std::int64_t> found;
  for (const std::int64_t probe : {plain - kMinutesPerDay, plain + kMinutesPerDay}) {
    const std::int64_t instant = plain - zone(probe);
    if (shows(instant) == plain && (!found || instant < *found)) {
      found = instant;
    }
  }
  if (found) {
    return *found;
  }
  // Skipped by the clock: the first instant that shows a later time.
  std::int64_t low = plain - kSearchReach;
  std::int64_t high = plain + kSearchReach;
  while (high - low > 1) {
    const std::int64_t middle = low + (high - low) / 2;
    (shows(middle) > plain ? high : low) = middle;
  }
  return high;
}

std::optional<LocalMinute> ParseLocalMinute(std::string_view text) {
  if (text.size() != 16 || (text[10] != 'T' && text[10] != ' ') || text[13] != ':') {
    return std::nullopt;
  }
  const auto date = ParseDate(text.substr(0, 10));
  const auto hour = Number(text.substr(11, 2));
  const auto minute = Number(text.substr(14, 2));
  if (!date || !hour || !minute || *hour > 23 || *minute > 59) {
    return std::nullopt;
  }
  return LocalMinute{*date, *hour, *minute};
}

std::string LocalMinuteText(const LocalMinute& local) {
  return DateText(local.date) + " " + TwoDigits(local.hour) + ":" + TwoDigits(local.minute);
}

std::int64_t NowMinute() {
  using namespace std::chrono;
  return floor<minutes>(system_clock::now()).time_since_epoch().count();
}

std::optional<Occurrence> DueEntry(const Plan& plan, std::int64_t utc_minute, const ZoneOffset& zone) {
  const auto best = DueCandidate(plan, utc_minute, zone);
  if (!best) {
    return std::nullopt;
  }
  return Occurrence{best->index, best->instant};
}

std::optional<Occurrence> NextSwitch(const Plan& plan, std::int64_t utc_minute, const ZoneOffset& zone) {
  const std::int64_t today = LocalDay(utc_minute, zone);
  std::vector<std::int64_t> instants;
  for (std::size_t index = 0; index < plan.entries.size(); ++index) {
    Occurrences(plan, index, today - 1, today + kWeekDays + 1, zone, [&](const Candidate& candidate) {
      if (candidate.instant > utc_minute) {
        instants.push_back(candidate.instant);
      }
    });
  }
  std::sort(instants.begin(), instants.end());
  const auto now = DueEntry(plan, utc_minute, zone);
  const int current = now ? plan.entries[now->entry].preset : 0;
  for (const std::int64_t instant : instants) {
    const auto due = DueEntry(plan, instant, zone);
    if (due && plan.entries[due->entry].preset != current) {
      return due;
    }
  }
  return std::nullopt;
}

std::string OccurrenceText(const Plan& plan, const Occurrence& occurrence, const ZoneOffset& zone) {
  const Entry& entry = plan.entries[occurrence.entry];
  if (entry.date) {
    return DateText(*entry.date) + " " + TimeText(entry);
  }
  const LocalMinute local = ToLocal(occurrence.utc_minute, zone);
  return std::string(kGermanDays.at(static_cast<size_t>(WeekdayOf(DayNumber(local.date))))) + " " +
         TimeText(entry);
}

ApplyAction DecideApply(const Plan& plan, const std::optional<Occurrence>& due, int active_preset,
                        const std::optional<AppliedSwitch>& last, bool enforce) {
  if (!due) {
    return ApplyAction::kNothingDue;
  }
  if (plan.entries[due->entry].preset == active_preset) {
    return ApplyAction::kAlreadyActive;
  }
  if (!enforce && last && *last == AppliedFor(plan, *due)) {
    return ApplyAction::kKeepHandSwitch;
  }
  return ApplyAction::kSwitch;
}

AppliedSwitch AppliedFor(const Plan& plan, const Occurrence& occurrence) {
  return {EntryText(plan.entries[occurrence.entry]), occurrence.utc_minute};
}

std::optional<ParsedPlan> ReadPlanFile(const fs::path& encoder_folder) {
  const fs::path path = encoder_folder / kPlanFileName;
  std::error_code error;
  if (!fs::exists(path, error) && !error) {
    return ParsedPlan{};
  }
  constexpr std::size_t kMostBytes = 1 << 20;
  const auto bytes = common::ReadFileStart(path, kMostBytes);
  if (!bytes) {
    return std::nullopt;
  }
  return ParsePlan(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool SavePlanFile(const fs::path& encoder_folder, const Plan& plan) {
  const std::string text = FormatPlan(plan);
  return common::SaveFile(encoder_folder / kPlanFileName,
                          std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<AppliedSwitch> ReadAppliedFile(const fs::path& encoder_folder) {
  constexpr std::size_t kMostBytes = 256;
  const auto bytes = common::ReadFileStart(encoder_folder / kAppliedFileName, kMostBytes);
  if (!bytes) {
    return std::nullopt;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  text = Trim(text.substr(0, text.find('\n')));
  // "2026-12-14T05:00Z Mo-Fr 06:00 2"
  if (text.size() < 18 || text[16] != 'Z' || text[17] != ' ') {
    return std::nullopt;
  }
  const auto at = ParseLocalMinute(text.substr(0, 16));
  if (!at) {
    return std::nullopt;
  }
  return AppliedSwitch{std::string(text.substr(18)), PlainMinute(*at)};
}

bool SaveAppliedFile(const fs::path& encoder_folder, const AppliedSwitch& applied) {
  const std::string text = UtcText(applied.utc_minute) + " " + applied.entry + "\n";
  return common::SaveFile(encoder_folder / kAppliedFileName,
                          std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tarvo::schedule
