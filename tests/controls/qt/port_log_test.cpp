/*
 * Drives the PortLog window as a user and the logging threads would: frames go in through
 * Feed().LogFrame, and the tests read them back as text lines from the list, from Lines() or from
 * a saved file. Frames count only while logging is on, which starts with ShowLog, so nearly every
 * test calls that first. The save tests click the real button and answer the modal windows it
 * opens through a ModalAnswerer that was set up beforehand. The last test covers the window size,
 * which is kept separately for each PortLogKind.
 */
#include "controls/qt/port_log.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"
#include "support/file_dialog_name.h"
#include "support/modal_answerer.h"

namespace tarvo::controls {
namespace {

using test_support::ModalAnswerer;

// Shown as "-> FE 00 00 05 05 2D FF " when sent: two upper-case hex digits and a space per byte,
// with the last space kept.
const std::array<uint8_t, 7> kSentFrame{0xFE, 0x00, 0x00, 0x05, 0x05, 0x2D, 0xFF};
const std::array<uint8_t, 3> kShortFrame{0xFE, 0x0A, 0xFF};

// Opens the file without QIODevice::Text, so line breaks come back as the bytes on disk. A file
// that cannot be opened gives "<unreadable>", which no test can mistake for an empty file.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// GoogleTest builds a new fixture for each test, so log_ starts out never shown and with an empty
// list.
class PortLogTest : public ::testing::Test {
 protected:
  // The widgets are found by object name. findChild returns null for an unknown name, so renaming
  // a widget in the window means changing these tests as well.
  QListWidget& List() { return *log_.findChild<QListWidget*>(QStringLiteral("portLogLines")); }
  QPushButton& Button(const char* name) { return *log_.findChild<QPushButton*>(QString::fromLatin1(name)); }

  PortLog log_{PortLogKind::kConfig};
};

TEST_F(PortLogTest, LineFormatsAndTheNewestLineSelected) {
  log_.ShowLog();
  log_.Feed().LogFrame(FrameDirection::kSent, kSentFrame);
  // An empty frame still makes a line, of the arrow alone.
  log_.Feed().LogFrame(FrameDirection::kReceived, {});
  // With the direction value 3 the line has no arrow in front, just the bytes.
  log_.Feed().LogFrame(static_cast<FrameDirection>(3), kShortFrame);

  // Logged on the UI thread, the lines are there at once.
  EXPECT_EQ(log_.Lines(), QStringList({"-> FE 00 00 05 05 2D FF ", "<- ", "FE 0A FF "}));
  // Qt keeps the current row and the selection apart, so both are checked for the newest line.
  EXPECT_EQ(List().currentRow(), 2);
  ASSERT_EQ(List().selectedItems().size(), 1);
  EXPECT_EQ(List().selectedItems().front(), List().item(2));
}

TEST_F(PortLogTest, FrameOfAnyLength) {
  log_.ShowLog();
  const std::vector<uint8_t> frame(2000, 0x7E);
  log_.Feed().LogFrame(FrameDirection::kReceived, frame);
  ASSERT_EQ(log_.Lines().size(), 1);
  // Three characters for the arrow and its space, then three for each byte: 6003 in all.
  EXPECT_EQ(log_.Lines().front().size(), 3 + 3 * 2000);
}

// The order of these frames tells sorting apart from arrival: ascending order would move the last
// line to the front, and descending order would put the "<-" line there.
TEST_F(PortLogTest, NeverSorted) {
  log_.ShowLog();
  log_.Feed().LogFrame(FrameDirection::kSent, kShortFrame);
  log_.Feed().LogFrame(FrameDirection::kReceived, kShortFrame);
  log_.Feed().LogFrame(FrameDirection::kSent, kSentFrame);
  EXPECT_EQ(log_.Lines(), QStringList({"-> FE 0A FF ", "<- FE 0A FF ", "-> FE 00 00 05 05 2D FF "}));
}

TEST_F(PortLogTest, ClearThenTheNextLineIsTheFirst) {
  log_.ShowLog();
  log_.Feed().LogFrame(FrameDirection::kSent, kSentFrame);
  log_.Feed().LogFrame(FrameDirection::kReceived, kShortFrame);
  Button("clearButton").click();
  EXPECT_TRUE(log_.Lines().isEmpty());
  log_.Feed().LogFrame(FrameDirection::kReceived, kShortFrame);
  EXPECT_EQ(log_.Lines(), QStringList{"<- FE 0A FF "});
  // The current row has to start again from 0 after clearing, not go on from the old count.
  EXPECT_EQ(List().currentRow(), 0);
}

// Walks through the whole life of the logging switch: off at first, on with ShowLog, off with the
// close box, and on again when shown once more.
TEST_F(PortLogTest, NothingLoggedBeforeFirstShownOrAfterTheCloseBox) {
  log_.Feed().LogFrame(FrameDirection::kSent, kSentFrame);
  EXPECT_FALSE(log_.IsLogging());
  EXPECT_TRUE(log_.Lines().isEmpty());

  log_.ShowLog();
  EXPECT_TRUE(log_.isVisible());
  EXPECT_TRUE(log_.IsLogging());
  log_.Feed().LogFrame(FrameDirection::kSent, kShortFrame);

  log_.close();  // what the close box does
  EXPECT_FALSE(log_.isVisible());
  EXPECT_FALSE(log_.IsLogging());
  // A frame that arrives while the window is closed is dropped, not kept for later: it is still
  // absent after the next ShowLog.
  log_.Feed().LogFrame(FrameDirection::kReceived, kShortFrame);
  EXPECT_EQ(log_.Lines(), QStringList{"-> FE 0A FF "});

  log_.ShowLog();
  EXPECT_EQ(log_.Lines(), QStringList{"-> FE 0A FF "});
  log_.Feed().LogFrame(FrameDirection::kReceived, kShortFrame);
  EXPECT_EQ(log_.Lines(), QStringList({"-> FE 0A FF ", "<- FE 0A FF "}));
}

// A second ShowLog on a window that is already visible must neither clear the list nor hide the
// window.
TEST_F(PortLogTest, ShowingAgainKeepsTheList) {
  log_.ShowLog();
  log_.Feed().LogFrame(FrameDirection::kSent, kShortFrame);
  log_.ShowLog();
  EXPECT_TRUE(log_.isVisible());
  EXPECT_EQ(log_.Lines(), QStringList{"-> FE 0A FF "});
}

// One key pressed on one control. RowName turns the name into the test's name, for example
// "escape_in_the_list", so names must stay distinct after that change.
struct HideKeyRow {
  std::string name;
  Qt::Key key;
  const char* focus;  // object name of the control that has the focus
};

class PortLogHideKeyTest : public PortLogTest, public ::testing::WithParamInterface<HideKeyRow> {};

// Escape and Enter put the window away whichever control has the focus;
// Enter on a button does not press it, and logging goes on.
TEST_P(PortLogHideKeyTest, HidesAndKeepsLogging) {
  const HideKeyRow& row = GetParam();
  log_.ShowLog();
  log_.Feed().LogFrame(FrameDirection::kSent, kShortFrame);
  QWidget* focus = log_.findChild<QWidget*>(QString::fromLatin1(row.focus));
  ASSERT_NE(focus, nullptr);
  focus->setFocus();
  // The key goes straight to the focused control; the window has to act on it there or when the
  // control passes it on.
  QTest::keyClick(focus, row.key);
  EXPECT_FALSE(log_.isVisible());
  // Unlike the close box, these keys only hide the window, so the frame logged next must be in the
  // list.
  EXPECT_TRUE(log_.IsLogging());
  log_.Feed().LogFrame(FrameDirection::kReceived, kShortFrame);
  log_.ShowLog();
  // The first line also proves that Enter on the clear button did not press it, as a click would
  // have emptied the list.
  EXPECT_EQ(log_.Lines(), QStringList({"-> FE 0A FF ", "<- FE 0A FF "}));
}

INSTANTIATE_TEST_SUITE_P(Keys, PortLogHideKeyTest,
                         ::testing::Values(HideKeyRow{"escape in the list", Qt::Key_Escape, "portLogLines"},
                                           HideKeyRow{"return in the list", Qt::Key_Return, "portLogLines"},
                                           HideKeyRow{"keypad enter in the list", Qt::Key_Enter,
                                                      "portLogLines"},
                                           HideKeyRow{"return on Loeschen", Qt::Key_Return, "clearButton"},
                                           HideKeyRow{"escape on Speichern", Qt::Key_Escape, "saveButton"}),
                         tarvo::test_support::RowName());

// The worker threads log while the UI thread does nothing but wait for them
// (it joins them): logging must never wait for the window.
TEST_F(PortLogTest, LinesFromSeveralThreadsAllArriveInOrder) {
  constexpr int kThreads = 4;
  constexpr int kLinesPerThread = 300;
  log_.ShowLog();
  std::vector<std::thread> loggers;
  for (int thread = 0; thread < kThreads; ++thread) {
    loggers.emplace_back([this, thread] {
      for (int n = 0; n < kLinesPerThread; ++n) {
        const std::array<uint8_t, 3> frame{static_cast<uint8_t>(thread), static_cast<uint8_t>(n >> 8),
                                           static_cast<uint8_t>(n & 0xFF)};
        log_.Feed().LogFrame(FrameDirection::kReceived, frame);
      }
    });
  }
  for (std::thread& logger : loggers) {
    logger.join();
  }
  // qWaitFor runs the event loop while it polls, which gives the window its chance to take over
  // the waiting lines, for up to 20 seconds.
  ASSERT_TRUE(QTest::qWaitFor([this] { return List().count() >= kThreads * kLinesPerThread; }, 20000))
      << List().count() << " lines";
  // The wait also ends with more than 1200 lines, so the exact count is what catches a line shown
  // twice.
  EXPECT_EQ(List().count(), kThreads * kLinesPerThread);

  // next[t] is the line number expected next from thread t. Lines of different threads may mix
  // freely; only the order within one thread is fixed.
  std::array<int, kThreads> next{};
  for (const QString& line : log_.Lines()) {
    unsigned thread = 0;
    unsigned high = 0;
    unsigned low = 0;
    ASSERT_EQ(std::sscanf(line.toLatin1().constData(), "<- %2X %2X %2X ", &thread, &high, &low), 3)
        << line.toStdString();
    ASSERT_LT(thread, unsigned{kThreads});
    EXPECT_EQ(static_cast<int>(high << 8 | low), next[thread]) << "thread " << thread;
    // Goes on from the number that came, so that one lost line gives one failure instead of
    // failing all the lines after it.
    next[thread] = static_cast<int>(high << 8 | low) + 1;
  }
  EXPECT_EQ(List().currentRow(), List().count() - 1);
}

class PortLogSaveTest : public PortLogTest {
 protected:
  QString PathOf(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }
  QTemporaryDir folder_;
};

TEST_F(PortLogSaveTest, WritesEveryLineWithALineBreak) {
  log_.ShowLog();
  log_.Feed().LogFrame(FrameDirection::kSent, kSentFrame);
  log_.Feed().LogFrame(FrameDirection::kReceived, {});
  const QString path = PathOf("log.txt");
  QString error;
  ASSERT_TRUE(log_.SaveTo(path, &error)) << error.toStdString();
  // The second line is the empty frame, whose trailing space is written too. Each line ends in a
  // bare "\n", the last one included.
  EXPECT_EQ(ReadAll(path), QByteArray("-> FE 00 00 05 05 2D FF \n<- \n"));
  EXPECT_EQ(log_.Lines().size(), 2);
}

// The window was never shown, so its list is empty. Saving still has to succeed and must remove
// the earlier content. The error pointer may be left out.
TEST_F(PortLogSaveTest, EmptyListTruncatesToAnEmptyFile) {
  const QString path = PathOf("old.txt");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier log\n");
  }
  ASSERT_TRUE(log_.SaveTo(path));
  EXPECT_EQ(ReadAll(path), QByteArray());
}

// SaveTo does not create a missing folder: it returns false, fills in the reason and keeps the
// lines for another try.
TEST_F(PortLogSaveTest, UnwritablePathAnswersTheReason) {
  log_.ShowLog();
  log_.Feed().LogFrame(FrameDirection::kSent, kShortFrame);
  QString error;
  EXPECT_FALSE(log_.SaveTo(PathOf("missing-folder/log.txt"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(PathOf("missing-folder/log.txt")));
  EXPECT_EQ(log_.Lines().size(), 1);
}

struct KindRow {
  std::string name;
  PortLogKind kind;
  QStringList filters;
};

// Holds no PortLog of its own, because the kind comes from the row and is needed when the window
// is built.
class PortLogSaveDialogTest : public ::testing::TestWithParam<KindRow> {
 protected:
  QTemporaryDir folder_;
};

// "Speichern" all the way: the dialog of the program's copy, the default
// suffix, and the file written.
TEST_P(PortLogSaveDialogTest, SavesThroughTheDialog) {
  PortLog log(GetParam().kind);
  log.ShowLog();
  log.Feed().LogFrame(FrameDirection::kSent, kShortFrame);
  // Saving into another folder must not move the process's working directory, on which relative
  // paths depend.
  const QString working_directory = QDir::currentPath();

  QStringList filters;
  QString suffix;
  // Set up before the click, because the click returns only when the dialog is done. The answerer
  // notes what the dialog offers, then names the file without a suffix, so "session.txt" on disk
  // proves that the default suffix was used.
  ModalAnswerer answerer(QStringLiteral("portLogSaveDialog"), [&](QWidget& window) {
    auto* dialog = qobject_cast<QFileDialog*>(&window);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    suffix = dialog->defaultSuffix();
    dialog->setDirectory(folder_.path());
    test_support::NameFile(*dialog, QStringLiteral("session"));
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides its override
  });
  log.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();

  EXPECT_EQ(answerer.Answered(), 1);
  EXPECT_EQ(filters, GetParam().filters);
  EXPECT_EQ(suffix, QStringLiteral("txt"));
  EXPECT_EQ(ReadAll(folder_.filePath(QStringLiteral("session.txt"))), QByteArray("-> FE 0A FF \n"));
  EXPECT_EQ(QDir::currentPath(), working_directory);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PortLogSaveDialogTest,
    ::testing::Values(KindRow{"config", PortLogKind::kConfig, {"Log File (*.txt)", "Alle Dateien (*)"}},
                      KindRow{"setup", PortLogKind::kSetup, {"Log Datei (*.txt)", "Alle Dateien (*)"}}),
    tarvo::test_support::RowName());

// A name is filled in before the dialog is rejected, so a save that ignored the cancel would leave
// a file behind.
TEST_F(PortLogSaveTest, CancelWritesNothing) {
  log_.ShowLog();
  log_.Feed().LogFrame(FrameDirection::kSent, kShortFrame);
  ModalAnswerer answerer(QStringLiteral("portLogSaveDialog"), [this](QWidget& window) {
    auto& dialog = static_cast<QFileDialog&>(window);
    dialog.setDirectory(folder_.path());
    test_support::NameFile(dialog, QStringLiteral("session"));
    dialog.reject();
  });
  Button("saveButton").click();
  EXPECT_EQ(answerer.Answered(), 1);
  EXPECT_TRUE(QDir(folder_.path()).isEmpty());
}

// Where nothing could be written, the user is told which file and why,
// once, and the list stays.
TEST_F(PortLogSaveTest, FailureShowsOneWarning) {
  log_.ShowLog();
  log_.Feed().LogFrame(FrameDirection::kSent, kShortFrame);
  // A name the dialog accepts as a new file, but whose file cannot be
  // created: a link into a missing folder (permissions would not stop root).
  const QString path = PathOf("session.txt");
  ASSERT_TRUE(QFile::link(PathOf("missing-folder/session.txt"), path));
  ModalAnswerer chooser(QStringLiteral("portLogSaveDialog"), [this](QWidget& window) {
    auto& dialog = static_cast<QFileDialog&>(window);
    dialog.setDirectory(folder_.path());
    test_support::NameFile(dialog, QStringLiteral("session.txt"));
    static_cast<QDialog&>(dialog).accept();
  });
  QString warning;
  // The warning opens during the same click as the file dialog, so both answerers must be in place
  // before it.
  ModalAnswerer warned(QStringLiteral("warningBox"), [&warning](QWidget& window) {
    auto& box = static_cast<QMessageBox&>(window);
    warning = box.text();
    box.button(QMessageBox::Ok)->click();
  });
  Button("saveButton").click();

  EXPECT_EQ(chooser.Answered(), 1);
  ASSERT_EQ(warned.Answered(), 1);
  const QString start = QStringLiteral("'%1' kann nicht gespeichert werden: ").arg(path);
  EXPECT_TRUE(warning.startsWith(start)) << warning.toStdString();
  // Anything longer than the fixed beginning is the reason.
  EXPECT_GT(warning.size(), start.size()) << "no reason given";
  EXPECT_FALSE(QFile::exists(PathOf("missing-folder")));
  EXPECT_EQ(log_.Lines(), QStringList{"-> FE 0A FF "});
}

TEST(PortLogGeometryTest, RememberedPerProgram) {
  // Put away with the close box, or still open when the program ends.
  for (const bool closed : {true, false}) {
    // Each round uses its own size, so the second cannot pass on what the first one stored.
    const QSize size = closed ? QSize(610, 430) : QSize(520, 390);
    {
      PortLog log(PortLogKind::kSetup);
      log.ShowLog();
      log.resize(size);
      if (closed) {
        log.close();
      }
    }
    // Built only after the first window is gone, since a window that is still open when destroyed
    // stores its size at that point.
    PortLog again(PortLogKind::kSetup);
    EXPECT_EQ(again.size(), size) << (closed ? "closed" : "destroyed while shown");
  }
  // The other program's copy keeps its own.
  PortLog other(PortLogKind::kConfig);
  // 520 x 390 is the size the setup copy stored last, in the round without a close.
  EXPECT_NE(other.size(), QSize(520, 390));
}

}  // namespace
}  // namespace tarvo::controls
