// The measurement dialog against the in-process encoder simulator: buttons
// and states, what goes over the line, failures, and closing while the
// worker is still inside an exchange.
#include "config/measure/qt/modulation_dlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/link/link_messages.h"
#include "config/measure/measure_test_support.h"
#include "config/measure/qt/level_meter.h"
#include "config/measure/qt/qt_printers.h"
#include "config/measure/qt/trend_chart.h"

namespace tarvo::measure {
namespace {

using link::TimeoutText;
using ::tarvo::test_support::RecordingSink;
using test_support::HookedLog;
using test_support::SentRequests;
using test_support::SimulatedEncoder;
using State = CModulationDlg::State;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// An upper limit in milliseconds, not a delay: the waits return as soon as their condition holds.
constexpr int kWaitMs = 10000;

// Shows warnings the way the programs do: on the UI thread, the calling
// worker blocked until it is done.
class UiThreadSink : public MessageSink {
 public:
  // Must be called from a worker. A blocking queued call made on the UI thread itself would
  // deadlock, and the worker stays blocked until the UI thread processes events.
  void ShowWarning(std::string_view text) override {
    const std::string copy(text);
    QMetaObject::invokeMethod(
        qApp, [this, copy] { warnings_.push_back(copy); }, Qt::BlockingQueuedConnection);
  }
  // Needs no lock because the list is also filled on the UI thread.
  const Strings& Warnings() const { return warnings_; }  // UI thread only

 private:
  Strings warnings_;
};

class ModulationDlgTest : public ::testing::Test {
 protected:
  // Without a sink of its own the dialog reports to sink_. The dialog keeps using the sink and the
  // log while its worker runs, so both must outlive it; a dialog held in a local variable is
  // destroyed before the fixture's members.
  std::unique_ptr<CModulationDlg> MakeDialog(const link::ConnectionSettings& connection,
                                             MessageSink* messages = nullptr) {
    auto dialog = std::make_unique<CModulationDlg>(connection, link::LineProfile{},
                                                   messages != nullptr ? *messages : sink_, &log_);
    // Short timings and pacing are set before any Start, so the first run already uses them.
    dialog->SetLinkTimings(test_support::ShortTimings());
    dialog->SetPacing(10ms, 50ms);
    dialog->show();
    return dialog;
  }

  static bool WaitState(const CModulationDlg& dialog, State state) {
    // qWaitFor keeps processing events, which the dialog needs to learn that its worker has ended.
    // A plain sleep would leave the state unchanged.
    return QTest::qWaitFor([&] { return dialog.CurrentState() == state; }, kWaitMs);
  }

  // The text must match exactly, including the ampersand of the keyboard shortcut, as in "S&top".
  static QPushButton* Button(CModulationDlg& dialog, const QString& text) {
    for (auto* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == text) {
        return button;
      }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }

  // Start and Stop enabled as the state asks.
  static void ExpectButtons(CModulationDlg& dialog, bool start, bool stop) {
    EXPECT_EQ(Button(dialog, "&Start")->isEnabled(), start);
    EXPECT_EQ(Button(dialog, "S&top")->isEnabled(), stop);
  }

  SimulatedEncoder sim_;
  RecordingSink sink_;
  HookedLog log_;
};

TEST_F(ModulationDlgTest, StartTwiceStartsOneRunAndMeterAndChartMove) {
  auto dialog = MakeDialog(sim_.Connection());
  ExpectButtons(*dialog, true, false);
  dialog->Start();
  dialog->Start();
  EXPECT_EQ(dialog->CurrentState(), State::kRunning);
  ExpectButtons(*dialog, false, true);

  // Three samples are enough to compare two neighbouring pairs and see the readings move.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->History().Count() >= 3; }, kWaitMs));
  const auto samples = dialog->History().OldestFirst();
  EXPECT_NE(samples[0], samples[1]);
  EXPECT_NE(samples[1], samples[2]);
  for (double sample : samples) {
    EXPECT_GT(sample, 40.0);  // the simulator's multiplex deviation swings 45 to 75 kHz
    EXPECT_LT(sample, 80.0);
  }
  const auto& peaks = dialog->Meter().Model().Channels();
  EXPECT_GT(peaks[0].peak, 0);
  EXPECT_GT(peaks[1].peak, 0);
  EXPECT_TRUE(dialog->Chart().accessibleDescription().startsWith("Letzter Wert"));
  // A second run would have opened a second connection.
  EXPECT_EQ(sim_.Server().ConnectionsAccepted(), 1);
  EXPECT_TRUE(sink_.Warnings().empty());
}

TEST_F(ModulationDlgTest, EveryControlIsInTheTabChainWithANameAndTheDisplaysDescribeTheirValues) {
  auto dialog = MakeDialog(sim_.Connection());
  // The focus chain is a ring; walk it once from Start.
  QWidget* start = Button(*dialog, "&Start");
  std::vector<QWidget*> chain = {start};
  // The chain also holds widgets that Tab does not stop at, so those are filtered out below. The
  // limit of 50 ends the walk if the ring does not lead back to Start.
  for (QWidget* widget = start->nextInFocusChain(); widget != start && chain.size() < 50;
       widget = widget->nextInFocusChain()) {
    if ((widget->focusPolicy() & Qt::TabFocus) != 0) {
      chain.push_back(widget);
    }
  }
  // The order matters as well: buttons first, then the chart, then the meter.
  const std::vector<QWidget*> expected = {Button(*dialog, "&Start"), Button(*dialog, "S&top"),
                                          Button(*dialog, "Abbruch"), &dialog->Chart(), &dialog->Meter()};
  EXPECT_EQ(chain, expected);
  EXPECT_EQ(dialog->Chart().accessibleName(), "Verlauf MPX-Hub");
  EXPECT_EQ(dialog->Meter().accessibleName(), "Hub Links / Rechts");
  EXPECT_EQ(dialog->Chart().accessibleDescription(), "Keine Werte; Bereich 0,0 bis 100,0 kHz");
  dialog->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->History().Count() >= 1; }, kWaitMs));
  EXPECT_TRUE(dialog->Meter().accessibleDescription().startsWith("Links: "))
      << dialog->Meter().accessibleDescription().toStdString();
  EXPECT_TRUE(dialog->Chart().accessibleDescription().startsWith("Letzter Wert "));
  dialog->Stop();
  ASSERT_TRUE(WaitState(*dialog, State::kIdle));
}

TEST_F(ModulationDlgTest, StopLetsTheCycleFinishThenTheDialogIsIdleAgain) {
  auto dialog = MakeDialog(sim_.Connection());
  dialog->Start();
  // A cycle sends two requests, so at least two cycles are under way or done before the stop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return SentRequests(log_.Lines()).size() >= 4; }, kWaitMs));
  dialog->Stop();
  EXPECT_EQ(dialog->CurrentState(), State::kStopping);
  // Start is enabled again while the run is still stopping, because a new run can already be
  // requested then.
  ExpectButtons(*dialog, true, false);
  ASSERT_TRUE(WaitState(*dialog, State::kIdle));
  ExpectButtons(*dialog, true, false);
  // Read only after the dialog is idle, when no more requests can be added. An odd count would
  // mean that the stop fell between the two requests of a cycle.
  const auto requests = SentRequests(log_.Lines());
  EXPECT_EQ(requests.size() % 2, 0u) << "a cycle was cut short";
  // The server notices the closed connection on its own, possibly after the dialog is idle, so
  // this has to wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return sim_.Server().ConnectionsClosed() == 1; }, kWaitMs));
}

TEST_F(ModulationDlgTest, StartWhileAStoppedRunFinishesWaitsForItThenRunsAgain) {
  auto dialog = MakeDialog(sim_.Connection());
  dialog->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !SentRequests(log_.Lines()).empty(); }, kWaitMs));
  dialog->Stop();
  // No events are processed between Stop and Start, so the dialog cannot have seen the first run
  // end yet. The start is remembered and Stop is enabled to take it back.
  dialog->Start();
  EXPECT_EQ(dialog->CurrentState(), State::kStartPending);
  ExpectButtons(*dialog, false, true);
  // The second connection shows that the remembered start was carried out without another click.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sim_.Server().ConnectionsAccepted() == 2; }, kWaitMs));
  EXPECT_EQ(dialog->CurrentState(), State::kRunning);
  dialog->Stop();
  ASSERT_TRUE(WaitState(*dialog, State::kIdle));
}

TEST_F(ModulationDlgTest, AbbruchWhenIdleTakesAboutHalfASecondAndSendsNothing) {
  auto dialog = MakeDialog(sim_.Connection());
  // Set up before the click so that the signal cannot be missed.
  QSignalSpy finished(dialog.get(), &QDialog::finished);
  QElapsedTimer elapsed;
  elapsed.start();
  Button(*dialog, "Abbruch")->click();
  EXPECT_EQ(dialog->CurrentState(), State::kClosing);
  ExpectButtons(*dialog, false, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kWaitMs));
  // The close takes 500 ms; the 10 ms below that allow for timer rounding.
  EXPECT_GE(elapsed.elapsed(), 490);
  EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
  EXPECT_FALSE(dialog->isVisible());
  // Closing an idle dialog must not open an exchange just to end it.
  EXPECT_EQ(sim_.Encoder().CommandCount(), 0);
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ModulationDlgTest, SerialPortThatCannotOpenReturnsToIdleSilentlyAndStartWorksAgain) {
  const std::filesystem::path ports = std::filesystem::temp_directory_path() / "measure-dlg-no-ports";
  std::filesystem::create_directories(ports);
  // Points the port lookup at a directory without a COM67 entry, so opening fails the same way on
  // any machine. It has to be set before the first Start.
  ASSERT_EQ(::setenv("TARVO_PORTS_DIR", ports.c_str(), 1), 0);
  link::ConnectionSettings connection;
  connection.PortName = "COM67";
  auto dialog = MakeDialog(connection);
  // The second pass shows that a failed open leaves nothing behind that blocks the next start.
  for (int run = 0; run < 2; ++run) {
    dialog->Start();
    ASSERT_TRUE(WaitState(*dialog, State::kIdle));
    ExpectButtons(*dialog, true, false);
  }
  EXPECT_TRUE(sink_.Warnings().empty());
  EXPECT_TRUE(log_.Lines().empty());
  ::unsetenv("TARVO_PORTS_DIR");
  std::filesystem::remove_all(ports);
}

TEST_F(ModulationDlgTest, TimeoutEndsTheRunWithOneMessage) {
  // The fault hits the third request, which is the first one of the second cycle, so one full
  // cycle succeeds before the timeout.
  sim_.Fault(sim::FaultKind::kNoAck, 3);
  // Declared before the dialog so that it is destroyed after it. WaitState processes the events
  // that let the blocked worker deliver its warning.
  UiThreadSink messages;
  auto dialog = MakeDialog(sim_.Connection(), &messages);
  dialog->Start();
  ASSERT_TRUE(WaitState(*dialog, State::kIdle));
  EXPECT_EQ(messages.Warnings(), Strings{TimeoutText()});
  // The list ends with the request that got no acknowledgement: it is not repeated, and 0x21 does
  // not follow.
  EXPECT_EQ(SentRequests(log_.Lines()), (std::vector<int>{0x20, 0x21, 0x20}));
}

// Closing while the worker waits for an answer that does not come; the
// warning that ends the exchange is shown on the UI thread, as in the
// program, so a close that blocked the UI thread would never end.
class LongExchangeTest : public ModulationDlgTest {
 protected:
  // The fault and the hook must be in place before Start, or the first request could go out
  // unnoticed. Each test then begins with the worker inside the exchange.
  void SetUp() override {
    sim_.Fault(sim::FaultKind::kNoAnswer, 1);
    log_.OnSent([this] { sent_ = true; });
    dialog_ = MakeDialog(sim_.Connection(), &messages_);
    link::LinkTimings timings = test_support::ShortTimings();
    timings.tcp_frame_wait = 1500ms;  // longer than the close's 500 ms
    // Replaces the timings that MakeDialog has set; the run has not started yet, so it uses these.
    dialog_->SetLinkTimings(timings);
    dialog_->Start();
    // A failure here ends SetUp, and the framework then skips the test body.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent_.load(); }, kWaitMs));
  }

  // Atomic because the log's hook sets it while the UI thread polls it.
  std::atomic<bool> sent_{false};
  UiThreadSink messages_;
  // Declared last so that it is destroyed first: its worker still uses messages_ and, through the
  // log's hook, sent_.
  std::unique_ptr<CModulationDlg> dialog_;
};

TEST_F(LongExchangeTest, AbbruchClosesOnlyAfterTheWorkerHasEnded) {
  QSignalSpy finished(dialog_.get(), &QDialog::finished);
  dialog_->reject();
  // 700 ms lies between the 500 ms a close takes at least and the 1500 ms frame wait, so a dialog
  // that ignored its worker would already have finished.
  QTest::qWait(700);  // past the 500 ms, still inside the exchange
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(dialog_->CurrentState(), State::kClosing);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, kWaitMs));
  EXPECT_EQ(messages_.Warnings(), Strings{TimeoutText()});
  // The exchange brought no answer, so it must not leave a sample either.
  EXPECT_EQ(dialog_->History().Count(), 0);
  dialog_.reset();
}

TEST_F(LongExchangeTest, DestroyingTheDialogWaitsForTheWorkerWithoutBlockingItsWarning) {
  // The destructor has to wait for the worker while the worker waits for the UI thread to show its
  // warning. It can return only if events are processed during that wait.
  dialog_.reset();
  EXPECT_EQ(messages_.Warnings(), Strings{TimeoutText()});
}

}  // namespace
}  // namespace tarvo::measure
