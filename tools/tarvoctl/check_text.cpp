#include "tools/tarvoctl/check_text.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "common/text.h"

namespace tarvo::ctl {
namespace {

std::string Signed(long long value) {
  return (value > 0 ? "+" : "") + std::to_string(value);
}

bool OffPlan(const EncoderFinding& finding) {
  return finding.active_preset && finding.planned_preset && *finding.active_preset != *finding.planned_preset;
}

std::string OffPlanText(const EncoderFinding& finding) {
  return "Preset " + std::to_string(*finding.active_preset) + " aktiv, laut Plan " +
         std::to_string(*finding.planned_preset) + " (seit " + finding.planned_since + ")";
}

// The encoder's problem in words; empty when it has none.
std::string Problem(const EncoderFinding& finding, const DriftLimits& limits) {
  if (finding.failure) {
    return *finding.failure;
  }
  std::string problem;
  if (!finding.drift) {
    problem = "Uhr ohne gültiges Datum";
  } else if (const long long size = std::llabs(*finding.drift); size > limits.warn) {
    problem = "drift " + Signed(*finding.drift) + " s (limit " +
              std::to_string(size > limits.crit ? limits.crit : limits.warn) + " s)";
  }
  if (finding.audited && finding.differing != 0) {
    problem += (problem.empty() ? "" : "; ") + finding.differing_text;
  }
  if (OffPlan(finding)) {
    problem += (problem.empty() ? "" : "; ") + OffPlanText(finding);
  }
  return problem;
}

// Monitoring systems take everything after the first "|" as performance
// data, in the first line and in the details alike, and every line end
// starts a line of their own; a name or message may hold both. A bar reads
// as a broken bar, a control character as U+FFFD.
constexpr std::string_view kBarStandIn = "\u00A6";
constexpr std::string_view kControlStandIn = "\uFFFD";

std::string OneLine(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (const char c : common::ShownName(text)) {
    if (c == '|') {
      plain += kBarStandIn;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      plain += kControlStandIn;
    } else {
      plain += c;
    }
  }
  return plain;
}

// "-10:10": a range outside of which the value alerts, so a drift either
// way is judged as the check judges it.
std::string Range(long long limit) {
  return "-" + std::to_string(limit) + ":" + std::to_string(limit);
}

}  // namespace

const char* CheckStateName(CheckState state) {
  switch (state) {
    case CheckState::kOk:
      return "OK";
    case CheckState::kWarning:
      return "WARNING";
    case CheckState::kCritical:
      return "CRITICAL";
    case CheckState::kUnknown:
      break;
  }
  return "UNKNOWN";
}

CheckState StateOf(const EncoderFinding& finding, const DriftLimits& limits) {
  // A clock that is no date at all is as wrong as a clock can be.
  if (finding.failure || !finding.drift || std::llabs(*finding.drift) > limits.crit) {
    return CheckState::kCritical;
  }
  if (std::llabs(*finding.drift) > limits.warn || (finding.audited && finding.differing != 0) ||
      OffPlan(finding)) {
    return CheckState::kWarning;
  }
  return CheckState::kOk;
}

std::string PerfLabel(const std::string& text) {
  std::string label = "'";
  for (const char c : OneLine(text)) {
    if (c == '\'') {
      label += "''";
    } else {
      label += c == '=' ? '_' : c;
    }
  }
  return label + "'";
}

CheckReport FormatCheck(const std::vector<EncoderFinding>& findings, const DriftLimits& limits) {
  CheckReport report;
  if (findings.empty()) {
    report.text = "TARVO UNKNOWN - no encoder checked\n";
    return report;
  }
  CheckState worst = CheckState::kOk;
  const EncoderFinding* first_worst = nullptr;
  size_t with_problems = 0;
  long long max_drift = 0;
  std::string details;
  std::string perf;
  for (const EncoderFinding& finding : findings) {
    const CheckState state = StateOf(finding, limits);
    if (state != CheckState::kOk) {
      ++with_problems;
    }
    if (first_worst == nullptr || state > worst) {
      worst = state;
      first_worst = &finding;
    }
    const std::string name = OneLine(finding.name);
    std::string line = name + ": " + CheckStateName(state);
    if (finding.drift && !finding.failure) {
      max_drift = std::max(max_drift, std::llabs(*finding.drift));
      line += ", drift " + Signed(*finding.drift) + " s";
      perf += " " + PerfLabel(name + " drift") + "=" + std::to_string(*finding.drift) + "s;" +
              Range(limits.warn) + ";" + Range(limits.crit);
    }
    if (finding.failure) {
      line += ", " + OneLine(*finding.failure);
    } else if (finding.audited) {
      line +=
          finding.differing == 0 ? ", settings as in the database" : ", " + OneLine(finding.differing_text);
      perf += " " + PerfLabel(name + " differing") + "=" + std::to_string(finding.differing) + ";0;;0";
    } else if (!finding.drift) {
      line += ", " + OneLine(Problem(finding, limits));
    }
    if (!finding.failure && finding.active_preset && finding.planned_preset) {
      if (OffPlan(finding)) {
        line += ", " + OffPlanText(finding);
      }
      perf += " " + PerfLabel(finding.name + " active_preset") + "=" +
              std::to_string(*finding.active_preset) + " " + PerfLabel(finding.name + " planned_preset") +
              "=" + std::to_string(*finding.planned_preset);
    }
    details += line + "\n";
  }
  std::string summary;
  if (worst == CheckState::kOk) {
    summary = std::to_string(findings.size()) + (findings.size() == 1 ? " encoder" : " encoders") +
              ", max drift " + std::to_string(max_drift) + " s";
  } else {
    summary = OneLine(first_worst->name) + ": " + OneLine(Problem(*first_worst, limits));
    if (with_problems > 1) {
      summary += " (" + std::to_string(with_problems - 1) + " more of " + std::to_string(findings.size()) +
                 " encoders with problems)";
    }
  }
  report.state = worst;
  report.text = "TARVO " + std::string(CheckStateName(worst)) + " - " + summary + "\n" + details;
  if (!perf.empty()) {
    report.text += "|" + perf + "\n";
  }
  return report;
}

}  // namespace tarvo::ctl
