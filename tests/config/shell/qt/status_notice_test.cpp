// The status notice and the runner behind it: an operation on its worker
// thread, stopped from the notice by mouse or keyboard.
#include "config/shell/qt/status_notice.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "controls/qt/app_language.h"
#include "row_name.h"
#include "support/screenshot.h"
#include "support/window_test_support.h"

namespace tarvo::shell {
namespace {

using test_support::WaitFor;

// Work that announces its first exchange of three and then waits (for ten
// seconds at most) for the cancel; -1 when it came.
int WaitForCancel(ProgressNotice& notice, std::atomic<bool>& started) {
  notice.Show(NoticeText::kReadingPreset);
  notice.Step(1, 3);
  started = true;
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  const std::stop_token cancel = notice.CancelToken();
  never.wait_for(lock, cancel, std::chrono::seconds(10), [] { return false; });
  return cancel.stop_requested() ? -1 : 0;
}

class StatusNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_.resize(400, 300);
    owner_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner_));
  }

  // Runs WaitForCancel, doing `user` once the notice is up and the work
  // waits; the state of the notice right after `user` is kept.
  int RunAndCancel(const std::function<void(StatusNoticeDlg& notice)>& user) {
    std::atomic<bool> started{false};
    StatusNoticeDlg& notice = runner_.Notice();
    QTimer::singleShot(0, &owner_, [&] {
      if (!WaitFor([&] { return started.load() && notice.isVisible(); })) {
        ADD_FAILURE() << "the notice never came up";
        runner_.Cancel();
        return;
      }
      // The focus arrives with the notice's activation, which a loaded
      // machine may deliver a few turns of the loop after the showing.
      WaitFor([&] { return QApplication::focusWidget() == &notice.CancelButton(); });
      focus_at_start_ = QApplication::focusWidget();
      user(notice);
      line_after_cancel_ = notice.Text();
      button_enabled_after_cancel_ = notice.CancelButton().isEnabled();
    });
    return runner_.Run(NoticeText::kReadingPreset,
                       [&started](ProgressNotice& progress) { return WaitForCancel(progress, started); });
  }

  QWidget owner_;
  OperationRunner runner_{&owner_};
  QWidget* focus_at_start_ = nullptr;
  QString line_after_cancel_;
  bool button_enabled_after_cancel_ = true;
};

struct CancelRow {
  std::string name;
  std::function<void(StatusNoticeDlg& notice)> user;
};
void PrintTo(const CancelRow& row, std::ostream* out) {
  *out << row.name;
}

class StatusNoticeCancelTest : public StatusNoticeTest, public ::testing::WithParamInterface<CancelRow> {};

TEST_P(StatusNoticeCancelTest, EndsTheWorkAndTheOutcomeSaysCancelled) {
  const int result = RunAndCancel(GetParam().user);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(focus_at_start_, &runner_.Notice().CancelButton())
      << "the button has the focus while the notice is up";
  EXPECT_EQ(line_after_cancel_, QStringLiteral("Wird abgebrochen..."));
  EXPECT_FALSE(button_enabled_after_cancel_);
  const RunOutcome& outcome = runner_.LastOutcome();
  EXPECT_EQ(outcome.result, -1);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.completed, 0);
  EXPECT_EQ(outcome.total, 3);
  EXPECT_FALSE(runner_.Notice().isVisible());
  EXPECT_FALSE(runner_.Busy());
}

// The key goes where the keyboard user's key would go: to the focused control.
void Press(Qt::Key key) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, key);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StatusNoticeCancelTest,
    ::testing::Values(
        CancelRow{"click on Abbrechen",
                  [](StatusNoticeDlg& notice) { QTest::mouseClick(&notice.CancelButton(), Qt::LeftButton); }},
        CancelRow{"escape", [](StatusNoticeDlg&) { Press(Qt::Key_Escape); }},
        CancelRow{"space on the focused button", [](StatusNoticeDlg&) { Press(Qt::Key_Space); }},
        CancelRow{"enter on the focused button", [](StatusNoticeDlg&) { Press(Qt::Key_Return); }},
        // A second request, by key after the click, changes nothing.
        CancelRow{"click then escape",
                  [](StatusNoticeDlg& notice) {
                    QTest::mouseClick(&notice.CancelButton(), Qt::LeftButton);
                    QTest::keyClick(&notice, Qt::Key_Escape);
                  }}),
    tarvo::test_support::RowName{});

TEST_F(StatusNoticeTest, ProgressAfterTheCancelDoesNotOverwriteTheLine) {
  std::atomic<bool> cancelled_seen{false};
  QTimer::singleShot(0, &owner_, [&] {
    ASSERT_TRUE(WaitFor([&] { return runner_.Notice().isVisible(); }));
    runner_.Cancel();
  });
  const int result = runner_.Run(NoticeText::kWritingDevice, [&](ProgressNotice& notice) {
    notice.Show(NoticeText::kWritingDevice);
    notice.Step(1, 12);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!notice.CancelToken().stop_requested() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    cancelled_seen = notice.CancelToken().stop_requested();
    // An operation announces the next exchange before it looks at the cancel.
    notice.Step(2, 12);
    QMetaObject::invokeMethod(
        &owner_, [] {}, Qt::BlockingQueuedConnection);
    return -1;
  });
  EXPECT_TRUE(cancelled_seen);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(runner_.Notice().Text(), QStringLiteral("Wird abgebrochen..."));
  const RunOutcome& outcome = runner_.LastOutcome();
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.completed, 1);
  EXPECT_EQ(outcome.total, 12);
}

TEST_F(StatusNoticeTest, WorkThatEndsByItselfIsNotCancelledAndTheNextNoticeIsFresh) {
  // One run cancelled ...
  EXPECT_EQ(RunAndCancel([](StatusNoticeDlg&) { Press(Qt::Key_Escape); }), -1);
  // ... leaves nothing behind for the next, which runs to its end.
  bool enabled_while_running = false;
  QString line_while_running;
  const int result = runner_.Run(NoticeText::kReadingDevice, [&](ProgressNotice& notice) {
    notice.Show(NoticeText::kReadingDevice);
    for (int step = 1; step <= 16; ++step) {
      notice.Step(step, 16);
    }
    QMetaObject::invokeMethod(
        &owner_,
        [&] {
          enabled_while_running = runner_.Notice().CancelButton().isEnabled();
          line_while_running = runner_.Notice().Text();
        },
        Qt::BlockingQueuedConnection);
    return notice.CancelToken().stop_requested() ? -1 : 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(enabled_while_running);
  EXPECT_EQ(line_while_running, QStringLiteral("Device wird gelesen...  16 / 16"));
  const RunOutcome& outcome = runner_.LastOutcome();
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.completed, 16);
  EXPECT_EQ(outcome.total, 16);
  // Nothing runs: a cancel now has nobody to stop and changes nothing.
  runner_.Cancel();
  EXPECT_FALSE(runner_.Notice().CancelPending());
}

TEST_F(StatusNoticeTest, StaysASmallCaptionlessWindowModalNoticeWithANamedButton) {
  StatusNoticeDlg& notice = runner_.Notice();
  notice.ShowNotice(NoticeText::kWritingPreset, 28, 28);
  EXPECT_EQ(notice.windowModality(), Qt::WindowModal);
  EXPECT_TRUE(notice.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(notice.CancelButton().accessibleName(), QStringLiteral("Abbrechen"));
  EXPECT_TRUE((notice.CancelButton().focusPolicy() & Qt::TabFocus) != 0);
  // Every line fits without being cut, the cancelling one too.
  auto* label = notice.findChild<QLabel*>(QStringLiteral("noticeText"));
  ASSERT_NE(label, nullptr);
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(notice.Text()));
  notice.RequestCancel();
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(notice.Text()));
  EXPECT_GE(notice.CancelButton().width(), notice.CancelButton().sizeHint().width());
  // Small: a line and a button, no wider than a few of its lines.
  EXPECT_LT(notice.height(), 4 * notice.CancelButton().sizeHint().height());
  notice.hide();
}

// For people to look at: the notice while it runs and while it cancels, in
// German and English, into the screenshot folder.
TEST(StatusNoticeScreenshot, RunningAndCancelling) {
  const QByteArray saved_language = qgetenv("LANGUAGE");
  for (const char* language : {"de", "en"}) {
    qputenv("LANGUAGE", language);
    controls::InstallTranslation(*QCoreApplication::instance());
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    StatusNoticeDlg notice(&owner);
    notice.ShowNotice(NoticeText::kWritingDevice, 12, 28);
    test_support::SaveScreenshot(notice,
                                 QStringLiteral("status_notice_running_%1").arg(QLatin1String(language)));
    notice.RequestCancel();
    test_support::SaveScreenshot(notice,
                                 QStringLiteral("status_notice_cancelling_%1").arg(QLatin1String(language)));
    notice.hide();
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }
  qputenv("LANGUAGE", saved_language);
}

}  // namespace
}  // namespace tarvo::shell
