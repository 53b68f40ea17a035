#include "config/device/level.h"

#include <cmath>

namespace tarvo::device {
namespace {

constexpr std::int32_t kUnitKhz = 0;
constexpr std::int32_t kUnitDbu = 1;

// Input voltage ratio per kHz of deviation.
double VoltsPerKhz(double sensitivity40k) {
  return std::pow(10.0, sensitivity40k * 0.05) * 0.025;
}

double ToDisplay(double khz, std::int32_t level_unit, double sensitivity40k, LevelRanges& ranges) {
  const double k = VoltsPerKhz(sensitivity40k);
  if (k == 0.0) {
    return 0.0;
  }
  ranges.RangeUpperKhz = std::pow(10.0, 0.9) / k;
  ranges.RangeMidKhz = std::pow(10.0, -0.3) / k;
  ranges.RangeLowerKhz = std::pow(10.0, -0.9) / k;
  if (level_unit == kUnitKhz) {
    return khz;
  }
  const double volts = k * khz;
  return volts == 0.0 ? 0.0 : 20.0 * std::log10(volts);
}

double FromDisplay(double shown, std::int32_t level_unit, double sensitivity40k) {
  if (level_unit == kUnitKhz) {
    return shown;
  }
  const double k = VoltsPerKhz(sensitivity40k);
  return k == 0.0 ? 0.0 : std::pow(10.0, shown * 0.05) / k;
}

}  // namespace

double ToDisplayLevel(double khz, const DeviceRecord& device, LevelRanges& ranges) {
  return ToDisplay(khz, device.LevelUnit, device.Sensitivity40k, ranges);
}

double ToDisplayLevel(double khz, const DeviceRecord& device) {
  LevelRanges unused;
  return ToDisplayLevel(khz, device, unused);
}

double FromDisplayLevel(double shown, const DeviceRecord& device) {
  return FromDisplay(shown, device.LevelUnit, device.Sensitivity40k);
}

double AnalogThresholdToDisplay(double khz, const DeviceRecord& device, LevelRanges& ranges) {
  return ToDisplay(khz, kUnitDbu, device.Sensitivity40k, ranges);
}

double AnalogThresholdFromDisplay(double dbu, const DeviceRecord& device) {
  return FromDisplay(dbu, kUnitDbu, device.Sensitivity40k);
}

}  // namespace tarvo::device
