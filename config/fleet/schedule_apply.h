// Applying an encoder's preset plan: the active preset read, the due one
// switched to when the plan says so (config/schedule/schedule_plan.h), and
// the switch remembered in the encoder's folder. The command line, its
// timer and the windows' "Jetzt anwenden" switch the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/database/location_database.h"
#include "config/fleet/encoder_backup.h"
#include "config/schedule/schedule_plan.h"
#include "protocol/outcome.h"
#include "protocol/reporting.h"

namespace tarvo::fleet {

struct ScheduleApplied {
  schedule::ApplyAction action = schedule::ApplyAction::kNothingDue;
  int due_preset = 0;     // 1 to 8
  int active_before = 0;  // 1 to 8, as read
  std::string since;      // "Mo-Fr 06:00", the due entry's days and time
};

// Reads the encoder's active preset and, when DecideApply says so, sends the
// due one alone. The switch (or a due preset found already active) is kept
// in the encoder's folder so a later hand switch stays until the next entry.
// Answers the first failure, after its message (a plan that cannot be read
// fails as Fault::kCannotRead without contacting the encoder).
Outcome ApplySchedule(const database::LocationDatabase& db, const database::EncoderRef& encoder,
                      std::int64_t utc_minute, const schedule::ZoneOffset& zone, bool enforce,
                      const LinkFactory& links, MessageSink& messages, ScheduleApplied& applied);

// "Preset 2 aktiv laut Plan (Mo-Fr 06:00)", "umgeschaltet von 7 auf 2 laut
// Plan (Mo-Fr 06:00)", "Preset 7 von Hand gewählt, laut Plan 2 (Mo-Fr
// 06:00)", "kein Eintrag fällig".
std::string ScheduleAppliedText(const ScheduleApplied& applied);

// The plan of a stored encoder, or the message why it cannot be read
// ("schedule.txt Zeile 3: …").
struct EncoderPlan {
  schedule::Plan plan;
  std::optional<std::string> failure;
};
EncoderPlan LoadEncoderPlan(const database::LocationDatabase& db, const database::EncoderRef& encoder);

}  // namespace tarvo::fleet
