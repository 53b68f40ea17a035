// Metrics of the encoders in the Prometheus text exposition format, for
// node_exporter's textfile collector, and the atomic writing of such a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::ctl {

// One encoder's samples; a metric that was not measured has no sample.
struct EncoderMetrics {
  std::string location;
  std::string encoder;
  bool up = false;
  std::optional<long long> drift_seconds;
  std::optional<std::size_t> differing_fields;
  // Initialised here so the samples written without them need not name them.
  std::optional<int> active_preset = std::nullopt;   // 1 to 8, read for an encoder with a plan
  std::optional<int> planned_preset = std::nullopt;  // what its plan wants now
};

// Every metric family with its HELP and TYPE lines, its samples in the
// order given; tarvo_last_check_timestamp_seconds carries `checked_at`
// (seconds since 1970) for every encoder. The collector refuses samples
// with their own timestamps, so the time of the check is a value. Names are
// label values as common::ShownName shows them; two encoders of one location
// that show alike get " (2)", " (3)", ... after the later one's name, so
// no series is there twice.
std::string PrometheusText(const std::vector<EncoderMetrics>& encoders, long long checked_at);

// A label value with backslash, double quote and line end escaped.
std::string PrometheusLabelValue(std::string_view text);

// What --format and --output ask for.
struct OutputChoice {
  bool prometheus = false;
  std::optional<std::filesystem::path> file;
};
// Empty when the choice is fine, else what is wrong with it: a format other
// than text and prometheus, or --output without --format prometheus.
std::string ParseOutputChoice(const std::optional<std::string>& format,
                              const std::optional<std::string>& output, OutputChoice& choice);

}  // namespace tarvo::ctl
