// Renders TarvoConfig's windows in German and English into build/screenshots/
// for people to look at; the assertions only check that each was written.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTime>
#include <QTranslator>
#include <chrono>

#include <gtest/gtest.h>

#include "config/compare/qt/compare_dlg.h"
#include "config/history/history_store.h"
#include "config/overview/qt/overview_dlg.h"
#include "config/pages/qt/property_sheet.h"
#include "config/shell/qt/changed_file_box.h"
#include "config/shell/qt/config_main_dlg.h"
#include "config/shell/qt/encoder_prop_dlg.h"
#include "config/shell/qt/location_tree_view.h"
#include "controls/qt/app_language.h"
#include "controls/qt/port_log.h"
#include "support/loopback.h"
#include "support/sample_records.h"
#include "support/screenshot.h"
#include "support/simulator.h"
#include "support/temporary_folder.h"
#include "support/window_test_support.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::SaveScreenshot;
using test_support::WriteFile;

// Each test puts real windows on a database in a temporary folder, brings them into a chosen state
// and saves pictures of them, once for each language parameter. SetUp installs the translation and
// writes the encoder folders before a test body builds its first window; tests that need more
// files add them before opening the window that reads them. Windows are locals of the test body,
// so they are gone before TearDown takes the translators away. Several tests also check texts, row
// counts and marks, so a failure here need not mean a missing picture.
class Screenshots : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    saved_language_ = qgetenv("LANGUAGE");
    // LANGUAGE has to be set before InstallTranslation, which is given only the application and no
    // language. The variable belongs to the whole process, so its old value is kept for TearDown.
    qputenv("LANGUAGE", GetParam());
    controls::InstallTranslation(*QCoreApplication::instance());
    for (const char* encoder : {"Enc1", "Studio"}) {
      const fs::path folder = work_.path() / "LocationData" / "Hochberg" / encoder;
      fs::create_directories(folder);
      // The comparison goes through std::string because == on two char pointers would compare
      // addresses. Enc1 gets a network connection; Studio leaves the first two lines empty and
      // names a COM port, so the tree shows both kinds.
      WriteFile(folder / "tcp.txt", std::string(encoder) == "Enc1"
                                        ? "10.0.0.7\r\n4001\r\nTCP/IP\r\n3\r\n1\r\n"
                                        : "\r\n\r\nCOM3\r\n4\r\n1\r\n");
    }
    // A location without encoders, so the tree also has an empty branch. The overview tests put
    // their own encoders in it.
    fs::create_directories(work_.path() / "LocationData" / "Talstation");
  }
  void TearDown() override {
    // The installed translators are found as children of the application. They must go before the
    // next parameter's SetUp, or the texts of two languages would be installed together.
    // findChildren returns a list of its own, so deleting while looping over it does no harm.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    qputenv("LANGUAGE", saved_language_);
  }

  // The main window on the sample database, shown with its tree unfolded.
  std::unique_ptr<ConfigMainDlg> OpenWindow() const {
    MainWindowOptions options;
    options.folder = work_.path();
    options.remember_settings = false;
    auto window = std::make_unique<ConfigMainDlg>(options);
    // A fixed size keeps the pictures comparable from run to run.
    window->resize(860, 480);
    window->show();
    window->TreeView().expandAll();
    return window;
  }

  // Adds the first two letters of the locale, so the languages do not overwrite each other's
  // pictures: "main_clock" under "de_DE" becomes "main_clock_de".
  QString Name(const char* window) const {
    return QStringLiteral("%1_%2").arg(QString::fromLatin1(window), QString::fromLatin1(GetParam()).left(2));
  }

  test_support::TemporaryFolder work_{"tarvo-shots"};
  QByteArray saved_language_;
};

TEST_P(Screenshots, MainWindowWithEachPageSet) {
  const auto window = OpenWindow();
  LocationTreeView& view = window->TreeView();
  const database::LocationTree& tree = window->Tree();
  // The tree lists folders by name, so the first location is Hochberg and its first child is Enc1.
  const database::NodeId encoder = tree.Node(tree.TopLevel()[0]).children[0];
  view.SelectNode(encoder);
  SaveScreenshot(*window, Name("main_encoder"));
  window->Sheet().setCurrentIndex(1);
  SaveScreenshot(*window, Name("main_clock"));
  // An encoder's children are its presets, there even without a file; index 0 is preset 1.
  view.SelectNode(tree.Node(encoder).children[0]);
  // The status line as a send leaves it.
  window->findChild<QLabel*>(QStringLiteral("lastOperation"))
      ->setText(OperationStatusLine(NoticeText::kWritingPreset, {QStringLiteral("Hochberg/Enc1"), 1},
                                    {0, false, 28, 28}, {}, QTime(14, 2, 11)));
  SaveScreenshot(*window, Name("main_preset"));

  // The notice is filled by hand from here on, so no encoder is contacted and the progress shown,
  // 12 of 28, is the same in every run.
  window->Runner().Notice().SetSubject(QStringLiteral("Hochberg/Enc1"));
  window->Runner().Notice().ShowNotice(NoticeText::kReadingPreset, 12, 28);
  SaveScreenshot(window->Runner().Notice(), Name("status_notice"));
  window->Runner().Notice().ShowWaiting(QStringLiteral("tarvoctl"), 1234);
  SaveScreenshot(window->Runner().Notice(), Name("status_notice_waiting"));
  // The notice belongs to the window's runner and would otherwise stay open during the remaining
  // pictures.
  window->Runner().Notice().hide();

  // This dialog and the next are on the stack with the window as parent. Being declared after the
  // window they are destroyed first and leave its list of children; in the other order the window
  // would delete them itself.
  controls::CAboutDlg about(ConfigMainDlg::About(), window.get());
  SaveScreenshot(about, Name("about"));

  EncoderPropDlg properties(window.get());
  link::ConnectionSettings settings{"TCP/IP", "10.0.0.7", "4001", 3, 1};
  properties.SetValues(settings);
  SaveScreenshot(properties, Name("encoder_properties"));
  // The last part, 300, is above the 255 an IPv4 address allows. Setting the text is all that
  // happens before the picture, so the refusal has to show without a button being pressed.
  properties.findChild<QLineEdit*>(QStringLiteral("ipAddress"))->setText(QStringLiteral("192.168.1.300"));
  SaveScreenshot(properties, Name("encoder_properties_refused"));

  window->ShowPortLog();
  const uint8_t frame[] = {0xFE, 0x00, 0x00, 0x05, 0x05, 0x2D, 0x03, 0x4D, 0x49, 0x20, 0x12, 0x34, 0xFF};
  // The same bytes are logged once as sent and once as received, which gives the two lines
  // expected below.
  window->PortLogWindow()->Feed().LogFrame(FrameDirection::kSent, frame);
  window->PortLogWindow()->Feed().LogFrame(FrameDirection::kReceived, frame);
  // Lets pending events be handled, so that the log window is up to date before it is pictured and
  // counted.
  QApplication::processEvents();
  SaveScreenshot(*window->PortLogWindow(), Name("port_log"));
  EXPECT_EQ(window->PortLogWindow()->Lines().size(), 2);
}

// A preset whose file holds a value outside its range carries a mark in the
// tree; the mark goes once the file is back in range.
TEST_P(Screenshots, TreeMarksAPresetFileOutOfRange) {
  const database::LocationDatabase database(work_.path());
  const database::EncoderRef encoder{"Hochberg", "Enc1"};
  // Only presets 1 to 3 get a file, and they get it before the window opens. Preset 2 is the one
  // out of range, and preset 4 stays without a file for the last tooltip check.
  for (int number = 1; number <= 3; ++number) {
    device::PresetRecord preset = test_support::InRangePreset({}, number);
    if (number == 2) {
      preset.MaxDeviation = 775.0;
    }
    ASSERT_TRUE(database.SavePresetRecord(encoder, number, preset));
  }
  const auto window = OpenWindow();
  LocationTreeView& view = window->TreeView();
  const database::LocationTree& tree = window->Tree();
  const database::NodeId enc1 = tree.Node(tree.TopLevel()[0]).children[0];
  // The cast is unchecked and holds only while the view uses LocationTreeModel directly; a proxy
  // model put in between would make it undefined behaviour.
  const auto* model = static_cast<const LocationTreeModel*>(view.model());
  // Takes the preset number counted from 1, while children count from 0: tooltip(2) reads
  // children[1]. An empty tooltip means the node carries no mark.
  const auto tooltip = [&](int preset) {
    const database::NodeId node = tree.Node(enc1).children[static_cast<std::size_t>(preset - 1)];
    return model->IndexOf(node).data(Qt::ToolTipRole).toString();
  };
  SaveScreenshot(*window, Name("tree_out_of_range"));
  EXPECT_TRUE(tooltip(1).isEmpty()) << "a preset in range";
  EXPECT_FALSE(tooltip(2).isEmpty()) << "the preset with 775 kHz";
  EXPECT_TRUE(tooltip(4).isEmpty()) << "a preset without a file holds nothing to send";

  ASSERT_TRUE(database.SavePresetRecord(encoder, 2, test_support::InRangePreset({}, 2)));
  // No events are handled between the save and the next check, so the view is told directly to
  // drop the marks it holds; the tooltip then has to come from the file as it is now.
  view.ForgetRangeMarks();
  EXPECT_TRUE(tooltip(2).isEmpty()) << "the file is back in range";
}

TEST_P(Screenshots, CompareWithAHistoryEntry) {
  const database::LocationDatabase database(work_.path());
  const database::EncoderRef encoder{"Hochberg", "Enc1"};
  device::PresetRecord saved = test_support::InRangePreset({}, 3);
  ASSERT_TRUE(database.SavePresetRecord(encoder, 3, saved));
  const history::HistoryStore history(work_.path() / "history");
  // The history entry starts as a copy of the saved file, so only the four fields set below can
  // differ.
  device::PresetRecord kept = saved;
  kept.MaxDeviation = 75.0;
  kept.PilotStatus = 2;
  kept.AnalogOnTime = 30;
  kept.DelayAnalogDigital = 12;
  const auto image = kept.ToBytes();
  // An empty message means the entry was kept; otherwise the assertion prints the reason.
  ASSERT_EQ(history.Keep(encoder, history::Direction::kSent, history::RecordId{3}, image).Message(), "");
  // The two callbacks contact no encoder and just return -1 and false. The comparison therefore
  // has to work from the database and the history alone.
  compare::CompareDlg dialog(
      database, encoder, 3, history, [](device::ParameterRecords&) { return -1; },
      [](const std::vector<uint8_t>&) { return false; });
  // The source is chosen before Compare runs, since the comparison uses the one that is checked.
  dialog.findChild<QRadioButton*>(QStringLiteral("sourceHistory"))->setChecked(true);
  dialog.Compare();
  SaveScreenshot(dialog, Name("compare"));
  // One row for each field changed above. Should InRangePreset ever supply one of those values
  // itself, that row would vanish and the count would drop.
  EXPECT_EQ(dialog.RowTexts().size(), 4);
}

TEST_P(Screenshots, EncoderOverviewAfterARefresh) {
  // With the fixture's Enc1 and Studio this makes four encoders. The folders must exist before the
  // dialog is built on the database.
  for (const char* encoder : {"Enc2", "Stumm"}) {
    const fs::path folder = work_.path() / "LocationData" / "Talstation" / encoder;
    fs::create_directories(folder);
    WriteFile(folder / "tcp.txt", "10.0.0.9\r\n4001\r\nTCP/IP\r\n3\r\n1\r\n");
  }
  overview::OverviewOptions options;
  options.database_folder = work_.path();
  options.remember_settings = false;
  overview::OverviewDlg dialog(options);
  // As a refresh and an audit leave the rows.
  const auto seen = std::chrono::system_clock::now();
  // Rows are filled by hand, varied by index. Row 0 gets second 11, drift 1 and input 1; row 1
  // gets second 40, drift 30 and input 2; row 2 is like row 0 but with 3 differing values. Stumm,
  // last by name, becomes the failed row.
  for (std::size_t i = 0; i < dialog.Table().Rows().size(); ++i) {
    overview::OverviewRow& row = dialog.Table().Row(i);
    if (row.encoder.ref.encoder == "Stumm") {
      row.state = overview::RowState::kFailed;
      row.message = "Keine Antwort vom Gerät ( Timeout )!";
      continue;
    }
    row.state = overview::RowState::kOk;
    row.clock = device::ClockValues{26, 12, 15, 14, 2, static_cast<int>(11 + 29 * (i % 2)), 2};
    row.drift_seconds = i % 2 == 0 ? 1 : 30;
    row.active_preset = static_cast<int>(1 + i);
    row.input_in_use = 1 + static_cast<int>(i % 2);
    row.differing = i == 2 ? 3 : 0;
    row.last_seen = seen;
    // Row(i) hands out a plain reference, so the table cannot notice the writes and has to be told
    // about them.
    dialog.Table().RowChanged(i);
  }
  // Column widths are measured from the contents, so this comes after the rows are filled.
  dialog.View().resizeColumnsToContents();
  dialog.resize(1400, 280);
  SaveScreenshot(dialog, Name("overview"), true);
  EXPECT_EQ(dialog.Table().Rows().size(), 4U);
}

// The overview as "Prüfen" and then "Uhr stellen" leave it, against
// simulators: one encoder changed behind its files' back, one whose clock
// runs 40 s ahead, one that does not answer; the window at the size it opens.
TEST_P(Screenshots, EncoderOverviewAfterAuditAndSetClock) {
  // The order of the members matters: the servers are built on the encoder, so it must be
  // constructed before them and destroyed after them.
  struct Served {
    sim::Encoder encoder;
    test_support::SimulatorServers servers{encoder};
  };
  // Each entry is held by pointer, so the encoder its servers refer to stays in place when the
  // vector grows. The vector is declared before the dialog and so outlives it.
  std::vector<std::unique_ptr<Served>> served;
  const database::LocationDatabase database(work_.path());
  for (const char* name : {"Enc1", "Enc2", "Enc3"}) {
    auto& one = *served.emplace_back(std::make_unique<Served>());
    one.encoder.Modify([name](sim::EncoderState& state) {
      state.clock = sim::AdvanceClock(sim::HostClock(), std::string(name) == "Enc3" ? 40s : 0s);
    });
    ASSERT_TRUE(one.servers.ServeTcp());
    const database::EncoderRef ref{"Talstation", name};
    fs::create_directories(database.Root() / ref.location / ref.encoder);
    // The port is known only once the server runs, so the connection settings are written after
    // ServeTcp.
    ASSERT_TRUE(database.WriteConnectionSettings(
        ref, {"TCP/IP", "127.0.0.1", std::to_string(one.servers.TcpPort()), 3, 1}));
    // The files are written from the simulator's own state, so at this point an audit would find
    // nothing differing. Preset numbers run from 1 and the array from 0.
    const sim::EncoderState state = one.encoder.State();
    for (int number = 1; number <= database::kPresetCount; ++number) {
      ASSERT_TRUE(
          database.SavePresetRecord(ref, number, state.presets[static_cast<std::size_t>(number - 1)]));
    }
    ASSERT_TRUE(database.SaveDeviceRecord(ref, state.device));
  }
  // Changes preset 3 of Enc2 after its files were written; done before them, the files would hold
  // the new value and the audit would find no difference.
  served[1]->encoder.Modify([](sim::EncoderState& state) { state.presets[2].MaxDeviation = 50.0; });
  // Only loopback: the fixture's other encoders go, and one that refuses
  // the connection comes.
  fs::remove_all(work_.path() / "LocationData" / "Hochberg");
  fs::create_directories(database.Root() / "Talstation" / "Zu");
  ASSERT_TRUE(database.WriteConnectionSettings(
      {"Talstation", "Zu"},
      {"TCP/IP", "127.0.0.1", std::to_string(test_support::ClosedLoopbackPort()), 3, 1}));
  overview::OverviewOptions options;
  options.database_folder = work_.path();
  options.remember_settings = false;
  link::LinkTimings timings;
  timings.tcp_frame_wait = 300ms;
  timings.serial_silence = 300ms;
  options.timings = timings;
  overview::OverviewDlg dialog(options);
  dialog.show();
  // StartRun returns while the run is still going, so this waits for its end. It gives false if
  // the run does not start or takes longer than 30 seconds.
  const auto run = [&dialog](overview::RunKind kind) {
    return dialog.StartRun(kind) && test_support::WaitFor([&dialog] { return !dialog.Running(); }, 30'000);
  };
  // As wide as the window asks for on a desktop screen: the offscreen one
  // is narrower than its columns.
  const auto shoot = [&dialog](const QString& name) {
    dialog.resize(dialog.View().horizontalHeader()->length() + 40, 300);
    SaveScreenshot(dialog, name, true);
  };
  ASSERT_TRUE(run(overview::RunKind::kAudit));
  shoot(Name("overview_audit"));
  // The audit comes first because its findings have to be still in the table when the clocks are
  // set; the summary checked below is read after this second run.
  ASSERT_TRUE(run(overview::RunKind::kSetClock));
  shoot(Name("overview_set_clock"));
  // Only Enc2 counts as differing. The clock of Enc3 and the refused connection of Zu must not add
  // to the number.
  EXPECT_TRUE(dialog.Summary().contains(GetParam()[0] == 'd' ? QStringLiteral("1 weicht ab")
                                                             : QStringLiteral("1 differs")))
      << dialog.Summary().toStdString();
}

TEST_P(Screenshots, QuestionBeforeOverwritingAnotherProgramsChange) {
  const ChangedFile file{{"Hochberg", "Enc1"}, "Preset-6.dat", std::nullopt, {}};
  const std::unique_ptr<QMessageBox> box = ChangedFileBox::QuestionBox(file, nullptr);
  // show() returns at once, where exec() would block the test waiting for an answer.
  box->show();
  SaveScreenshot(*box, Name("changed_file_question"));
  // Enter presses the default button, so a hasty key press must land on cancel and not on
  // overwriting.
  EXPECT_EQ(box->defaultButton()->objectName(), QStringLiteral("cancelButton"));
}

// Gives the test name its ending, "de" for "de_DE". GoogleTest requires these endings to be
// unique, so a second locale of the same language, such as en_US beside en_GB, would clash here
// and in the picture names.
std::string LanguageName(const ::testing::TestParamInfo<const char*>& language) {
  return std::string(language.param).substr(0, 2);
}

// Preset 6 of Hochberg/Enc1 is shown when another program writes its file:
// the window loads it again and says so in the status bar.
TEST_P(Screenshots, StatusBarAfterAnOutsideReload) {
  const auto window = OpenWindow();
  LocationTreeView& view = window->TreeView();
  const database::LocationTree& tree = window->Tree();
  const database::NodeId enc1 = tree.Node(tree.TopLevel()[0]).children[0];
  // Index 5 is preset 6. It has no file yet, so the save below makes the file appear while the
  // preset is shown.
  view.SelectNode(tree.Node(enc1).children[5]);
  device::PresetRecord preset = test_support::InRangePreset({}, 6);
  preset.PilotLevel = 7.3;
  // Saved through a separate LocationDatabase object, so the window is not told of the write, just
  // as with another program.
  ASSERT_TRUE(database::LocationDatabase(work_.path()).SavePresetRecord({"Hochberg", "Enc1"}, 6, preset));
  // Looks at the disk right away, so the checks below need not wait for a notification or a timer.
  window->Follower().LookNow();
  EXPECT_EQ(window->StatusText(),
            QString::fromLatin1(GetParam()).startsWith(QLatin1String("de"))
                ? QStringLiteral("Preset 6 von Hochberg/Enc1 wurde außerhalb geändert und neu geladen")
                : QStringLiteral("Preset 6 of Hochberg/Enc1 was changed outside and reloaded"));
  EXPECT_DOUBLE_EQ(window->Records().preset.PilotLevel, 7.3);
  SaveScreenshot(*window, Name("main_outside_reload"), true);
}

// The same preset's file deleted by another program: the values stay shown
// and the status bar says why nothing was loaded.
TEST_P(Screenshots, StatusBarAfterAnOutsideDeletion) {
  const database::LocationDatabase db(work_.path());
  // The file must exist before the window opens and shows the preset, so that its loss is a change
  // the follower can see.
  ASSERT_TRUE(db.SavePresetRecord({"Hochberg", "Enc1"}, 6, test_support::InRangePreset({}, 6)));
  const auto window = OpenWindow();
  LocationTreeView& view = window->TreeView();
  const database::LocationTree& tree = window->Tree();
  const database::NodeId enc1 = tree.Node(tree.TopLevel()[0]).children[0];
  view.SelectNode(tree.Node(enc1).children[5]);
  const auto file = db.EncoderFile({"Hochberg", "Enc1"}, "Preset-6.dat");
  // The path is optional and is tested before it is used. remove() gives false when there was no
  // file, which would make the rest of the test meaningless.
  ASSERT_TRUE(file && std::filesystem::remove(*file));
  window->Follower().LookNow();
  EXPECT_EQ(
      window->StatusText(),
      QString::fromLatin1(GetParam()).startsWith(QLatin1String("de"))
          ? QStringLiteral("Die Datei von Preset 6 von Hochberg/Enc1 wurde außerhalb gelöscht; die Werte "
                           "bleiben gezeigt")
          : QStringLiteral(
                "The file of preset 6 of Hochberg/Enc1 was deleted outside; its values stay shown"));
  SaveScreenshot(*window, Name("main_outside_deleted"), true);
}

// The full locale goes into LANGUAGE, while the tests tell the languages apart by its first
// letters. A third language would also need its own expected texts, since every locale not
// starting with "de" is checked against the English ones.
INSTANTIATE_TEST_SUITE_P(Languages, Screenshots, ::testing::Values("de_DE", "en_GB"), LanguageName);

}  // namespace
}  // namespace tarvo::shell
