/*
 * Brings an encoder to the preset its plan has due. ApplySchedule loads the plan, finds the due
 * entry, reads the active preset and lets DecideApply weigh both against the switch last recorded
 * in the encoder's folder. It writes the preset only when the decision is to switch, and updates
 * the record only after that write succeeded, since later runs judge by it. ScheduleAppliedText
 * turns the result into the German line shown to the user.
 */
#include "config/fleet/schedule_apply.h"

#include "common/file_save.h"
#include "config/device/operations.h"

namespace tarvo::fleet {

EncoderPlan LoadEncoderPlan(const database::LocationDatabase& db, const database::EncoderRef& encoder) {
  EncoderPlan loaded;
  const auto folder = db.EncoderFolder(encoder);
  if (!folder) {
    loaded.failure = "kein Encoder der Datenbank";
    return loaded;
  }
  const auto parsed = schedule::ReadPlanFile(*folder);
  if (!parsed) {
    loaded.failure = common::OpenFailureText((*folder / schedule::kPlanFileName).string());
    return loaded;
  }
  // One faulty line rejects the whole plan; the errors are joined with "; " into a single message,
  // so all of them can be corrected in one go.
  if (!parsed->errors.empty()) {
    std::string text;
    for (const schedule::LineError& error : parsed->errors) {
      text += (text.empty() ? "" : "; ") + std::string(schedule::kPlanFileName) + " Zeile " +
              std::to_string(error.line) + ": " + error.message;
    }
    loaded.failure = text;
    return loaded;
  }
  loaded.plan = parsed->plan;
  return loaded;
}

Outcome ApplySchedule(const database::LocationDatabase& db, const database::EncoderRef& encoder,
                      std::int64_t utc_minute, const schedule::ZoneOffset& zone, bool enforce,
                      const LinkFactory& links, MessageSink& messages, ScheduleApplied& applied) {
  const EncoderPlan loaded = LoadEncoderPlan(db, encoder);
  if (loaded.failure) {
    messages.ShowWarning(*loaded.failure);
    return {Fault::kCannotRead, *loaded.failure};
  }
  const schedule::Plan& plan = loaded.plan;
  const auto due = schedule::DueEntry(plan, utc_minute, zone);
  // With nothing due no link is opened, and the other fields of `applied` keep what the caller put
  // there.
  if (!due) {
    applied.action = schedule::ApplyAction::kNothingDue;
    return {};
  }
  const schedule::Entry& entry = plan.entries[due->entry];
  applied.due_preset = entry.preset;
  applied.since = schedule::DaysText(entry) + " " + schedule::TimeText(entry);
  std::int32_t active = 0;
  {
    const auto link = links(messages);
    if (Outcome read = link::OutcomeOf(device::ReadActivePreset(*link, active, nullptr), *link); !read.Ok()) {
      return read;
    }
  }
  // The device numbers presets from 0 and plans from 1: a raw 2 is preset 3 here, and the write
  // below subtracts 1 again.
  applied.active_before = active + 1;
  // LoadEncoderPlan has already answered a failure for an encoder without a folder, so one is
  // expected here.
  const auto folder = db.EncoderFolder(encoder);
  const auto last = schedule::ReadAppliedFile(*folder);
  applied.action = schedule::DecideApply(plan, due, applied.active_before, last, enforce);
  if (applied.action == schedule::ApplyAction::kSwitch) {
    const auto link = links(messages);
    if (Outcome sent = link::OutcomeOf(device::WriteActivePreset(*link, entry.preset - 1, nullptr), *link);
        !sent.Ok()) {
      return sent;
    }
  }
  const schedule::AppliedSwitch now = schedule::AppliedFor(plan, *due);
  // A preset kept by hand leaves the old record in place, and an unchanged record is not
  // rewritten. A preset that was already active is still recorded when a new entry has come due,
  // so the record follows the plan without a switch.
  if (applied.action != schedule::ApplyAction::kKeepHandSwitch && last != now &&
      !schedule::SaveAppliedFile(*folder, now)) {
    // The switch is made; only the memory of it failed. Say so, since the
    // next apply would take a hand switch for a missed one.
    const std::string unsaved = common::SaveFailureText((*folder / schedule::kAppliedFileName).string());
    messages.ShowWarning(unsaved);
    return {Fault::kCannotStore, unsaved};
  }
  return {};
}

std::string ScheduleAppliedText(const ScheduleApplied& applied) {
  const std::string due = std::to_string(applied.due_preset);
  switch (applied.action) {
    case schedule::ApplyAction::kNothingDue:
      return "kein Eintrag fällig";
    case schedule::ApplyAction::kAlreadyActive:
      return "Preset " + due + " aktiv laut Plan (" + applied.since + ")";
    case schedule::ApplyAction::kKeepHandSwitch:
      return "Preset " + std::to_string(applied.active_before) + " von Hand gewählt, laut Plan " + due +
             " (" + applied.since + ")";
    case schedule::ApplyAction::kSwitch:
      return "umgeschaltet von " + std::to_string(applied.active_before) + " auf " + due + " laut Plan (" +
             applied.since + ")";
  }
  // Reached only by an action value outside the cases above.
  return {};
}

}  // namespace tarvo::fleet
