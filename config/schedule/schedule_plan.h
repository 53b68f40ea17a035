// An encoder's preset plan: entries of days, a local time and a preset,
// kept as schedule.txt in the encoder's folder of the database. The plan
// decides which preset is due at a moment, when the next switch comes and
// whether an apply switches; it never talks to an encoder itself, so the
// command line, the timer and the windows decide the same way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::schedule {

inline constexpr std::string_view kPlanFileName = "schedule.txt";
// Which switch was last made or found made, so a later hand switch is left
// alone until the next entry comes (see DecideApply).
inline constexpr std::string_view kAppliedFileName = "schedule-applied.txt";
inline constexpr int kFirstPreset = 1;
inline constexpr int kLastPreset = 8;
inline constexpr std::uint8_t kEveryDay = 0x7F;

struct Date {
  int year = 0;
  int month = 0;
  int day = 0;

  bool operator==(const Date&) const = default;
};

struct Entry {
  // Bit 0 Monday … bit 6 Sunday; unused for a dated entry.
  std::uint8_t weekdays = 0;
  bool daily = false;  // written "täglich" rather than as days
  std::optional<Date> date;
  int hour = 0;
  int minute = 0;
  int preset = kFirstPreset;  // 1 to 8

  bool operator==(const Entry&) const = default;
};

struct Plan {
  std::vector<Entry> entries;

  bool operator==(const Plan&) const = default;
};

struct LineError {
  int line = 0;  // from 1
  std::string message;

  bool operator==(const LineError&) const = default;
};

struct ParsedPlan {
  Plan plan;
  std::vector<int> lines;         // the line of each entry, from 1
  std::vector<LineError> errors;  // a plan with errors is never applied
};

// "Mo-Fr", "Sa,So", "Mo,Mi-Fr", "täglich"/"daily", English day names, or
// one date YYYY-MM-DD. Fills the day part of `entry`; nullopt-like false
// with `error` set when the text is none of them.
bool ParseDays(std::string_view text, Entry& entry, std::string& error);
// "DAYS HH:MM PRESET" from its three parts; `error` says what is wrong.
std::optional<Entry> ParseEntry(std::string_view days, std::string_view time, std::string_view preset,
                                std::string& error);
// The text of schedule.txt: one entry a line, "#" starts a comment, blank
// lines are ignored. Every line that cannot be read is reported, none guessed.
ParsedPlan ParsePlan(std::string_view text);

// German day names as the plan file keeps them: "Mo-Fr", "Sa,So", "täglich",
// "2026-12-24".
std::string DaysText(const Entry& entry);
std::string TimeText(const Entry& entry);   // "06:00"
std::string EntryText(const Entry& entry);  // "Mo-Fr 06:00 2"
std::string FormatPlan(const Plan& plan);
// The plan file's text with `entry` as a new last line, or without the line
// of entry `number` (from 1, as listed); comments and the other lines stay
// as they were. Removing answers nullopt for a number that is no entry.
std::string AddEntryLine(std::string_view text, const Entry& entry);
std::optional<std::string> RemoveEntryLine(std::string_view text, const ParsedPlan& parsed, int number);

// Local time is what the PC's clock shows; an instant is counted in whole
// minutes since 1970-01-01 00:00 UTC. The zone is given as its offset from
// UTC in minutes at an instant, so the daylight-saving decisions can be
// tested against any zone's rules.
using ZoneOffset = std::function<int(std::int64_t utc_minute)>;
// The PC's own zone (TZ, /etc/localtime).
int LocalZoneOffset(std::int64_t utc_minute);

struct LocalMinute {
  Date date;
  int hour = 0;
  int minute = 0;

  bool operator==(const LocalMinute&) const = default;
};
LocalMinute ToLocal(std::int64_t utc_minute, const ZoneOffset& zone);
// The instant the clock shows `local`: in a skipped hour the first minute
// after it, in a repeated hour the first time round.
std::int64_t ToInstant(const LocalMinute& local, const ZoneOffset& zone);
// "YYYY-MM-DDTHH:MM" as --at takes it; nullopt when it is no such time.
std::optional<LocalMinute> ParseLocalMinute(std::string_view text);
std::string LocalMinuteText(const LocalMinute& local);  // "2026-12-24 14:00"
std::int64_t NowMinute();

// One entry at one instant.
struct Occurrence {
  std::size_t entry = 0;  // index into the plan
  std::int64_t utc_minute = 0;

  bool operator==(const Occurrence&) const = default;
};

// The entry ruling at `utc_minute`: the latest occurrence at or before it
// (a dated entry outranks a weekday entry and that a daily one at the same
// minute; among equals the later line). Nullopt for an empty plan or when
// nothing has come yet.
std::optional<Occurrence> DueEntry(const Plan& plan, std::int64_t utc_minute, const ZoneOffset& zone);
// The first occurrence after `utc_minute` that makes another preset due;
// nullopt when the plan never changes the preset again.
std::optional<Occurrence> NextSwitch(const Plan& plan, std::int64_t utc_minute, const ZoneOffset& zone);
// "Mo 06:00" for a weekly or daily entry's occurrence (the day it fell on),
// "2026-12-24 14:00" for a dated one.
std::string OccurrenceText(const Plan& plan, const Occurrence& occurrence, const ZoneOffset& zone);

// The switch last made for an encoder: the entry as written and when it came.
struct AppliedSwitch {
  std::string entry;  // EntryText
  std::int64_t utc_minute = 0;

  bool operator==(const AppliedSwitch&) const = default;
};

enum class ApplyAction {
  kNothingDue,      // empty plan, or no entry has come yet
  kAlreadyActive,   // the encoder runs the due preset
  kKeepHandSwitch,  // differs, but this entry was applied already: someone switched by hand since
  kSwitch,
};

// Whether an apply switches: only when the active preset differs from the
// due one and the due entry's occurrence is not the one last applied
// (`enforce` switches whenever it differs).
ApplyAction DecideApply(const Plan& plan, const std::optional<Occurrence>& due, int active_preset,
                        const std::optional<AppliedSwitch>& last, bool enforce);
AppliedSwitch AppliedFor(const Plan& plan, const Occurrence& occurrence);

// schedule.txt in the encoder folder: a missing file is an empty plan;
// nullopt when it exists but cannot be read.
std::optional<ParsedPlan> ReadPlanFile(const std::filesystem::path& encoder_folder);
// Replaces schedule.txt as every file of the database is saved; an empty
// plan removes it. Answers whether the new plan is in place.
bool SavePlanFile(const std::filesystem::path& encoder_folder, const Plan& plan);
std::optional<AppliedSwitch> ReadAppliedFile(const std::filesystem::path& encoder_folder);
bool SaveAppliedFile(const std::filesystem::path& encoder_folder, const AppliedSwitch& applied);

}  // namespace tarvo::schedule
