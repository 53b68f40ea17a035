/*
 * Turns a list of encoder measurements into metrics text and checks the options that ask for it.
 * PrometheusText walks a table of families, each with a function that yields an encoder's value or
 * nothing, and joins the values with label sets that LabelSets works out beforehand. Labels and
 * encoders share one index, so both lists must keep the same order and length. ParseOutputChoice
 * stands apart: it judges --format and --output and fills an OutputChoice.
 */
#include "tools/tarvoctl/prometheus_text.h"

#include <functional>
#include <set>
#include <utility>

#include "common/text.h"

namespace tarvo::ctl {
namespace {

// One metric: `value` answers nullopt for an encoder without a measurement, and no sample line is
// written for it.
struct Family {
  const char* name;
  const char* help;
  std::function<std::optional<std::string>(const EncoderMetrics&)> value;
};

// Every encoder's label set, shown names in valid UTF-8, which the
// collector insists on. Two folders may show as one name (the same name in
// Latin-1 and in UTF-8); the collector refuses a file with a series twice,
// so the later encoder of such a pair is told apart by " (2)", " (3)", ...
// after its encoder name.
std::vector<std::string> LabelSets(const std::vector<EncoderMetrics>& encoders) {
  // Holds the pairs as shown, before escaping, including the names made up here.
  std::set<std::pair<std::string, std::string>> taken;
  std::vector<std::string> sets;
  sets.reserve(encoders.size());
  for (const EncoderMetrics& encoder : encoders) {
    const std::string location = common::ShownName(encoder.location);
    const std::string shown = common::ShownName(encoder.encoder);
    std::string name = shown;
    // Tries names until the pair is new: three encoders shown as "A" in one location become "A",
    // "A (2)" and "A (3)". A later one really called "A (2)" finds that taken and becomes "A (2)
    // (2)".
    for (int count = 2; !taken.emplace(location, name).second; ++count) {
      name = shown + " (" + std::to_string(count) + ")";
    }
    sets.push_back("{location=\"" + PrometheusLabelValue(location) + "\",encoder=\"" +
                   PrometheusLabelValue(name) + "\"}");
  }
  return sets;
}

}  // namespace

std::string PrometheusLabelValue(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // Each character is looked at once, so the backslashes added here are not escaped again. Other
    // bytes pass unchanged; valid UTF-8 is up to the caller.
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string PrometheusText(const std::vector<EncoderMetrics>& encoders, long long checked_at) {
  // The order of this table is the order of the output. All families are written as gauges.
  const std::vector<Family> families = {
      {"tarvo_encoder_up", "Whether the encoder answered (1) or not (0).",
       [](const EncoderMetrics& e) -> std::optional<std::string> { return e.up ? "1" : "0"; }},
      {"tarvo_clock_drift_seconds", "Seconds the encoder's clock is ahead of the checking PC's local time.",
       [](const EncoderMetrics& e) -> std::optional<std::string> {
         // Tests whether a drift was measured, not its value: a drift of 0 still gives a sample
         // "0".
         return e.drift_seconds ? std::optional(std::to_string(*e.drift_seconds)) : std::nullopt;
       }},
      {"tarvo_settings_differing_fields",
       "Fields of the encoder's presets and device settings that differ from its files in the database.",
       [](const EncoderMetrics& e) -> std::optional<std::string> {
         return e.differing_fields ? std::optional(std::to_string(*e.differing_fields)) : std::nullopt;
       }},
      {"tarvo_active_preset", "The preset the encoder runs (1 to 8), read for encoders with a preset plan.",
       [](const EncoderMetrics& e) -> std::optional<std::string> {
         return e.active_preset ? std::optional(std::to_string(*e.active_preset)) : std::nullopt;
       }},
      {"tarvo_planned_preset", "The preset the encoder's plan wants now (1 to 8).",
       [](const EncoderMetrics& e) -> std::optional<std::string> {
         return e.planned_preset ? std::optional(std::to_string(*e.planned_preset)) : std::nullopt;
       }},
      {"tarvo_last_check_timestamp_seconds", "When tarvoctl last checked the encoder, in seconds since 1970.",
       [checked_at](const EncoderMetrics&) -> std::optional<std::string> {
         // Written for encoders that did not answer, too.
         return std::to_string(checked_at);
       }},
  };
  // Worked out once so that an encoder has the same labels in every family. The numbering follows
  // the order of `encoders`, so another order can swap the names of two that show alike.
  const std::vector<std::string> labels = LabelSets(encoders);
  std::string text;
  for (const Family& family : families) {
    std::string samples;
    for (std::size_t index = 0; index < encoders.size(); ++index) {
      if (const auto value = family.value(encoders[index])) {
        samples += std::string(family.name) + labels[index] + " " + *value + "\n";
      }
    }
    // A family without samples would only confuse a reader of the file.
    if (samples.empty()) {
      continue;
    }
    // The help text goes out unescaped, so the table's texts must hold no backslash or line end.
    text += std::string("# HELP ") + family.name + " " + family.help + "\n";
    text += std::string("# TYPE ") + family.name + " gauge\n";
    text += samples;
  }
  return text;
}

std::string ParseOutputChoice(const std::optional<std::string>& format,
                              const std::optional<std::string>& output, OutputChoice& choice) {
  if (format && *format != "text" && *format != "prometheus") {
    return "--format is text or prometheus, not '" + *format + "'";
  }
  // A missing format compares unequal to "prometheus" and so means text. `choice` is written
  // before --output is checked, so it counts only when the answer is empty.
  choice.prometheus = format == "prometheus";
  if (output) {
    if (!choice.prometheus) {
      return "--output goes with --format prometheus";
    }
    if (output->empty()) {
      return "--output wants a file name";
    }
    choice.file = *output;
  }
  return {};
}

}  // namespace tarvo::ctl
