// TarvoConfig's main window driven as a user would, against the encoder
// simulator in the same process over loopback TCP.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QTranslator>
#include <memory>
#include <string>

#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/database/database_edits.h"
#include "config/link/link_messages.h"
#include "config/measure/qt/modulation_dlg.h"
#include "config/pages/qt/property_sheet.h"
#include "config/shell/qt/config_main_dlg.h"
#include "config/shell/qt/encoder_prop_dlg.h"
#include "config/shell/qt/location_tree_view.h"
#include "config/shell/qt/status_notice.h"
#include "config_window_fixture.h"
#include "controls/qt/app_language.h"
#include "controls/qt/port_log.h"
#include "support/environment_guard.h"
#include "support/loopback.h"
#include "support/temporary_folder.h"
#include "support/window_test_support.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using tarvo::test_support::ModalBoxes;
using tarvo::test_support::ReadFile;
using tarvo::test_support::WaitFor;
using tarvo::test_support::WriteFile;

using test_support::TcpFile;

// Drives the main window through clicks, tree selections and menu commands, then checks the
// outcome in the widgets, in the database folder on disk and in the simulated encoder. The fixture
// tests start from a location Berg with two encoders and a location Tal without one. Extra files,
// faults and translations are mostly put in place before the first Window() call, so the window
// starts with them. Modal dialogs block the call that opens them, so a ModalBoxes object or a
// timer has to be ready beforehand to answer them. The status line's wording is also checked
// without a window, from a table of outcomes.
class ConfigWindowTest : public test_support::ConfigWindowFixture {
 protected:
  // Tal gets a folder but no encoder, so tests have a location with nothing under it to select,
  // and a free place to add encoders of their own.
  void SetUp() override {
    ConfigWindowFixture::SetUp();
    AddEncoder("Berg", "Enc1");
    AddEncoder("Berg", "Enc2");
    fs::create_directories(work_.path() / "LocationData" / "Tal");
  }

  // The node of a location, an encoder (by folder) or a preset (1 to 8).
  database::NodeId Node(const std::string& location, const std::string& encoder = {}, int preset = 0) {
    // The search goes by folder name, not by the label shown, because labels also carry the port
    // or address. The ids are looked up in the current tree at each call, so a test can ask again
    // after an edit.
    const database::LocationTree& tree = Window().Tree();
    for (const database::NodeId top : tree.TopLevel()) {
      if (tree.Node(top).folder != location) {
        continue;
      }
      if (encoder.empty()) {
        return top;
      }
      for (const database::NodeId child : tree.Node(top).children) {
        if (tree.Node(child).folder == encoder) {
          // Presets are numbered from 1 but stored from index 0: preset 3 is children.at(2). A
          // number past the last preset makes at() throw instead of reading beyond the list.
          return preset == 0 ? child : tree.Node(child).children.at(static_cast<size_t>(preset - 1));
        }
      }
    }
    // A failed lookup marks the test as failed but does not stop it; the caller goes on with
    // kNoNode.
    ADD_FAILURE() << "no node " << location << "/" << encoder << "/" << preset;
    return database::kNoNode;
  }

  QStringList TabTexts() {
    QStringList texts;
    for (int i = 0; i < Window().Sheet().count(); ++i) {
      texts << Window().Sheet().tabText(i);
    }
    return texts;
  }
};

TEST_F(ConfigWindowTest, TitleCarriesTheVersionOfThisBuild) {
  // The whole title is compared, so raising the version means changing this literal too.
  EXPECT_EQ(Window().windowTitle(), QStringLiteral("Tarvo Config V1.26"));
}

TEST_F(ConfigWindowTest, NodeKindsSwitchPageSetsAndPresetsKeepTheActiveTab) {
  // The test has selected nothing yet; the window comes up with the location page by itself.
  Window();
  EXPECT_EQ(TabTexts(), QStringList{QStringLiteral("Standort")});

  Select(Node("Berg", "Enc1"));
  EXPECT_EQ(TabTexts(), (QStringList{"Einstellungen", "Echtzeit Uhr", "Schnittstellen", "Zeitplan"}));

  Select(Node("Berg", "Enc1", 1));
  EXPECT_EQ(TabTexts(), (QStringList{"Eingang", "Ausgang", "Begrenzer", "Mod Überw.", "Modus", "Test"}));
  EXPECT_EQ(Window().Sheet().currentIndex(), 0);
  // Index 3 is "Mod Überw.". The next selection changes both encoder and preset number, so the tab
  // has to survive more than a step between neighbours.
  Window().Sheet().setCurrentIndex(3);
  Select(Node("Berg", "Enc2", 5));
  EXPECT_EQ(Window().Sheet().currentIndex(), 3) << "moving between presets keeps the active tab";
  EXPECT_EQ(Window().Records().preset.PresetNumber, 5);

  // The service marker is looked for each time the encoder pages are shown.
  WriteFile(work_.path() / "setup.txt", "");
  // The empty setup.txt is enough: its presence counts, not its content, and the window already
  // running picks it up without a restart.
  Select(Node("Berg", "Enc1"));
  EXPECT_EQ(TabTexts(),
            (QStringList{"Einstellungen", "Echtzeit Uhr", "Schnittstellen", "Zeitplan", "Korrekturwerte"}));

  Select(Node("Tal"));
  EXPECT_EQ(TabTexts(), QStringList{QStringLiteral("Standort")});
  // A location has no connection of its own, so there is nothing to read from or send to.
  EXPECT_FALSE(Find<QPushButton>("read")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("send")->isEnabled());
}

TEST_F(ConfigWindowTest, SelectingLoadsTheNodesFilesAndLeavingSavesThem) {
  device::DeviceRecord stored;
  stored.Sensitivity40k = 4.5;
  stored.LevelUnit = 1;
  const auto image = stored.ToBytes();
  // The file is written before the window exists. Both values are chosen to be visible on the
  // page: 4.5 as text, and LevelUnit 1 as the checked unitDbu button.
  WriteFile(EncoderFile("Berg", "Enc2", "device.dat"), std::string(image.begin(), image.end()));
  Window();

  Select(Node("Berg", "Enc2"));
  EXPECT_EQ(Find<QLineEdit>("sensitivity")->text(), QStringLiteral("4.5"));
  EXPECT_TRUE(Find<QRadioButton>("unitDbu")->isChecked());

  // Leaving a preset writes its file; leaving an encoder its device.dat.
  Select(Node("Berg", "Enc2", 2));
  // The value goes straight into the record, past the page's widgets. Moving on to preset 3 must
  // then write it under the number of the preset being left, Preset-2.dat.
  Window().Records().preset.MaxDeviation = 71.5;
  Select(Node("Berg", "Enc2", 3));
  // FromBytes takes a span of fixed size over the file's bytes. The string returned by ReadFile is
  // a temporary that lives until the end of this statement, so the record has to be built within
  // it; a span kept for later would dangle.
  const auto preset = device::PresetRecord::FromBytes(std::span<const uint8_t, device::kPresetRecordSize>(
      reinterpret_cast<const uint8_t*>(ReadFile(EncoderFile("Berg", "Enc2", "Preset-2.dat")).data()),
      device::kPresetRecordSize));
  EXPECT_EQ(preset.MaxDeviation, 71.5);
  EXPECT_EQ(preset.PresetNumber, 2);
}

TEST_F(ConfigWindowTest, ReadOnEncoderFillsTheSettingsPageAndItsStatus) {
  // ActivePreset counts from 0 while the box counts from 1, so 4 must show as 5. The status values
  // are what the input, channel and AES labels below are checked against.
  encoder_.Modify([](sim::EncoderState& state) {
    state.device.Sensitivity40k = -3.0;
    state.device.ActivePreset = 4;
    state.status = {2, 3, 0, 1};
  });
  Window();
  Select(Node("Berg", "Enc1"));
  // Created before the click because a message box would hold the click up until something answers
  // it. The texts it collects also prove that no box came.
  ModalBoxes boxes;
  Click("read");
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(Find<QLineEdit>("sensitivity")->text(), QStringLiteral("-3.0"));
  EXPECT_EQ(Find<QComboBox>("activePreset")->currentText(), QStringLiteral("5"));
  EXPECT_EQ(Find<QLabel>("inputInUse")->text(), QStringLiteral("Digital"));
  EXPECT_EQ(Find<QLabel>("digitalChannels")->text(), QStringLiteral("L / R"));
  EXPECT_EQ(Find<QLabel>("analogChannels")->text(), QStringLiteral("- / -"));
  EXPECT_EQ(Find<QLabel>("aesFrame")->text(), QStringLiteral("AES/EBU Frame vorhanden!"));
  // Read values reach the disk only when the node is left.
  EXPECT_FALSE(fs::exists(EncoderFile("Berg", "Enc1", "device.dat")));
}

TEST_F(ConfigWindowTest, ReadOnPresetUsesTheEncodersConnectionReadAnew) {
  Window();
  Select(Node("Berg", "Enc1", 3));
  // Another encoder answers at another port; the preset's read must go there.
  sim::Encoder other;
  // presets[2] is preset 3, the one selected above. The value 66.0 exists only in this second
  // simulator, so finding it in the record shows which encoder answered.
  other.Modify([](sim::EncoderState& state) { state.presets[2].MaxDeviation = 66.0; });
  sim::TcpServer other_server(other);
  ASSERT_EQ(other_server.Start(), 0);
  // The connection file changes after the preset was selected. A connection remembered from the
  // selection would still lead to the first simulator.
  WriteFile(EncoderFile("Berg", "Enc1", "tcp.txt"), TcpFile(other_server.Port()));
  ModalBoxes boxes;
  Click("read");
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(Window().Records().preset.MaxDeviation, 66.0);
  EXPECT_GT(other.CommandCount(), 0);
  // Not one command may reach the old port, not even before the right one is used.
  EXPECT_EQ(encoder_.CommandCount(), 0);
}

TEST_F(ConfigWindowTest, RefusedNumberKeepsTabAndSelectionThenLeavingWritesDeviceFile) {
  Window();
  const database::NodeId enc1 = Node("Berg", "Enc1");
  Select(enc1);
  auto* sensitivity = Find<QLineEdit>("sensitivity");
  // "-0" is refused as a number, and the page has two ways out that must both be blocked: the tab
  // change and the selection of another node.
  sensitivity->setText(QStringLiteral("-0"));
  {
    ModalBoxes boxes;
    Window().Sheet().setCurrentIndex(1);
    EXPECT_EQ(Window().Sheet().currentIndex(), 0);
    Select(Node("Berg", "Enc2"));
    EXPECT_EQ(Selected(), enc1);
    // One box for each attempt, two in all. A third would mean that putting the tab or the
    // selection back triggers the check again.
    EXPECT_EQ(boxes.texts, (QStringList{"Geben Sie bitte eine Zahl ein.", "Geben Sie bitte eine Zahl ein."}));
  }
  // A refused page must leave the disk alone as well; the file is still absent after both
  // attempts.
  EXPECT_FALSE(fs::exists(EncoderFile("Berg", "Enc1", "device.dat")));

  sensitivity->setText(QStringLiteral("6"));
  // With a valid number the tab changes, and device.dat is written although Enc1 is still the
  // selected node.
  Window().Sheet().setCurrentIndex(1);
  EXPECT_EQ(Window().Sheet().currentIndex(), 1);
  device::DeviceRecord expected = Window().Records().device;
  EXPECT_EQ(expected.Sensitivity40k, 6.0);
  const std::string written = ReadFile(EncoderFile("Berg", "Enc1", "device.dat"));
  const auto image = expected.ToBytes();
  // Compared byte for byte with the record's own image, so a difference in any field shows, not
  // just in the sensitivity.
  EXPECT_EQ(written, std::string(image.begin(), image.end()));
}

TEST_F(ConfigWindowTest, ClockPageSendsManualTimeAndReadsOffsets) {
  Window();
  Select(Node("Berg", "Enc1"));
  Window().Sheet().setCurrentIndex(1);
  ModalBoxes boxes;
  // The date and time fields can be edited only in manual mode, so this click has to come before
  // the values are set.
  Find<QRadioButton>("manual")->click();
  ASSERT_TRUE(Find<QDateEdit>("date")->isEnabled());
  Find<QDateEdit>("date")->setDate(QDate(2031, 3, 24));
  Find<QTimeEdit>("time")->setTime(QTime(13, 5, 9));
  Click("sendClock");
  // The encoder holds the year without its century: 2031 arrives as 31. The seconds are sent but
  // left out of the comparison.
  const sim::ClockReading set = encoder_.Clock();
  EXPECT_EQ((std::array{set.year, set.month, set.day, set.hour, set.minute, set.offset_code}),
            (std::array{31, 3, 24, 13, 5, 0}));

  struct Row {
    int code;
    const char* entry;
  };
  // One negative and one positive offset: code 0x22 must show as -1:00 and code 3 as 1:30. The
  // simulator's clock is changed in between, so the second read has to replace the first entry.
  for (const Row row : {Row{0x22, "-1:00"}, Row{3, "1:30"}}) {
    encoder_.Modify([&row](sim::EncoderState& state) { state.clock.offset_code = row.code; });
    Click("readClock");
    EXPECT_EQ(Find<QComboBox>("offset")->currentText(), QString::fromLatin1(row.entry)) << row.code;
  }
  // After two reads the field still shows the full year, although the encoder keeps only 31.
  EXPECT_EQ(Find<QDateEdit>("date")->date(), QDate(2031, 3, 24));
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(ConfigWindowTest, SilentEncoderGivesOneWarningAndThePortLogKeepsTheFrames) {
  sim::FaultPlan plan;
  // Both rules are needed for silence: one withholds the acknowledgement, the other the answer.
  plan.Add(sim::FaultRule{sim::FaultKind::kNoAck, 0, 1, INT_MAX});
  plan.Add(sim::FaultRule{sim::FaultKind::kNoAnswer, 0, 1, INT_MAX});
  encoder_.SetFaults(plan);
  Window();
  Window().ShowPortLog();
  Select(Node("Berg", "Enc1", 1));
  ModalBoxes boxes;
  Click("read");
  EXPECT_EQ(boxes.texts, QStringList{QString::fromStdString(link::TimeoutText())});
  // Two lines mean a single exchange: one frame sent, then a receive line with nothing after the
  // arrow. The read gives up there instead of running into a time-out for each further value,
  // which is also why there is one box.
  const QStringList lines = Window().PortLogWindow()->Lines();
  ASSERT_EQ(lines.size(), 2) << lines.join(QStringLiteral("|")).toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("-> FE ")));
  EXPECT_EQ(lines[1], QStringLiteral("<- "));
}

// The encoder's serial port is held by another program: the warning says
// so instead of leaving the user to guess whether the port exists.
TEST_F(ConfigWindowTest, APortAnotherProgramHoldsIsSaidSoInTheWarning) {
  test_support::EnvironmentGuard environment;
  const fs::path ports = work_.path() / "ports";
  fs::create_directories(ports);
  // Serial ports are looked up in this folder for the test, so COM9 can be a link to a pseudo
  // terminal and no real port is needed.
  environment.Set("TARVO_PORTS_DIR", ports.string());
  int master = -1;
  int slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  const auto close_both = [&] {
    ::close(slave);
    ::close(master);
  };
  // The port is held in two ways, as another program might. The flock belongs to this open
  // descriptor, so it conflicts with a second open even within the same process. TIOCEXCL makes
  // later opens fail with EBUSY, but not for a privileged process, where the lock alone has to
  // tell.
  ASSERT_EQ(::flock(slave, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::ioctl(slave, TIOCEXCL, nullptr), 0);
  fs::create_symlink(name, ports / "COM9");
  // The encoder is added before the window is built, so that it is in the tree. Its third line
  // names COM9, which makes the read use the serial port although an address is present.
  AddEncoder("Tal", "Enc9", "127.0.0.1\r\n\r\nCOM9\r\n3\r\n1\r\n");
  Window();
  Select(Node("Tal", "Enc9"));
  ModalBoxes boxes;
  Click("read");
  EXPECT_EQ(boxes.texts, QStringList{QStringLiteral(
                             "'COM9' kann nicht geöffnet werden ( belegt von einem anderen Programm )!")});
  // Closing the descriptors gives up both the lock and the exclusive mode, so it waits until the
  // read has met them.
  close_both();
}

TEST_F(ConfigWindowTest, WindowKeepsTurningWhileAPresetIsReadAndLogsInOrder) {
  // The delay makes the read long enough to measure: 28 exchanges at 20 ms each come to at least
  // 560 ms, above the 500 ms expected below.
  encoder_.SetReplyDelay(std::chrono::milliseconds(20));
  Window();
  Window().ShowPortLog();
  Select(Node("Berg", "Enc1", 1));
  // The notice's first showing builds what it paints with once, which an
  // instrumented build takes half a second for; the read measured is the
  // second, where only the encoder could hold the window up.
  Click("read");
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 longest_gap = 0;
  QString notice_seen;
  QTimer ticker;
  ticker.setInterval(10);
  // The ticks come only while the event loop runs, so the longest distance between two of them is
  // the longest time the window's thread was held. The notice's text is kept here because the
  // notice is hidden again once the read has ended.
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest_gap = std::max(longest_gap, now - last);
    last = now;
    if (Window().Runner().Notice().isVisible()) {
      notice_seen = Window().Runner().Notice().Text();
    }
  });
  clock.start();
  ticker.start();
  // The click returns when the read is over, and events are handled in the meantime. That is how
  // the ticker can fire inside this call.
  Click("read");
  ticker.stop();
  // A window that waited on the encoder would see one gap as long as the
  // whole read; relative to the read's length the bound holds also on a slow,
  // loaded or instrumented build.
  const qint64 elapsed = clock.elapsed();
  EXPECT_GT(elapsed, 500) << "the simulator's delay makes the read take a while";
  // Half the read: a loaded machine may hold the thread back for a while, a
  // window that waits on the encoder holds it for all of it.
  EXPECT_LT(longest_gap * 2, elapsed)
      << "the event loop stalled for " << longest_gap << " of " << elapsed << " ms";
  EXPECT_TRUE(notice_seen.startsWith(QStringLiteral("Preset wird gelesen..."))) << notice_seen.toStdString();
  EXPECT_TRUE(notice_seen.contains(QStringLiteral(" / 28"))) << notice_seen.toStdString();
  EXPECT_FALSE(Window().Runner().Notice().isVisible());

  const QStringList lines = Window().PortLogWindow()->Lines();
  // Each exchange leaves three lines, one sent and two received. Two reads of 28 exchanges give
  // 168 lines, with the sent ones at 0, 3, 6 and so on; a line logged out of turn shifts the
  // pattern and fails.
  ASSERT_EQ(lines.size(), 2 * 28 * 3);  // both reads
  for (int i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].startsWith(i % 3 == 0 ? QStringLiteral("-> ") : QStringLiteral("<- "))) << i;
  }
}

TEST_F(ConfigWindowTest, PropertiesCommandRelabelsTheEncoder) {
  Window();
  const database::NodeId enc2 = Node("Berg", "Enc2");
  Select(enc2);
  ModalBoxes boxes;
  // Installed before ShowProperties, which does not return until the dialog is closed. The handler
  // returns true for the dialog it has dealt with and false for other windows.
  boxes.other = [](QWidget* modal) {
    auto* dialog = qobject_cast<EncoderPropDlg*>(modal);
    if (dialog == nullptr) {
      return false;
    }
    auto* port = dialog->findChild<QComboBox*>(QStringLiteral("port"));
    port->setCurrentIndex(2);  // COM3
    dialog->accept();
    return true;
  };
  Window().ShowProperties();
  EXPECT_EQ(Window().TreeView().Label(enc2), QStringLiteral("Enc2 - COM3"));
  // Address and TCP port keep their lines although a serial port is now chosen; only the third
  // line changes. The label above shows the name of the connection in use.
  EXPECT_EQ(ReadFile(EncoderFile("Berg", "Enc2", "tcp.txt")),
            "127.0.0.1\r\n" + std::to_string(server_->Port()) + "\r\nCOM3\r\n3\r\n1\r\n");
}

TEST_F(ConfigWindowTest, AddressWithAPartAbove255IsRefusedAndPartialOnesAreCompletedAsPingReadsThem) {
  Window();
  const database::NodeId enc2 = Node("Berg", "Enc2");
  Select(enc2);
  const std::string before = ReadFile(EncoderFile("Berg", "Enc2", "tcp.txt"));
  ModalBoxes boxes;
  bool red = false;
  bool refused_and_open = false;
  boxes.other = [&](QWidget* modal) {
    auto* dialog = qobject_cast<EncoderPropDlg*>(modal);
    if (dialog == nullptr) {
      return false;
    }
    auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("ipAddress"));
    if (address->text() != QStringLiteral("192.168.1.300")) {
      address->setText(QStringLiteral("192.168.1.300"));
      // Taken right after typing, before OK is pressed: the field turns red by itself, not as a
      // result of the refusal.
      red = address->palette().color(QPalette::Base) == QColor(255, 0, 0);
      // OK from the event loop, so the refusal's box is answered as it comes.
      QTimer::singleShot(0, dialog, &QDialog::accept);
    } else {
      // Back here after the box: the dialog stayed open.
      refused_and_open = dialog->isVisible() && boxes.texts.size() == 1;
      dialog->reject();
    }
    return true;
  };
  Window().ShowProperties();
  EXPECT_TRUE(red);
  EXPECT_TRUE(refused_and_open);
  EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Ungültige IP-Adresse.")});
  EXPECT_EQ(ReadFile(EncoderFile("Berg", "Enc2", "tcp.txt")), before);

  // A partial address is stored as the field reads it, the reading Ping uses.
  boxes.other = [](QWidget* modal) {
    auto* dialog = qobject_cast<EncoderPropDlg*>(modal);
    if (dialog == nullptr) {
      return false;
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("ipAddress"))->setText(QStringLiteral("10..5"));
    dialog->accept();
    return true;
  };
  Window().ShowProperties();
  // An empty part and a missing part both count as 0: "10..5" has 10, nothing and 5, and no fourth
  // part, so it becomes 10.0.5.0. The label must show the completed form too, not what was typed.
  EXPECT_EQ(ReadFile(EncoderFile("Berg", "Enc2", "tcp.txt")),
            "10.0.5.0\r\n" + std::to_string(server_->Port()) + "\r\nTCP/IP\r\n3\r\n1\r\n");
  EXPECT_EQ(Window().TreeView().Label(enc2), QStringLiteral("Enc2 - 10.0.5.0"));
}

TEST_F(ConfigWindowTest, StatusBarSaysWhatWasDoneToWhichEncoder) {
  Window();
  auto* line = Find<QLabel>("lastOperation");
  ModalBoxes boxes;  // a new preset is all zeros: sent anyway when asked
  Select(Node("Berg", "Enc2", 3));
  Click("send");
  EXPECT_TRUE(line->text().startsWith(QStringLiteral("Preset 3 an Berg/Enc2 gesendet (")))
      << line->text().toStdString();
  Click("read");
  EXPECT_TRUE(line->text().startsWith(QStringLiteral("Preset 3 von Berg/Enc2 gelesen (")))
      << line->text().toStdString();

  // A failure repeats the link's first message, the cause, after what failed.
  server_->Stop();
  // Sending the zero preset may have left a box text behind. The list is emptied so that texts[0]
  // below is the first message of the failed read.
  boxes.texts.clear();
  Select(Node("Berg", "Enc1"));
  Click("read");
  ASSERT_FALSE(boxes.texts.isEmpty());
  // Only the beginning is compared, because the line ends with the time of day.
  EXPECT_TRUE(line->text().startsWith(
      QStringLiteral("Lesen der Einstellungen von Berg/Enc1 fehlgeschlagen: ") + boxes.texts[0]))
      << line->text().toStdString();
}

TEST_F(ConfigWindowTest, CancelOnTheNoticeEndsAReadOfASilentEncoderAtOnce) {
  sim::FaultPlan plan;
  plan.Add(sim::FaultRule{sim::FaultKind::kNoAck, 0, 1, INT_MAX});
  plan.Add(sim::FaultRule{sim::FaultKind::kNoAnswer, 0, 1, INT_MAX});
  encoder_.SetFaults(plan);
  frame_wait_ = std::chrono::milliseconds(30000);  // a wait nobody sits out
  Window();
  Select(Node("Berg", "Enc2", 2));
  ModalBoxes boxes;
  QString subject_shown;
  QElapsedTimer since_cancel;
  // Looks every 10 ms for the moment to cancel: the notice is visible and the simulator has
  // received a command, so the read is waiting for an answer. The elapsed timer is invalid until
  // started, which limits the key press to one.
  QTimer cancel;
  cancel.setInterval(10);
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    StatusNoticeDlg& notice = Window().Runner().Notice();
    if (!since_cancel.isValid() && notice.isVisible() && encoder_.CommandCount() >= 1) {
      subject_shown = notice.Subject();
      since_cancel.start();
      QTest::keyClick(&notice.CancelButton(), Qt::Key_Escape);
    }
  });
  cancel.start();
  Click("read");
  ASSERT_TRUE(since_cancel.isValid());
  // One second is far below the frame wait of 30 seconds, so a read that sat out its wait and
  // noticed the cancel afterwards would fail here.
  EXPECT_LT(since_cancel.elapsed(), 1000);
  EXPECT_EQ(subject_shown, QStringLiteral("Berg/Enc2"));
  EXPECT_TRUE(Window().Runner().LastOutcome().cancelled);
  // A cancel is the user's own doing and brings no warning, although the encoder was silent as
  // well.
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
  auto* line = Find<QLabel>("lastOperation");
  EXPECT_TRUE(line->text().startsWith(QStringLiteral("Lesen von Preset 2 von Berg/Enc2 abgebrochen (")))
      << line->text().toStdString();
}

// A refused connection is followed by the time-out of the first exchange:
// one box, the refusal, and the status line repeats it.
TEST_F(ConfigWindowTest, ARefusedConnectionGivesOneBoxItsCause) {
  // Nothing listens on this port, so the connection is refused at once, unlike the silent encoder,
  // which accepts it and then does not answer.
  AddEncoder("Tal", "Zu", TcpFile(static_cast<uint16_t>(test_support::ClosedLoopbackPort())));
  Window();
  Select(Node("Tal", "Zu", 1));
  ModalBoxes boxes;
  Click("read");
  ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Keine Verbindung zu '127.0.0.1/127.0.0.1'")))
      << boxes.texts[0].toStdString();
  EXPECT_TRUE(Find<QLabel>("lastOperation")->text().contains(boxes.texts[0]));
}

// The user cancels while the worker's warning is on its way to the window
// (a time-out a moment before the click): the status line says cancelled,
// and no box follows.
TEST_F(ConfigWindowTest, AWarningThatCrossesTheCancelShowsNoBox) {
  Window();
  Select(Node("Berg", "Enc1", 1));
  ModalBoxes boxes;
  // A job made for the test takes the place of a real read, which fixes the order of cancel and
  // warning. With a real encoder that order would depend on timing.
  const int result = Window().RunLinkJob(
      NoticeText::kReadingPreset, [this](MessageSink& messages, FrameLog*, ProgressNotice&) {
        // Queued, because the job runs on the worker while the runner is used from the window's
        // thread. It is posted before the warning is raised, so the window meets the cancel first.
        QMetaObject::invokeMethod(
            &Window(), [this] { Window().Runner().Cancel(); }, Qt::QueuedConnection);
        messages.ShowWarning(link::TimeoutText());
        return -1;
      });
  // The job's own result comes back unchanged; that it was cancelled is recorded separately in the
  // outcome.
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(Window().Runner().LastOutcome().cancelled);
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(Find<QLabel>("lastOperation")->text().contains(QStringLiteral("abgebrochen")))
      << Find<QLabel>("lastOperation")->text().toStdString();
}

// The status line is what a screen reader reads: the name its accessible
// interface answers is the text shown, and what it is for is its
// description.
TEST_F(ConfigWindowTest, TheStatusLineIsReadOutAsItChanges) {
  Window();
  auto* line = Find<QLabel>("lastOperation");
  ModalBoxes boxes;
  Select(Node("Berg", "Enc2", 3));
  Click("send");
  EXPECT_TRUE(line->text().startsWith(QStringLiteral("Preset 3 an Berg/Enc2 gesendet (")));
  // The interface belongs to Qt's accessibility cache and must not be deleted here.
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(line);
  ASSERT_NE(spoken, nullptr);
  // A fixed accessible name would make a screen reader say the same words after each operation, so
  // the name has to follow the text while the description stays put.
  EXPECT_EQ(spoken->text(QAccessible::Name), line->text());
  EXPECT_EQ(spoken->text(QAccessible::Description), QStringLiteral("Letzter Vorgang"));
}

// With the English catalogue the link's messages are English too.
TEST_F(ConfigWindowTest, TheLinksMessagesComeInTheWindowsLanguage) {
  sim::FaultPlan plan;
  plan.Add(sim::FaultRule{sim::FaultKind::kNoAck, 0, 1, INT_MAX});
  plan.Add(sim::FaultRule{sim::FaultKind::kNoAnswer, 0, 1, INT_MAX});
  encoder_.SetFaults(plan);
  const QByteArray saved = qgetenv("LANGUAGE");
  // The language has to be set before the translation is installed, and both before the window is
  // built, so that its texts and the link's messages come from the catalogue.
  qputenv("LANGUAGE", "en_GB:en");
  QCoreApplication& application = *QCoreApplication::instance();
  ASSERT_EQ(controls::InstallTranslation(application), QStringLiteral("en"));
  Window();
  Select(Node("Berg", "Enc1", 1));
  ModalBoxes boxes;
  Click("read");
  EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("No answer from the device ( timeout )!")});
  EXPECT_TRUE(Find<QLabel>("lastOperation")->text().contains(QStringLiteral("No answer from the device")))
      << Find<QLabel>("lastOperation")->text().toStdString();
  // The window goes first, so that none is alive while its translators are removed. The
  // translators are children of the application and would otherwise outlast this test and turn the
  // German texts expected by later ones into English.
  window_.reset();
  for (QTranslator* translator : application.findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  qputenv("LANGUAGE", saved);
}

// A newcomer's empty database says where to begin; a refused location name
// comes back in the dialog to be mended.
TEST_F(ConfigWindowTest, AnEmptyDatabaseSaysHowToBeginAndARefusedNameIsKept) {
  // Removes what SetUp created but keeps the folder itself: the database is there and empty.
  fs::remove_all(work_.path() / "LocationData");
  fs::create_directories(work_.path() / "LocationData");
  Window();
  EXPECT_TRUE(Find<QLabel>("lastOperation")->text().contains(QStringLiteral("Neuer Standort")))
      << Find<QLabel>("lastOperation")->text().toStdString();

  // Typed: a name with a slash. It cannot be confirmed and stays to be
  // mended, the reason under it; mended, it is taken.
  QString label_refused;
  // Starts as true, the opposite of what is expected, so the test also fails if the dialog was not
  // reached at all.
  bool ok_refused = true;
  QString kept;
  QTimer answer;
  answer.setInterval(5);
  // NewLocation blocks in its dialog, so the typing has to come from a timer. Until the dialog is
  // the active modal window the ticks do nothing; afterwards the empty label_refused marks the one
  // pass that does the work.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      return;
    }
    auto* field = dialog->findChild<QLineEdit*>();
    QPushButton* confirm = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    if (label_refused.isEmpty()) {
      field->setText(QStringLiteral("Berg/Nord"));
      // Return is the way round a disabled OK button, so it is pressed on the refused name. The
      // label, button and text read next belong to a dialog that must still be open.
      QTest::keyClick(field, Qt::Key_Return);
      label_refused = dialog->labelText();
      ok_refused = confirm->isEnabled();
      kept = dialog->textValue();
      field->setText(QStringLiteral("Berg Nord"));
      confirm->click();
    }
  });
  answer.start();
  Window().NewLocation();
  answer.stop();
  EXPECT_FALSE(ok_refused);
  EXPECT_EQ(kept, QStringLiteral("Berg/Nord"));
  // The line break after the prompt shows that something was added below it; the wording of the
  // reason is left open.
  EXPECT_TRUE(label_refused.startsWith(QStringLiteral("Name des Standorts:\n")))
      << label_refused.toStdString();
  EXPECT_TRUE(fs::is_directory(work_.path() / "LocationData" / "Berg Nord"));
}

TEST(OperationStatusLine, EachOperationAndEnding) {
  // Preset number 0 stands for the encoder itself, as in the lines about settings and clock. The
  // time is fixed so that whole lines can be compared.
  const OperationSubject preset{QStringLiteral("Hochberg/Enc1"), 3};
  const OperationSubject encoder{QStringLiteral("Hochberg/Enc1"), 0};
  const QTime at(14, 2, 11);
  struct Row {
    NoticeText text;
    OperationSubject subject;
    RunOutcome outcome;
    const char* message;
    const char* line;
  };
  // The result comes first, 0 for success and -1 otherwise, then whether it was cancelled, then
  // the values done and their total. Only a cancelled write states the count: 12 of 28 is named
  // because those values are already in the encoder, while a read cancelled at 5 of 28 leaves it
  // out.
  const RunOutcome done{0, false, 28, 28};
  const Row rows[] = {
      {NoticeText::kWritingPreset, preset, done, "", "Preset 3 an Hochberg/Enc1 gesendet (14:02:11)"},
      {NoticeText::kReadingPreset, preset, done, "", "Preset 3 von Hochberg/Enc1 gelesen (14:02:11)"},
      {NoticeText::kWritingDevice, encoder, done, "", "Einstellungen an Hochberg/Enc1 gesendet (14:02:11)"},
      {NoticeText::kWritingClock, encoder, {0, false, 0, 0}, "", "Uhr von Hochberg/Enc1 gestellt (14:02:11)"},
      {NoticeText::kReadingDevice,
       encoder,
       {-1, false, 3, 20},
       "Keine Antwort!",
       "Lesen der Einstellungen von Hochberg/Enc1 fehlgeschlagen: Keine Antwort! (14:02:11)"},
      {NoticeText::kWritingPreset,
       preset,
       {-1, true, 12, 28},
       "",
       "Senden von Preset 3 an Hochberg/Enc1 abgebrochen: 12 von 28 Werten geschrieben (14:02:11)"},
      {NoticeText::kReadingPreset,
       preset,
       {-1, true, 5, 28},
       "",
       "Lesen von Preset 3 von Hochberg/Enc1 abgebrochen (14:02:11)"},
      // The clock is one exchange: nothing to count.
      {NoticeText::kWritingClock,
       encoder,
       {-1, true, 0, 0},
       "",
       "Stellen der Uhr von Hochberg/Enc1 abgebrochen (14:02:11)"},
      {NoticeText::kReadingClock,
       encoder,
       {-1, false, 0, 0},
       "",
       "Lesen der Uhr von Hochberg/Enc1 fehlgeschlagen (14:02:11)"},
  };
  // An empty message also drops the colon, as the failed clock reading shows: "fehlgeschlagen" is
  // followed directly by the time.
  for (const Row& row : rows) {
    EXPECT_EQ(OperationStatusLine(row.text, row.subject, row.outcome, QString::fromUtf8(row.message), at),
              QString::fromUtf8(row.line));
  }
}

TEST_F(ConfigWindowTest, EnterAndEscapeNeverEndTheProgramQuitDoesAndSaves) {
  Window();
  Select(Node("Berg", "Enc2", 6));
  Window().TreeView().setFocus();
  for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(&Window().TreeView(), static_cast<Qt::Key>(key));
    // Lets a close that was merely queued take place before visibility is checked.
    QApplication::processEvents();
    EXPECT_TRUE(Window().isVisible()) << key;
  }
  // Changed only after the keys were pressed, so the value found in the file must have been
  // written by quitting.
  Window().Records().preset.MaxDeviation = 71.5;
  auto* quit = Window().findChild<QAction*>(QStringLiteral("quit"));
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit->trigger();
  EXPECT_FALSE(Window().isVisible());
  const std::string saved = ReadFile(EncoderFile("Berg", "Enc2", "Preset-6.dat"));
  // The size is asserted first because a span of fixed size may only be built over exactly that
  // many bytes.
  ASSERT_EQ(saved.size(), device::kPresetRecordSize);
  EXPECT_EQ(device::PresetRecord::FromBytes(std::span<const uint8_t, device::kPresetRecordSize>(
                                                reinterpret_cast<const uint8_t*>(saved.data()), saved.size()))
                .MaxDeviation,
            71.5);
}

TEST_F(ConfigWindowTest, DatabaseEditsFromTheTreeMenu) {
  Window();
  ModalBoxes boxes;
  // The names are used up in order, one for each input dialog: "../x" goes to the first
  // NewLocation, "Gipfel" to the second.
  boxes.inputs << QStringLiteral("../x") << QStringLiteral("Gipfel");
  Window().NewLocation();
  // Taken from LocationData, "../x" would lead to a folder x directly in the work folder, so that
  // is where the check looks.
  EXPECT_FALSE(fs::exists(work_.path() / "x"));
  ASSERT_EQ(boxes.texts.size(), 2);
  EXPECT_EQ(boxes.texts[1].toStdString(),
            database::NameProblemText(database::NameProblem::kLeavesFolder, "../x").German());
  Window().NewLocation();
  EXPECT_TRUE(fs::is_directory(work_.path() / "LocationData" / "Gipfel"));
  EXPECT_EQ(Selected(), Node("Gipfel"));

  // A new encoder asks for its connection at once; cancelling keeps the folder.
  boxes.other = [](QWidget* modal) {
    if (auto* dialog = qobject_cast<EncoderPropDlg*>(modal)) {
      dialog->reject();
      return true;
    }
    return false;
  };
  boxes.inputs << QStringLiteral("Enc-9") << QStringLiteral("Enc9");
  // "Enc-9" is refused and must leave no folder; the second call takes "Enc9" from the list.
  Window().NewEncoder(Node("Gipfel"));
  EXPECT_FALSE(fs::exists(work_.path() / "LocationData" / "Gipfel" / "Enc-9"));
  Window().NewEncoder(Node("Gipfel"));
  EXPECT_TRUE(fs::is_directory(work_.path() / "LocationData" / "Gipfel" / "Enc9"));
  EXPECT_EQ(Selected(), Node("Gipfel", "Enc9"));

  boxes.inputs << QStringLiteral("Enc10");
  // Renaming moves the folder on disk, and the selection stays with the encoder under its new
  // name. The node is looked up afresh by that name.
  Window().RenameNode(Node("Gipfel", "Enc9"));
  EXPECT_TRUE(fs::is_directory(work_.path() / "LocationData" / "Gipfel" / "Enc10"));
  EXPECT_EQ(Selected(), Node("Gipfel", "Enc10"));

  // Removal asks first and never deletes for good; where the desktop has no
  // trash the folder stays and the user is told.
  boxes.answer_yes = false;
  Window().RemoveNode(Node("Gipfel", "Enc10"));
  EXPECT_TRUE(fs::is_directory(work_.path() / "LocationData" / "Gipfel" / "Enc10"));
}

// Qt draws some boxes' buttons itself; in the German program they are German.
TEST_F(ConfigWindowTest, QtsOwnButtonsAreGermanInTheGermanProgram) {
  const QByteArray saved = qgetenv("LANGUAGE");
  qputenv("LANGUAGE", "de_DE:de");
  QCoreApplication& application = *QCoreApplication::instance();
  EXPECT_EQ(controls::InstallTranslation(application), QStringLiteral("de"));
  Window();
  ModalBoxes boxes;
  boxes.answer_yes = false;
  Window().RemoveNode(Node("Tal"));
  ASSERT_EQ(boxes.button_texts.size(), 1);
  QStringList labels = boxes.button_texts[0];
  // The ampersand marks the keyboard shortcut within a label and is not part of the word.
  for (QString& label : labels) {
    label.remove(QLatin1Char('&'));
  }
  // The order of the buttons depends on the platform's style, so the labels are sorted before they
  // are compared.
  labels.sort();
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
  EXPECT_TRUE(fs::is_directory(work_.path() / "LocationData" / "Tal"));
  // As in the English tests, the window goes before the translators, and these go before the next
  // test starts.
  window_.reset();
  for (QTranslator* translator : application.findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  qputenv("LANGUAGE", saved);
}

TEST_F(ConfigWindowTest, PresetThatCannotBeSavedKeepsItsSelectionAndSaysWhy) {
  Window();
  const database::NodeId preset = Node("Berg", "Enc1", 4);
  Select(preset);
  // A folder where the preset file should be makes every save fail, also for root.
  fs::create_directories(EncoderFile("Berg", "Enc1", "Preset-4.dat"));
  ModalBoxes boxes;
  // Leaving preset 4 tries to save it. As that fails, the selection must return, or the unsaved
  // values would be lost with the move to preset 5.
  Select(Node("Berg", "Enc1", 5));
  EXPECT_EQ(Selected(), preset);
  ASSERT_EQ(boxes.texts.size(), 1);
  // The reason after the colon comes from the failed save and may differ between systems, so only
  // the fixed part is compared.
  EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Preset kann nicht gespeichert werden: ")))
      << boxes.texts[0].toStdString();
}

TEST_F(ConfigWindowTest, ClosingSavesTheNodeShownUnlessItsPageRefuses) {
  Window();
  Select(Node("Berg", "Enc2", 6));
  Window().Records().preset.MaxDeviation = 72.5;
  EXPECT_TRUE(Window().close());
  const std::string saved = ReadFile(EncoderFile("Berg", "Enc2", "Preset-6.dat"));
  ASSERT_EQ(saved.size(), device::kPresetRecordSize);
  EXPECT_EQ(device::PresetRecord::FromBytes(std::span<const uint8_t, device::kPresetRecordSize>(
                                                reinterpret_cast<const uint8_t*>(saved.data()), saved.size()))
                .MaxDeviation,
            72.5);

  // Closing only hides the window; the same object is shown again for the second half.
  Window().show();
  Select(Node("Berg", "Enc1"));
  // A lone minus sign is not a number, so the page refuses to be left and the close is called off.
  Find<QLineEdit>("sensitivity")->setText(QStringLiteral("-"));
  ModalBoxes boxes;
  EXPECT_FALSE(Window().close());
  EXPECT_TRUE(Window().isVisible());
  EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Geben Sie bitte eine Zahl ein.")});
  // A valid number goes back in, so the window is not left with a page that refuses to close.
  Find<QLineEdit>("sensitivity")->setText(QStringLiteral("1.5"));
}

TEST_F(ConfigWindowTest, ServiceModeOpensTheMeasurementOfThePresetsEncoder) {
  Window();
  Select(Node("Berg", "Enc1", 2));
  // isHidden asks about the button itself, whether or not its parents are on screen at the moment.
  EXPECT_TRUE(Find<QPushButton>("dynamicData")->isHidden());
  WriteFile(work_.path() / "setup.txt", "");
  Select(Node("Berg", "Enc1", 3));
  ASSERT_FALSE(Find<QPushButton>("dynamicData")->isHidden());

  ModalBoxes boxes;
  bool measured = false;
  // Called repeatedly while the dialog is open. It starts the measurement once, when the dialog is
  // idle and no command has been sent, then lets it run until the encoder has counted four
  // commands, which takes more than a single query. Counting on encoder_ also shows that the
  // selected preset's encoder is the one measured.
  boxes.other = [&](QWidget* modal) {
    auto* dialog = qobject_cast<measure::CModulationDlg*>(modal);
    if (dialog == nullptr) {
      return false;
    }
    // Started against the encoder of the selected preset, it polls until stopped.
    if (dialog->CurrentState() == measure::CModulationDlg::State::kIdle && encoder_.CommandCount() == 0) {
      dialog->Start();
    } else if (encoder_.CommandCount() >= 4) {
      measured = true;
      dialog->reject();
    }
    return true;
  };
  Click("dynamicData");
  // Guards against a dialog that did not open or closed early; the click would then return without
  // a measurement.
  EXPECT_TRUE(measured);
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(ConfigWindowTest, EnglishTextsComeFromTheTranslation) {
  const QByteArray saved = qgetenv("LANGUAGE");
  qputenv("LANGUAGE", "en_GB:en");
  QCoreApplication& application = *QCoreApplication::instance();
  EXPECT_EQ(controls::InstallTranslation(application), QStringLiteral("en"));
  Window();
  Select(Node("Berg", "Enc1"));
  EXPECT_EQ(TabTexts(), (QStringList{"Settings", "Realtime Clock", "Interfaces", "Schedule"}));
  // The shortcut marker is taken out first, so the catalogue may place it on any letter.
  EXPECT_EQ(Find<QPushButton>("read")->text().remove(QLatin1Char('&')), QStringLiteral("Read"));
  EXPECT_EQ(Find<QPushButton>("send")->text().remove(QLatin1Char('&')), QStringLiteral("Update"));
  window_.reset();
  for (QTranslator* translator : application.findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  qputenv("LANGUAGE", saved);
}

}  // namespace
}  // namespace tarvo::shell
