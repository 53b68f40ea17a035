/*
 * Scales one cycle's readings for the meter and the chart, and thins the chart values out in time.
 * SamplePacer decides when a value becomes a sample, SampleHistory keeps the latest ones.
 */
#include "config/measure/readings.h"

#include <algorithm>
#include <cmath>

namespace tarvo::measure {

int MeterValueFromKhz(double khz) {
  if (!std::isfinite(khz) || khz <= 0.0) {
    return 0;
  }
  // Limited before rounding, so a huge reading cannot overflow the int: 62.5 kHz gives 3125, 120
  // kHz gives 5000.
  return static_cast<int>(std::lround(std::min(khz * kMeterUnitsPerKhz, double{kMeterFullScale})));
}

std::array<int, 2> MeterChannels(const device::DynamicReadings& readings) {
  return {MeterValueFromKhz(readings[0]), MeterValueFromKhz(readings[1])};
}

double ChartValueKhz(const device::DynamicReadings& readings) {
  return std::isfinite(readings[2]) ? readings[2] : 0.0;
}

SampleHistory::SampleHistory(int capacity) : ring_(static_cast<size_t>(std::max(1, capacity)), 0.0) {}

void SampleHistory::Add(double sample) {
  ring_[static_cast<size_t>(write_)] = sample;
  write_ = (write_ + 1) % Capacity();
  count_ = std::min(count_ + 1, Capacity());
}

void SampleHistory::Clear() {
  write_ = 0;
  count_ = 0;
}

std::vector<double> SampleHistory::OldestFirst() const {
  std::vector<double> samples;
  samples.reserve(static_cast<size_t>(count_));
  // Adding the capacity keeps the start from going negative: with 60 places, write_ 5 and count_
  // 60 it is 5, the oldest sample.
  const int start = (write_ - count_ + Capacity()) % Capacity();
  for (int i = 0; i < count_; ++i) {
    samples.push_back(ring_[static_cast<size_t>((start + i) % Capacity())]);
  }
  return samples;
}

std::optional<double> SamplePacer::Add(double value, Clock::time_point now) {
  if (!window_start_) {
    window_start_ = now;
    highest_.reset();
    return value;
  }
  highest_ = highest_ ? std::max(*highest_, value) : value;
  if (now - *window_start_ < spacing_) {
    return std::nullopt;
  }
  const double sample = *highest_;
  highest_.reset();
  // The next window starts where this one should have ended, so a slow cycle
  // does not make the chart drift behind the clock; after a long gap it
  // starts afresh.
  *window_start_ += spacing_;
  // With 1000 ms spacing and a window begun at 0, a value at 1100 starts the next window at 1000,
  // one at 2500 starts it at 2500.
  if (now - *window_start_ >= spacing_) {
    window_start_ = now;
  }
  return sample;
}

void SamplePacer::Restart() {
  window_start_.reset();
  highest_.reset();
}

}  // namespace tarvo::measure
