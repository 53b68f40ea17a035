// How the encoder's measured values feed the displays of the measurement
// dialog.
//
// Readings 1 and 2 (the first request) are the left and right deviation in
// kHz; they drive the meter's two channels at 50 per kHz, so the meter's
// 0 to 5000 spans 0 to 100 kHz like the chart, yellow begins at 60 kHz and
// red at 80 kHz, just above the 75 kHz of full FM deviation. Reading 3 (the
// first of the second request) is the deviation of the whole multiplex
// signal in kHz; the chart shows the highest value of each second, one
// sample per second over 60 samples, so its x axis reads in seconds and a
// short overshoot between two samples still shows.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "config/device/operations.h"

namespace tarvo::measure {

inline constexpr int kMeterFullScale = 5000;
inline constexpr int kMeterLowThreshold = 3000;
inline constexpr int kMeterHighThreshold = 4000;
inline constexpr double kMeterUnitsPerKhz = 50.0;
inline constexpr int kChartSamples = 60;
inline constexpr std::chrono::milliseconds kChartSampleSpacing{1000};

// kHz to a meter value: rounded, 0 for negative or non-finite readings,
// at most full scale (the meter lights every segment from there on anyway).
int MeterValueFromKhz(double khz);

// The meter's left and right channel values from readings 1 and 2.
std::array<int, 2> MeterChannels(const device::DynamicReadings& readings);

// The chart's value of one cycle: reading 3 in kHz (0 when not finite).
double ChartValueKhz(const device::DynamicReadings& readings);

// The last `capacity` chart samples in a ring: a write position and a count,
// read back oldest first.
class SampleHistory {
 public:
  explicit SampleHistory(int capacity = kChartSamples);
  void Add(double sample);
  void Clear();
  int Count() const { return count_; }
  int Capacity() const { return static_cast<int>(ring_.size()); }
  std::vector<double> OldestFirst() const;

 private:
  std::vector<double> ring_;
  int write_ = 0;
  int count_ = 0;
};

// Turns the values of the measurement cycles (several a second) into one
// chart sample per spacing: the highest value seen since the last sample.
// The first value after a Restart is a sample at once, so the chart moves as
// soon as a run begins.
class SamplePacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit SamplePacer(std::chrono::milliseconds spacing = kChartSampleSpacing) : spacing_(spacing) {}

  // The sample to add to the history, if this value completes one.
  std::optional<double> Add(double value, Clock::time_point now);
  // Forgets the values gathered so far; the next value is a sample.
  void Restart();
  void SetSpacing(std::chrono::milliseconds spacing) { spacing_ = spacing; }

 private:
  std::chrono::milliseconds spacing_;
  std::optional<Clock::time_point> window_start_;
  std::optional<double> highest_;
};

}  // namespace tarvo::measure
