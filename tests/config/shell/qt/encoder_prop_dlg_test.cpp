// The encoder properties dialog's ping, offscreen, of loopback only: its
// result shown on the dialog, and a dialog closed while its ping still
// waits for a reply.
#include "config/shell/qt/encoder_prop_dlg.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "controls/ping.h"
#include "support/echo_facility.h"
#include "support/silent_loopback.h"
#include "support/window_test_support.h"

namespace tarvo::shell {
namespace {

using test_support::EchoFacilityAvailable;
using test_support::WaitFor;

// The threads of this process, from the kernel's list of them.
int ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

class EncoderPropDlgTest : public ::testing::Test {
 protected:
  void Open() {
    dialog_ = std::make_unique<EncoderPropDlg>();
    link::ConnectionSettings values;
    values.PortName = "TCP/IP";
    values.IpAddress = "127.0.0.1";
    values.TcpPort = "4001";
    dialog_->SetValues(values);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }
  QLabel& Result() { return *dialog_->findChild<QLabel*>(QStringLiteral("pingResult")); }
  QPushButton& PingButton() { return *dialog_->findChild<QPushButton*>(QStringLiteral("ping")); }

  std::unique_ptr<EncoderPropDlg> dialog_;
};

// The result comes back to the dialog, and the button is there for the
// next ping, which runs as the first did.
TEST_F(EncoderPropDlgTest, PingShowsItsResultAndRunsAgain) {
  const bool permitted = EchoFacilityAvailable();
  Open();
  const QRegularExpression answered(QStringLiteral("^Antwort in \\d+ms$"));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    QTest::mouseClick(&PingButton(), Qt::LeftButton);
    EXPECT_EQ(Result().text(), QStringLiteral("Ping läuft..."));
    EXPECT_FALSE(PingButton().isEnabled());
    ASSERT_TRUE(WaitFor([this] { return PingButton().isEnabled(); }, 10'000));
    if (permitted) {
      EXPECT_TRUE(answered.match(Result().text()).hasMatch()) << Result().text().toStdString();
    } else {
      EXPECT_TRUE(Result().text().startsWith(QStringLiteral("Ping nicht möglich: ")))
          << Result().text().toStdString();
    }
  }
}

// A closed dialog does not leave its ping behind: the ping stops, the
// dialog waits for its thread, and that takes far less than the ping's
// timeout (the bound tells a stopped ping from one that ran out, it is no
// speed figure). A result nobody is left to show goes nowhere.
TEST_F(EncoderPropDlgTest, ClosingDuringAPingStopsItAndLeavesNoThread) {
  if (!EchoFacilityAvailable()) {
    GTEST_SKIP() << "no ICMP for this user: the ping would end at once";
  }
  // The dialog's ping runs on a thread this one starts: in the namespace.
  const test_support::SilentLoopback silent;
  if (!silent.Entered()) {
    GTEST_SKIP() << silent.Why();
  }
  Open();
  // ThreadSanitizer starts a thread of its own along with the process's
  // first: that one is there before the count.
  std::thread([] {}).join();
  QTest::qWait(20);  // a joined thread may stay listed for a moment
  const int threads_before = ThreadCount();
  QTest::mouseClick(&PingButton(), Qt::LeftButton);
  ASSERT_EQ(Result().text(), QStringLiteral("Ping läuft..."));
  QTest::qWait(300);
  ASSERT_EQ(Result().text(), QStringLiteral("Ping läuft...")) << "the silent loopback answered";
  EXPECT_GT(ThreadCount(), threads_before) << "no thread runs the ping";

  dialog_->reject();
  QElapsedTimer closing;
  closing.start();
  dialog_.reset();
  EXPECT_LT(closing.elapsed(), qint64{controls::kPingTimeoutMs} / 2);
  // Joined, though the kernel may list it for a moment longer; a ping left
  // running would be there for seconds.
  EXPECT_TRUE(WaitFor([threads_before] { return ThreadCount() <= threads_before; }, 1000))
      << ThreadCount() << " threads, " << threads_before << " before the ping";
  QTest::qWait(50);  // a result queued to the dialog would come now
}

}  // namespace
}  // namespace tarvo::shell
