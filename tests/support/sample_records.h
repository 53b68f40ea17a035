// Records the tests fill a database or an encoder with.
#pragma once

#include <string>

#include "config/device/level.h"
#include "config/device/records.h"

namespace tarvo::test_support {

// A preset whose every value with a printed range lies inside it, in the
// level unit and sensitivity of `device` (the analog threshold is -20 dBu
// there), so that "Senden" goes out without the range question.
inline device::PresetRecord InRangePreset(const device::DeviceRecord& device = {}) {
  device::PresetRecord preset;
  preset.InputLevel = 40.0;
  preset.AesSensitivity = -10.0;
  preset.Sca1Gain = 1.0;
  preset.Sca2Gain = -1.0;
  preset.MpxGain = 0.0;
  preset.PilotLevel = 8.0;
  preset.PilotPhase = 0.0;
  preset.HeadphoneLevel = -20.0;
  preset.MaxDeviation = 75.0;
  preset.MaxModulationPower = 0.0;
  preset.DigitalOffTime = 30;
  preset.DigitalOnTime = 5;
  preset.DigitalThreshold = -40.0;
  preset.AnalogOffTime = 30;
  preset.AnalogOnTime = 5;
  preset.AnalogThreshold = device::AnalogThresholdFromDisplay(-20.0, device);
  preset.TestToneLevel = 40.0;
  return preset;
}

// The file image of InRangePreset for preset `number`.
inline std::string InRangePresetImage(int number) {
  device::PresetRecord preset = InRangePreset();
  preset.PresetNumber = number;
  const auto image = preset.ToBytes();
  return {image.begin(), image.end()};
}

}  // namespace tarvo::test_support
