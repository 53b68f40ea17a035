// The preset plan: its days and lines as read and written, the preset due
// at a moment and the next switch (in a fixed zone and in Europe/Berlin
// across both daylight-saving days), and when an apply switches.
#include "config/schedule/schedule_plan.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"
#include "support/environment_guard.h"
#include "support/temporary_folder.h"

namespace tarvo::schedule {
namespace {

// One bit a day from Monday in bit 0 to Sunday in bit 6, so bits 0 to 4 give 0x1F.
constexpr std::uint8_t kMonToFri = 0x1F;
// Bits 5 and 6, Saturday and Sunday: 0x20 + 0x40.
constexpr std::uint8_t kWeekend = 0x60;

// Central European winter time all year: the plan's own logic without a
// zone change.
const ZoneOffset kPlusOne = [](std::int64_t) { return 60; };

// For plans that must be free of errors. EXPECT is used because ASSERT returns without a value and
// so cannot stand in a function that returns one. After a bad line the test has failed but goes on
// with the entries that were read.
Plan PlanOf(const std::string& text) {
  const ParsedPlan parsed = ParsePlan(text);
  EXPECT_TRUE(parsed.errors.empty()) << text;
  return parsed.plan;
}

// Turns a local time text into the UTC minute that the plan functions work with. With the default
// zone, 06:00 becomes 05:00 UTC.
std::int64_t At(const std::string& local, const ZoneOffset& zone = kPlusOne) {
  const auto minute = ParseLocalMinute(local);
  EXPECT_TRUE(minute) << local;
  // A text that cannot be read has already failed the test above. The default value only avoids
  // reading an empty optional.
  return ToInstant(minute.value_or(LocalMinute{}), zone);
}

// One spelling of the days part of a plan line and what must come out of it.
struct DaysRow {
  std::string name;
  std::string text;
  // Not compared for rows with a date, whose 0 is only a filler.
  std::uint8_t weekdays;
  // Kept apart from the mask: "Mo-So" and "täglich" both set every day, but only the second is
  // daily. The difference decides which entry wins when two fall on the same minute.
  bool daily;
  std::optional<Date> date;
  // The plan's own spelling, which can differ from the text read: "sat,Sun" comes back as "Sa,So".
  std::string written;
};

class DaysForms : public ::testing::TestWithParam<DaysRow> {};

TEST_P(DaysForms, ReadsAndWritesBack) {
  const DaysRow& row = GetParam();
  Entry entry;
  std::string error;
  // The entry is only worth checking after a successful read, so a failure ends the test with the
  // parser's message.
  ASSERT_TRUE(ParseDays(row.text, entry, error)) << error;
  if (!row.date) {
    EXPECT_EQ(entry.weekdays, row.weekdays);
  }
  EXPECT_EQ(entry.daily, row.daily);
  EXPECT_EQ(entry.date, row.date);
  EXPECT_EQ(DaysText(entry), row.written);
}

// A range may run over the end of the week: Fr-Mo is 0x10 + 0x20 + 0x40 + 0x01 = 0x71, and is
// written from Monday on as "Mo,Fr-So". Two neighbouring days are written as a list, as in
// "Sa,So", and three as a range.
INSTANTIATE_TEST_SUITE_P(
    Plan, DaysForms,
    ::testing::Values(DaysRow{"one_day", "Mi", 0x04, false, std::nullopt, "Mi"},
                      DaysRow{"range", "Mo-Fr", kMonToFri, false, std::nullopt, "Mo-Fr"},
                      DaysRow{"list", "Sa,So", kWeekend, false, std::nullopt, "Sa,So"},
                      DaysRow{"list_and_range", "Mo,Mi-Fr", 0x1D, false, std::nullopt, "Mo,Mi-Fr"},
                      DaysRow{"range_over_week_end", "Fr-Mo", 0x71, false, std::nullopt, "Mo,Fr-So"},
                      DaysRow{"english", "Mon-Fri", kMonToFri, false, std::nullopt, "Mo-Fr"},
                      DaysRow{"english_list", "sat,Sun", kWeekend, false, std::nullopt, "Sa,So"},
                      DaysRow{"whole_week_as_days", "Mo-So", kEveryDay, false, std::nullopt, "Mo-So"},
                      DaysRow{"taeglich", "täglich", kEveryDay, true, std::nullopt, "täglich"},
                      DaysRow{"daily", "daily", kEveryDay, true, std::nullopt, "täglich"},
                      DaysRow{"date", "2026-12-24", 0, false, Date{2026, 12, 24}, "2026-12-24"},
                      DaysRow{"leap_day", "2028-02-29", 0, false, Date{2028, 2, 29}, "2028-02-29"}),
    test_support::RowName());

TEST(PlanFile, ReportsEveryBadLineWithItsNumberAndKeepsTheGoodOnes) {
  const ParsedPlan parsed = ParsePlan(
      "# Woche\n"
      "Mo-Fr 06:00 2   # Frühsendung\n"
      "\n"
      "Xy 06:00 2\n"
      "Sa 24:00 1\n"
      "Sa 7:5 1\n"
      "So 08:00 9\n"
      "So 08:00 0\n"
      "2026-02-30 10:00 3\n"
      "Mo 06:00\n"
      "Mo 06:00 2 extra\n"
      "Sa,So 8:30 3\r\n");
  EXPECT_EQ(parsed.plan.entries.size(), 2U);
  // Runs parallel to the entries: lines[i] is the text line that entries[i] came from. Removing an
  // entry needs this to find its line.
  EXPECT_EQ(parsed.lines, (std::vector<int>{2, 12}));
  std::vector<int> bad;
  for (const LineError& error : parsed.errors) {
    bad.push_back(error.line);
    EXPECT_FALSE(error.message.empty()) << error.line;
  }
  EXPECT_EQ(bad, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
  // The hour is filled up to two digits and the carriage return leaves no trace in the preset
  // number.
  EXPECT_EQ(EntryText(parsed.plan.entries[1]), "Sa,So 08:30 3");
}

TEST(PlanFile, WrittenPlanReadsBackTheSame) {
  // Holds the three kinds of entry, weekly, daily and dated, because each has its own way of being
  // written.
  const Plan plan =
      PlanOf("Mo-Fr 06:00 2\nMo-Fr 22:00 1\nSa,So 08:00 3\ntäglich 12:00 5\n2026-12-24 14:00 4\n");
  const ParsedPlan again = ParsePlan(FormatPlan(plan));
  EXPECT_TRUE(again.errors.empty());
  // Compares the entries and not the text, so the writer is free to choose its spelling.
  EXPECT_EQ(again.plan, plan);
}

TEST(PlanFile, AddAndRemoveKeepCommentsAndOtherLines) {
  const std::string text = "# unsere Woche\nMo-Fr 06:00 2\n\n# abends\nMo-Fr 22:00 1\n";
  std::string error;
  const auto entry = ParseEntry("Sa,So", "08:00", "3", error);
  ASSERT_TRUE(entry) << error;
  // The new line goes to the end of the text. It is not sorted in by day or time, and what was
  // there stays as it is.
  const std::string added = AddEntryLine(text, *entry);
  EXPECT_EQ(added, text + "Sa,So 08:00 3\n");
  const auto removed = RemoveEntryLine(added, ParsePlan(added), 2);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, "# unsere Woche\nMo-Fr 06:00 2\n\n# abends\nSa,So 08:00 3\n");
  // There are three entries, so 4 is past the end, and 0 is refused because the count starts at 1.
  // Neither may remove anything.
  EXPECT_FALSE(RemoveEntryLine(added, ParsePlan(added), 4));
  EXPECT_FALSE(RemoveEntryLine(added, ParsePlan(added), 0));
}

TEST(PlanFile, KeptInTheEncoderFolderWithTheLastSwitch) {
  test_support::TemporaryFolder folder;
  // A missing file must give a plan without entries and not an error, which would come back as an
  // empty optional.
  const auto missing = ReadPlanFile(folder.path());
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->plan.entries.empty()) << "no file is an empty plan";
  const Plan plan = PlanOf("Mo-Fr 06:00 2\n");
  ASSERT_TRUE(SavePlanFile(folder.path(), plan));
  EXPECT_EQ(ReadPlanFile(folder.path())->plan, plan);

  // Here a missing file does give nothing: no switch has been applied yet, which is different from
  // an empty one.
  EXPECT_FALSE(ReadAppliedFile(folder.path()));
  const AppliedSwitch applied{"Mo-Fr 06:00 2", At("2026-12-14T06:00")};
  ASSERT_TRUE(SaveAppliedFile(folder.path(), applied));
  // The moment is stored in UTC, so 06:00 at +1 hour reads 05:00Z, and a later change of zone
  // cannot alter its meaning. The entry's text follows it on the same line.
  EXPECT_EQ(test_support::ReadFile(folder.path() / kAppliedFileName), "2026-12-14T05:00Z Mo-Fr 06:00 2\n");
  EXPECT_EQ(ReadAppliedFile(folder.path()), applied);
}

// A plan, a local moment and the entry that must rule then.
struct DueRow {
  std::string name;
  std::string plan;
  std::string at;
  int preset;  // 0: none due
  // The occurrence that rules, as text: weekday and time for weekly and daily entries, the full
  // date for a dated one.
  std::string since;
};

class DuePreset : public ::testing::TestWithParam<DueRow> {};

TEST_P(DuePreset, IsTheLatestEntryAtOrBefore) {
  const DueRow& row = GetParam();
  const Plan plan = PlanOf(row.plan);
  const auto due = DueEntry(plan, At(row.at), kPlusOne);
  // Preset 0 cannot occur in a plan, as the parser refuses it, so it is free to mean that nothing
  // is due.
  if (row.preset == 0) {
    EXPECT_FALSE(due);
    return;
  }
  ASSERT_TRUE(due);
  // The result holds an index into the plan's entries, so it is only valid together with the plan
  // it was computed from.
  EXPECT_EQ(plan.entries[due->entry].preset, row.preset);
  EXPECT_EQ(OccurrenceText(plan, *due, kPlusOne), row.since);
}

// Three different presets, so the number alone tells which line was picked. 2026-12-14 is a Monday
// and 2026-12-24 a Thursday.
const std::string kWeek = "Mo-Fr 06:00 2\nMo-Fr 22:00 1\nSa,So 08:00 3\n";

// The search has to look back beyond the current week: on Monday at 05:00 the last entry is
// Sunday's, and a lone Wednesday entry still rules on the following Tuesday. At the same minute a
// dated entry beats a weekly one and a weekly one beats a daily one, even if the loser stands on a
// later line. Only among equals does the later line win.
INSTANTIATE_TEST_SUITE_P(
    Plan, DuePreset,
    ::testing::Values(
        DueRow{"empty_plan", "", "2026-12-14T12:00", 0, ""},
        DueRow{"weekday_morning", kWeek, "2026-12-15T09:00", 2, "Di 06:00"},
        DueRow{"at_the_minute_itself", kWeek, "2026-12-15T06:00", 2, "Di 06:00"},
        DueRow{"a_minute_before", kWeek, "2026-12-15T05:59", 1, "Mo 22:00"},
        DueRow{"monday_early_wraps_to_sunday", kWeek, "2026-12-14T05:00", 3, "So 08:00"},
        DueRow{"friday_night_until_saturday", kWeek, "2026-12-19T07:59", 1, "Fr 22:00"},
        DueRow{"one_weekly_entry_rules_all_week", "Mi 10:00 4\n", "2026-12-15T09:00", 4, "Mi 10:00"},
        DueRow{"daily_after_weekly", "Mo-Fr 06:00 2\ntäglich 12:00 5\n", "2026-12-15T13:00", 5, "Di 12:00"},
        DueRow{"weekly_after_daily", "täglich 12:00 5\nMo-Fr 06:00 2\n", "2026-12-16T07:00", 2, "Mi 06:00"},
        DueRow{"weekly_beats_daily_at_same_minute", "Di 06:00 2\ntäglich 06:00 5\n", "2026-12-15T06:00", 2,
               "Di 06:00"},
        DueRow{"later_line_among_equals", "Di 06:00 2\nDi 06:00 6\n", "2026-12-15T07:00", 6, "Di 06:00"},
        DueRow{"dated_rules_from_its_minute", kWeek + "2026-12-24 14:00 4\n", "2026-12-24T14:00", 4,
               "2026-12-24 14:00"},
        DueRow{"dated_until_the_next_entry", kWeek + "2026-12-24 14:00 4\n", "2026-12-24T21:59", 4,
               "2026-12-24 14:00"},
        DueRow{"next_entry_after_dated", kWeek + "2026-12-24 14:00 4\n", "2026-12-24T22:00", 1, "Do 22:00"},
        DueRow{"dated_not_yet", kWeek + "2026-12-24 14:00 4\n", "2026-12-24T13:59", 2, "Do 06:00"},
        DueRow{"dated_beats_weekly_at_same_minute", "Do 14:00 2\n2026-12-24 14:00 4\n", "2026-12-24T15:00", 4,
               "2026-12-24 14:00"},
        DueRow{"only_a_past_date_keeps_ruling", "2026-01-01 00:00 7\n", "2026-12-24T15:00", 7,
               "2026-01-01 00:00"},
        DueRow{"only_a_future_date", "2027-01-01 00:00 7\n", "2026-12-24T15:00", 0, ""}),
    test_support::RowName());

TEST(NextSwitch, IsTheFirstEntryThatChangesThePreset) {
  // The added noon entry has the same preset as the weekday morning, so on weekdays it is an
  // occurrence that changes nothing.
  const Plan plan = PlanOf(kWeek + "täglich 12:00 2\n");
  // Tuesday 09:00: the 12:00 entry keeps preset 2, the 22:00 one changes it.
  const auto next = NextSwitch(plan, At("2026-12-15T09:00"), kPlusOne);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->utc_minute, At("2026-12-15T22:00"));
  // Friday night: over the week end to Saturday 08:00.
  const auto weekend = NextSwitch(plan, At("2026-12-18T23:00"), kPlusOne);
  ASSERT_TRUE(weekend);
  // Preset 1 rules since Friday 22:00, and Saturday 08:00 brings 3.
  EXPECT_EQ(weekend->utc_minute, At("2026-12-19T08:00"));
  // The search must also come to an end when no entry ever brings another preset.
  EXPECT_FALSE(NextSwitch(PlanOf("täglich 06:00 2\n"), At("2026-12-15T09:00"), kPlusOne))
      << "one preset every day never switches";
  EXPECT_FALSE(NextSwitch(Plan{}, At("2026-12-15T09:00"), kPlusOne));
  const auto dated =
      NextSwitch(PlanOf("täglich 06:00 2\n2027-03-01 06:00 5\n"), At("2026-12-15T09:00"), kPlusOne);
  ASSERT_TRUE(dated) << "a date months ahead is still the next switch";
  // The date is 76 days ahead, so looking through one week would not find it. It falls on the same
  // minute as the daily entry and is a switch only because the dated entry wins there.
  EXPECT_EQ(dated->utc_minute, At("2027-03-01T06:00"));
}

// The PC's own zone set to Europe/Berlin for one test, as the timer runs it.
class BerlinTime : public ::testing::Test {
 protected:
  // The variable has to be set first, because tzset reads it to load the zone rules. The guard
  // keeps the old value for the end of the test.
  void SetUp() override {
    environment_.Set("TZ", "Europe/Berlin");
    ::tzset();
  }
  // Reads the text with an offset of zero, so the expected moments below do not depend on the zone
  // code under test.
  static std::int64_t Utc(const std::string& text) {
    return At(text, [](std::int64_t) { return 0; });
  }

  const ZoneOffset zone_ = LocalZoneOffset;

 private:
  // Destroyed after the guard has put TZ back, so the C library reads it again.
  struct ZoneReload {
    // Has to be spelled out, since declaring a copy constructor takes away the implicit default
    // one.
    ZoneReload() = default;
    ZoneReload(const ZoneReload&) = delete;
    ZoneReload& operator=(const ZoneReload&) = delete;
    ~ZoneReload() { ::tzset(); }
  } reload_;
  // Must stay declared after reload_: members are destroyed in reverse order, so TZ is restored
  // first and read again after that.
  test_support::EnvironmentGuard environment_;
};

TEST_F(BerlinTime, EntryInTheSkippedHourRunsAtTheFirstMinuteAfterIt) {
  // 2026-03-29: 02:00 CET becomes 03:00 CEST at 01:00 UTC.
  EXPECT_EQ(At("2026-03-29T02:30", zone_), Utc("2026-03-29T01:00"));
  // The same instant as for 02:30 above, because 01:00 UTC is the first minute after the gap.
  EXPECT_EQ(At("2026-03-29T03:00", zone_), Utc("2026-03-29T01:00"));
  // The last minute of winter time, still one hour ahead of UTC.
  EXPECT_EQ(At("2026-03-29T01:59", zone_), Utc("2026-03-29T00:59"));
  const Plan plan = PlanOf("täglich 00:00 1\nSo 02:30 2\n");
  // One minute before the change the midnight entry rules. One minute later the skipped 02:30
  // entry takes over instead of being dropped for that Sunday.
  const auto before = DueEntry(plan, Utc("2026-03-29T00:59"), zone_);
  ASSERT_TRUE(before);
  EXPECT_EQ(plan.entries[before->entry].preset, 1);
  const auto after = DueEntry(plan, Utc("2026-03-29T01:00"), zone_);
  ASSERT_TRUE(after);
  EXPECT_EQ(plan.entries[after->entry].preset, 2);
  // 23:30 UTC is 00:30 local time on Sunday, after the midnight entry, so the 02:30 entry is the
  // next change.
  const auto next = NextSwitch(plan, Utc("2026-03-28T23:30"), zone_);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->utc_minute, Utc("2026-03-29T01:00"));
  // On an ordinary Sunday the entry keeps its own minute.
  EXPECT_EQ(At("2026-04-05T02:30", zone_), Utc("2026-04-05T00:30"));
}

TEST_F(BerlinTime, EntryInTheRepeatedHourRunsOnce) {
  // 2026-10-25: 03:00 CEST becomes 02:00 CET at 01:00 UTC; 02:30 comes twice.
  EXPECT_EQ(At("2026-10-25T02:30", zone_), Utc("2026-10-25T00:30"));
  // Both entries run in the first pass, in summer time: 02:30 is 00:30 UTC and 02:45 is 00:45 UTC.
  const Plan plan = PlanOf("So 02:30 2\nSo 02:45 3\n");
  // The second 02:30 (01:30 UTC) switches nothing back: 02:45's preset stays.
  const auto second_pass = DueEntry(plan, Utc("2026-10-25T01:30"), zone_);
  ASSERT_TRUE(second_pass);
  EXPECT_EQ(plan.entries[second_pass->entry].preset, 3);
  // The ruling occurrence is still the one of the first pass, which keeps an apply in the second
  // pass from taking it for a new one.
  EXPECT_EQ(second_pass->utc_minute, Utc("2026-10-25T00:45"));
  const auto next = NextSwitch(plan, Utc("2026-10-25T00:50"), zone_);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->utc_minute, Utc("2026-11-01T01:30")) << "next Sunday's 02:30 CET, not the repeated hour";
  // 00:30 and 01:30 UTC both read 02:30 here, so turning a moment into local time and back can
  // land an hour earlier.
  const LocalMinute local = ToLocal(Utc("2026-10-25T01:30"), zone_);
  EXPECT_EQ(LocalMinuteText(local), "2026-10-25 02:30");
}

// A moment in the week plan, the preset in use and the last applied switch, with the decision that
// must follow.
struct ApplyRow {
  std::string name;
  std::string at;
  // The preset in use at that moment, which a switch by hand may have made different from the
  // plan's.
  int active;
  std::optional<std::string> last_applied_at;  // the occurrence last applied, of the due entry
  // When set, the plan's preset is restored even if its entry has already been applied.
  bool enforce;
  ApplyAction action;
};

class ApplyDecision : public ::testing::TestWithParam<ApplyRow> {};

TEST_P(ApplyDecision, SwitchesOnlyForANewEntry) {
  const ApplyRow& row = GetParam();
  const Plan plan = PlanOf(kWeek);
  const auto due = DueEntry(plan, At(row.at), kPlusOne);
  std::optional<AppliedSwitch> last;
  if (row.last_applied_at) {
    // The text is fixed because Mo-Fr 06:00 is the due entry in every row. Only the day of the
    // occurrence varies.
    last = AppliedSwitch{"Mo-Fr 06:00 2", At(*row.last_applied_at)};
  }
  EXPECT_EQ(DecideApply(plan, due, row.active, last, row.enforce), row.action);
}

// A switch by hand stays only while the due occurrence is the one last applied: on Tuesday at
// 09:00 that is Tuesday 06:00. A day later the same line is due again as a new occurrence and
// switches. In the last row Monday's was the last one applied, so Tuesday's 06:00 is made up for
// at 21:00.
INSTANTIATE_TEST_SUITE_P(Plan, ApplyDecision,
                         ::testing::Values(ApplyRow{"differs_never_applied", "2026-12-15T09:00", 7,
                                                    std::nullopt, false, ApplyAction::kSwitch},
                                           ApplyRow{"already_active", "2026-12-15T09:00", 2, std::nullopt,
                                                    false, ApplyAction::kAlreadyActive},
                                           ApplyRow{"hand_switch_after_apply_stays", "2026-12-15T09:00", 7,
                                                    "2026-12-15T06:00", false, ApplyAction::kKeepHandSwitch},
                                           ApplyRow{"enforce_switches_back", "2026-12-15T09:00", 7,
                                                    "2026-12-15T06:00", true, ApplyAction::kSwitch},
                                           ApplyRow{"next_day_same_entry_switches", "2026-12-16T09:00", 7,
                                                    "2026-12-15T06:00", false, ApplyAction::kSwitch},
                                           ApplyRow{"missed_switch_made_late", "2026-12-15T21:00", 1,
                                                    "2026-12-14T06:00", false, ApplyAction::kSwitch}),
                         test_support::RowName());

TEST(ApplyDecision, NothingDueWithAnEmptyPlan) {
  // Enforcing is on here to show that it does not call for a switch when there is no entry to
  // enforce.
  EXPECT_EQ(DecideApply(Plan{}, std::nullopt, 3, std::nullopt, true), ApplyAction::kNothingDue);
}

TEST(ApplyDecision, ChangedEntryCountsAsNew) {
  const Plan plan = PlanOf("Mo-Fr 06:00 4\n");
  const auto due = DueEntry(plan, At("2026-12-15T09:00"), kPlusOne);
  // The same minute as the due occurrence, but with the line's former preset. Comparing the minute
  // alone would take this for an entry already applied.
  const AppliedSwitch before_edit{"Mo-Fr 06:00 2", At("2026-12-15T06:00")};
  // Preset 2 is in use and 4 is due. The changed text makes the entry new, so this is no switch by
  // hand to be kept.
  EXPECT_EQ(DecideApply(plan, due, 2, before_edit, false), ApplyAction::kSwitch);
}

TEST(LocalMinuteText, ReadsWhatItWrites) {
  // Covers a missing time, an hour past 23, a day that does not exist and an empty text. The
  // one-digit hour is refused here although a plan line accepts it.
  for (const char* bad : {"2026-12-15", "2026-12-15T24:00", "2026-02-30T10:00", "2026-12-15T9:00", ""}) {
    EXPECT_FALSE(ParseLocalMinute(bad)) << bad;
  }
  const auto good = ParseLocalMinute("2026-12-15T09:05");
  ASSERT_TRUE(good);
  // The parser expects a T between date and time, while the text for display has a blank there.
  EXPECT_EQ(LocalMinuteText(*good), "2026-12-15 09:05");
}

}  // namespace
}  // namespace tarvo::schedule
