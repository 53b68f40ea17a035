#pragma once

// Conversion between kHz of deviation, in which the preset levels are kept,
// and the unit the operator chose with LevelUnit (0 kHz, 1 dBu). The scale
// comes from Sensitivity40k: that many dBu at the input give 40 kHz.

#include "config/device/records.h"

namespace tarvo::device {

// kHz values that correspond to +18 dBu, -6 dBu and -18 dBu at the current
// sensitivity; the pages show them in their unit labels.
struct LevelRanges {
  double RangeUpperKhz = 0.0;
  double RangeMidKhz = 0.0;
  double RangeLowerKhz = 0.0;

  bool operator==(const LevelRanges&) const = default;
};

// A kHz value in the display unit of `device`. Refreshes `ranges`, except
// when the sensitivity is so low that the scale vanishes; the result is then
// 0. In dBu, 0 kHz shows as 0 rather than minus infinity.
double ToDisplayLevel(double khz, const DeviceRecord& device, LevelRanges& ranges);
double ToDisplayLevel(double khz, const DeviceRecord& device);

// A value in the display unit of `device` back to kHz. Where the scale
// vanishes (see above) the result is 0 instead of an infinity.
double FromDisplayLevel(double shown, const DeviceRecord& device);

// The analog threshold is always shown in dBu, whatever LevelUnit says.
double AnalogThresholdToDisplay(double khz, const DeviceRecord& device, LevelRanges& ranges);
double AnalogThresholdFromDisplay(double dbu, const DeviceRecord& device);

}  // namespace tarvo::device
