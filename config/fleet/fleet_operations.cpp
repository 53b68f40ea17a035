#include "config/fleet/fleet_operations.h"

#include <cstdint>

#include "config/fleet/schedule_apply.h"
#include "config/schedule/schedule_plan.h"

namespace tarvo::fleet {
namespace {

Outcome Finished(bool ok, const FirstMessage& first) {
  return {ok, ok ? std::string() : first.Text()};
}

// For a stored encoder whose plan has an entry due, the preset it runs and
// the one due; a plan that cannot be read is left to applying it to report.
bool CheckPlan(const EncoderAccess& encoder, FirstMessage& first, CheckResult& result) {
  if (!encoder.stored) {
    return true;
  }
  const EncoderPlan loaded = LoadEncoderPlan(encoder.db, *encoder.stored);
  const std::int64_t now = schedule::NowMinute();
  const auto due =
      loaded.failure ? std::nullopt : schedule::DueEntry(loaded.plan, now, schedule::LocalZoneOffset);
  if (!due) {
    return true;
  }
  const auto link = encoder.links(first);
  std::int32_t active = 0;
  if (!first.Succeeded(device::ReadActivePreset(*link, active, nullptr), *link)) {
    return false;
  }
  result.active_preset = active + 1;
  result.planned_preset = loaded.plan.entries[due->entry].preset;
  result.planned_since = schedule::OccurrenceText(loaded.plan, *due, schedule::LocalZoneOffset);
  return true;
}

// The clock with its drift on a link of its own; nothing after the
// failure's message.
std::optional<ClockReading> ClockOf(const EncoderAccess& encoder, FirstMessage& first) {
  ClockReading reading;
  const auto link = encoder.links(first);
  if (!first.Succeeded(ReadClockDrift(*link, reading), *link)) {
    return std::nullopt;
  }
  return reading;
}

}  // namespace

RefreshResult Refresh(const EncoderAccess& encoder, MessageSink& messages) {
  RefreshResult result;
  FirstMessage first(messages);
  result.clock = ClockOf(encoder, first);
  if (!result.clock) {
    result.outcome = Finished(false, first);
    return result;
  }
  device::DeviceRecord device;
  if (encoder.stored) {
    encoder.db.LoadDeviceRecord(*encoder.stored, device);
  }
  device::DeviceStatus status;
  const auto link = encoder.links(first);
  if (!first.Succeeded(device::ReadDeviceSettings(*link, device, status, nullptr), *link)) {
    result.outcome = Finished(false, first);
    return result;
  }
  result.active_preset = device.ActivePreset + 1;
  result.input_in_use = status.InputInUse;
  if (encoder.stored) {
    encoder.history.Keep(*encoder.stored, history::Direction::kRead, history::RecordId{0}, device.ToBytes());
  }
  result.outcome = Finished(true, first);
  return result;
}

SetClockResult SetClock(const EncoderAccess& encoder, const ClockSetting& setting, MessageSink& messages) {
  SetClockResult result;
  FirstMessage first(messages);
  result.sent = setting.fixed.value_or(LocalClockNow());
  result.sent.OffsetCode = setting.offset_code;
  {
    const auto link = encoder.links(first);
    if (!first.Succeeded(device::WriteClock(*link, result.sent, nullptr), *link)) {
      result.outcome = Finished(false, first);
      return result;
    }
  }
  if (encoder.stored) {
    encoder.history.NoteContact(*encoder.stored);
  }
  if (setting.read_back) {
    Unheard unheard;
    const auto link = encoder.links(unheard);
    ClockReading reading;
    if (ReadClockDrift(*link, reading) == 0) {
      result.read_back = reading;
    }
  }
  result.outcome = Finished(true, first);
  return result;
}

ClockResult ReadClock(const EncoderAccess& encoder, MessageSink& messages) {
  ClockResult result;
  FirstMessage first(messages);
  const auto link = encoder.links(first);
  const bool ok = first.Succeeded(ReadClockDrift(*link, result.clock), *link);
  if (ok && encoder.stored) {
    encoder.history.NoteContact(*encoder.stored);
  }
  result.outcome = Finished(ok, first);
  return result;
}

BackupResult Backup(const EncoderAccess& encoder, const BackupWriter& write, MessageSink& messages) {
  BackupResult result;
  FirstMessage first(messages);
  EncoderRecords records = StartingValues(encoder.db, encoder.stored);
  if (!ReadEncoderRecords(encoder.links, first, records)) {
    result.outcome = Finished(false, first);
    return result;
  }
  if (encoder.stored) {
    encoder.history.KeepAll(*encoder.stored, history::Direction::kRead, records.presets, records.device);
  }
  result.outcome = Finished(write(records, first), first);
  result.read = records;
  return result;
}

AuditResult Audit(const EncoderAccess& encoder, MessageSink& messages) {
  AuditResult result;
  FirstMessage first(messages);
  const database::EncoderRef ref = encoder.stored.value_or(database::EncoderRef{});
  EncoderRecords read;
  if (!AuditEncoder(encoder.db, ref, encoder.links, first, result.audit, read)) {
    result.audit.records.clear();
    result.outcome = Finished(false, first);
    return result;
  }
  if (encoder.stored) {
    encoder.history.KeepAll(ref, history::Direction::kRead, read.presets, read.device);
  }
  result.read = read;
  result.outcome = Finished(true, first);
  return result;
}

CheckResult Check(const EncoderAccess& encoder, bool audit, MessageSink& messages) {
  CheckResult result;
  FirstMessage first(messages);
  const std::optional<ClockReading> clock = ClockOf(encoder, first);
  if (!clock) {
    result.outcome = Finished(false, first);
    return result;
  }
  result.drift_seconds = clock->drift_seconds;
  if (audit) {
    AuditResult audited = Audit(encoder, first);
    if (!audited.outcome.ok) {
      result.outcome = Finished(false, first);
      return result;
    }
    result.audit = std::move(audited.audit);
  }
  result.outcome = Finished(CheckPlan(encoder, first, result), first);
  return result;
}

}  // namespace tarvo::fleet
