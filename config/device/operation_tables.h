// The parameter steps of the encoder operations as data. One row per
// parameter drives both directions: the read operation sends the row's read
// request and stores the answer into the field, the write operation sends the
// field under the write identifier, in the same order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "config/device/records.h"
#include "config/device/wire_encoding.h"
#include "protocol/messages.h"

namespace tarvo::device {

inline constexpr int kNoSub = -1;

// One preset parameter, long message form (with the preset byte).
struct PresetStep {
  uint8_t read_id;
  uint8_t write_id;
  int sub;                // kNoSub, or the sub number after the preset byte
  WireEncoding encoding;  // kByte, kFloat or kU16
  // Added to the long-form value position 11: 1 for the modulation monitor
  // identifiers with sub, whose answers carry the sub before the value.
  std::size_t answer_offset;
  const PresetField* field;
};

namespace detail {
// A field of the record tables by name; an unknown name stops the tables
// below from compiling.
template <typename Record, std::size_t N>
constexpr const RecordField<Record>* Named(const std::array<RecordField<Record>, N>& fields,
                                           std::string_view name) {
  for (const auto& field : fields) {
    if (field.name == name) {
      return &field;
    }
  }
  throw std::invalid_argument("no such record field");
}
constexpr const PresetField* Preset(std::string_view name) {
  return Named(kPresetFields, name);
}
constexpr const DeviceField* Device(std::string_view name) {
  return Named(kDeviceFields, name);
}
}  // namespace detail

// How a device setting travels.
enum class DeviceStepKind {
  kParameter,  // manufacturer-specific, short form, identifiers below
  kPortMode,   // request / set the response mode of `port` (element 0x3B)
  kPortSpeed,  // request / set the speed code of `port` (element 0x3C)
};

struct DeviceStep {
  DeviceStepKind kind;
  uint8_t read_id;   // kParameter only
  uint8_t write_id;  // kParameter only
  int port;          // port kinds only: 1 to 3 DTE1 to DTE3, 4 the front port
  WireEncoding encoding;
  // The encoder counts from `bias`: the field goes out as field + bias and an
  // answer is stored as answer - bias (so a failed read stores -1 - bias).
  int bias;
  const DeviceField* field;
};

// The rows spell encodings and kinds without their enum names.
namespace rows {
using enum WireEncoding;
using enum DeviceStepKind;

inline constexpr auto kPresetSteps = std::to_array<PresetStep>({
    {0x70, 0x60, kNoSub, kByte, 0, detail::Preset("InputSource")},
    {0x40, 0x30, kNoSub, kFloat, 0, detail::Preset("InputLevel")},
    {0x41, 0x31, kNoSub, kFloat, 0, detail::Preset("AesSensitivity")},
    {0x71, 0x61, kNoSub, kByte, 0, detail::Preset("ScaMode")},
    // The SCA gains carry a sub in the request but not before the value.
    {0x42, 0x32, 0, kFloat, 0, detail::Preset("Sca1Gain")},
    {0x42, 0x32, 1, kFloat, 0, detail::Preset("Sca2Gain")},
    {0x43, 0x33, kNoSub, kFloat, 0, detail::Preset("MpxGain")},
    {0x72, 0x62, kNoSub, kByte, 0, detail::Preset("AuxOutput")},
    {0x73, 0x63, kNoSub, kByte, 0, detail::Preset("PilotStatus")},
    {0x44, 0x34, kNoSub, kFloat, 0, detail::Preset("PilotLevel")},
    {0x45, 0x35, kNoSub, kFloat, 0, detail::Preset("PilotPhase")},
    {0x74, 0x64, kNoSub, kByte, 0, detail::Preset("DeviationLimiterOn")},
    {0x46, 0x36, kNoSub, kFloat, 0, detail::Preset("MaxDeviation")},
    {0x75, 0x65, kNoSub, kByte, 0, detail::Preset("PowerLimiterOn")},
    {0x47, 0x37, kNoSub, kFloat, 0, detail::Preset("MaxModulationPower")},
    {0xBA, 0xAA, kNoSub, kByte, 0, detail::Preset("OperatingMode")},
    {0x78, 0x68, kNoSub, kByte, 0, detail::Preset("Preemphasis")},
    {0x76, 0x66, kNoSub, kByte, 0, detail::Preset("TestMode")},
    {0x77, 0x67, kNoSub, kByte, 0, detail::Preset("TestToneFrequency")},
    {0x48, 0x38, kNoSub, kFloat, 0, detail::Preset("TestToneLevel")},
    {0x49, 0x39, kNoSub, kFloat, 0, detail::Preset("HeadphoneLevel")},
    {0xD5, 0xD4, kNoSub, kByte, 0, detail::Preset("ModMonitorSignalling")},
    {0xD1, 0xD0, 0, kU16, 1, detail::Preset("DigitalOffTime")},
    {0xD1, 0xD0, 1, kU16, 1, detail::Preset("DigitalOnTime")},
    {0xD3, 0xD2, 0, kFloat, 1, detail::Preset("DigitalThreshold")},
    {0xD1, 0xD0, 2, kU16, 1, detail::Preset("AnalogOffTime")},
    {0xD1, 0xD0, 3, kU16, 1, detail::Preset("AnalogOnTime")},
    {0xD3, 0xD2, 1, kFloat, 1, detail::Preset("AnalogThreshold")},
});

inline constexpr auto kDeviceSteps = std::to_array<DeviceStep>({
    {kParameter, 0x11, 0x10, 0, kFloat, 0, detail::Device("Sensitivity40k")},
    {kParameter, 0x13, 0x12, 0, kByte, 0, detail::Device("LevelUnit")},
    {kParameter, 0x15, 0x14, 0, kByte, 0, detail::Device("Language")},
    {kParameter, 0x04, 0x03, 0, kByte, 1, detail::Device("ActivePreset")},
    {kPortMode, 0, 0, protocol::kPortFront, kByte, 0, detail::Device("FrontResponse")},
    {kPortMode, 0, 0, protocol::kPortDte1, kByte, 0, detail::Device("Dte1Response")},
    {kPortMode, 0, 0, protocol::kPortDte2, kByte, 0, detail::Device("Dte2Response")},
    {kPortMode, 0, 0, protocol::kPortDte3, kByte, 0, detail::Device("Dte3Response")},
    {kPortSpeed, 0, 0, protocol::kPortFront, kByte, 5, detail::Device("FrontSpeed")},
    {kPortSpeed, 0, 0, protocol::kPortDte1, kByte, 5, detail::Device("Dte1Speed")},
    {kPortSpeed, 0, 0, protocol::kPortDte2, kByte, 5, detail::Device("Dte2Speed")},
    {kPortSpeed, 0, 0, protocol::kPortDte3, kByte, 5, detail::Device("Dte3Speed")},
});

}  // namespace rows

using rows::kDeviceSteps;
using rows::kPresetSteps;

// A status value read with the memory read message (device read only).
struct StatusStep {
  uint32_t address;
  std::int32_t DeviceStatus::*field;
  std::string_view name;
};

inline constexpr auto kStatusSteps = std::to_array<StatusStep>({
    {0x7F24, &DeviceStatus::InputInUse, "InputInUse"},
    {0x7F40, &DeviceStatus::DigitalChannels, "DigitalChannels"},
    {0x7F44, &DeviceStatus::AesFramePresent, "AesFramePresent"},
    {0x7F3C, &DeviceStatus::AnalogChannels, "AnalogChannels"},
});

namespace detail {

// The message set has a builder for these combinations only, and the
// identifiers follow the encoder's rule: writing is reading minus 0x10,
// except for the modulation monitor group (0xD0 to 0xD5), where it is minus 1.
constexpr bool IsWellFormed(const PresetStep& step) {
  if (step.answer_offset > 1) {
    return false;
  }
  const bool monitor_group = step.read_id >= 0xD0 && step.read_id <= 0xD5;
  if (step.write_id != step.read_id - (monitor_group ? 0x01 : 0x10)) {
    return false;
  }
  const bool field_is_double = step.field->kind == FieldKind::kDouble;
  switch (step.encoding) {
    case WireEncoding::kByte:
      return step.sub == kNoSub && step.answer_offset == 0 && !field_is_double;
    case WireEncoding::kU16:
      return step.sub != kNoSub && !field_is_double;
    case WireEncoding::kFloat:
      return field_is_double;
  }
  return false;
}

constexpr bool IsWellFormed(const DeviceStep& step) {
  if (step.kind != DeviceStepKind::kParameter) {
    return step.encoding == WireEncoding::kByte && step.port >= 1 && step.port <= 4;
  }
  const bool field_is_double = step.field->kind == FieldKind::kDouble;
  return step.encoding == (field_is_double ? WireEncoding::kFloat : WireEncoding::kByte);
}

template <typename Step, std::size_t N>
constexpr bool AllWellFormed(const std::array<Step, N>& steps) {
  for (const auto& step : steps) {
    if (!IsWellFormed(step)) {
      return false;
    }
  }
  return true;
}

}  // namespace detail

static_assert(kPresetSteps.size() == 28);
static_assert(detail::AllWellFormed(kPresetSteps));
static_assert(kDeviceSteps.size() + kStatusSteps.size() == 16);
static_assert(detail::AllWellFormed(kDeviceSteps));

}  // namespace tarvo::device
