/*
 * Carries out the operations on one encoder as a chain of device operations, with links made by
 * encoder.links and released when their scope ends. Apart from the read-back in SetClock, the
 * first failure ends the chain, and its outcome is the one returned. History is written only for a
 * stored encoder and only after the device operation succeeded. Check builds on the same clock
 * read and audit as the operations of their own, then adds the comparison with the plan.
 */
#include "config/fleet/fleet_operations.h"

#include <cstdint>

#include "config/fleet/schedule_apply.h"
#include "config/schedule/schedule_plan.h"

namespace tarvo::fleet {
namespace {

// For a stored encoder whose plan has an entry due, the preset it runs and
// the one due; a plan that cannot be read is left to applying it to report.
Outcome CheckPlan(const EncoderAccess& encoder, MessageSink& messages, CheckResult& result) {
  if (!encoder.stored) {
    return {};
  }
  const EncoderPlan loaded = LoadEncoderPlan(encoder.db, *encoder.stored);
  const std::int64_t now = schedule::NowMinute();
  // A plan that failed to load counts as nothing due, so the check stays a success.
  const auto due =
      loaded.failure ? std::nullopt : schedule::DueEntry(loaded.plan, now, schedule::LocalZoneOffset);
  if (!due) {
    return {};
  }
  const auto link = encoder.links(messages);
  std::int32_t active = 0;
  if (Outcome read = link::OutcomeOf(device::ReadActivePreset(*link, active, nullptr), *link); !read.Ok()) {
    return read;
  }
  // The device counts presets from 0 and the plan from 1, so a raw 4 is reported as 5.
  result.active_preset = active + 1;
  result.planned_preset = loaded.plan.entries[due->entry].preset;
  result.planned_since = schedule::OccurrenceText(loaded.plan, *due, schedule::LocalZoneOffset);
  return {};
}

// The clock with its drift on a link of its own.
Outcome ClockOf(const EncoderAccess& encoder, MessageSink& messages, ClockReading& reading) {
  // The link is destroyed on return, before a caller opens its next one; two links open at once
  // would compete for the same serial port.
  const auto link = encoder.links(messages);
  return link::OutcomeOf(ReadClockDrift(*link, reading), *link);
}

}  // namespace

RefreshResult Refresh(const EncoderAccess& encoder, MessageSink& messages) {
  RefreshResult result;
  ClockReading clock;
  result.outcome = ClockOf(encoder, messages, clock);
  if (!result.outcome.Ok()) {
    return result;
  }
  result.clock = clock;
  device::DeviceRecord device;
  // The stored record has to be loaded before the read, because ReadDeviceSettings works on it as
  // its starting values.
  if (encoder.stored) {
    encoder.db.LoadDeviceRecord(*encoder.stored, device);
  }
  device::DeviceStatus status;
  const auto link = encoder.links(messages);
  result.outcome = link::OutcomeOf(device::ReadDeviceSettings(*link, device, status, nullptr), *link);
  if (!result.outcome.Ok()) {
    return result;
  }
  result.active_preset = device.ActivePreset + 1;
  result.input_in_use = status.InputInUse;
  if (encoder.stored) {
    encoder.history.Keep(*encoder.stored, history::Direction::kRead, history::RecordId{0}, device.ToBytes());
  }
  return result;
}

SetClockResult SetClock(const EncoderAccess& encoder, const ClockSetting& setting, MessageSink& messages) {
  SetClockResult result;
  result.sent = setting.fixed.value_or(LocalClockNow());
  // The setting's offset code replaces the one in a fixed time too, so a code inside `fixed` has
  // no effect.
  result.sent.OffsetCode = setting.offset_code;
  {
    // The inner scope ends this link before the read-back below opens another.
    const auto link = encoder.links(messages);
    result.outcome = link::OutcomeOf(device::WriteClock(*link, result.sent, nullptr), *link);
    if (!result.outcome.Ok()) {
      return result;
    }
  }
  if (encoder.stored) {
    encoder.history.NoteContact(*encoder.stored);
  }
  if (setting.read_back) {
    SilentSink unheard;
    ClockReading reading;
    // On failure `read_back` stays empty, which is the caller's only sign that the new time was
    // not confirmed.
    if (ClockOf(encoder, unheard, reading).Ok()) {
      result.read_back = reading;
    }
  }
  return result;
}

ClockResult ReadClock(const EncoderAccess& encoder, MessageSink& messages) {
  ClockResult result;
  result.outcome = ClockOf(encoder, messages, result.clock);
  if (result.outcome.Ok() && encoder.stored) {
    encoder.history.NoteContact(*encoder.stored);
  }
  return result;
}

BackupResult Backup(const EncoderAccess& encoder, const BackupWriter& write, MessageSink& messages) {
  BackupResult result;
  EncoderRecords records = StartingValues(encoder.db, encoder.stored);
  result.outcome = ReadEncoderRecords(encoder.links, messages, records);
  if (!result.outcome.Ok()) {
    return result;
  }
  if (encoder.stored) {
    encoder.history.KeepAll(*encoder.stored, history::Direction::kRead, records.presets, records.device);
  }
  result.outcome = write(records, messages);
  // Set even when writing failed, so a failed outcome with `read` filled means storing went wrong,
  // and with `read` empty that the encoder was not fully read.
  result.read = records;
  return result;
}

AuditResult Audit(const EncoderAccess& encoder, MessageSink& messages) {
  AuditResult result;
  // An encoder reached by its connection alone is audited under an empty reference, and its
  // records are not kept.
  const database::EncoderRef ref = encoder.stored.value_or(database::EncoderRef{});
  EncoderRecords read;
  result.outcome = AuditEncoder(encoder.db, ref, encoder.links, messages, result.audit, read);
  if (!result.outcome.Ok()) {
    // A failure part way may leave some records compared; dropping them keeps a partial audit from
    // passing for a whole one.
    result.audit.records.clear();
    return result;
  }
  if (encoder.stored) {
    encoder.history.KeepAll(ref, history::Direction::kRead, read.presets, read.device);
  }
  result.read = read;
  return result;
}

CheckResult Check(const EncoderAccess& encoder, bool audit, MessageSink& messages) {
  CheckResult result;
  ClockReading clock;
  result.outcome = ClockOf(encoder, messages, clock);
  if (!result.outcome.Ok()) {
    return result;
  }
  result.drift_seconds = clock.drift_seconds;
  if (audit) {
    AuditResult audited = Audit(encoder, messages);
    result.outcome = audited.outcome;
    if (!result.outcome.Ok()) {
      return result;
    }
    result.audit = std::move(audited.audit);
  }
  // The drift and audit found so far stay in the result even if this last step fails.
  result.outcome = CheckPlan(encoder, messages, result);
  return result;
}

}  // namespace tarvo::fleet
