#pragma once

// The encoder's parameter records. Their byte image is also the file format of
// the location database (device.dat, Preset-N.dat): int32 little-endian, IEEE
// 754 double little-endian, reserved gaps carried unchanged. The structs are
// plain values; the image is produced and read field by field, so the files
// are identical on every host.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace tarvo::device {

inline constexpr std::size_t kPresetRecordSize = 200;
inline constexpr std::size_t kDeviceRecordSize = 296;
inline constexpr std::size_t kCorrectionValueCount = 20;

using PresetImage = std::array<std::uint8_t, kPresetRecordSize>;
using DeviceImage = std::array<std::uint8_t, kDeviceRecordSize>;
using CorrectionValueList = std::array<double, kCorrectionValueCount>;

// Audio parameters the encoder keeps once per preset. Levels are kept in kHz
// of deviation whatever unit the pages show them in.
struct PresetRecord {
  std::int32_t InputSource = 0;
  std::array<std::uint8_t, 4> Reserved4{};
  double InputLevel = 0.0;
  double AesSensitivity = 0.0;
  std::int32_t ScaMode = 0;
  std::array<std::uint8_t, 4> Reserved28{};
  double Sca1Gain = 0.0;
  double Sca2Gain = 0.0;
  std::int32_t DelayAnalogDigital = 0;
  std::int32_t DelayDigitalAnalog = 0;
  double MpxGain = 0.0;
  std::int32_t AuxOutput = 0;
  std::int32_t PilotStatus = 0;
  double PilotLevel = 0.0;
  double PilotPhase = 0.0;
  std::int32_t DeviationLimiterOn = 0;
  std::array<std::uint8_t, 4> Reserved92{};
  double MaxDeviation = 0.0;
  std::int32_t PowerLimiterOn = 0;
  std::array<std::uint8_t, 4> Reserved108{};
  double MaxModulationPower = 0.0;
  std::int32_t TestMode = 0;
  std::int32_t Preemphasis = 0;
  std::int32_t TestToneFrequency = 0;  // one-based: 1 is 400 Hz
  std::array<std::uint8_t, 4> Reserved132{};
  double TestToneLevel = 0.0;
  double HeadphoneLevel = 0.0;
  std::int32_t OperatingMode = 0;
  std::int32_t PresetNumber = 0;  // 1 to 8, taken from the file name on every load
  std::int32_t ModMonitorSignalling = 0;
  std::int32_t DigitalOffTime = 0;
  std::int32_t DigitalOnTime = 0;
  std::array<std::uint8_t, 4> Reserved172{};
  double DigitalThreshold = 0.0;
  std::int32_t AnalogOffTime = 0;
  std::int32_t AnalogOnTime = 0;
  double AnalogThreshold = 0.0;

  PresetImage ToBytes() const;
  static PresetRecord FromBytes(std::span<const std::uint8_t, kPresetRecordSize> image);
  // Overwrites the start of the record with `image` (a record file shorter
  // than the record); bytes beyond it keep their values, a field cut by the
  // end of `image` takes the new low bytes and keeps its old high bytes.
  // Bytes beyond the record size are ignored. Answers the bytes taken.
  std::size_t ApplyBytes(std::span<const std::uint8_t> image);

  bool operator==(const PresetRecord&) const = default;
};

// Settings the encoder keeps once: serial ports, active preset, level unit,
// menu language, input sensitivity and correction values.
struct DeviceRecord {
  std::int32_t FrontSpeed = 0;  // speed indices: 0 is 1200 baud … 5 is 38400 baud
  std::int32_t Dte1Speed = 0;
  std::int32_t Dte2Speed = 0;
  std::int32_t Dte3Speed = 0;
  std::int32_t FrontResponse = 0;
  std::int32_t Dte1Response = 0;
  std::int32_t Dte2Response = 0;
  std::int32_t Dte3Response = 0;
  std::int32_t ActivePreset = 0;  // zero-based
  std::int32_t LevelUnit = 0;     // 0 kHz, 1 dBu
  std::int32_t Language = 0;      // 0 English, 1 German
  std::array<std::uint8_t, 4> Reserved44{};
  double Sensitivity40k = 0.0;  // dBu giving 40 kHz deviation
  CorrectionValueList CorrectionValues{};
  std::array<std::uint8_t, 80> Reserved216{};

  DeviceImage ToBytes() const;
  static DeviceRecord FromBytes(std::span<const std::uint8_t, kDeviceRecordSize> image);
  // As PresetRecord::ApplyBytes.
  std::size_t ApplyBytes(std::span<const std::uint8_t> image);

  bool operator==(const DeviceRecord&) const = default;
};

// Read-only status values of the encoder; -1 means "not read".
struct DeviceStatus {
  std::int32_t InputInUse = -1;
  std::int32_t DigitalChannels = -1;
  std::int32_t AnalogChannels = -1;
  std::int32_t AesFramePresent = -1;

  // Leaving a node forgets which inputs the encoder used; whether an AES/EBU
  // frame was present is kept.
  void ForgetInputReadings() { InputInUse = DigitalChannels = AnalogChannels = -1; }

  bool operator==(const DeviceStatus&) const = default;
};

// ---------------------------------------------------------------------------
// Field tables: one row per named field, in image order. They drive the byte
// image and let other code (device operations, record dumps) point at a field
// without naming its member.

enum class FieldKind { kInt32, kDouble };

struct ByteRange {
  std::size_t offset;
  std::size_t size;
};

namespace detail {
// Saturating truncation, as a C cast would do for values in range; NaN gives 0.
inline std::int32_t ToInt32(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(value, kLow, kHigh));
}
}  // namespace detail

template <typename Record>
struct RecordField {
  std::string_view name;
  std::size_t offset;  // in the byte image
  FieldKind kind;
  std::size_t count;      // elements: 1, or 20 for CorrectionValues
  std::string_view unit;  // empty for indices and flags
  std::int32_t Record::*int32_member = nullptr;
  double Record::*double_member = nullptr;
  CorrectionValueList Record::*double_list_member = nullptr;

  constexpr std::size_t ElementSize() const { return kind == FieldKind::kInt32 ? 4 : 8; }
  constexpr ByteRange Bytes() const { return {offset, ElementSize() * count}; }

  // Reading a double field as int32 truncates towards zero and saturates.
  // An element beyond `count` reads as 0 and is not written.
  double GetDouble(const Record& record, std::size_t element = 0) const {
    if (element >= count) {
      return 0.0;
    }
    if (int32_member != nullptr) {
      return static_cast<double>(record.*int32_member);
    }
    if (double_member != nullptr) {
      return record.*double_member;
    }
    return (record.*double_list_member)[element];
  }

  std::int32_t GetInt32(const Record& record, std::size_t element = 0) const {
    if (int32_member != nullptr && element < count) {
      return record.*int32_member;
    }
    return detail::ToInt32(GetDouble(record, element));
  }

  void SetDouble(Record& record, double value, std::size_t element = 0) const {
    if (element >= count) {
      return;
    }
    if (int32_member != nullptr) {
      record.*int32_member = detail::ToInt32(value);
    } else if (double_member != nullptr) {
      record.*double_member = value;
    } else {
      (record.*double_list_member)[element] = value;
    }
  }

  void SetInt32(Record& record, std::int32_t value, std::size_t element = 0) const {
    if (int32_member != nullptr && element < count) {
      record.*int32_member = value;
      return;
    }
    SetDouble(record, static_cast<double>(value), element);
  }
};

template <typename Record>
constexpr RecordField<Record> Int32Field(std::string_view name, std::size_t offset,
                                         std::int32_t Record::*member, std::string_view unit = {}) {
  return {name, offset, FieldKind::kInt32, 1, unit, member, nullptr, nullptr};
}

template <typename Record>
constexpr RecordField<Record> DoubleField(std::string_view name, std::size_t offset, double Record::*member,
                                          std::string_view unit = {}) {
  return {name, offset, FieldKind::kDouble, 1, unit, nullptr, member, nullptr};
}

template <typename Record>
constexpr RecordField<Record> DoubleListField(std::string_view name, std::size_t offset,
                                              CorrectionValueList Record::*member,
                                              std::string_view unit = {}) {
  return {name, offset, FieldKind::kDouble, kCorrectionValueCount, unit, nullptr, nullptr, member};
}

using PresetField = RecordField<PresetRecord>;
using DeviceField = RecordField<DeviceRecord>;

inline constexpr auto kPresetFields = std::to_array<PresetField>({
    Int32Field("InputSource", 0, &PresetRecord::InputSource),
    DoubleField("InputLevel", 8, &PresetRecord::InputLevel, "kHz"),
    DoubleField("AesSensitivity", 16, &PresetRecord::AesSensitivity, "dBFS"),
    Int32Field("ScaMode", 24, &PresetRecord::ScaMode),
    DoubleField("Sca1Gain", 32, &PresetRecord::Sca1Gain, "dB"),
    DoubleField("Sca2Gain", 40, &PresetRecord::Sca2Gain, "dB"),
    Int32Field("DelayAnalogDigital", 48, &PresetRecord::DelayAnalogDigital, "s"),
    Int32Field("DelayDigitalAnalog", 52, &PresetRecord::DelayDigitalAnalog, "s"),
    DoubleField("MpxGain", 56, &PresetRecord::MpxGain, "dB"),
    Int32Field("AuxOutput", 64, &PresetRecord::AuxOutput),
    Int32Field("PilotStatus", 68, &PresetRecord::PilotStatus),
    DoubleField("PilotLevel", 72, &PresetRecord::PilotLevel, "kHz"),
    DoubleField("PilotPhase", 80, &PresetRecord::PilotPhase, "degrees"),
    Int32Field("DeviationLimiterOn", 88, &PresetRecord::DeviationLimiterOn),
    DoubleField("MaxDeviation", 96, &PresetRecord::MaxDeviation, "kHz"),
    Int32Field("PowerLimiterOn", 104, &PresetRecord::PowerLimiterOn),
    DoubleField("MaxModulationPower", 112, &PresetRecord::MaxModulationPower, "dBr"),
    Int32Field("TestMode", 120, &PresetRecord::TestMode),
    Int32Field("Preemphasis", 124, &PresetRecord::Preemphasis),
    Int32Field("TestToneFrequency", 128, &PresetRecord::TestToneFrequency),
    DoubleField("TestToneLevel", 136, &PresetRecord::TestToneLevel, "kHz"),
    DoubleField("HeadphoneLevel", 144, &PresetRecord::HeadphoneLevel, "dB"),
    Int32Field("OperatingMode", 152, &PresetRecord::OperatingMode),
    Int32Field("PresetNumber", 156, &PresetRecord::PresetNumber),
    Int32Field("ModMonitorSignalling", 160, &PresetRecord::ModMonitorSignalling),
    Int32Field("DigitalOffTime", 164, &PresetRecord::DigitalOffTime, "s"),
    Int32Field("DigitalOnTime", 168, &PresetRecord::DigitalOnTime, "s"),
    DoubleField("DigitalThreshold", 176, &PresetRecord::DigitalThreshold, "dBFS"),
    Int32Field("AnalogOffTime", 184, &PresetRecord::AnalogOffTime, "s"),
    Int32Field("AnalogOnTime", 188, &PresetRecord::AnalogOnTime, "s"),
    DoubleField("AnalogThreshold", 192, &PresetRecord::AnalogThreshold, "kHz"),
});

inline constexpr auto kPresetReserved = std::to_array<ByteRange>({
    {4, 4},
    {28, 4},
    {92, 4},
    {108, 4},
    {132, 4},
    {172, 4},
});

inline constexpr auto kDeviceFields = std::to_array<DeviceField>({
    Int32Field("FrontSpeed", 0, &DeviceRecord::FrontSpeed),
    Int32Field("Dte1Speed", 4, &DeviceRecord::Dte1Speed),
    Int32Field("Dte2Speed", 8, &DeviceRecord::Dte2Speed),
    Int32Field("Dte3Speed", 12, &DeviceRecord::Dte3Speed),
    Int32Field("FrontResponse", 16, &DeviceRecord::FrontResponse),
    Int32Field("Dte1Response", 20, &DeviceRecord::Dte1Response),
    Int32Field("Dte2Response", 24, &DeviceRecord::Dte2Response),
    Int32Field("Dte3Response", 28, &DeviceRecord::Dte3Response),
    Int32Field("ActivePreset", 32, &DeviceRecord::ActivePreset),
    Int32Field("LevelUnit", 36, &DeviceRecord::LevelUnit),
    Int32Field("Language", 40, &DeviceRecord::Language),
    DoubleField("Sensitivity40k", 48, &DeviceRecord::Sensitivity40k, "dBu"),
    DoubleListField("CorrectionValues", 56, &DeviceRecord::CorrectionValues),
});

inline constexpr auto kDeviceReserved = std::to_array<ByteRange>({
    {44, 4},
    {216, 80},
});

// The row named `name`, or nullptr.
template <typename Record, std::size_t N>
constexpr const RecordField<Record>* FindField(const std::array<RecordField<Record>, N>& fields,
                                               std::string_view name) {
  for (const auto& field : fields) {
    if (field.name == name) {
      return &field;
    }
  }
  return nullptr;
}

inline constexpr const PresetField* FindPresetField(std::string_view name) {
  return FindField(kPresetFields, name);
}
inline constexpr const DeviceField* FindDeviceField(std::string_view name) {
  return FindField(kDeviceFields, name);
}

}  // namespace tarvo::device
