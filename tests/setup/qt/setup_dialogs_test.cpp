// The send and connection-test dialogs against the simulated encoder on a
// pseudo-terminal: their workers run on threads of their own and the dialogs
// keep their event loop turning meanwhile.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/qt/port_log.h"
#include "protocol/command_text.h"
#include "setup/qt/check_conn.h"
#include "setup/qt/data_com.h"
#include "setup/qt/setup_main_dlg.h"
#include "setup/sim_fixture.h"
#include "setup/store/qt/settings_store.h"
#include "support/temporary_folder.h"
#include "support/window_test_support.h"

namespace tarvo::setup {
namespace {

using test_support::ModalBoxes;
using test_support::WaitFor;

constexpr int kWaitMs = 20000;

// A plain copy of one dialog line. With std::string and a defaulted comparison, whole lists can be
// compared with EXPECT_EQ and can outlive the dialog they were taken from.
struct ShownLine {
  std::string text;
  LineImage image;
  bool operator==(const ShownLine&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so a failed comparison of two line
// lists prints text and image number rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const ShownLine& line) {
  return out << '"' << line.text << "\" image " << static_cast<int>(line.image);
}

// Takes a snapshot by value. The main-window test keeps its copy after the dialog has closed, and
// a later run in the same dialog does not change a list taken earlier.
std::vector<ShownLine> Shown(const DataCom& dialog) {
  std::vector<ShownLine> lines;
  for (const auto& line : dialog.Lines()) {
    lines.push_back(ShownLine{line.text.toStdString(), line.image});
  }
  return lines;
}

class SetupDialogsTest : public test_support::SimulatorFixture {
 protected:
  // Runs before a test builds any dialog. Tests that need another port or a longer timeout
  // overwrite these two values first and construct their dialog afterwards.
  void SetUp() override {
    ASSERT_EQ(store_.WriteText("ComPort", kPortName), 0);
    // A silent encoder costs this much per read.
    ASSERT_EQ(store_.WriteNumber("AckTimeout", 150), 0);
  }

  // Shortens only the wait for an answer; the other members of TestTiming keep their defaults.
  static TestTiming QuickTest() {
    TestTiming timing;
    timing.answer_wait = std::chrono::milliseconds(5);
    return timing;
  }

  // Ticks the groups and "ACK Frame lesen", presses "Senden" and waits until
  // the buttons come back.
  static bool SendAndWait(DataCom& dialog, std::initializer_list<int> groups, bool read_ack) {
    // Only ticks boxes. A group ticked by an earlier call on the same dialog stays ticked, so the
    // caller has to untick it before a second run.
    for (int group : groups) {
      dialog.GroupBox(group).setChecked(true);
    }
    dialog.AckBox().setChecked(read_ack);
    dialog.SendButton().click();
    // An idle dialog already meets both conditions, so this relies on click() having put the
    // dialog into its sending state before it returns.
    return WaitFor([&] { return dialog.SendButton().isEnabled() && !dialog.Sending(); }, kWaitMs);
  }

  // The order of these two members matters: the store's path is built from the folder, and on
  // destruction the store goes before the folder does.
  test_support::TemporaryFolder work_{"tarvo-setup-dialogs"};
  QtSettingsStore store_{work_.File("TarvoSetup.conf")};
};

TEST_F(SetupDialogsTest, SendingTheRelaysListsTenLinesAndReachesTheEncoder) {
  StartEncoder(0);
  AssignmentTable table;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // Neighbouring slots differ in function and parameter: slot 3 gets {3, 1}, slot 9 gets {9, 1}.
    // Slots 10 and 11 are filled too, yet only ten lines and ten frames are expected, so they must
    // not be sent.
    table.SetSlot(GROUP_RELAIS, slot, Slot{slot % 10, slot % 2});
  }
  // Declared before the dialog so that it is destroyed after it: the dialog is given a pointer to
  // this log's feed.
  controls::PortLog port_log(controls::PortLogKind::kSetup);
  port_log.ShowLog();
  DataCom dialog(table, store_, Quick(), &port_log.Feed());
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Daten Senden"));
  ASSERT_TRUE(SendAndWait(dialog, {GROUP_RELAIS}, true));

  std::vector<ShownLine> expected;
  for (int slot = 1; slot <= 10; ++slot) {
    expected.push_back({"Sende Relais #" + std::to_string(slot) + "...OK ---  ACK OK", LineImage::kAckOk});
  }
  EXPECT_EQ(Shown(dialog), expected);
  EXPECT_TRUE(dialog.CloseButton().isEnabled());

  // The frames: one message per relay, each acknowledged, in the port log
  // as "-> " and "<- " lines.
  const auto received = encoder_side_.Received();
  ASSERT_EQ(received.size(), 10u);
  for (size_t slot = 0; slot < 10; ++slot) {
    const int index = static_cast<int>(slot % 10);
    char text[64];
    // The relay number is counted from 1 and written in hex, as are the function's code and the
    // parameter. For slot 9 the message ends in "81,a,", the code of function 9, and "1".
    std::snprintf(text, sizeof text, "2d,06,4d,49,81,%zx,%x,%zx", slot + 1,
                  FunctionAt(GROUP_RELAIS, index)->code, slot % 2);
    const auto message = protocol::ParseCommandText(text);
    ASSERT_TRUE(message.has_value());
    const auto& frame = received[slot];
    // Compares only the message inside the frame, leaving out the 5 bytes before it and the 3
    // bytes after it.
    EXPECT_EQ(test_support::Bytes(frame.begin() + 5, frame.end() - 3), *message) << "relay #" << slot + 1;
  }
  // The log can fill after the dialog's buttons are back, hence a wait of its own. Ten relays with
  // one frame out and one answer each make 20 lines.
  ASSERT_TRUE(WaitFor([&] { return port_log.Lines().size() == 20; }, 2000)) << port_log.Lines().size();
  for (qsizetype i = 0; i < 20; ++i) {
    // Even lines are sent frames and odd lines are answers, so this also checks that every relay
    // was answered before the next one was sent.
    EXPECT_TRUE(
        port_log.Lines()[i].startsWith(i % 2 == 0 ? QStringLiteral("-> FE ") : QStringLiteral("<- FE ")))
        << port_log.Lines()[i].toStdString();
  }
}

TEST_F(SetupDialogsTest, NoGroupTickedDoesNothing) {
  StartEncoder(0);
  DataCom dialog(AssignmentTable(), store_, Quick(), nullptr);
  dialog.show();
  dialog.AckBox().setChecked(true);
  dialog.SendButton().click();
  // Checked straight after the click, before the event loop turns, so a run that was started and
  // quickly ended would not slip through.
  EXPECT_FALSE(dialog.Sending());
  EXPECT_TRUE(dialog.SendButton().isEnabled());
  QApplication::processEvents();
  EXPECT_TRUE(dialog.Lines().empty());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(encoder_->CommandCount(), 0);
}

// Two groups are ticked, which would give 8 + 12 lines on a working port. The single expected line
// shows that a failed open ends the run before the first slot.
TEST_F(SetupDialogsTest, APortThatCannotOpenGivesItsOneLine) {
  MapToNothing("COM7");
  ASSERT_EQ(store_.WriteText("ComPort", "COM7"), 0);
  DataCom dialog(AssignmentTable(), store_, Quick(), nullptr);
  dialog.show();
  ASSERT_TRUE(SendAndWait(dialog, {GROUP_LED, GROUP_INPUT}, true));
  EXPECT_EQ(Shown(dialog),
            (std::vector<ShownLine>{{"COM Port kann nicht geöffnet werden.", LineImage::kFailure}}));
}

// Both dialogs say why when another program holds the port.
TEST_F(SetupDialogsTest, APortAnotherProgramHoldsIsSaidSo) {
  MapToHeldPort("COM9");
  ASSERT_EQ(store_.WriteText("ComPort", "COM9"), 0);
  DataCom sender(AssignmentTable(), store_, Quick(), nullptr);
  sender.show();
  ASSERT_TRUE(SendAndWait(sender, {GROUP_LED}, false));
  EXPECT_EQ(Shown(sender), (std::vector<ShownLine>{{"COM Port kann nicht geöffnet werden ( belegt von einem "
                                                    "anderen Programm ).",
                                                    LineImage::kFailure}}));
  sender.close();
  // Reads the same stored port as the send dialog. Showing it starts the test, so there is no
  // button to press; "Nochmal" becoming enabled marks the end.
  CheckConn tester(store_, Quick(), QuickTest());
  tester.show();
  ASSERT_TRUE(WaitFor([&] { return tester.AgainButton().isEnabled(); }, kWaitMs));
  EXPECT_EQ(tester.Status(),
            QStringLiteral("COM Port kann nicht geöffnet werden ( belegt von einem anderen Programm )!"));
  tester.DoneButton().click();
}

TEST_F(SetupDialogsTest, ASilentEncoderEndsEveryLineInATimeout) {
  sim::EncoderOptions options;
  // The encoder still runs and the port opens; it just sends no acknowledgement. That separates
  // this case from a port that cannot be opened.
  options.acknowledge = false;
  StartEncoder(0, options);
  DataCom dialog(AssignmentTable(), store_, Quick(), nullptr);
  dialog.show();
  ASSERT_TRUE(SendAndWait(dialog, {GROUP_LED}, true));
  const auto lines = Shown(dialog);
  // LED #1 is among the eight lines although the main window shows its row disabled: what is sent
  // does not follow from which rows can be edited.
  ASSERT_EQ(lines.size(), 8u);
  for (size_t slot = 0; slot < lines.size(); ++slot) {
    EXPECT_EQ(lines[slot], (ShownLine{"Sende LED #" + std::to_string(slot + 1) + "...OK  ---  Timeout!",
                                      LineImage::kFailure}));
  }
  // A second run shows only its own lines.
  dialog.GroupBox(GROUP_LED).setChecked(false);
  // Without reading acknowledgements a line stops at "OK" and keeps the image kUnderWay, since
  // nothing came back that could confirm it.
  ASSERT_TRUE(SendAndWait(dialog, {GROUP_INPUT}, false));
  EXPECT_EQ(Shown(dialog).size(), 12u);
  EXPECT_EQ(Shown(dialog).back(), (ShownLine{"Sende Input #12...OK", LineImage::kUnderWay}));
}

TEST_F(SetupDialogsTest, ClosingWhileSendingStopsTheRunBeforeTheDialogGoes) {
  sim::EncoderOptions options;
  options.acknowledge = false;
  StartEncoder(0, options);
  // Stretches the run so that the close lands in the middle of it. LEDs, relays and inputs make 8
  // + 10 + 12 = 30 slots, and at 400 ms each they would take about 12 seconds.
  ASSERT_EQ(store_.WriteNumber("AckTimeout", 400), 0);
  auto dialog = std::make_unique<DataCom>(AssignmentTable(), store_, Quick(), nullptr);
  dialog->show();
  dialog->GroupBox(GROUP_LED).setChecked(true);
  dialog->GroupBox(GROUP_RELAIS).setChecked(true);
  dialog->GroupBox(GROUP_INPUT).setChecked(true);
  dialog->AckBox().setChecked(true);
  dialog->SendButton().click();
  // The first line proves that the worker is under way. Closing earlier could miss the case this
  // test is about.
  ASSERT_TRUE(WaitFor([&] { return !dialog->Lines().empty(); }, kWaitMs));
  EXPECT_FALSE(dialog->CloseButton().isEnabled());

  dialog->close();
  // Still there until the run has stopped, then gone, long before 30 slots.
  EXPECT_TRUE(dialog->isVisible());
  // WaitFor has to keep the event loop turning here, because the dialog hides itself only once it
  // has learned that the run is over.
  ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }, kWaitMs));
  EXPECT_FALSE(dialog->Sending());
  EXPECT_LT(dialog->Lines().size(), 30u);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  dialog.reset();
}

TEST_F(SetupDialogsTest, DestroyingTheDialogWhileSendingWaitsForTheWorker) {
  StartEncoder(0);
  auto dialog = std::make_unique<DataCom>(AssignmentTable(), store_, Quick(), nullptr);
  dialog->show();
  dialog->GroupBox(GROUP_INPUT).setChecked(true);
  dialog->SendButton().click();
  ASSERT_TRUE(WaitFor([&] { return !dialog->Lines().empty(); }, kWaitMs));
  // Destroys the dialog with the worker still running. The destructor has to stop the worker and
  // wait for it, or the thread would go on using a dialog that is gone.
  dialog.reset();
  // Reports the worker queued before it stopped die with the dialog.
  QApplication::processEvents();
  // All inputs would make 12 commands; fewer show that the run was cut short and not merely waited
  // out.
  EXPECT_LT(encoder_->CommandCount(), 12);
}

TEST_F(SetupDialogsTest, SendFromTheMainWindowSendsTheEditedPageAndLogsWhileTheLogIsShown) {
  StartEncoder(0);
  SetupWindowOptions options;
  options.store = &store_;
  options.working_directory.clear();
  options.link_timing = Quick();
  COrvelSetupDlg window(options);
  window.show();
  window.ShowPortLog();
  window.Tabs().setCurrentIndex(GROUP_INPUT);
  window.FunctionList(5).setCurrentIndex(6);  // "Operation Mode", code 11
  window.ParameterField(5).setValue(3);

  ModalBoxes boxes;
  std::vector<ShownLine> lines;
  bool started = false;
  // Called again and again while a dialog is open. The first call ticks the group and starts the
  // run, later calls do nothing until Sending() ends, and then the lines are copied and the dialog
  // is closed.
  boxes.other = [&](QWidget* modal) {
    auto* dialog = qobject_cast<DataCom*>(modal);
    if (dialog == nullptr) {
      return false;
    }
    if (!started) {
      started = true;
      dialog->GroupBox(GROUP_INPUT).setChecked(true);
      dialog->SendButton().click();
    } else if (!dialog->Sending()) {
      lines = Shown(*dialog);
      dialog->CloseButton().click();
    }
    return true;
  };
  // Does not return until the modal dialog has closed, which is why `lines` can be read on the
  // next line.
  window.findChild<QPushButton*>(QStringLiteral("send"))->click();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[5].text, "Sende Input #6...OK");
  // Without "ACK Frame lesen" the last line is shown once the frame is
  // written, which can be before the encoder has taken it in.
  EXPECT_TRUE(WaitFor([&] { return encoder_side_.Received().size() >= 12; }, kWaitMs));
  const auto received = encoder_side_.Received();
  ASSERT_EQ(received.size(), 12u);
  // Input #6 with code 11 and parameter 3: in hex "6,b,3".
  EXPECT_EQ(test_support::Bytes(received[5].begin() + 5, received[5].end() - 3),
            protocol::ParseCommandText("2d,06,4d,49,82,6,b,3").value());
  // The edit was made only in the row's controls, with no tab change and no save. Finding it in
  // the table shows that "Senden" stores the visible page first.
  EXPECT_EQ(window.Table().GetSlot(GROUP_INPUT, 5), (Slot{6, 3}));
  ASSERT_NE(window.PortLogWindow(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return window.PortLogWindow()->Lines().size() == 12; }, kWaitMs));

  // Hidden with its close box, the log takes no more lines.
  window.PortLogWindow()->close();
  // Lets the handler above start a second run in the new dialog. If the closed log still took
  // lines, it would hold 24 afterwards and not 12.
  started = false;
  window.findChild<QPushButton*>(QStringLiteral("send"))->click();
  QApplication::processEvents();
  EXPECT_EQ(window.PortLogWindow()->Lines().size(), 12);
}

TEST_F(SetupDialogsTest, ConnectionTestFindsTheEncoderAt19200AndStoresTheSpeed) {
  StartEncoder(19200);
  // A wrong speed is stored on purpose: the test has to find 19200 by itself and replace this
  // value.
  ASSERT_EQ(store_.WriteText("Speed", "9600"), 0);
  CheckConn dialog(store_, Quick(), QuickTest());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("COM Test"));
  dialog.show();
  // Starts on opening, with both buttons off.
  EXPECT_FALSE(dialog.AgainButton().isEnabled());
  EXPECT_FALSE(dialog.DoneButton().isEnabled());
  ASSERT_TRUE(WaitFor([&] { return dialog.AgainButton().isEnabled(); }, kWaitMs));
  EXPECT_EQ(dialog.Status(),
            QStringLiteral("Coder sendet ACK Frame. Port Geschwindogkeit ist '19200' Baud. "));
  EXPECT_TRUE(dialog.DoneButton().isEnabled());
  EXPECT_EQ(store_.ReadText("Speed"), "19200");

  // "Nochmal" runs again and ends the same way; the close box never closes.
  dialog.AgainButton().click();
  EXPECT_FALSE(dialog.AgainButton().isEnabled());
  // Tried while the second test runs: neither the close box nor reject(), which is what Escape
  // calls, may hide the dialog then.
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  dialog.reject();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_TRUE(WaitFor([&] { return dialog.AgainButton().isEnabled(); }, kWaitMs));
  EXPECT_EQ(dialog.Status(),
            QStringLiteral("Coder sendet ACK Frame. Port Geschwindogkeit ist '19200' Baud. "));
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  dialog.DoneButton().click();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SetupDialogsTest, ConnectionTestWithoutAPortSaysSoAtOnce) {
  MapToNothing("COM8");
  ASSERT_EQ(store_.WriteText("ComPort", "COM8"), 0);
  CheckConn dialog(store_, Quick(), QuickTest());
  dialog.show();
  ASSERT_TRUE(WaitFor([&] { return dialog.AgainButton().isEnabled(); }, kWaitMs));
  EXPECT_EQ(dialog.Status(), QStringLiteral("COM Port kann nicht geöffnet werden!"));
  // A test that could not open its port leaves the store alone: no speed was written, not even a
  // default one.
  EXPECT_EQ(store_.ReadText("Speed"), std::nullopt);
  // Escape closes it once no test runs.
  dialog.reject();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SetupDialogsTest, ConnectionTestFromTheMainWindowUsesTheStoredPort) {
  StartEncoder(0);
  SetupWindowOptions options;
  options.store = &store_;
  options.working_directory.clear();
  options.link_timing = Quick();
  options.test_timing = QuickTest();
  COrvelSetupDlg window(options);
  window.show();
  ModalBoxes boxes;
  QString result;
  boxes.other = [&](QWidget* modal) {
    auto* dialog = qobject_cast<CheckConn*>(modal);
    if (dialog == nullptr) {
      return false;
    }
    // The handler is called repeatedly while the test runs. It leaves the dialog alone until
    // "done" is enabled, as the result is not in the status line before that.
    if (dialog->DoneButton().isEnabled()) {
      result = dialog->Status();
      dialog->DoneButton().click();
    }
    return true;
  };
  window.findChild<QPushButton*>(QStringLiteral("comTest"))->click();
  EXPECT_EQ(result, QStringLiteral("Coder sendet ACK Frame. Port Geschwindogkeit ist '9600' Baud. "));
  // Nothing had stored a speed before, so this value can only come from the test.
  EXPECT_EQ(store_.ReadText("Speed"), "9600");
}

}  // namespace
}  // namespace tarvo::setup
