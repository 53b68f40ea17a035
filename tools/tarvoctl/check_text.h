// What tarvoctl check prints, in the conventions monitoring systems (Icinga,
// Nagios, Checkmk, Zabbix's external checks) read from their plugins: the
// state as exit status, one first line, the details, and performance data
// after "|". Plain functions of what was found, so every state and threshold
// can be checked without an encoder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::ctl {

// The plugin states in the order of their weight, as exit statuses.
enum class CheckState { kOk = 0, kWarning = 1, kCritical = 2, kUnknown = 3 };

// "OK", "WARNING", "CRITICAL", "UNKNOWN".
const char* CheckStateName(CheckState state);

// Seconds of drift either way that make an encoder WARNING or CRITICAL;
// a drift equal to the limit is still within it.
struct DriftLimits {
  long long warn = 10;
  long long crit = 60;
};

// What was found out about one encoder.
struct EncoderFinding {
  std::string name;                    // LOCATION/ENCODER, or the connection of a single encoder
  std::optional<std::string> failure;  // no answer: the message
  std::optional<long long> drift;      // ahead of the PC in seconds; nullopt: no calendar date
  bool audited = false;
  std::size_t differing = 0;   // shown fields, a missing file counting as one
  std::string differing_text;  // audit's words for them, when any differ
  // For an encoder with a preset plan: the preset it runs and the one the
  // plan wants since `planned_since` ("Mo 06:00").
  std::optional<int> active_preset;
  std::optional<int> planned_preset;
  std::string planned_since;
};

CheckState StateOf(const EncoderFinding& finding, const DriftLimits& limits);

// The whole output and the exit status:
//   TARVO OK - 3 encoders, max drift 2 s
//   Hochberg/Enc1: OK, drift +2 s
//   ...
//   | 'Hochberg/Enc1 drift'=2s;-10:10;-60:60 ...
// The first line names the worst encoder's problem (and how many more have
// one); each encoder has a detail line in the order given. Names and
// messages are shown as common::ShownName shows them, each on its line: a
// "|" (which would start the performance data) as "¦", a control character
// (a line end) as U+FFFD.
struct CheckReport {
  CheckState state = CheckState::kUnknown;
  std::string text;
};
CheckReport FormatCheck(const std::vector<EncoderFinding>& findings, const DriftLimits& limits);

// A performance data label as the plugin guidelines quote it: the text shown
// as in the detail lines, in single quotes, a quote doubled, "=" (which would
// end the label) as "_".
std::string PerfLabel(const std::string& text);

}  // namespace tarvo::ctl
