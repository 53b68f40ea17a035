// Record images the window tests put into a database.
#pragma once

#include <string>

#include "config/device/records.h"

namespace tarvo::test_support {

// The file image of a preset whose values lie inside the ranges the pages
// print, so that "Senden" goes out without the range question.
inline std::string InRangePresetImage(int number) {
  device::PresetRecord preset;
  preset.InputLevel = 40.0;
  preset.PilotLevel = 8.0;
  preset.MaxDeviation = 75.0;
  preset.DigitalOffTime = preset.DigitalOnTime = preset.AnalogOffTime = preset.AnalogOnTime = 10;
  preset.AnalogThreshold = 4.0;  // -20 dBu
  preset.TestToneLevel = 40.0;
  preset.PresetNumber = number;
  const auto image = preset.ToBytes();
  return {image.begin(), image.end()};
}

}  // namespace tarvo::test_support
