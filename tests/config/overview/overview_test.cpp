// The overview without a window: its table arithmetic as tables, and its runs
// against several in-process simulators over loopback and a pseudo-terminal.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_save.h"
#include "config/fleet/encoder_backup.h"
#include "config/fleet/fleet_clock.h"
#include "config/overview/overview_model.h"
#include "config/overview/overview_runs.h"
#include "support/loopback.h"
#include "support/sample_records.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"
#include "tools/sim/encoder.h"

namespace tarvo::overview {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A row as it stands before any run: only the encoder's identity is set, and each test fills in
// the fields it is about. The name is joined as LOCATION/ENCODER.
OverviewRow Row(const std::string& location, const std::string& encoder) {
  OverviewRow row;
  row.encoder.ref = {location, encoder};
  row.encoder.name = location + "/" + encoder;
  return row;
}

// The plan columns come from the files alone; an encoder runs off its plan
// only when both its active and its planned preset are known and differ.
TEST(OverviewModel, PlanColumnsFromTheDatabaseAndOffPlanIsAProblem) {
  test_support::TemporaryFolder folder;
  const database::LocationDatabase db(folder.path());
  struct Case {
    const char* encoder;
    const char* plan;  // nullptr: no file
    std::optional<int> active;
    std::optional<int> planned;
    const char* next;
    bool problem;
  };
  // At Tuesday 09:00 the 06:00 entry is in force, so preset 2 is planned and the next switch is
  // 22:00 the same day to preset 1. A plan with one preset for every day has a planned preset but
  // no next switch. A plan that can't be parsed leaves both empty, like a missing file, and so is
  // no problem by itself.
  const Case cases[] = {
      {"NoPlan", nullptr, 3, {}, "", false},
      {"OnPlan", "Mo-Fr 06:00 2\nMo-Fr 22:00 1\n", 2, 2, "2026-12-15 22:00 → 1", false},
      {"OffPlan", "Mo-Fr 06:00 2\nMo-Fr 22:00 1\n", 7, 2, "2026-12-15 22:00 → 1", true},
      {"NotReadYet", "täglich 00:00 4\n", {}, 4, "", false},
      {"Unreadable", "Mo-Fr 6 Uhr 2\n", 1, {}, "", false},
  };
  std::vector<OverviewRow> rows;
  for (const Case& c : cases) {
    // The folder is made even for the encoder without a plan, so that case is a missing
    // schedule.txt and not a missing encoder.
    fs::create_directories(db.Root() / "Hochberg" / c.encoder);
    if (c.plan != nullptr) {
      test_support::WriteFile(db.Root() / "Hochberg" / c.encoder / "schedule.txt", c.plan);
    }
    rows.push_back(Row("Hochberg", c.encoder));
    rows.back().active_preset = c.active;
  }
  // Tuesday 2026-12-15 09:00 in a zone one hour ahead of UTC.
  const schedule::ZoneOffset zone = [](std::int64_t) { return 60; };
  const std::int64_t tuesday = schedule::ToInstant({{2026, 12, 15}, 9, 0}, zone);
  FillPlans(rows, db, tuesday, zone);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(rows[i].planned_preset, c.planned) << c.encoder;
    EXPECT_EQ(rows[i].next_switch, c.next) << c.encoder;
    EXPECT_EQ(OffPlan(rows[i]), c.problem) << c.encoder;
    // These rows have no drift, no audit result and no failure, so being off the plan is the only
    // thing that can make them a problem. The 10 is the drift limit in seconds.
    EXPECT_EQ(IsProblem(rows[i], 10), c.problem) << c.encoder;
  }
  // Planned preset 2 sorts before 4. In the next line, a row with a next switch goes before one
  // whose text is empty.
  EXPECT_TRUE(Less(rows[1], rows[3], Column::kPlannedPreset));
  EXPECT_TRUE(Less(rows[1], rows[0], Column::kNextSwitch)) << "rows without a next switch go last";
}

TEST(OverviewModel, ProblemsAreFailuresDriftOverTheLimitAndDifferences) {
  struct Case {
    const char* name;
    RowState state;
    std::optional<long long> drift;
    std::optional<std::size_t> differing;
    bool problem;
  };
  // The limit itself is still allowed: 10 s passes, 11 s does not, and a clock 11 s behind counts
  // like one 11 s ahead. Empty values mean not known yet and are no problem, so a row never
  // refreshed stays out of the list.
  const Case cases[] = {
      {"never refreshed", RowState::kIdle, {}, {}, false},
      {"fine", RowState::kOk, 3, 0, false},
      {"failed", RowState::kFailed, {}, {}, true},
      {"drift at the limit", RowState::kOk, 10, {}, false},
      {"drift over the limit", RowState::kOk, 11, {}, true},
      {"drift behind over the limit", RowState::kOk, -11, {}, true},
      {"differs from its files", RowState::kOk, 0, 2, true},
  };
  for (const Case& c : cases) {
    OverviewRow row = Row("Hochberg", "Enc1");
    row.state = c.state;
    row.drift_seconds = c.drift;
    row.differing = c.differing;
    EXPECT_EQ(IsProblem(row, 10), c.problem) << c.name;
  }
}

TEST(OverviewModel, FilterLooksAtLocationAndEncoderIgnoringCase) {
  const OverviewRow row = Row("Hochberg", "Studio2");
  // Location and encoder are searched one at a time. "Hochberg/" would be found in the joined name
  // "Hochberg/Studio2", so a filter run over that name would fail here. An empty filter matches
  // the row.
  for (const auto& [filter, matches] : std::vector<std::pair<std::string, bool>>{{"", true},
                                                                                 {"hoch", true},
                                                                                 {"STUDIO", true},
                                                                                 {"berg", true},
                                                                                 {"tal", false},
                                                                                 {"Hochberg/", false}}) {
    EXPECT_EQ(Matches(row, filter), matches) << filter;
  }
}

TEST(OverviewModel, SortingPutsRowsWithoutAValueLastAndDriftByItsSize) {
  std::vector<OverviewRow> rows{Row("b", "x"), Row("A", "y"), Row("c", "z")};
  rows[0].drift_seconds = -40;
  rows[1].drift_seconds = 5;
  // rows[2] has no drift yet.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& l, const auto& r) { return Less(l, r, Column::kDrift); });
  // By size 5 comes before 40, although -40 is the smaller number. The row without a drift follows
  // both.
  EXPECT_EQ(rows[0].encoder.ref.location, "A");
  EXPECT_EQ(rows[1].encoder.ref.location, "b");
  EXPECT_EQ(rows[2].encoder.ref.location, "c");
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& l, const auto& r) { return Less(l, r, Column::kLocation); });
  EXPECT_EQ(rows[0].encoder.ref.location, "A");
  EXPECT_EQ(rows[1].encoder.ref.location, "b");
  // A row must not be less than itself, even when the value is absent on both sides.
  // std::stable_sort needs a strict weak ordering, and a rule of "missing goes last" that looked
  // at one side only would break it.
  EXPECT_FALSE(Less(rows[0], rows[0], Column::kLastSeen));
}

TEST(OverviewModel, CsvQuotesWhatNeedsQuotingAndEndsLinesWithCrLf) {
  // A comma or a quote makes a cell quoted, and quotes inside it are doubled. The last line ends
  // with CR LF too.
  EXPECT_EQ(ToCsv({"Standort", "Status"}, {{"Hochberg", "OK"}, {"Tal, Nord", "Keine \"Antwort\""}}),
            "Standort,Status\r\nHochberg,OK\r\n\"Tal, Nord\",\"Keine \"\"Antwort\"\"\"\r\n");
}

// A spreadsheet opening the file must show each cell as text, never run it.
TEST(OverviewModel, CsvCellsThatWouldRunAsFormulasStayText) {
  // A cell starting with =, +, -, @, tab or CR gets an apostrophe in front and is then quoted, so
  // the apostrophe stands inside the quotes. The exception is a cell that is a number as a whole:
  // "-40" stays as it is, while "-5 s" and a lone "-" are treated as text.
  const struct {
    const char* cell;
    const char* written;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"Hochberg\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"Hochberg\"\")\""},
      {"+49 Sender", "\"'+49 Sender\""},
      {"-Nord-", "\"'-Nord-\""},
      {"@SUM(A1:A9)", "\"'@SUM(A1:A9)\""},
      {"\t=1+1", "\"'\t=1+1\""},
      {"\r=1+1", "\"'\r=1+1\""},
      {"=1,2", "\"'=1,2\""},
      {"-5 s", "\"'-5 s\""},
      // Numbers are read as numbers, which is what the drift and preset
      // columns want; a sign alone or inside is no formula either.
      {"-40", "-40"},
      {"+5", "+5"},
      {"-1.5", "-1.5"},
      {"-", "\"'-\""},
      {"Tal=Berg", "Tal=Berg"},
      {"", ""},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(ToCsv({"Standort"}, {{row.cell}}), std::string("Standort\r\n") + row.written + "\r\n")
        << row.cell;
  }
}

TEST(OverviewModel, FilterFindsANameAsItIsShown) {
  std::vector<fleet::FleetEncoder> fleet(1);
  // The folder name holds ä as the single Latin-1 byte E4, while the filter arrives as the two
  // UTF-8 bytes C3 A4. They can match only after the name has been converted for display. The ö of
  // the second check shares the lead byte C3, so matching half a character would be noticed.
  fleet[0].ref = {"Lat\xe4in1", "Enc1"};
  const std::vector<OverviewRow> rows = MakeRows(fleet);
  EXPECT_TRUE(Matches(rows[0], "t\xc3\xa4i"));
  EXPECT_FALSE(Matches(rows[0], "\xc3\xb6"));
}

// What a finished run leaves in a row that showed an old clock 40 s off,
// preset 2 and one field differing.
TEST(OverviewModel, ARunsResultReplacesWhatItFoundOut) {
  const device::ClockValues old_clock{26, 12, 15, 14, 2, 11, 2};
  const device::ClockValues set_clock{26, 12, 15, 21, 51, 17, 2};
  struct Case {
    const char* name;
    RunKind kind;
    RowResult result;
    RowState state;
    std::optional<device::ClockValues> clock;
    std::optional<long long> drift;
    std::optional<int> preset;
    std::optional<std::size_t> differing;
  };
  RowResult set;
  set.ok = true;
  set.clock = set_clock;
  set.drift_seconds = 0;
  // Once the clock has been set, the old reading and its drift no longer hold. Without a read-back
  // there is nothing to put in their place, so both become empty instead of still showing 40 s.
  RowResult set_unread;  // set, but the read-back failed
  set_unread.ok = true;
  RowResult failed;
  failed.message = "Keine Antwort vom Gerät ( Timeout )!";
  RowResult refreshed;
  refreshed.ok = true;
  refreshed.active_preset = 5;
  RowResult audited;
  audited.ok = true;
  audited.differing = 0;
  // Each kind of run replaces only what it found out. A failed clock setting changed nothing, so
  // the old clock and drift stay beside the failure. A refresh without a clock takes over preset 5
  // and keeps the clock, and only the audit touches the count of differing fields.
  const Case cases[] = {
      {"clock set and read back", RunKind::kSetClock, set, RowState::kOk, set_clock, 0, 2, 1},
      {"clock set, read-back failed", RunKind::kSetClock, set_unread, RowState::kOk, {}, {}, 2, 1},
      {"clock setting failed", RunKind::kSetClock, failed, RowState::kFailed, old_clock, 40, 2, 1},
      {"refresh without a clock", RunKind::kRefresh, refreshed, RowState::kOk, old_clock, 40, 5, 1},
      {"audit that matches", RunKind::kAudit, audited, RowState::kOk, old_clock, 40, 2, 0},
  };
  for (const Case& c : cases) {
    OverviewRow row = Row("Hochberg", "Enc1");
    row.state = RowState::kRunning;
    row.clock = old_clock;
    row.drift_seconds = 40;
    row.active_preset = 2;
    row.differing = 1;
    // The list of fields has to agree with the count set above. The audit that finds 0 must empty
    // it, which the last check of the loop verifies.
    row.differing_fields.resize(1);
    ApplyResult(row, c.kind, c.result);
    EXPECT_EQ(row.state, c.state) << c.name;
    EXPECT_EQ(row.message, c.result.message) << c.name;
    // Presence is compared first, because the text comparison below is skipped when either clock
    // is missing.
    EXPECT_EQ(row.clock.has_value(), c.clock.has_value()) << c.name;
    if (row.clock && c.clock) {
      EXPECT_EQ(IsoClockText(*row.clock), IsoClockText(*c.clock)) << c.name;
    }
    EXPECT_EQ(row.drift_seconds, c.drift) << c.name;
    EXPECT_EQ(row.active_preset, c.preset) << c.name;
    EXPECT_EQ(row.differing, c.differing) << c.name;
    EXPECT_EQ(row.differing_fields.size(), c.differing.value_or(0)) << c.name;
  }
}

TEST(OverviewModel, ARunsCountsTellDifferingFromOkAndMarkTheRowsNeverStarted) {
  // Rows 0 to 4 form the run. Rows 0 and 4 count as OK, the latter because a missing audit result
  // is not a difference. Row 1 is OK by state but counts only as differing, row 2 failed, and row
  // 3 was never started. Row 5 would make two failures if the row list were ignored.
  std::vector<OverviewRow> rows(6, Row("Berg", "E"));
  rows[0].state = RowState::kOk;
  rows[0].differing = 0;
  rows[1].state = RowState::kOk;
  rows[1].differing = 3;
  rows[2].state = RowState::kFailed;
  rows[3].state = RowState::kWaiting;
  rows[4].state = RowState::kOk;      // refreshed, never audited
  rows[5].state = RowState::kFailed;  // not part of this run
  // Marking runs over every row but changes only those still waiting. It comes before the
  // counting, which then sees row 3 as not started.
  for (OverviewRow& row : rows) {
    MarkNotStarted(row);
  }
  EXPECT_EQ(rows[3].state, RowState::kNotRefreshed);
  EXPECT_EQ(rows[0].state, RowState::kOk);
  const RunCounts counts = CountRun(rows, {0, 1, 2, 3, 4});
  EXPECT_EQ(counts.ok, 2U);
  EXPECT_EQ(counts.differing, 1U);
  EXPECT_EQ(counts.failed, 1U);
  EXPECT_EQ(counts.not_started, 1U);
}

TEST(OverviewModel, TheEncodersClockInIso8601) {
  // The encoder keeps a two-digit year: 26 is written as 2026 and 99 as 1999. The other parts are
  // padded to two digits.
  EXPECT_EQ(IsoClockText({26, 12, 15, 14, 2, 11, 2}), "2026-12-15T14:02:11");
  EXPECT_EQ(IsoClockText({99, 1, 2, 3, 4, 5, 0}), "1999-01-02T03:04:05");
}

TEST(OverviewModel, ConnectionTextNamesHostAndPortOrThePort) {
  fleet::FleetEncoder tcp;
  // The first setting is either the word TCP/IP, with host and port after it, or the name of the
  // serial port, with both left empty.
  tcp.settings = {"TCP/IP", "10.0.0.7", "4001", 3, 1};
  fleet::FleetEncoder serial;
  serial.settings = {"COM3", "", "", 3, 1};
  fleet::FleetEncoder unreadable;
  unreadable.connection_unreadable = true;
  EXPECT_EQ(ConnectionText(tcp), "10.0.0.7:4001");
  EXPECT_EQ(ConnectionText(serial), "COM3");
  EXPECT_EQ(ConnectionText(unreadable), "");
}

// Every call as it came, for the order and the states.
class Recorder : public RunObserver {
 public:
  // The lock is there because rows on different connections can report at the same time.
  void RowStarted(std::size_t row) override {
    std::lock_guard lock(mutex_);
    events.push_back("start " + std::to_string(row));
  }
  void RowFinished(std::size_t row, const RowResult& result) override {
    std::lock_guard lock(mutex_);
    events.push_back("end " + std::to_string(row) + (result.ok ? " ok" : " failed"));
  }
  // Read without the lock, so only after RunOverview has returned.
  std::vector<std::string> events;

 private:
  std::mutex mutex_;
};

// A database of encoders, each served by a simulator of its own in this
// process: over TCP, or two on one pseudo-terminal's port.
class OverviewRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty path the folders below would be relative ones, created wherever the test
    // happens to run.
    ASSERT_FALSE(work_.path().empty());
    fs::create_directories(PortsDir());
    ASSERT_EQ(::setenv("TARVO_PORTS_DIR", PortsDir().c_str(), 1), 0);
    db_ = std::make_unique<database::LocationDatabase>(work_.path());
    options_.database_folder = work_.path();
    // Short waits keep the encoder that never answers from holding up the test.
    options_.timings.tcp_frame_wait = 300ms;
    options_.timings.serial_silence = 300ms;
    options_.history = history::HistoryStore(work_.path() / "history");
  }

  // The environment belongs to the whole process, so the variable would otherwise reach later
  // tests and name a folder that is gone.
  void TearDown() override { ::unsetenv("TARVO_PORTS_DIR"); }

  std::string PortsDir() const { return (work_.path() / "ports").string(); }

  // Starts a simulator and enters its port in the database. The reference returned stays valid
  // while more are added, because the vector holds pointers and the encoders themselves do not
  // move. The check is an EXPECT because ASSERT can't be used in a function that returns a value.
  sim::Encoder& Serve(const std::string& location, const std::string& name) {
    auto& served = encoders_.emplace_back(std::make_unique<Served>());
    served->name = location + "/" + name;
    EXPECT_TRUE(served->servers.ServeTcp());
    Add(location, name, {"TCP/IP", "127.0.0.1", std::to_string(served->servers.TcpPort()), 3, 1});
    return served->encoder;
  }
  void Add(const std::string& location, const std::string& name, const link::ConnectionSettings& settings) {
    fs::create_directories(db_->Root() / location / name);
    ASSERT_TRUE(db_->WriteConnectionSettings({location, name}, settings));
  }

  // Rows are given to RunOverview as indexes into the fleet, so the whole fleet is 0, 1, 2 and so
  // on.
  std::vector<std::size_t> All(const std::vector<fleet::FleetEncoder>& fleet) const {
    std::vector<std::size_t> rows(fleet.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i] = i;
    }
    return rows;
  }

  struct Served {
    std::string name;
    sim::Encoder encoder;
    // Declared after the encoder it refers to, so it is built later and destroyed earlier.
    test_support::SimulatorServers servers{encoder};
  };
  // Declared first and so destroyed last: the simulators and the database are gone before the
  // folder is.
  test_support::TemporaryFolder work_{"tarvo-overview"};
  std::unique_ptr<database::LocationDatabase> db_;
  std::vector<std::unique_ptr<Served>> encoders_;
  RunOptions options_;
};

TEST_F(OverviewRuns, RefreshAuditAndBackupOfAMixedFleet) {
  Serve("Hochberg", "Enc1");
  sim::Encoder& wandering = Serve("Hochberg", "Enc2");
  sim::Encoder& changed = Serve("Tal", "Studio");
  // Nothing listens there: refused.
  Add("Tal", "Zu", {"TCP/IP", "127.0.0.1", std::to_string(test_support::ClosedLoopbackPort()), 3, 1});
  sim::Encoder& silent = Serve("Tal", "Stumm");
  // Unlike the refused connection, this one is accepted and then gets no usable reply, so the
  // failure comes from waiting and not from connecting.
  silent.SetFaults(sim::FaultPlan({{sim::FaultKind::kNoAck}, {sim::FaultKind::kNoAnswer}}));

  wandering.Modify([](sim::EncoderState& state) {
    state.clock = sim::AdvanceClock(sim::HostClock(), 30s);
    // The device counts presets from 0, the overview from 1: the 4 set here is expected as 5 after
    // the refresh.
    state.device.ActivePreset = 4;
  });
  // The answering encoders' files as they hold them; then another client
  // changes one.
  for (const auto& served : encoders_) {
    const std::size_t slash = served->name.find('/');
    const database::EncoderRef ref{served->name.substr(0, slash), served->name.substr(slash + 1)};
    const sim::EncoderState state = served->encoder.State();
    // File numbers start at 1 and the array at 0. The records come straight from the simulator's
    // state and not over the link, so the silent encoder gets its files as well.
    for (int number = 1; number <= database::kPresetCount; ++number) {
      ASSERT_TRUE(db_->SavePresetRecord(ref, number, state.presets[static_cast<std::size_t>(number - 1)]));
    }
    ASSERT_TRUE(db_->SaveDeviceRecord(ref, state.device));
  }
  const auto fleet = fleet::ListFleetEncoders(*db_);
  ASSERT_EQ(fleet.size(), 5U);
  // Must come after the files are saved, or they would hold the new value and the audit would find
  // nothing. presets[2] is the record the audit reports as 3.
  changed.Modify([](sim::EncoderState& state) { state.presets[2].MaxDeviation = 50.0; });

  // Refresh.
  Recorder recorder;
  // This is the stop flag: false lets the run go on.
  const std::atomic<bool> go{false};
  options_.connections = 4;
  auto results = RunOverview(fleet, All(fleet), options_, go, recorder);
  ASSERT_EQ(results.size(), 5U);
  // Five rows with a start and an end each. Failed rows report their end too.
  EXPECT_EQ(recorder.events.size(), 10U);
  std::map<std::string, RowResult> by_name;
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    ASSERT_TRUE(results[i]) << fleet[i].name;
    by_name[fleet[i].name] = *results[i];
  }
  EXPECT_TRUE(by_name["Hochberg/Enc1"].ok) << by_name["Hochberg/Enc1"].message;
  ASSERT_TRUE(by_name["Hochberg/Enc1"].drift_seconds);  // a fresh simulator's clock starts in 2024
  ASSERT_TRUE(by_name["Hochberg/Enc2"].drift_seconds);
  // The two seconds allow for clocks that count whole seconds and for the time between setting the
  // clock and reading it.
  EXPECT_NEAR(static_cast<double>(*by_name["Hochberg/Enc2"].drift_seconds), 30.0, 2.0);
  EXPECT_EQ(by_name["Hochberg/Enc2"].active_preset, 5);
  EXPECT_TRUE(by_name["Hochberg/Enc2"].last_seen);
  EXPECT_FALSE(by_name["Tal/Zu"].ok);
  EXPECT_NE(by_name["Tal/Zu"].message.find("Keine Verbindung"), std::string::npos)
      << by_name["Tal/Zu"].message;
  EXPECT_FALSE(by_name["Tal/Stumm"].ok);
  EXPECT_FALSE(by_name["Tal/Stumm"].message.empty());
  EXPECT_TRUE(options_.history->LastSeen({"Hochberg", "Enc2"}));
  EXPECT_FALSE(options_.history->LastSeen({"Tal", "Zu"}));

  // Audit: only the changed one differs, and the database is left as it was.
  const auto before = test_support::FilesBelow(db_->Root());
  options_.kind = RunKind::kAudit;
  // Results follow the list of rows passed in. Here positions and fleet indexes happen to agree.
  // In the clock run below, with rows 1 and 3, results[1] belongs to fleet row 3.
  results = RunOverview(fleet, {0, 1, 2}, options_, go, recorder);
  EXPECT_EQ(results[0]->differing, 0U);
  EXPECT_EQ(results[1]->differing, 0U);
  EXPECT_EQ(results[2]->differing, 1U) << results[2]->message;
  ASSERT_EQ(results[2]->differing_fields.size(), 1U);
  EXPECT_EQ(results[2]->differing_fields[0].record, 3);
  EXPECT_EQ(results[2]->differing_fields[0].field.key, "MaxDeviation");
  EXPECT_EQ(test_support::FilesBelow(db_->Root()), before);

  // Setting the clocks: the one 30 s ahead reads back as set.
  options_.kind = RunKind::kSetClock;
  results = RunOverview(fleet, {1, 3}, options_, go, recorder);
  ASSERT_TRUE(results[0] && results[0]->ok) << fleet[1].name;
  ASSERT_TRUE(results[0]->clock && results[0]->drift_seconds);
  EXPECT_LE(std::llabs(*results[0]->drift_seconds), 1);
  ASSERT_TRUE(results[1]);
  EXPECT_FALSE(results[1]->ok);
  // A failed row carries no clock, so there is no reading that could be taken for a fresh one.
  EXPECT_FALSE(results[1]->clock);

  // Backup: the files of every encoder read, in LOCATION/ENCODER below the folder.
  options_.kind = RunKind::kBackup;
  options_.backup_folder = work_.path() / "backup";
  results = RunOverview(fleet, All(fleet), options_, go, recorder);
  const auto backup = test_support::FilesBelow(options_.backup_folder);
  // Nine files for each of the three encoders that answer, 27 in all. The two that fail add none.
  EXPECT_EQ(backup.size(), 3U * 9U);
  EXPECT_TRUE(backup.contains("Tal/Studio/Preset-3.dat"));
  EXPECT_FALSE(fs::exists(options_.backup_folder / "Tal" / "Zu"));
}

TEST_F(OverviewRuns, EncodersOnOneSerialPortTakeTurnsAndAStopStartsNoMore) {
  // Two encoders behind one pseudo-terminal: the same COM name.
  sim::Encoder encoder;
  // One simulator stands behind both database entries. What matters is that they name the same
  // port, COM7.
  test_support::SimulatorServers servers(encoder);
  ASSERT_TRUE(servers.ServeSerial("COM7", PortsDir()));
  Add("Berg", "A", {"COM7", "", "", 3, 1});
  Add("Berg", "B", {"COM7", "", "", 3, 1});
  const auto fleet = fleet::ListFleetEncoders(*db_);
  // More connections than rows, so it is the shared port and not this limit that keeps the two
  // apart.
  options_.connections = 8;
  Recorder recorder;
  const std::atomic<bool> go{false};
  const auto results = RunOverview(fleet, All(fleet), options_, go, recorder);
  ASSERT_TRUE(results[0] && results[1]);
  EXPECT_TRUE(results[0]->ok) << results[0]->message;
  EXPECT_TRUE(results[1]->ok) << results[1]->message;
  // One after the other, never both at once.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start 0", "end 0 ok", "start 1", "end 1 ok"}));

  // The flag is set before the run begins, so no row starts. The results stay empty, which is
  // different from a failed result, and the observer is not called.
  const std::atomic<bool> stopped{true};
  Recorder none;
  const auto unstarted = RunOverview(fleet, All(fleet), options_, stopped, none);
  EXPECT_FALSE(unstarted[0] || unstarted[1]);
  EXPECT_TRUE(none.events.empty());
}

}  // namespace
}  // namespace tarvo::overview
