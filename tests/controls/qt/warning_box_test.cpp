/*
 * Raises warnings through WarningBox, from the UI thread and from workers, and checks both the
 * message box and how long the caller is held. A ModalAnswerer set up beforehand finds the box,
 * notes its contents in a SeenBox and presses OK, which lets ShowWarning return. While workers are
 * warning, the UI thread has to keep processing events, because the box opens there.
 */
#include "controls/qt/warning_box.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/modal_answerer.h"

namespace tarvo::controls {
namespace {

using test_support::ModalAnswerer;

const char kTimeout[] = "Keine Antwort vom Gerät ( Timeout )!";

// Copied while the box is open, so that it can be compared after the box has closed; the parent is
// only compared as an address.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QWidget* parent = nullptr;
};

// Notes what the box shows, then presses its OK button.
std::function<void(QWidget&)> RecordAndPressOk(SeenBox& seen) {
  return [&seen](QWidget& window) {
    auto* box = qobject_cast<QMessageBox*>(&window);
    ASSERT_NE(box, nullptr);
    seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->parentWidget()};
    box->button(QMessageBox::Ok)->click();
  };
}

class WarningBoxTest : public ::testing::Test {
 protected:
  // The display name is set for the whole application; the box is expected to carry it as its
  // title.
  void SetUp() override { QGuiApplication::setApplicationDisplayName(QStringLiteral("TarvoConfig")); }

  QWidget window_;
};

TEST_F(WarningBoxTest, FromTheUiThread) {
  SeenBox seen;
  ModalAnswerer answerer(QStringLiteral("warningBox"), RecordAndPressOk(seen));
  WarningBox sink(&window_);
  sink.ShowWarning(kTimeout);

  EXPECT_EQ(answerer.Answered(), 1);
  EXPECT_EQ(seen.title, QStringLiteral("TarvoConfig"));
  EXPECT_EQ(seen.text, QString::fromUtf8(kTimeout));
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(seen.parent, &window_);
}

// The worker stops at its failure until the user has read it: the box is up
// while the worker still waits, and it returns only after OK.
TEST_F(WarningBoxTest, WorkerWaitsUntilOkIsPressed) {
  std::atomic<bool> returned{false};
  // Starts as true, so the test also fails if the answerer never ran.
  bool returned_before_ok = true;
  SeenBox seen;
  const auto record = RecordAndPressOk(seen);
  ModalAnswerer answerer(QStringLiteral("warningBox"), [&](QWidget& box) {
    // Read before OK is pressed; afterwards the worker would be free to return.
    returned_before_ok = returned.load();
    record(box);
  });
  WarningBox sink(&window_);
  std::thread worker([&] {
    sink.ShowWarning(kTimeout);
    returned.store(true);
  });
  // Joining right away would block the thread that has to show the box, while the worker waits for
  // that box.
  const bool done = QTest::qWaitFor([&] { return returned.load(); }, 20000);
  worker.join();

  ASSERT_TRUE(done);
  EXPECT_FALSE(returned_before_ok);
  EXPECT_EQ(answerer.Answered(), 1);
  EXPECT_EQ(seen.text, QString::fromUtf8(kTimeout));
  EXPECT_EQ(seen.parent, &window_);
}

TEST_F(WarningBoxTest, EveryWorkerGetsItsOwnBox) {
  constexpr int kWorkers = 3;
  std::atomic<int> returned{0};
  SeenBox seen;
  ModalAnswerer answerer(QStringLiteral("warningBox"), RecordAndPressOk(seen));
  WarningBox sink(&window_);
  std::vector<std::thread> workers;
  for (int n = 0; n < kWorkers; ++n) {
    workers.emplace_back([&] {
      sink.ShowWarning("'COM3' kann nicht geöffnet werden!");
      returned.fetch_add(1);
    });
  }
  const bool done = QTest::qWaitFor([&] { return returned.load() == kWorkers; }, 20000);
  // Joined before the assertion, since leaving the test with a joinable std::thread would end the
  // process.
  for (std::thread& worker : workers) {
    worker.join();
  }
  ASSERT_TRUE(done);
  // The three texts are identical, yet each must get a box: three answers, none merged.
  EXPECT_EQ(answerer.Answered(), kWorkers);
}

TEST_F(WarningBoxTest, ParentGoneBeforeTheWarning) {
  auto parent = std::make_unique<QWidget>();
  WarningBox sink(parent.get());
  parent.reset();
  SeenBox seen;
  // Preset to a real widget, so the null expected at the end can only come from the box itself.
  seen.parent = &window_;
  ModalAnswerer answerer(QStringLiteral("warningBox"), RecordAndPressOk(seen));
  sink.ShowWarning(kTimeout);
  EXPECT_EQ(answerer.Answered(), 1);
  EXPECT_EQ(seen.parent, nullptr);
}

}  // namespace
}  // namespace tarvo::controls
