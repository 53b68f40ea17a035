// The encoder overview offscreen against several in-process simulators: a
// plain one, a slow one, a silent one, a refused connection, one whose clock
// is 30 s ahead, one changed behind the files' back, and two on one serial
// port. The rows after a refresh and an audit, the backup against tarvoctl's,
// cancelling, the window's table logic, and the event loop kept turning.
#include "config/overview/qt/overview_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/shell/qt/config_main_dlg.h"
#include "config/shell/qt/location_tree_view.h"
#include "support/loopback.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"
#include "support/window_test_support.h"
#include "tools/tarvoctl/child_process.h"

namespace tarvo::overview {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::WaitFor;

class OverviewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(work_.path().empty());
    fs::create_directories(work_.path() / "ports");
    ASSERT_EQ(::setenv("TARVO_PORTS_DIR", (work_.path() / "ports").c_str(), 1), 0);
    db_ = std::make_unique<database::LocationDatabase>(work_.path());
  }
  void TearDown() override { ::unsetenv("TARVO_PORTS_DIR"); }

  sim::Encoder& Serve(const std::string& location, const std::string& name, bool keep_files = true) {
    auto& served = served_.emplace_back(std::make_unique<Served>());
    SetToNow(served->encoder);
    EXPECT_TRUE(served->servers.ServeTcp());
    Add(location, name, {"TCP/IP", "127.0.0.1", std::to_string(served->servers.TcpPort()), 3, 1});
    if (keep_files) {
      served->ref = database::EncoderRef{location, name};
    }
    return served->encoder;
  }
  // A fresh simulator's clock starts in 2024; these keep the PC's time.
  static void SetToNow(sim::Encoder& encoder, std::chrono::seconds ahead = 0s) {
    encoder.Modify(
        [ahead](sim::EncoderState& state) { state.clock = sim::AdvanceClock(sim::HostClock(), ahead); });
  }
  void Add(const std::string& location, const std::string& name, const link::ConnectionSettings& settings) {
    fs::create_directories(db_->Root() / location / name);
    ASSERT_TRUE(db_->WriteConnectionSettings({location, name}, settings));
  }
  // Each answering encoder's files as it holds its records now.
  void WriteFiles() {
    for (const auto& served : served_) {
      if (!served->ref) {
        continue;
      }
      const sim::EncoderState state = served->encoder.State();
      for (int number = 1; number <= database::kPresetCount; ++number) {
        ASSERT_TRUE(
            db_->SavePresetRecord(*served->ref, number, state.presets[static_cast<std::size_t>(number - 1)]));
      }
      ASSERT_TRUE(db_->SaveDeviceRecord(*served->ref, state.device));
    }
  }

  // The mixed fleet of the header, with its files; the two serial encoders
  // (whole records at 9600 baud take seconds) only where asked.
  void MixedFleet(bool with_serial) {
    Serve("Hochberg", "Enc1");
    Serve("Hochberg", "Langsam").SetReplyDelay(2ms);
    SetToNow(Serve("Hochberg", "Vorgehend"), 30s);
    sim::Encoder& changed = Serve("Tal", "Studio");
    Serve("Tal", "Stumm", false)
        .SetFaults(sim::FaultPlan({{sim::FaultKind::kNoAck}, {sim::FaultKind::kNoAnswer}}));
    Add("Tal", "Zu", {"TCP/IP", "127.0.0.1", std::to_string(test_support::ClosedLoopbackPort()), 3, 1});
    if (with_serial) {
      serial_ = std::make_unique<Served>();
      SetToNow(serial_->encoder);
      EXPECT_TRUE(serial_->servers.ServeSerial("COM7", (work_.path() / "ports").string()));
      Add("Zentrale", "A", {"COM7", "", "", 3, 1});
      Add("Zentrale", "B", {"COM7", "", "", 3, 1});
    }
    WriteFiles();
    changed.Modify([](sim::EncoderState& state) { state.presets[2].MaxDeviation = 50.0; });
  }

  OverviewDlg& Window() {
    if (!window_) {
      OverviewOptions options;
      options.database_folder = work_.path();
      options.remember_settings = false;
      link::LinkTimings timings;
      timings.tcp_frame_wait = 300ms;
      timings.serial_silence = 300ms;
      options.timings = timings;
      options.history_folder = work_.path() / "history";
      window_ = std::make_unique<OverviewDlg>(options);
      window_->show();
    }
    return *window_;
  }

  // Every row's cell of `column`, by "LOCATION/ENCODER".
  std::map<std::string, QString> Cells(Column column) {
    std::map<std::string, QString> cells;
    for (const OverviewRow& row : Window().Table().Rows()) {
      cells[row.encoder.name] = Window().Table().CellText(row, column);
    }
    return cells;
  }

  bool RunToTheEnd(RunKind kind, const fs::path& folder = {}) {
    if (!Window().StartRun(kind, folder)) {
      return false;
    }
    return WaitFor([this] { return !Window().Running(); }, 30'000);
  }

  struct Served {
    sim::Encoder encoder;
    test_support::SimulatorServers servers{encoder};
    std::optional<database::EncoderRef> ref;
  };
  test_support::TemporaryFolder work_{"tarvo-overview-window"};
  std::unique_ptr<database::LocationDatabase> db_;
  std::vector<std::unique_ptr<Served>> served_;
  std::unique_ptr<Served> serial_;
  std::unique_ptr<OverviewDlg> window_;
};

// "Plan anwenden" switches the encoder that runs off its plan and leaves
// the one without a plan uncontacted; the columns show the plan, the active
// preset red while it differs from it.
TEST_F(OverviewWindowTest, ApplyPlanSwitchesAndTheColumnsShowThePlan) {
  sim::Encoder& planned = Serve("Hochberg", "Enc1");
  sim::Encoder& unplanned = Serve("Hochberg", "Enc2");
  WriteFiles();
  test_support::WriteFile(db_->Root() / "Hochberg" / "Enc1" / "schedule.txt", "täglich 00:00 3\n");
  ASSERT_TRUE(RunToTheEnd(RunKind::kRefresh));
  EXPECT_EQ(Cells(Column::kPlannedPreset).at("Hochberg/Enc1"), QStringLiteral("3"));
  EXPECT_TRUE(Cells(Column::kPlannedPreset).at("Hochberg/Enc2").isEmpty());
  EXPECT_TRUE(Cells(Column::kNextSwitch).at("Hochberg/Enc1").isEmpty())
      << "one preset every day never switches";
  const auto red = [this](int row) {
    return Window().Table().data(Window().Table().index(row, static_cast<int>(Column::kActivePreset)),
                                 Qt::ForegroundRole);
  };
  EXPECT_TRUE(red(0).isValid()) << "active 1, planned 3";
  EXPECT_FALSE(red(1).isValid());
  const int unplanned_commands = unplanned.CommandCount();

  ASSERT_TRUE(RunToTheEnd(RunKind::kApplySchedule));
  EXPECT_EQ(planned.State().device.ActivePreset, 2);
  EXPECT_EQ(planned.WriteCount(), 1);
  EXPECT_EQ(unplanned.CommandCount(), unplanned_commands) << "no plan, no contact";
  EXPECT_EQ(Cells(Column::kActivePreset).at("Hochberg/Enc1"), QStringLiteral("3"));
  EXPECT_FALSE(red(0).isValid());
  EXPECT_NE(Window().findChild<QPushButton*>(QStringLiteral("applyPlan")), nullptr);
}

TEST_F(OverviewWindowTest, RefreshShowsEveryRowsStateWhileTheWindowKeepsTurning) {
  MixedFleet(true);
  ASSERT_EQ(Window().Table().Rows().size(), 8U);
  // The window's first paint (fonts, layout) is not the refresh's: it is
  // over before the measuring starts.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
  QTest::qWait(300);
  // The longest pause of the event loop while the refresh runs.
  QElapsedTimer since_last;
  qint64 longest = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, since_last.restart()); });
  QElapsedTimer whole;
  whole.start();
  since_last.start();
  tick.start();
  ASSERT_TRUE(RunToTheEnd(RunKind::kRefresh));
  tick.stop();
  const qint64 refresh_ms = whole.elapsed();

  const auto states = Cells(Column::kState);
  for (const char* fine : {"Hochberg/Enc1", "Hochberg/Langsam", "Hochberg/Vorgehend", "Tal/Studio",
                           "Zentrale/A", "Zentrale/B"}) {
    EXPECT_EQ(states.at(fine), QStringLiteral("OK")) << fine;
  }
  EXPECT_TRUE(states.at("Tal/Zu").startsWith(QStringLiteral("Keine Verbindung")))
      << states.at("Tal/Zu").toStdString();
  EXPECT_FALSE(states.at("Tal/Stumm").isEmpty());
  EXPECT_NE(states.at("Tal/Stumm"), QStringLiteral("OK"));
  const auto drift = Cells(Column::kDrift);
  const int ahead = QString(drift.at("Hochberg/Vorgehend")).remove(QStringLiteral(" s")).toInt();
  EXPECT_NEAR(ahead, 30, 2) << drift.at("Hochberg/Vorgehend").toStdString();
  EXPECT_EQ(Cells(Column::kActivePreset).at("Hochberg/Enc1"), QStringLiteral("1"));
  EXPECT_FALSE(Cells(Column::kLastSeen).at("Hochberg/Enc1").isEmpty());
  EXPECT_TRUE(Cells(Column::kLastSeen).at("Tal/Zu").isEmpty());
  EXPECT_TRUE(
      Window().Summary().startsWith(QStringLiteral("Aktualisiert: 8 Encoder, 6 OK, 2 fehlgeschlagen")))
      << Window().Summary().toStdString();
  // Never more than a small part of the refresh without a turn of the loop.
  EXPECT_LT(longest, std::max<qint64>(250, refresh_ms / 4)) << "refresh took " << refresh_ms << " ms";

  // Problems only: the two failures and the wandering clock.
  Window().findChild<QCheckBox*>(QStringLiteral("problemsOnly"))->setChecked(true);
  EXPECT_EQ(Window().View().model()->rowCount(), 3);
  Window().findChild<QCheckBox*>(QStringLiteral("problemsOnly"))->setChecked(false);
  Window().findChild<QLineEdit*>(QStringLiteral("filter"))->setText(QStringLiteral("zentrale"));
  EXPECT_EQ(Window().View().model()->rowCount(), 2);
  const std::string csv = Window().Csv();
  EXPECT_EQ(test_support::CountLines(csv), 3);
  EXPECT_TRUE(csv.starts_with("Standort,Encoder,Verbindung,Status,")) << csv;
  EXPECT_NE(csv.find("Zentrale,B,COM7,OK,"), std::string::npos) << csv;
}

TEST_F(OverviewWindowTest, AuditCountsTheChangedEncoderAndBackupWritesWhatTarvoctlWrites) {
  MixedFleet(false);
  ASSERT_TRUE(RunToTheEnd(RunKind::kAudit));
  const auto differing = Cells(Column::kDiffering);
  EXPECT_EQ(differing.at("Tal/Studio"), QStringLiteral("1"));
  EXPECT_EQ(differing.at("Hochberg/Enc1"), QStringLiteral("0"));
  EXPECT_TRUE(differing.at("Tal/Zu").isEmpty());

  const fs::path ours = work_.path() / "ours";
  ASSERT_TRUE(RunToTheEnd(RunKind::kBackup, ours));
  const fs::path theirs = work_.path() / "theirs";
  test_support::ChildProcess tarvoctl(
      TARVOCTL,
      {"--answer-timeout", "300", "--no-history", "backup", "--all", "--jobs", "4", theirs.string()},
      {{"TARVO_PORTS_DIR", (work_.path() / "ports").string()}}, work_.path());
  const test_support::Outcome outcome = tarvoctl.Finish();
  EXPECT_EQ(outcome.exit, 1) << outcome.err;  // the two failures
  const auto our_files = test_support::FilesBelow(ours);
  EXPECT_EQ(our_files.size(), 4U * 9U);
  EXPECT_EQ(our_files, test_support::FilesBelow(theirs));
}

// After "Prüfen" a differing encoder says so in its status, with the fields
// as its tooltip, and the summary counts it apart from the OK ones. After
// "Uhr stellen" each clock shows what was read back, the wandering one no
// longer a problem; the CSV writes it in ISO 8601.
TEST_F(OverviewWindowTest, AuditNamesTheDifferingEncoderAndSetClockReadsTheClocksBack) {
  MixedFleet(false);
  ASSERT_TRUE(RunToTheEnd(RunKind::kAudit));
  auto states = Cells(Column::kState);
  EXPECT_EQ(states.at("Tal/Studio"), QStringLiteral("weicht ab: 1 Feld"));
  EXPECT_EQ(states.at("Hochberg/Enc1"), QStringLiteral("OK"));
  std::size_t studio = 0;
  std::size_t ahead = 0;
  for (std::size_t i = 0; i < Window().Table().Rows().size(); ++i) {
    const std::string& name = Window().Table().Rows()[i].encoder.name;
    studio = name == "Tal/Studio" ? i : studio;
    ahead = name == "Hochberg/Vorgehend" ? i : ahead;
  }
  const QString tooltip =
      Window()
          .Table()
          .data(Window().Table().index(static_cast<int>(studio), static_cast<int>(Column::kState)),
                Qt::ToolTipRole)
          .toString();
  EXPECT_TRUE(tooltip.startsWith(QStringLiteral("Preset 3 "))) << tooltip.toStdString();
  EXPECT_TRUE(tooltip.contains(QStringLiteral("Datei "))) << tooltip.toStdString();
  EXPECT_TRUE(Window().Summary().startsWith(
      QStringLiteral("Geprüft: 6 Encoder, 3 OK, 2 fehlgeschlagen, 1 weicht ab")))
      << Window().Summary().toStdString();
  // What a screen reader reads is what is shown.
  EXPECT_EQ(Window().findChild<QLabel*>(QStringLiteral("summary"))->accessibleName(), Window().Summary());

  ASSERT_TRUE(RunToTheEnd(RunKind::kSetClock));
  const OverviewRow& wandering = Window().Table().Rows()[ahead];
  ASSERT_TRUE(wandering.drift_seconds && wandering.clock);
  EXPECT_LE(std::llabs(*wandering.drift_seconds), 1);
  EXPECT_FALSE(Cells(Column::kClock).at("Hochberg/Vorgehend").isEmpty());
  Window().findChild<QCheckBox*>(QStringLiteral("problemsOnly"))->setChecked(true);
  EXPECT_EQ(Window().View().model()->rowCount(), 3);  // the two failures and the differing one
  Window().findChild<QCheckBox*>(QStringLiteral("problemsOnly"))->setChecked(false);
  const std::string csv = Window().Csv();
  EXPECT_TRUE(std::regex_search(
      csv, std::regex(R"(\r\nHochberg,Vorgehend,[^,]*,OK,\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d,)")))
      << csv;
}

// The columns fit the run's results in steps; once the run is over they
// are as one fit of the whole table sets them, the last one too, which in a
// window wider than its columns keeps its contents' width rather than
// stretching to the window's (which the window's own width hint would then
// read as columns that need more room).
TEST_F(OverviewWindowTest, AfterARunTheColumnsAreAsAWholeFitSetsThem) {
  MixedFleet(false);
  QHeaderView& header = *Window().View().horizontalHeader();
  Window().resize(header.length() + 600, 400);
  for (int column = 0; column < kColumnCount; ++column) {
    header.resizeSection(column, 30);
  }
  const auto sizes = [&header] {
    std::vector<int> all;
    for (int column = 0; column < kColumnCount; ++column) {
      all.push_back(header.sectionSize(column));
    }
    return all;
  };
  ASSERT_TRUE(RunToTheEnd(RunKind::kRefresh));
  const std::vector<int> fitted = sizes();
  Window().View().resizeColumnsToContents();
  EXPECT_EQ(fitted, sizes());
  ASSERT_TRUE(RunToTheEnd(RunKind::kRefresh));
  EXPECT_EQ(fitted, sizes());
}

TEST_F(OverviewWindowTest, CancelStartsNoMoreAndLeavesNoPartialBackup) {
  for (const char* name : {"E1", "E2", "E3", "E4"}) {
    Serve("Berg", name).SetReplyDelay(3ms);
  }
  WriteFiles();
  Window().findChild<QSpinBox*>(QStringLiteral("connections"))->setValue(1);
  const fs::path folder = work_.path() / "backup";
  ASSERT_TRUE(Window().StartRun(RunKind::kBackup, folder));
  ASSERT_TRUE(WaitFor([this] {
    return std::any_of(Window().Table().Rows().begin(), Window().Table().Rows().end(),
                       [](const OverviewRow& row) { return row.state == RowState::kRunning; });
  }));
  Window().Cancel();
  ASSERT_TRUE(WaitFor([this] { return !Window().Running(); }, 30'000));
  // The one that had started is whole; none of the others has begun.
  const auto files = test_support::FilesBelow(folder);
  EXPECT_EQ(files.size(), 9U);
  std::size_t started = 0;
  for (const OverviewRow& row : Window().Table().Rows()) {
    started += row.state == RowState::kOk ? 1 : 0;
    EXPECT_NE(row.state, RowState::kWaiting);
  }
  EXPECT_EQ(started, 1U);
  // The ones never started say their values are from before.
  EXPECT_EQ(std::count_if(Window().Table().Rows().begin(), Window().Table().Rows().end(),
                          [](const OverviewRow& row) { return row.state == RowState::kNotRefreshed; }),
            3);
  EXPECT_TRUE(Window().Summary().contains(QStringLiteral("3 nicht begonnen")))
      << Window().Summary().toStdString();
}

TEST_F(OverviewWindowTest, OpenedFromTheMainWindowAndARowChoosesItsEncoder) {
  Serve("Berg", "Enc1");
  Serve("Berg", "Enc2");
  shell::MainWindowOptions options;
  options.folder = work_.path();
  options.remember_settings = false;
  options.history_folder = work_.path() / "history";
  shell::ConfigMainDlg main_window(options);
  main_window.show();
  OverviewDlg& overview = main_window.ShowOverview();
  EXPECT_EQ(overview.Table().Rows().size(), 2U);
  QSignalSpy chosen(&overview, &OverviewDlg::encoderChosen);
  overview.View().setFocus();
  overview.View().setCurrentIndex(overview.View().model()->index(1, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&overview.View(), &enter);
  ASSERT_EQ(chosen.count(), 1);
  const database::NodeId node = main_window.TreeView().CurrentNode();
  ASSERT_TRUE(main_window.Tree().IsNode(node));
  EXPECT_EQ(main_window.Tree().Node(node).folder, "Enc2");
}

// A location folder from a Windows share and an encoder named like a
// formula: the tree, the table and its CSV show the name in Latin-1, a
// spreadsheet opening the CSV runs nothing, and choosing the row still finds
// the folder by its own bytes.
TEST_F(OverviewWindowTest, NamesFromAWindowsShareShowInLatin1AndStillChooseTheirEncoder) {
  Serve("Hochberg", "Enc1");
  Serve("Lat\xe4in1", "=1+1");
  const QString shown = QString::fromUtf8("Lat\xc3\xa4in1");
  shell::MainWindowOptions options;
  options.folder = work_.path();
  options.remember_settings = false;
  options.history_folder = work_.path() / "history";
  shell::ConfigMainDlg main_window(options);
  main_window.show();

  QStringList locations;
  const QAbstractItemModel& tree = *main_window.TreeView().model();
  for (int row = 0; row < tree.rowCount(); ++row) {
    locations << tree.index(row, 0).data().toString();
  }
  EXPECT_TRUE(locations.contains(shown)) << locations.join(QLatin1Char(',')).toStdString();

  OverviewDlg& overview = main_window.ShowOverview();
  int chosen_row = -1;
  for (int row = 0; row < overview.View().model()->rowCount(); ++row) {
    if (overview.View().model()->index(row, 0).data().toString() == shown) {
      chosen_row = row;
    }
  }
  ASSERT_GE(chosen_row, 0);
  const std::string csv = overview.Csv();
  EXPECT_NE(csv.find("\r\nLat\xc3\xa4in1,\"'=1+1\","), std::string::npos) << csv;

  overview.View().setFocus();
  overview.View().setCurrentIndex(overview.View().model()->index(chosen_row, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&overview.View(), &enter);
  const database::NodeId node = main_window.TreeView().CurrentNode();
  ASSERT_TRUE(main_window.Tree().IsNode(node));
  EXPECT_EQ(main_window.Tree().Node(node).folder, "=1+1");
  EXPECT_EQ(main_window.Tree().Node(main_window.Tree().Node(node).parent).folder, "Lat\xe4in1");
}

}  // namespace
}  // namespace tarvo::overview
