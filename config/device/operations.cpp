#include "config/device/operations.h"

#include <algorithm>
#include <optional>
#include <string>

#include "config/device/operation_tables.h"
#include "protocol/messages.h"
#include "protocol/wire.h"

namespace tarvo::device {

namespace {

using link::DeviceLink;
namespace answer = protocol::answer;
namespace element = protocol::element;

// The frame every operation on a link of its own runs in: open the link,
// show the notice, run the steps, close the link; the notice goes away
// whatever the outcome.
class OperationScope {
 public:
  OperationScope(DeviceLink& link, ProgressNotice* notice) : link_(link), notice_(notice) {}
  ~OperationScope() {
    if (shown_ && notice_ != nullptr) {
      notice_->Hide();
    }
  }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

  // Opens the link and shows `text`; false when the link does not open, after
  // the open-failure message when `report_open_failure`.
  bool Begin(NoticeText text, bool report_open_failure) {
    // Set before opening: a TCP connect to a silent address can be stopped.
    if (notice_ != nullptr) {
      link_.SetCancel(notice_->CancelToken());
    }
    if (link_.OpenLink() != 0) {
      // A busy connection has said who holds it, and a cancel needs no word.
      if (report_open_failure && link_.Failure().fault() == Fault::kCannotOpen) {
        link_.Messages().ShowWarning(link_.Failure().Message());
      }
      return false;
    }
    if (notice_ != nullptr) {
      notice_->Show(text);
      shown_ = true;
    }
    return true;
  }

  // Exchange `done` (1-based) of `total` is about to start.
  void Step(size_t done, size_t total) {
    if (notice_ != nullptr) {
      notice_->Step(static_cast<int>(done), static_cast<int>(total));
    }
  }

  int Finish() {
    link_.CloseLink();
    return 0;
  }

 private:
  DeviceLink& link_;
  ProgressNotice* notice_;
  bool shown_ = false;
};

// Sends a request and reads its value as `encoding` from the manufacturer
// answer; nothing when the link has reported a failure. The value is
// returned also on failure (the reader's error value), so it can be stored.
struct StepValue {
  double value;
  bool ok;
};

StepValue ReadManufacturerValue(DeviceLink& link, WireEncoding encoding, size_t offset) {
  double value = 0.0;
  switch (encoding) {
    case WireEncoding::kByte:
      value = link.ReadAnswerByte(element::kManufacturer);
      break;
    case WireEncoding::kU16:
      value = link.ReadAnswerWord(element::kManufacturer, offset);
      break;
    case WireEncoding::kFloat:
      value = link.ReadAnswerFloat(element::kManufacturer, offset);
      break;
  }
  return {value, link.AnswerError() == 0};
}

template <typename Record>
void Store(const RecordField<Record>& field, Record& record, double value) {
  if (field.kind == FieldKind::kDouble) {
    field.SetDouble(record, value);
  } else {
    field.SetInt32(record, static_cast<int32_t>(value));
  }
}

std::string PresetRequest(const PresetStep& step, int preset) {
  return step.sub == kNoSub ? protocol::ReadParameterLong(step.read_id, preset)
                            : protocol::ReadParameterLongSub(step.read_id, preset, step.sub);
}

std::string PresetCommand(const PresetStep& step, int preset, const PresetRecord& record) {
  const PresetField& field = *step.field;
  switch (step.encoding) {
    case WireEncoding::kByte:
      return protocol::WriteByteLong(step.write_id, preset, field.GetInt32(record));
    case WireEncoding::kU16:
      return protocol::WriteU16SubLong(step.write_id, preset, step.sub, field.GetInt32(record));
    case WireEncoding::kFloat:
      return step.sub == kNoSub
                 ? protocol::WriteFloatLong(step.write_id, preset, field.GetDouble(record))
                 : protocol::WriteFloatSubLong(step.write_id, preset, step.sub, field.GetDouble(record));
  }
  return {};
}

std::string DeviceRequest(const DeviceStep& step) {
  switch (step.kind) {
    case DeviceStepKind::kParameter:
      return protocol::ReadParameterShort(step.read_id);
    case DeviceStepKind::kPortMode:
      return protocol::RequestPortMode(step.port);
    case DeviceStepKind::kPortSpeed:
      return protocol::RequestPortSpeed(step.port);
  }
  return {};
}

std::string DeviceCommand(const DeviceStep& step, const DeviceRecord& record) {
  const DeviceField& field = *step.field;
  switch (step.kind) {
    case DeviceStepKind::kParameter:
      return step.encoding == WireEncoding::kFloat
                 ? protocol::WriteFloatShort(step.write_id, field.GetDouble(record))
                 : protocol::WriteByteShort(step.write_id, field.GetInt32(record) + step.bias);
    case DeviceStepKind::kPortMode:
      return protocol::SetPortMode(step.port, field.GetInt32(record) + step.bias);
    case DeviceStepKind::kPortSpeed:
      return protocol::SetPortSpeed(step.port, field.GetInt32(record) + step.bias);
  }
  return {};
}

StepValue ReadDeviceValue(DeviceLink& link, const DeviceStep& step) {
  switch (step.kind) {
    case DeviceStepKind::kParameter: {
      const StepValue read = ReadManufacturerValue(link, step.encoding, 0);
      return {read.value - step.bias, read.ok};
    }
    case DeviceStepKind::kPortMode:
    case DeviceStepKind::kPortSpeed: {
      const uint8_t code = step.kind == DeviceStepKind::kPortMode ? element::kPortMode : element::kPortSpeed;
      const int value = link.ReadAnswerByteAt(code, answer::kPortValue);
      return {static_cast<double>(value - step.bias), link.AnswerError() == 0};
    }
  }
  return {0.0, false};
}

uint8_t PresetByte(const PresetRecord& preset) {
  return protocol::EncodeByte(preset.PresetNumber);
}

}  // namespace

int ReadPreset(DeviceLink& link, PresetRecord& preset, ProgressNotice* notice) {
  OperationScope scope(link, notice);
  if (!scope.Begin(NoticeText::kReadingPreset, true)) {
    return -1;
  }
  link.SetShortForm(false);
  link.SetPresetByte(PresetByte(preset));
  size_t done = 0;
  for (const PresetStep& step : kPresetSteps) {
    scope.Step(++done, kPresetSteps.size());
    if (link.SendCommand(PresetRequest(step, link.PresetByte())) != 0) {
      return -1;
    }
    const StepValue read = ReadManufacturerValue(link, step.encoding, step.answer_offset);
    if (!read.ok && link.Cancelled()) {
      return -1;
    }
    Store(*step.field, preset, read.value);
    if (!read.ok) {
      return -1;
    }
  }
  return scope.Finish();
}

int WritePreset(DeviceLink& link, const PresetRecord& preset, ProgressNotice* notice) {
  OperationScope scope(link, notice);
  if (!scope.Begin(NoticeText::kWritingPreset, false)) {
    return -1;
  }
  link.SetShortForm(false);
  link.SetPresetByte(PresetByte(preset));
  size_t done = 0;
  for (const PresetStep& step : kPresetSteps) {
    scope.Step(++done, kPresetSteps.size());
    if (link.SendCommand(PresetCommand(step, link.PresetByte(), preset)) != 0) {
      return -1;
    }
  }
  return scope.Finish();
}

int ReadDeviceSettings(DeviceLink& link, DeviceRecord& device, DeviceStatus& status, ProgressNotice* notice) {
  OperationScope scope(link, notice);
  if (!scope.Begin(NoticeText::kReadingDevice, true)) {
    return -1;
  }
  link.SetShortForm(true);
  const size_t total = kDeviceSteps.size() + kStatusSteps.size();
  size_t done = 0;
  for (const DeviceStep& step : kDeviceSteps) {
    scope.Step(++done, total);
    if (link.SendCommand(DeviceRequest(step)) != 0) {
      return -1;
    }
    const StepValue read = ReadDeviceValue(link, step);
    if (!read.ok && link.Cancelled()) {
      return -1;
    }
    Store(*step.field, device, read.value);
    if (!read.ok) {
      return -1;
    }
  }
  for (const StatusStep& step : kStatusSteps) {
    scope.Step(++done, total);
    if (link.SendCommand(protocol::MemoryRead(step.address)) != 0) {
      return -1;
    }
    const int value = link.ReadAnswerByteAt(element::kManufacturer, answer::kMemoryValue);
    if (link.AnswerError() != 0 && link.Cancelled()) {
      return -1;
    }
    status.*step.field = value;
    if (link.AnswerError() != 0) {
      return -1;
    }
  }
  return scope.Finish();
}

int WriteDeviceSettings(DeviceLink& link, const DeviceRecord& device, ProgressNotice* notice) {
  OperationScope scope(link, notice);
  if (!scope.Begin(NoticeText::kWritingDevice, true)) {
    return -1;
  }
  link.SetShortForm(true);
  size_t done = 0;
  for (const DeviceStep& step : kDeviceSteps) {
    scope.Step(++done, kDeviceSteps.size());
    if (link.SendCommand(DeviceCommand(step, device)) != 0) {
      return -1;
    }
  }
  return scope.Finish();
}

namespace {

const DeviceStep& ActivePresetStep() {
  static const DeviceStep& step =
      *std::find_if(kDeviceSteps.begin(), kDeviceSteps.end(),
                    [](const DeviceStep& row) { return row.field->name == "ActivePreset"; });
  return step;
}

}  // namespace

int ReadActivePreset(DeviceLink& link, std::int32_t& preset, ProgressNotice* notice) {
  OperationScope scope(link, notice);
  if (!scope.Begin(NoticeText::kReadingDevice, true)) {
    return -1;
  }
  link.SetShortForm(true);
  const DeviceStep& step = ActivePresetStep();
  if (link.SendCommand(DeviceRequest(step)) != 0) {
    return -1;
  }
  const StepValue read = ReadDeviceValue(link, step);
  if (!read.ok) {
    return -1;
  }
  preset = static_cast<std::int32_t>(read.value);
  return scope.Finish();
}

int WriteActivePreset(DeviceLink& link, std::int32_t preset, ProgressNotice* notice) {
  OperationScope scope(link, notice);
  if (!scope.Begin(NoticeText::kWritingDevice, true)) {
    return -1;
  }
  link.SetShortForm(true);
  const DeviceStep& step = ActivePresetStep();
  if (link.SendCommand(protocol::WriteByteShort(step.write_id, preset + step.bias)) != 0) {
    return -1;
  }
  return scope.Finish();
}

int WriteClock(DeviceLink& link, const ClockValues& clock, ProgressNotice* notice) {
  OperationScope scope(link, notice);
  if (!scope.Begin(NoticeText::kWritingClock, false)) {
    return -1;
  }
  if (link.SendCommand(protocol::SetClock(2000 + clock.Year, clock.Month, clock.Day, clock.Hour, clock.Minute,
                                          clock.Second, clock.OffsetCode)) != 0) {
    return -1;
  }
  return scope.Finish();
}

int ReadClock(DeviceLink& link, ClockValues& clock, ProgressNotice* notice) {
  OperationScope scope(link, notice);
  if (!scope.Begin(NoticeText::kReadingClock, false)) {
    return -1;
  }
  if (link.SendCommand(protocol::RequestClock()) != 0) {
    return -1;
  }
  // Checked like every other answer: a wrong or damaged one would print a
  // wrong clock.
  if (!link.TakeAnswer(protocol::element::kRealTimeClock, answer::kClockOffset + 1)) {
    return -1;
  }
  const auto frame = link.Answer();
  const auto at = [&frame](size_t position) { return protocol::DecodeByte(frame[position]); };
  clock.Year = at(answer::kClockYear);
  clock.Month = at(answer::kClockYear + 1);
  clock.Day = at(answer::kClockYear + 2);
  clock.Hour = at(answer::kClockYear + 3);
  clock.Minute = at(answer::kClockYear + 4);
  clock.Second = at(answer::kClockYear + 5);
  clock.OffsetCode = at(answer::kClockOffset);
  return scope.Finish();
}

int ReadDynamicValues(DeviceLink& link, int set, DynamicReadings& readings) {
  link.SetShortForm(true);
  const bool first = set == kDynamicFirstSet;
  if (link.SendCommand(first ? protocol::DynamicValuesFirstSet() : protocol::DynamicValuesSecondSet()) != 0) {
    return -1;
  }
  const size_t count = first ? answer::kDynamicFirstSetCount : answer::kDynamicSecondSetCount;
  const size_t end = answer::kDynamicFirstValue + 4 * count;
  if (!link.TakeAnswer(protocol::element::kManufacturer, end)) {
    return -1;
  }
  const size_t first_reading = first ? 0 : answer::kDynamicFirstSetCount;
  for (size_t i = 0; i < count; ++i) {
    const auto bytes = link.Answer().subspan(answer::kDynamicFirstValue + 4 * i).first<4>();
    readings[first_reading + i] = protocol::DecodeFloat(bytes);
  }
  return 0;
}

}  // namespace tarvo::device
