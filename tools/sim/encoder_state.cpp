#include "tools/sim/encoder_state.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <numbers>
#include <sstream>

#include "common/local_time.h"
#include "protocol/messages.h"

namespace tarvo::sim {
namespace {

// Dates of the clock: years 2000 to 2099, all a two-digit year can say.
constexpr std::chrono::sys_days kFirstDay = std::chrono::year{2000} / 1 / 1;

// Checks nothing itself: a date such as 30 February comes back as a value whose ok() is false.
// IsValidClock uses that for its test, while AdvanceClock relies on the date being real.
std::chrono::year_month_day CalendarDate(int two_digit_year, int month, int day) {
  return {std::chrono::year{2000 + two_digit_year}, std::chrono::month{static_cast<unsigned>(month)},
          std::chrono::day{static_cast<unsigned>(day)}};
}

// 100 * 365 days plus 25 leap days, since 2000 is itself a leap year.
constexpr int64_t kCenturyDays = 36525;  // 2000 to 2099 inclusive
constexpr int64_t kMsPerDay = 86'400'000;

// 17 significant digits are enough for a double to read back as exactly the same value. The price
// is output such as 0.10000000000000001 for 0.1, while 6.75 stays 6.75.
std::string FormatDouble(double value) {
  std::array<char, 40> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.17g", value);
  return buffer.data();
}

// The position in this list is the first index into EncoderState::assignments, for reading and
// writing alike, so the order must not change on its own.
constexpr std::array<std::string_view, kAssignmentGroups> kGroupKeys = {"led", "relay", "input"};

// Dropping the carriage return as well lets files with CRLF line ends parse, because ParseState
// splits at the newline only.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The number must fill the whole text: "2.5 dB" and an empty value are both refused.
std::optional<double> ParseDouble(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  if (copy.empty() || end != copy.c_str() + copy.size()) {
    return std::nullopt;
  }
  return value;
}

// Base 0 lets the prefix choose the notation: "0x1f" is 31, but "010" is octal and gives 8. Text
// left over after the number, or a value outside 32 bits, yields nullopt.
std::optional<int32_t> ParseInt(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), &end, 0);
  if (copy.empty() || end != copy.c_str() + copy.size() || errno != 0 || value < INT32_MIN ||
      value > INT32_MAX) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

// Both bounds are inclusive.
std::optional<int> ParseIndex(std::string_view text, int low, int high) {
  const auto value = ParseInt(text);
  if (!value || *value < low || *value > high) {
    return std::nullopt;
  }
  return *value;
}

// List elements get a suffix counted from 1, as in "CorrectionValues.1", which ApplyField turns
// back into an index from 0. They are always printed through double; a whole number then has no
// decimal point, so ParseInt could still read it.
template <typename Record, size_t N>
void FormatFields(std::ostringstream& out, std::string_view prefix,
                  const std::array<device::RecordField<Record>, N>& fields, const Record& record) {
  for (const auto& field : fields) {
    if (field.count > 1) {
      for (size_t i = 0; i < field.count; ++i) {
        out << prefix << field.name << '.' << (i + 1) << " = " << FormatDouble(field.GetDouble(record, i))
            << '\n';
      }
    } else if (field.kind == device::FieldKind::kInt32) {
      out << prefix << field.name << " = " << field.GetInt32(record) << '\n';
    } else {
      out << prefix << field.name << " = " << FormatDouble(field.GetDouble(record)) << '\n';
    }
  }
}

// Sets `name` (a field name, or "CorrectionValues.<n>") of `record`.
template <typename Record, size_t N>
bool ApplyField(const std::array<device::RecordField<Record>, N>& fields, std::string_view name,
                std::string_view value, Record& record) {
  size_t element = 0;
  // Has to be recorded now, because the name loses its suffix below and the later check still
  // needs to know whether there was one.
  const bool has_index = name.find('.') != std::string_view::npos;
  if (const auto dot = name.find('.'); dot != std::string_view::npos) {
    // The limit of 1000 is only a coarse bound; the field's own count decides below.
    const auto index = ParseIndex(name.substr(dot + 1), 1, 1000);
    if (!index) {
      return false;
    }
    element = static_cast<size_t>(*index - 1);
    name = name.substr(0, dot);
  }
  const auto* field = device::FindField(fields, name);
  // A list field needs its element number, a single field must not have one.
  if (field == nullptr || element >= field->count || has_index != (field->count > 1)) {
    return false;
  }
  // An integer field refuses "3.5", since ParseInt must consume the whole value.
  if (field->kind == device::FieldKind::kInt32) {
    const auto number = ParseInt(value);
    if (!number) {
      return false;
    }
    field->SetInt32(record, *number, element);
  } else {
    const auto number = ParseDouble(value);
    if (!number) {
      return false;
    }
    field->SetDouble(record, *number, element);
  }
  return true;
}

bool ApplyStatus(std::string_view name, std::string_view value, device::DeviceStatus& status) {
  const auto number = ParseInt(value);
  if (!number) {
    return false;
  }
  if (name == "InputInUse") {
    status.InputInUse = *number;
  } else if (name == "DigitalChannels") {
    status.DigitalChannels = *number;
  } else if (name == "AnalogChannels") {
    status.AnalogChannels = *number;
  } else if (name == "AesFramePresent") {
    status.AesFramePresent = *number;
  } else {
    return false;
  }
  return true;
}

bool ApplyClock(std::string_view value, ClockReading& clock) {
  int year = 0;
  // Starting from the current clock keeps offset_code, which this text does not carry, so "clock"
  // and "clock.offset" lines may come in either order.
  ClockReading parsed = clock;
  const std::string copy(value);
  char tail = 0;
  const int fields = std::sscanf(copy.c_str(), "%d-%d-%d %d:%d:%d.%d%c", &year, &parsed.month, &parsed.day,
                                 &parsed.hour, &parsed.minute, &parsed.second, &parsed.hundredths, &tail);
  // sscanf returns the number of items stored: 6 without hundredths, 7 with them, 8 when a
  // character follows the hundredths. In the first case the hundredths copied from the old clock
  // must be cleared.
  if (fields == 6) {
    parsed.hundredths = 0;
  } else if (fields != 7) {
    return false;
  }
  if (year < 2000 || year > 2099 || parsed.hundredths < 0 || parsed.hundredths > 99) {
    return false;
  }
  parsed.year = year - 2000;
  if (!IsValidClock(parsed)) {
    return false;
  }
  clock = parsed;
  return true;
}

// Splits the key at its first dot only: "preset2.InputLevel" becomes "preset2" and "InputLevel",
// and a list index stays in the rest for ApplyField. An unknown key or bad value returns false.
bool ApplyLine(std::string_view key, std::string_view value, EncoderState& state) {
  const auto dot = key.find('.');
  const std::string_view head = key.substr(0, dot);
  const std::string_view rest = dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
  if (head == "device") {
    return ApplyField(device::kDeviceFields, rest, value, state.device);
  }
  // The length of 7 allows exactly one character after "preset", so preset numbers are limited to
  // a single digit here.
  if (head.size() == 7 && head.substr(0, 6) == "preset") {
    const auto number = ParseIndex(head.substr(6), 1, kPresetCount);
    return number &&
           ApplyField(device::kPresetFields, rest, value, state.presets[static_cast<size_t>(*number - 1)]);
  }
  if (head == "status") {
    return ApplyStatus(rest, value, state.status);
  }
  // Compares the whole key, not the head, because "clock" and "clock.offset" share the same head.
  if (key == "clock") {
    return ApplyClock(value, state.clock);
  }
  if (key == "clock.offset") {
    const auto code = ParseIndex(value, 0, 0xFF);
    if (code) {
      state.clock.offset_code = *code;
    }
    return code.has_value();
  }
  for (size_t group = 0; group < kGroupKeys.size(); ++group) {
    if (head != kGroupKeys[group]) {
      continue;
    }
    const auto slot = ParseIndex(rest, 1, kAssignmentSlots);
    if (!slot) {
      return false;
    }
    const std::string copy(value);
    int code = 0;
    int parameter = 0;
    char tail = 0;
    // Exactly two numbers are wanted. The space before %c skips trailing blanks, so only real
    // extra text, as in "2 2 x", raises the count to 3 and is refused.
    if (std::sscanf(copy.c_str(), "%d %d %c", &code, &parameter, &tail) != 2 || code < 0 || code > 0xFF ||
        parameter < 0 || parameter > 0xFF) {
      return false;
    }
    state.assignments[group][static_cast<size_t>(*slot - 1)] = {code, parameter};
    return true;
  }
  return false;
}

}  // namespace

// The offset code is not examined. Ranges come first because CalendarDate casts to unsigned; ok()
// then settles month lengths and leap years, so 29 February passes for year 24 but not for 23.
bool IsValidClock(const ClockReading& clock) {
  if (clock.year < 0 || clock.year > 99 || clock.month < 1 || clock.month > 12 || clock.hour < 0 ||
      clock.hour > 23 || clock.minute < 0 || clock.minute > 59 || clock.second < 0 || clock.second > 59 ||
      clock.hundredths < 0 || clock.hundredths > 99) {
    return false;
  }
  return clock.day >= 1 && CalendarDate(clock.year, clock.month, clock.day).ok();
}

// Counts milliseconds from the start of 2000 and splits the sum up again, so carries into minutes,
// days and years need no special cases. The offset code is carried over unchanged.
ClockReading AdvanceClock(const ClockReading& clock, std::chrono::milliseconds elapsed) {
  const int64_t start_day =
      (std::chrono::sys_days{CalendarDate(clock.year, clock.month, clock.day)} - kFirstDay).count();
  const int64_t start_ms =
      ((clock.hour * 60 + clock.minute) * 60 + clock.second) * int64_t{1000} + clock.hundredths * int64_t{10};
  const int64_t total = start_day * kMsPerDay + start_ms + elapsed.count();
  const int64_t century_ms = kCenturyDays * kMsPerDay;
  // Wraps at the century's end: 99-12-31 23:59:59.50 plus 600 ms leaves 100 ms, which reads
  // 00-01-01 00:00:00.10. The second modulo is needed for a negative total, since % keeps the sign
  // of the dividend.
  const int64_t wrapped = ((total % century_ms) + century_ms) % century_ms;
  const int64_t day = wrapped / kMsPerDay;
  int64_t ms = wrapped % kMsPerDay;

  ClockReading now = clock;
  const std::chrono::year_month_day date{kFirstDay + std::chrono::days{day}};
  now.year = static_cast<int>(date.year()) - 2000;
  now.month = static_cast<int>(static_cast<unsigned>(date.month()));
  now.day = static_cast<int>(static_cast<unsigned>(date.day()));
  now.hour = static_cast<int>(ms / 3'600'000);
  ms %= 3'600'000;
  now.minute = static_cast<int>(ms / 60'000);
  ms %= 60'000;
  now.second = static_cast<int>(ms / 1000);
  // Rounds down, so 987 ms reads as 98. Advancing again from a result would lose up to 9 ms each
  // time; keep a fixed start and pass the full elapsed time.
  now.hundredths = static_cast<int>((ms % 1000) / 10);
  return now;
}

EncoderState EncoderState::Defaults() {
  EncoderState state;
  for (size_t i = 0; i < state.presets.size(); ++i) {
    auto& p = state.presets[i];
    p.InputSource = 1;
    p.InputLevel = 40.0 + static_cast<double>(i);  // tells the presets apart at a glance
    p.AesSensitivity = -10.0;
    p.ScaMode = 0;
    p.MpxGain = 0.0;
    p.AuxOutput = 1;
    p.PilotStatus = 1;
    p.PilotLevel = 6.75;
    p.PilotPhase = 0.0;
    p.DeviationLimiterOn = 1;
    p.MaxDeviation = 75.0;
    p.PowerLimiterOn = 1;
    p.MaxModulationPower = 0.0;
    p.TestMode = 0;
    p.Preemphasis = 1;
    p.TestToneFrequency = 3;
    p.TestToneLevel = 40.0;
    p.HeadphoneLevel = -20.0;
    p.OperatingMode = 0;
    // Counted from 1, like the number in the "preset1." keys.
    p.PresetNumber = static_cast<int32_t>(i + 1);
    p.ModMonitorSignalling = 1;
    p.DigitalOffTime = 10;
    p.DigitalOnTime = 2;
    p.DigitalThreshold = -40.0;
    p.AnalogOffTime = 10;
    p.AnalogOnTime = 2;
    p.AnalogThreshold = 2.5;
  }
  auto& d = state.device;
  d.FrontSpeed = d.Dte1Speed = d.Dte2Speed = d.Dte3Speed = 3;  // 9600 baud
  d.FrontResponse = d.Dte1Response = d.Dte2Response = d.Dte3Response = 1;
  d.ActivePreset = 0;
  d.LevelUnit = 0;
  d.Language = 1;
  d.Sensitivity40k = 6.0;
  state.status = {1, 3, 3, 1};
  // The groups follow kGroupKeys: 0 is led, 1 is relay, 2 is input.
  for (auto& slot : state.assignments[0]) {
    slot = {0, 0};
  }
  for (auto& slot : state.assignments[1]) {
    slot = {1, 1};
  }
  for (auto& slot : state.assignments[2]) {
    slot = {2, 2};
  }
  return state;
}

// An address not listed reads as 0, which a caller cannot tell from a status that is really 0.
int32_t MemoryValue(const EncoderState& state, uint32_t address) {
  switch (address) {
    case kInputInUseAddress:
      return state.status.InputInUse;
    case kDigitalChannelsAddress:
      return state.status.DigitalChannels;
    case kAnalogChannelsAddress:
      return state.status.AnalogChannels;
    case kAesFramePresentAddress:
      return state.status.AesFramePresent;
    default:
      return 0;
  }
}

// A sine wave that depends only on index and elapsed time, so equal times give equal readings.
// Index 3 at 1250 ms is a quarter of its 5 s period: 6.75 + 0.1 = 6.85.
double DynamicReading(int index, std::chrono::milliseconds elapsed) {
  struct Wave {
    double centre;
    double swing;
    double period_s;
    double phase;
  };
  // Phases are in radians. Raising kReadingCount needs a new row here: a missing one would be
  // filled with zeros, and its period of 0 would produce NaN.
  static constexpr std::array<Wave, kReadingCount> kWaves = {{
      {40.0, 30.0, 7.0, 0.0},
      {40.0, 30.0, 9.0, 1.0},
      {60.0, 15.0, 11.0, 0.5},
      {6.75, 0.1, 5.0, 0.0},
      {-1.0, 2.0, 13.0, 2.0},
      {4.0, 0.5, 17.0, 0.0},
      {3.75, 3.75, 19.0, 0.3},
      {3.75, 3.75, 23.0, 2.2},
  }};
  if (index < 0 || index >= kReadingCount) {
    return 0.0;
  }
  const Wave& wave = kWaves[static_cast<size_t>(index)];
  const double t = static_cast<double>(elapsed.count()) / 1000.0;
  return wave.centre + wave.swing * std::sin(2.0 * std::numbers::pi * t / wave.period_s + wave.phase);
}

// A key added here needs its counterpart in ApplyLine, or ParseState will refuse the saved text.
std::string FormatState(const EncoderState& state) {
  std::ostringstream out;
  out << "# tarvo-encoder-sim state: key = value\n";
  FormatFields(out, "device.", device::kDeviceFields, state.device);
  for (size_t i = 0; i < state.presets.size(); ++i) {
    FormatFields(out, "preset" + std::to_string(i + 1) + ".", device::kPresetFields, state.presets[i]);
  }
  out << "status.InputInUse = " << state.status.InputInUse << '\n'
      << "status.DigitalChannels = " << state.status.DigitalChannels << '\n'
      << "status.AnalogChannels = " << state.status.AnalogChannels << '\n'
      << "status.AesFramePresent = " << state.status.AesFramePresent << '\n';
  std::array<char, 64> clock{};
  std::snprintf(clock.data(), clock.size(), "%04d-%02d-%02d %02d:%02d:%02d.%02d", 2000 + state.clock.year,
                state.clock.month, state.clock.day, state.clock.hour, state.clock.minute, state.clock.second,
                state.clock.hundredths);
  out << "clock = " << clock.data() << '\n';
  // The 0x prefix is what makes ParseInt read the code back as hexadecimal.
  std::snprintf(clock.data(), clock.size(), "0x%02x", static_cast<unsigned>(state.clock.offset_code));
  out << "clock.offset = " << clock.data() << '\n';
  for (size_t group = 0; group < kGroupKeys.size(); ++group) {
    for (size_t slot = 0; slot < kAssignmentSlots; ++slot) {
      const auto& a = state.assignments[group][slot];
      out << kGroupKeys[group] << '.' << (slot + 1) << " = " << a.function_code << ' ' << a.parameter << '\n';
    }
  }
  return out.str();
}

// Keys that do not appear keep the value `state` came in with, and a repeated key takes its last
// value. The error gives the line number, counted from 1, and the line without its comment.
int ParseState(std::string_view text, EncoderState& state, std::string* error) {
  // Lines are applied to a copy, so a bad line anywhere leaves the caller's state untouched.
  EncoderState parsed = state;
  int line_number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = Trim(line);
    if (line.empty()) {
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos ||
        !ApplyLine(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), parsed)) {
      if (error != nullptr) {
        *error = "line " + std::to_string(line_number) + ": " + std::string(line);
      }
      return -1;
    }
  }
  state = parsed;
  return 0;
}

// Writes a neighbouring file first and renames it over the target, so a failed write leaves the
// previous state file as it was.
int SaveState(const EncoderState& state, const std::string& path, std::string* error) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << FormatState(state);
    // Forces buffered text out before the check, so that a full disk shows up here. A file that
    // could not be opened fails the same check.
    out.flush();
    if (!out) {
      if (error != nullptr) {
        *error = "cannot write " + temporary;
      }
      return -1;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    if (error != nullptr) {
      *error = "cannot rename " + temporary + ": " + std::strerror(errno);
    }
    // Comes after the message is built, because remove may overwrite errno.
    std::remove(temporary.c_str());
    return -1;
  }
  return 0;
}

// An empty file succeeds and changes nothing; a partial file changes only the keys it names.
int LoadState(const std::string& path, EncoderState& state, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error != nullptr) {
      *error = "cannot read " + path;
    }
    return -1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string detail;
  if (ParseState(text.str(), state, &detail) != 0) {
    if (error != nullptr) {
      *error = path + ": " + detail;
    }
    return -1;
  }
  return 0;
}

ClockReading HostClock(bool with_offset) {
  const std::time_t now = std::time(nullptr);
  const std::tm local = common::LocalTime(now).value_or(std::tm{});
  ClockReading clock;
  clock.year = (local.tm_year + 1900) % 100;
  clock.month = local.tm_mon + 1;
  clock.day = local.tm_mday;
  clock.hour = local.tm_hour;
  clock.minute = local.tm_min;
  clock.second = std::min(local.tm_sec, 59);
  if (!with_offset) {
    return clock;
  }
  const long half_hours = common::LocalOffsetSeconds(now).value_or(0) / 1800;
  clock.offset_code =
      static_cast<int>((half_hours < 0 ? -half_hours : half_hours) & protocol::kClockOffsetHalfHours) |
      (half_hours < 0 ? protocol::kClockOffsetNegative : 0);
  return clock;
}

}  // namespace tarvo::sim
