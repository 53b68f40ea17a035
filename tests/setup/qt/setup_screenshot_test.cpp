// Renders TarvoSetup's windows in German and English into build/screenshots/
// for people to look at; the assertions only check that each was written and
// that the send and test dialogs got to their end.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTranslator>

#include <gtest/gtest.h>

#include "controls/qt/app_language.h"
#include "controls/qt/port_log.h"
#include "setup/qt/check_conn.h"
#include "setup/qt/data_com.h"
#include "setup/qt/function_dlg.h"
#include "setup/qt/port_settings.h"
#include "setup/qt/setup_main_dlg.h"
#include "setup/sim_fixture.h"
#include "setup/store/qt/settings_store.h"
#include "support/modal_answerer.h"
#include "support/screenshot.h"
#include "support/temporary_folder.h"
#include "support/window_test_support.h"

namespace tarvo::setup {
namespace {

using test_support::SaveScreenshot;
using test_support::WaitFor;

// Each test runs once per language. SetUp switches LANGUAGE and installs the translation before a
// test builds its windows, and TearDown takes both back so that later tests in the process see
// their usual texts. Tests differ only in which windows they bring to a state worth showing;
// Name() keeps the pictures of the two languages apart.
class SetupScreenshots : public test_support::SimulatorFixture,
                         public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    saved_language_ = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", GetParam());
    controls::InstallTranslation(*QCoreApplication::instance());
    ASSERT_EQ(store_.WriteText("ComPort", kPortName), 0);
    ASSERT_EQ(store_.WriteNumber("AckTimeout", 150), 0);
  }
  void TearDown() override {
    // InstallTranslation leaves its translators as children of the application. Each is taken out
    // and deleted, or the next language would be installed on top of this one.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    qputenv("LANGUAGE", saved_language_);
    // This override replaces the base fixture's TearDown, so it has to be called by hand.
    SimulatorFixture::TearDown();
  }

  // Keeps the first two letters of the language: "main_leds" under "de_DE" becomes
  // "setup_main_leds_de".
  QString Name(const char* window) const {
    return QStringLiteral("setup_%1_%2")
        .arg(QString::fromLatin1(window), QString::fromLatin1(GetParam()).left(2));
  }

  // A table that shows a little of everything.
  static AssignmentTable Example() {
    AssignmentTable table;
    // Indexes into each group's function list, one per slot. They must exist there, because the
    // loop below dereferences what FunctionAt returns without checking it: LEDs have 8 functions,
    // relays 10 and inputs 7.
    const int led[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0};
    const int relay[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 1};
    const int input[] = {0, 1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1};
    for (int slot = 0; slot < kSlotCount; ++slot) {
      table.SetSlot(GROUP_LED, slot, Slot{led[slot], FunctionAt(GROUP_LED, led[slot])->high});
      table.SetSlot(GROUP_RELAIS, slot, Slot{relay[slot], FunctionAt(GROUP_RELAIS, relay[slot])->high});
      // Inputs count 1 to 8 and start again, so slot 9 asks for 9 % 8 + 1 = 2. A value above the
      // function's maximum falls back to its minimum; slot 7 with function 1 ("Preset", 1 to 8)
      // keeps its 8.
      table.SetSlot(GROUP_INPUT, slot,
                    Slot{input[slot], slot % 8 + 1 > FunctionAt(GROUP_INPUT, input[slot])->high
                                          ? FunctionAt(GROUP_INPUT, input[slot])->low
                                          : slot % 8 + 1});
    }
    return table;
  }

  SetupWindowOptions Options() {
    SetupWindowOptions options;
    options.store = &store_;
    // The window looks here for default.dat, so a test can give it a table by saving one before it
    // builds the window.
    options.working_directory = work_.path();
    options.link_timing = Quick();
    TestTiming timing;
    timing.answer_wait = std::chrono::milliseconds(5);
    options.test_timing = timing;
    return options;
  }

  test_support::TemporaryFolder work_{"tarvo-setup-shots"};
  QtSettingsStore store_{work_.File("TarvoSetup.conf")};
  QByteArray saved_language_;
};

TEST_P(SetupScreenshots, MainWindowReferenceAndAbout) {
  // Has to come before the window is built, since the window loads default.dat while it is
  // constructed.
  ASSERT_EQ(Example().SaveFile(work_.File("default.dat"), nullptr), 0);
  COrvelSetupDlg window(Options());
  window.show();
  SaveScreenshot(window, Name("main_leds"));
  window.Tabs().setCurrentIndex(GROUP_RELAIS);
  SaveScreenshot(window, Name("main_relais"));
  window.Tabs().setCurrentIndex(GROUP_INPUT);
  SaveScreenshot(window, Name("main_inputs"));

  window.ShowFunctions();
  ASSERT_NE(window.FunctionWindow(), nullptr);
  SaveScreenshot(*window.FunctionWindow(), Name("functions"));

  controls::CAboutDlg about(COrvelSetupDlg::About(), &window);
  SaveScreenshot(about, Name("about"));

  // The question before closing with unsaved changes, kept open by its
  // "Abbrechen".
  window.FunctionList(0).setCurrentIndex(1);
  bool shot = false;
  // Must be in place before close() is called: the question is modal, and close() returns only
  // after it has been answered.
  test_support::ModalAnswerer question(QStringLiteral("unsavedChanges"), [&](QWidget& box) {
    SaveScreenshot(box, Name("unsaved_changes"));
    shot = true;
    box.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
  });
  window.close();
  // Without this check the test would also pass if the question never came up and no picture was
  // taken.
  EXPECT_TRUE(shot);
  EXPECT_TRUE(window.isVisible());
}

TEST_P(SetupScreenshots, SendDialogAfterASendAndThePortLog) {
  StartEncoder(0);
  COrvelSetupDlg window(Options());
  window.show();
  window.ShowPortLog();
  window.Table() = Example();
  // Gets the window's log feed, so the sent frames show up in the log that is pictured at the end.
  DataCom dialog(window.Table(), store_, Quick(), &window.PortLogWindow()->Feed(), &window);
  dialog.show();
  SaveScreenshot(dialog, Name("send_empty"));
  dialog.GroupBox(GROUP_RELAIS).setChecked(true);
  dialog.AckBox().setChecked(true);
  dialog.SendButton().click();
  ASSERT_TRUE(WaitFor([&] { return !dialog.Sending(); }, 20000));
  ASSERT_EQ(dialog.Lines().size(), 10u);
  SaveScreenshot(dialog, Name("send_done"));
  // The log may lag behind the dialog. Ten relays with their answers make 20 lines, and a picture
  // taken earlier could show half a log.
  ASSERT_TRUE(WaitFor([&] { return window.PortLogWindow()->Lines().size() == 20; }, 2000));
  SaveScreenshot(*window.PortLogWindow(), Name("port_log"));
}

TEST_P(SetupScreenshots, ConnectionTestAndPortSettings) {
  StartEncoder(19200);
  CheckConn test(store_, Quick(), Options().test_timing);
  test.show();
  ASSERT_TRUE(WaitFor([&] { return test.AgainButton().isEnabled(); }, 20000));
  SaveScreenshot(test, Name("com_test"));

  PortSettings settings(store_);
  SaveScreenshot(settings, Name("com_settings"));
}

// The values go into LANGUAGE as they stand, and their first two letters end up in the picture
// names, so two variants of one language would overwrite each other's files.
INSTANTIATE_TEST_SUITE_P(Languages, SetupScreenshots, ::testing::Values("de_DE", "en_GB"));

}  // namespace
}  // namespace tarvo::setup
