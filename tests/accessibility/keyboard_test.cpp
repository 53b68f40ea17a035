// TarvoConfig used with the keyboard alone, against the encoder simulator in
// the same process over loopback TCP: no mouse event and no call on a
// control, only keys sent to whatever has the focus, the way a user at a
// transmitter site without a mouse works.
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "config/pages/qt/property_sheet.h"
#include "config/shell/qt/config_main_dlg.h"
#include "config/shell/qt/location_tree_view.h"
#include "controls/qt/port_log.h"
#include "support/sample_records.h"
#include "support/temporary_folder.h"
#include "support/window_test_support.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using test_support::ModalBoxes;
using test_support::WaitFor;

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<sim::TcpServer>(encoder_);
    ASSERT_EQ(server_->Start(), 0) << server_->LastError();
    const fs::path folder = work_.path() / "LocationData" / "Berg" / "Enc1";
    fs::create_directories(folder);
    test_support::WriteFile(folder / "tcp.txt",
                            "127.0.0.1\r\n" + std::to_string(server_->Port()) + "\r\nTCP/IP\r\n3\r\n1\r\n");
    test_support::WriteFile(folder / "Preset-1.dat", test_support::InRangePresetImage(1));
    MainWindowOptions options;
    options.folder = work_.path();
    options.remember_settings = false;
    window_ = std::make_unique<ConfigMainDlg>(options);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  static QWidget* Focus() { return QApplication::focusWidget(); }
  static QString FocusName() { return Focus() != nullptr ? Focus()->objectName() : QStringLiteral("(none)"); }

  // A key as the user presses it: to the control that has the focus.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = Focus() != nullptr ? Focus() : window_.get();
    QTest::keyClick(target, key, modifiers);
  }
  void Type(const char* text) { QTest::keyClicks(Focus(), QString::fromLatin1(text)); }
  // Alt+letter: a button's mnemonic presses it after a short flash.
  void Mnemonic(Qt::Key letter) { Press(letter, Qt::AltModifier); }

  // Tab until the focus is on `name`; false after one round without it.
  bool TabTo(const char* name) {
    for (int i = 0; i < 80 && FocusName() != QLatin1String(name); ++i) {
      Press(Qt::Key_Tab);
    }
    return FocusName() == QLatin1String(name);
  }

  test_support::TemporaryFolder work_{"tarvo-keyboard"};
  sim::Encoder encoder_;
  std::unique_ptr<sim::TcpServer> server_;
  std::unique_ptr<ConfigMainDlg> window_;
};

TEST_F(KeyboardTest, ReadAnEncoderSetItsClockAndSendAPreset) {
  encoder_.Modify([](sim::EncoderState& state) { state.device.Sensitivity40k = -3.0; });
  ModalBoxes boxes;
  LocationTreeView& tree = window_->TreeView();
  ASSERT_TRUE(TabTo("locationTree"));

  // The tree: down to the location, open it, down to its encoder.
  Press(Qt::Key_Down);
  Press(Qt::Key_Right);
  Press(Qt::Key_Down);
  ASSERT_EQ(tree.CurrentNode(), window_->Tree().Node(window_->Tree().TopLevel()[0]).children[0]);
  ASSERT_EQ(window_->Sheet().currentWidget()->objectName(), "AdjustProp");

  // "&Auslesen" presses the button without taking the focus from the tree,
  // and the tree has it again when the read is done.
  Mnemonic(Qt::Key_A);
  auto* sensitivity = window_->findChild<QLineEdit*>(QStringLiteral("sensitivity"));
  ASSERT_TRUE(WaitFor([&] { return sensitivity->text() == QStringLiteral("-3.0"); }));
  EXPECT_TRUE(WaitFor([&] { return FocusName() == QStringLiteral("locationTree"); }))
      << FocusName().toStdString();

  // Ctrl+Tab from outside the sheet goes to the clock page.
  Press(Qt::Key_Tab, Qt::ControlModifier);
  ASSERT_EQ(window_->Sheet().currentWidget()->objectName(), "RTCProp");
  Mnemonic(Qt::Key_M);  // "&Manuell"
  auto* date = window_->findChild<QDateEdit*>(QStringLiteral("date"));
  auto* time = window_->findChild<QTimeEdit*>(QStringLiteral("time"));
  ASSERT_TRUE(WaitFor([&] { return date->isEnabled(); }));
  Mnemonic(Qt::Key_T);  // "Da&tum:"
  ASSERT_TRUE(date->hasFocus()) << FocusName().toStdString();
  Type("240331");       // dd.MM.yy, each full section moves on to the next
  Mnemonic(Qt::Key_Z);  // "&Zeit:"
  ASSERT_TRUE(time->hasFocus()) << FocusName().toStdString();
  Type("130509");
  EXPECT_EQ(date->date(), QDate(2031, 3, 24));
  EXPECT_EQ((std::array{time->time().hour(), time->time().minute(), time->time().second()}),
            (std::array{13, 5, 9}));
  // "Se&nden" by Tab and Space this time: the button has the focus again
  // after the clock is set.
  ASSERT_TRUE(TabTo("sendClock"));
  Press(Qt::Key_Space);
  ASSERT_TRUE(WaitFor([&] { return encoder_.Clock().year == 31; }));
  const sim::ClockReading set = encoder_.Clock();
  EXPECT_EQ((std::array{set.year, set.month, set.day, set.hour, set.minute}), (std::array{31, 3, 24, 13, 5}));
  EXPECT_TRUE(WaitFor([&] { return FocusName() == QStringLiteral("sendClock"); }))
      << FocusName().toStdString();

  // Back to the tree, to the encoder's first preset, and a new SCA 1 gain
  // sent with "S&enden".
  ASSERT_TRUE(TabTo("locationTree"));
  Press(Qt::Key_Right);
  Press(Qt::Key_Down);
  ASSERT_EQ(window_->Sheet().currentWidget()->objectName(), "InputProp");
  Mnemonic(Qt::Key_1);  // "SCA&1 Verstärkung:"
  ASSERT_EQ(FocusName(), "sca1Gain");
  Type("3.5");
  Mnemonic(Qt::Key_E);
  ASSERT_TRUE(WaitFor([&] { return encoder_.State().presets[0].Sca1Gain == 3.5; }));
  EXPECT_TRUE(WaitFor([&] { return FocusName() == QStringLiteral("sca1Gain"); }))
      << FocusName().toStdString();
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDown and Ctrl+PgUp switch pages from any
// control of the window, also from one inside a page, which keeps the keys
// for itself otherwise.
TEST_F(KeyboardTest, PageKeysSwitchTabsFromAnywhere) {
  window_->TreeView().SelectNode(window_->Tree().Node(window_->Tree().TopLevel()[0]).children[0]);
  struct Step {
    const char* focus;  // where the keys come from
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page;  // the page shown after it
  };
  const Step steps[] = {
      // An encoder's four pages: Einstellungen, Echtzeit Uhr, Schnittstellen,
      // Zeitplan; the keys go round.
      {"locationTree", Qt::Key_PageDown, Qt::ControlModifier, 1},
      {"read", Qt::Key_PageDown, Qt::ControlModifier, 2},
      {"read", Qt::Key_PageDown, Qt::ControlModifier, 3},
      {"read", Qt::Key_PageDown, Qt::ControlModifier, 0},
      {"sensitivity", Qt::Key_PageUp, Qt::ControlModifier, 3},
      {"read", Qt::Key_PageUp, Qt::ControlModifier, 2},
      {"frontSpeed", Qt::Key_Tab, Qt::ControlModifier, 3},
      {"read", Qt::Key_Tab, Qt::ControlModifier, 0},
      {"sensitivity", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 3},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(TabTo(step.focus)) << step.focus;
    Press(step.key, step.modifiers);
    EXPECT_EQ(window_->Sheet().currentIndex(), step.page) << "from " << step.focus;
  }
}

// The main window ends on Escape and on Enter, as it always did; Enter on a
// focused button presses that button instead.
TEST_F(KeyboardTest, EnterPressesAFocusedButtonAndNeitherEnterNorEscapeEndsTheProgram) {
  window_->ShowPortLog();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  window_->PortLogWindow()->hide();
  ASSERT_TRUE(TabTo("portLog"));
  Press(Qt::Key_Return);
  EXPECT_TRUE(window_->PortLogWindow()->isVisible()) << "Enter on PortLog shows the log";
  window_->PortLogWindow()->hide();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));

  ASSERT_TRUE(TabTo("locationTree"));
  Press(Qt::Key_Return);
  EXPECT_TRUE(window_->isVisible()) << "Enter in the tree";
  Press(Qt::Key_Escape);
  EXPECT_TRUE(window_->isVisible()) << "Escape";
  // The program ends by its own key.
  Press(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window_->isVisible()) << "Ctrl+Q";
}

}  // namespace
}  // namespace tarvo::shell
