// Records the tests fill a database or an encoder with.
#pragma once

#include <string>

#include "config/device/level.h"
#include "config/device/records.h"

namespace tarvo::test_support {

// Preset `number` (1 to 8) as a user could have set it up, every field
// filled. Every value with a printed range lies inside it, so that "Senden"
// goes out without the range question: the analog threshold, converted from
// dBu with the sensitivity of `device`, at any sensitivity; the levels, kept
// in kHz, at sensitivities from -3 to +6 dBu. Preset 1 is the plain one, its
// analog threshold -20 dBu; each further number moves every field a step, so
// neighbouring presets differ in every field and a value read from the wrong
// preset shows. The floats other than the analog threshold are exact in
// single precision and come back from an encoder bit for bit.
inline device::PresetRecord InRangePreset(const device::DeviceRecord& device = {}, int number = 1) {
  const int step = number - 1;
  const int on = number % 2 == 0 ? 1 : 0;  // limiters and signalling on in even presets
  device::PresetRecord preset;
  preset.InputSource = 1 + step % 3;  // analog, digital, auto digital
  preset.InputLevel = 40.0 + 5.0 * step;
  preset.AesSensitivity = -10.0 - step;
  preset.ScaMode = step % 4;
  preset.Sca1Gain = 1.0 + 0.5 * step;
  preset.Sca2Gain = -1.0 - 0.5 * step;
  preset.MpxGain = 0.25 * step;
  preset.AuxOutput = 1 + step;
  preset.PilotStatus = (1 + step) % 3;
  preset.PilotLevel = 8.0 + 0.25 * step;
  preset.PilotPhase = 0.5 * step;
  preset.DeviationLimiterOn = on;
  preset.MaxDeviation = 75.0 - 2.5 * step;
  preset.PowerLimiterOn = on;
  preset.MaxModulationPower = 0.75 * step;
  preset.TestMode = step % 5;
  preset.Preemphasis = (1 + step) % 3;
  preset.TestToneFrequency = 1 + (2 + step) % 6;  // 1 kHz first
  preset.TestToneLevel = 40.0 - 2.5 * step;
  preset.HeadphoneLevel = -20.0 - 2.5 * step;
  preset.OperatingMode = step % 4;
  preset.PresetNumber = number;
  preset.ModMonitorSignalling = on;
  preset.DigitalOffTime = 30 + 15 * step;
  preset.DigitalOnTime = 5 + step;
  preset.DigitalThreshold = -40.0 - 1.5 * step;
  preset.AnalogOffTime = 30 + 15 * step;
  preset.AnalogOnTime = 5 + step;
  preset.AnalogThreshold = device::AnalogThresholdFromDisplay(-20.0 - 2.0 * step, device);
  return preset;
}

// The file image of InRangePreset for preset `number`.
inline std::string InRangePresetImage(int number) {
  const auto image = InRangePreset({}, number).ToBytes();
  return {image.begin(), image.end()};
}

}  // namespace tarvo::test_support
