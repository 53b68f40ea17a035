// TarvoSetup's main window, port settings and reference window, driven as a
// user would, offscreen.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include "controls/qt/app_language.h"
#include "controls/qt/mask_edit.h"
#include "controls/qt/port_log.h"
#include "setup/qt/check_conn.h"
#include "setup/qt/data_com.h"
#include "setup/qt/function_dlg.h"
#include "setup/qt/port_settings.h"
#include "setup/qt/setup_main_dlg.h"
#include "setup/store/qt/settings_store.h"
#include "support/environment_guard.h"
#include "support/file_dialog_name.h"
#include "support/modal_answerer.h"
#include "support/temporary_folder.h"
#include "support/window_test_support.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;
using test_support::ModalBoxes;
using test_support::WaitFor;

// A table image in which every value tells its group, slot and kind apart.
AssignmentTable Distinct() {
  // The modulo keeps each index inside the group's own list, so FunctionAt() has a function to
  // return for all slots. In the input group, with 7 functions and group number 2, slot 6 gets
  // index (6 + 2) % 7 = 1. The group number shifts the sequence, so the same slot starts from a
  // different index in each group. The parameter is the function's `high`, a value the window
  // shows unchanged after loading.
  AssignmentTable table;
  for (int group = 0; group < kGroupCount; ++group) {
    const int count = static_cast<int>(FunctionList(group).size());
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const int index = (slot + group) % count;
      const Function function = FunctionAt(group, index).value();
      table.SetSlot(group, slot, Slot{index, function.high});
    }
  }
  return table;
}

// Presses the button of a modal box by its object name.
void Click(QWidget& box, const QString& button) {
  auto* pressed = box.findChild<QAbstractButton*>(button);
  // ASSERT_NE returns from this helper only. The calling test goes on with the failure recorded
  // and the box not clicked.
  ASSERT_NE(pressed, nullptr) << button.toStdString();
  pressed->click();
}

// A wheel turn over the middle of `control`, given to whatever lies there
// (a spin box's line, for one), as the mouse would: only a turn that comes
// from the window system travels on to the parents when it is ignored, and
// sendEvent() would mark it as one that does not.
void TurnWheel(QWidget& control, int angle) {
  const QPoint middle = control.rect().center();
  QWidget* target = control.childAt(middle);
  if (target == nullptr) {
    target = &control;
  }
  // The event needs the position in the target's own coordinates, and the target may be a child of
  // the control. When no child lies there, the target is the control itself and the point stays as
  // it is.
  const QPointF at = target->mapFrom(&control, middle);
  // The angle is in eighths of a degree, so 120 is one usual notch of 15 degrees. A positive turn
  // raises a spin box, a negative one moves a list to the next entry.
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::instance()->notify(target, &event);
}

// Counts the wheel events that reach the object it watches.
class WheelCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Wheel) {
      ++count;
    }
    // The base class answers false, so the counted event still reaches the watched object and
    // counting does not alter what is tested.
    return QObject::eventFilter(watched, event);
  }
};

// Gives each test a settings store and folders of its own, and a main window that is built on
// first use. A test can therefore put files in place before the window's constructor looks for
// them. Rows are counted from 0 here, while the labels in the window start at "#1".
class SetupWindowTest : public ::testing::Test {
 protected:
  // Repeated calls name the same folders, so a second window made from Options() finds what the
  // first one saved. The start folder is created here but the data folder is not: a test that
  // writes into it directly has to create it first.
  SetupWindowOptions Options() {
    SetupWindowOptions options;
    options.store = &store_;
    options.working_directory = work_.path() / "start";
    options.data_folder = work_.path() / "data";
    fs::create_directories(options.working_directory);
    return options;
  }

  // Builds and shows the window on the first call and returns the same one afterwards. After
  // window_.reset() the next call builds a fresh window, which reads its default file again.
  COrvelSetupDlg& Window() {
    if (!window_) {
      window_ = std::make_unique<COrvelSetupDlg>(Options());
      window_->show();
    }
    return *window_;
  }

  // Works like a user's choice as far as currentIndexChanged() goes; setCurrentIndex() does not
  // emit activated(). The parameter field is expected to follow at once.
  void Choose(int slot, int index) { Window().FunctionList(slot).setCurrentIndex(index); }

  // What row "#n" shows: the function's text and the field's value.
  std::pair<QString, int> Shown(int slot) {
    return {Window().FunctionList(slot).currentText(), Window().ParameterField(slot).value()};
  }

  std::vector<bool> RowsEnabled() {
    std::vector<bool> enabled;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      enabled.push_back(Window().FunctionList(slot).isEnabled());
    }
    return enabled;
  }

  test_support::TemporaryFolder work_{"tarvo-setup-window"};
  QtSettingsStore store_{work_.File("TarvoSetup.conf")};
  // Declared last so that it is destroyed first: the window holds a pointer to store_, and the
  // store's file lies in the folder of work_.
  std::unique_ptr<COrvelSetupDlg> window_;
};

TEST_F(SetupWindowTest, StartsWithTheBuiltInValuesOnTheLedTab) {
  EXPECT_EQ(Window().windowTitle(), QStringLiteral("TarvoSetup v1.4"));
  EXPECT_EQ(Window().Tabs().count(), 3);
  EXPECT_EQ(Window().Tabs().tabText(0), QStringLiteral("LEDs"));
  EXPECT_EQ(Window().Tabs().tabText(1), QStringLiteral("Relais"));
  EXPECT_EQ(Window().Tabs().tabText(2), QStringLiteral("Inputs"));
  EXPECT_EQ(Window().CurrentGroup(), GROUP_LED);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    EXPECT_EQ(Shown(slot), (std::pair{QStringLiteral("Manuell"), 0})) << "#" << slot + 1;
    // Eight is the length of the LED function list; the other groups have lists of other lengths.
    EXPECT_EQ(Window().FunctionList(slot).count(), 8);
  }
  auto* port_log = Window().findChild<QPushButton*>(QStringLiteral("portLog"));
  ASSERT_NE(port_log, nullptr);
  EXPECT_TRUE(port_log->isDefault());
  // The button named "default" must exist yet be neither visible nor enabled. Since Window() has
  // already shown the window, a false isVisible() means that the button itself is hidden.
  auto* hidden = Window().findChild<QPushButton*>(QStringLiteral("default"));
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_FALSE(hidden->isEnabled());
}

TEST_F(SetupWindowTest, RowsOfSlotsTheGroupDoesNotUseAreDisabled) {
  // Indexed by group number: LEDs use rows #2 to #8, relays #1 to #10 and inputs all twelve.
  const std::vector<std::vector<bool>> expected = {
      {false, true, true, true, true, true, true, true, false, false, false, false},
      {true, true, true, true, true, true, true, true, true, true, false, false},
      std::vector<bool>(12, true),
  };
  const std::vector<int> list_sizes = {8, 10, 7};
  // The order starts away from the LED tab that is open at the start and visits the inputs twice.
  // Rows that the LED group switched off, such as #1 and #9, must come back on when the inputs
  // return.
  for (int group : {GROUP_RELAIS, GROUP_INPUT, GROUP_LED, GROUP_INPUT}) {
    Window().Tabs().setCurrentIndex(group);
    EXPECT_EQ(Window().CurrentGroup(), group);
    EXPECT_EQ(RowsEnabled(), expected[static_cast<size_t>(group)]) << "group " << group;
    EXPECT_EQ(Window().FunctionList(0).count(), list_sizes[static_cast<size_t>(group)]);
  }
}

TEST_F(SetupWindowTest, PresetStartsAtOneAndManuellLeavesNoChoice) {
  // The row held 0, which lies below the range of "Preset", 1 to 8, so choosing it must lift the
  // value to 1.
  Choose(2, 1);  // "Preset"
  EXPECT_EQ(Shown(2), (std::pair{QStringLiteral("Preset"), 1}));
  EXPECT_EQ(Window().ParameterField(2).minimum(), 1);
  EXPECT_EQ(Window().ParameterField(2).maximum(), 8);
  EXPECT_TRUE(Window().ParameterField(2).isEnabled());
  Window().ParameterField(2).stepBy(4);
  EXPECT_EQ(Window().ParameterField(2).value(), 5);
  // 5 + 10 would be 15; the field stops at its maximum of 8.
  Window().ParameterField(2).stepBy(10);
  EXPECT_EQ(Window().ParameterField(2).value(), 8);

  Choose(2, 0);  // "Manuell"
  EXPECT_EQ(Shown(2), (std::pair{QStringLiteral("Manuell"), 0}));
  EXPECT_FALSE(Window().ParameterField(2).isEnabled());

  // Typed text never gets into the field: it only shows the value.
  Choose(2, 4);  // "Input", 0 to 3
  Window().ParameterField(2).setFocus();
  QTest::keyClicks(&Window().ParameterField(2), QStringLiteral("7"));
  EXPECT_EQ(Window().ParameterField(2).value(), 0);
  // Unlike the typed 7, the pasted 2 lies within 0 to 3, so the range alone would not keep it out.
  // The field has to refuse the paste itself, while the arrow key below still steps from 0 to 1.
  QApplication::clipboard()->setText(QStringLiteral("2"));
  QTest::keyClick(&Window().ParameterField(2), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Window().ParameterField(2).text(), QStringLiteral("0"));
  QTest::keyClick(&Window().ParameterField(2), Qt::Key_Up);
  EXPECT_EQ(Window().ParameterField(2).value(), 1);
}

TEST_F(SetupWindowTest, SwitchingTabsKeepsTheEditsOfEachGroup) {
  Choose(2, 7);  // LED #3 "Remote"
  Window().ParameterField(2).setValue(1);
  Window().Tabs().setCurrentIndex(GROUP_RELAIS);
  // The same twelve rows serve all groups and are refilled on a tab change. Row #3 now shows the
  // relays' own value, not the "Remote" 1 just set for the LED.
  EXPECT_EQ(Shown(2), (std::pair{QStringLiteral("Preset"), 1}));
  Choose(0, 8);  // relay #1 "Mod Monitor"
  Window().ParameterField(0).setValue(6);
  Window().Tabs().setCurrentIndex(GROUP_LED);
  EXPECT_EQ(Shown(2), (std::pair{QStringLiteral("Remote"), 1}));
  // By now both pages have been left once, and leaving a page is what must carry its rows into the
  // table, each into its own group.
  EXPECT_EQ(Window().Table().GetSlot(GROUP_LED, 2), (Slot{7, 1}));
  EXPECT_EQ(Window().Table().GetSlot(GROUP_RELAIS, 0), (Slot{8, 6}));
  Window().Tabs().setCurrentIndex(GROUP_RELAIS);
  EXPECT_EQ(Shown(0), (std::pair{QStringLiteral("Mod Monitor"), 6}));
}

TEST_F(SetupWindowTest, LoadingWhileRelaisIsShownShowsTheRelaysAtOnce) {
  const std::string file = work_.File("mine.dat");
  ASSERT_EQ(Distinct().SaveFile(file, nullptr), 0);
  Window().Tabs().setCurrentIndex(GROUP_RELAIS);
  Choose(4, 0);  // an edit the load throws away
  // LoadFile() is called directly and so does not ask about the edit, as the load button would. It
  // must not store the visible page after reading either, or "Manuell" would overwrite relay #5 of
  // the loaded table.
  ASSERT_EQ(Window().LoadFile(QString::fromStdString(file)), 0);
  // Ten is the number of rows the relays use. The rows are checked without a tab change, so the
  // load itself has to refill them.
  for (int slot = 0; slot < 10; ++slot) {
    const Slot expected = Distinct().GetSlot(GROUP_RELAIS, slot);
    EXPECT_EQ(Window().FunctionList(slot).currentIndex(), expected.function_index) << "#" << slot + 1;
    EXPECT_EQ(Window().ParameterField(slot).value(), expected.parameter) << "#" << slot + 1;
  }
  EXPECT_EQ(Window().Table(), Distinct());
}

TEST_F(SetupWindowTest, OddFileValuesShowAsTheRulesSayButStayInTheTableUntilStored) {
  AssignmentTable odd;
  // Three kinds of value the window cannot show as they stand: a parameter above its function's
  // range, an index beyond the LED list of 8, and an index of -1.
  odd.SetSlot(GROUP_LED, 1, Slot{2, 5});   // "Peak Limiter" 0 to 1
  odd.SetSlot(GROUP_LED, 2, Slot{9, 4});   // no such function
  odd.SetSlot(GROUP_LED, 3, Slot{-1, 3});  // none chosen
  const std::string file = work_.File("odd.dat");
  ASSERT_EQ(odd.SaveFile(file, nullptr), 0);
  ASSERT_EQ(Window().LoadFile(QString::fromStdString(file)), 0);
  // A parameter out of range falls back to the low end and is not cut to the nearest limit: 5 with
  // the range 0 to 1 shows as 0, not 1. Without a valid function there is no range to apply, so
  // the 4 and the 3 below stay.
  EXPECT_EQ(Shown(1), (std::pair{QStringLiteral("Peak Limiter"), 0}));
  EXPECT_EQ(Window().FunctionList(2).currentIndex(), -1);
  EXPECT_EQ(Window().ParameterField(2).value(), 4);
  EXPECT_EQ(Window().FunctionList(3).currentIndex(), -1);
  EXPECT_EQ(Window().ParameterField(3).value(), 3);
  // Showing the page must leave the table alone. StorePage() is what writes the displayed values
  // back: {2, 5} becomes {2, 0}, and {9, 4} becomes {-1, 4} because no entry is selected.
  EXPECT_EQ(Window().Table().GetSlot(GROUP_LED, 1), (Slot{2, 5}));
  Window().StorePage();
  EXPECT_EQ(Window().Table().GetSlot(GROUP_LED, 1), (Slot{2, 0}));
  EXPECT_EQ(Window().Table().GetSlot(GROUP_LED, 2), (Slot{-1, 4}));
}

TEST_F(SetupWindowTest, SavingStoresTheVisiblePageFirstAndKeepsTheHiddenSlots) {
  const std::string source = work_.File("source.dat");
  ASSERT_EQ(Distinct().SaveFile(source, nullptr), 0);
  ASSERT_EQ(Window().LoadFile(QString::fromStdString(source)), 0);
  Window().Tabs().setCurrentIndex(GROUP_INPUT);
  // Distinct() gives input #12 the index (11 + 2) % 7 = 6, so choosing 1 is a real change. It is
  // made on the visible page and nothing stores it before SaveFile(), which has to do so itself.
  Choose(11, 1);
  Window().ParameterField(11).setValue(7);
  const std::string saved = work_.File("saved.dat");
  ASSERT_EQ(Window().SaveFile(QString::fromStdString(saved)), 0);
  AssignmentTable expected = Distinct();
  expected.SetSlot(GROUP_INPUT, 11, Slot{1, 7});
  // Comparing the whole image also covers slots without an enabled row, such as LED #1 and relay
  // #12, whose loaded values must come out again.
  const auto image = expected.ToFileImage();
  EXPECT_EQ(test_support::ReadFile(saved), std::string(image.begin(), image.end()));
}

TEST_F(SetupWindowTest, SaveAndLoadGoThroughTheFileDialogsWithTheDatExtension) {
  ModalBoxes boxes;
  QStringList filters;
  QString answer;
  // The callback runs while the click below is still waiting for its dialog. It takes `answer` by
  // reference, so the same callback serves the save and then the load with another name.
  boxes.other = [&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) {
      return false;
    }
    filters = dialog->nameFilters();
    test_support::NameFile(*dialog, answer);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept() checks the name
    return true;
  };
  Choose(3, 5);  // LED #4 "UECP"
  Window().ParameterField(3).setValue(4);
  // The name is given without an extension; the file must still turn up as mine.dat.
  answer = QString::fromStdString(work_.File("mine"));
  Window().findChild<QPushButton*>(QStringLiteral("save"))->click();
  EXPECT_EQ(filters, (QStringList{"Dat Datei (*.dat)", "Alle Dateien (*)"}));
  ASSERT_TRUE(fs::is_regular_file(work_.path() / "mine.dat"));
  EXPECT_EQ(fs::file_size(work_.path() / "mine.dat"), kFileSize);

  Choose(3, 0);
  // Kept elsewhere, so "Laden" has no unsaved change to ask about.
  ASSERT_EQ(Window().SaveFile(QString::fromStdString(work_.File("other.dat"))), 0);
  answer = QString::fromStdString(work_.File("mine.dat"));
  Window().findChild<QPushButton*>(QStringLiteral("load"))->click();
  // The row was "Manuell" just before the load, so "UECP" 4 can only come from mine.dat.
  EXPECT_EQ(Shown(3), (std::pair{QStringLiteral("UECP"), 4}));
  EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(SetupWindowTest, FilesThatCannotBeOpenedOrWrittenGiveTheirWarning) {
  ModalBoxes boxes;
  const QString missing = QString::fromStdString(work_.File("missing.dat"));
  // Both failures return -1 and show one warning each, in the order of the calls. The failed load
  // must also leave the table as it was, which the last check compares with a new one.
  EXPECT_EQ(Window().LoadFile(missing), -1);
  const QString no_folder = QString::fromStdString(work_.File("no/such/folder.dat"));
  EXPECT_EQ(Window().SaveFile(no_folder), -1);
  EXPECT_EQ(boxes.texts,
            (QStringList{QStringLiteral("Datei '%1' kann nicht geöffnet werden!").arg(missing),
                         QStringLiteral("Datei '%1' kann nicht gespeichert werden!").arg(no_folder)}));
  EXPECT_EQ(Window().Table(), AssignmentTable());
}

TEST_F(SetupWindowTest, DefaultFileComesFromTheStartFolderThenTheDataFolder) {
  const SetupWindowOptions options = Options();
  AssignmentTable in_data;
  in_data.SetSlot(GROUP_LED, 4, Slot{1, 6});
  AssignmentTable in_start;
  in_start.SetSlot(GROUP_LED, 4, Slot{3, 1});
  // Options() names the data folder without creating it, and the table is saved there without the
  // window's help.
  fs::create_directories(options.data_folder);
  ASSERT_EQ(in_data.SaveFile((options.data_folder / "default.dat").string(), nullptr), 0);
  // The constructor alone reads the default file, so this window need not be shown. The start
  // folder holds no default.dat yet, which leaves the data folder's.
  EXPECT_EQ(COrvelSetupDlg(options).Table(), in_data);

  // The data folder's file stays where it is, so this window has both to choose from and must
  // prefer the start folder's.
  ASSERT_EQ(in_start.SaveFile((options.working_directory / "default.dat").string(), nullptr), 0);
  COrvelSetupDlg window(options);
  EXPECT_EQ(window.Table(), in_start);
  EXPECT_EQ(window.FunctionList(4).currentText(), QStringLiteral("Mod Limiter"));
}

TEST_F(SetupWindowTest, SaveAsDefaultPutsTheTableIntoTheDataFolderForTheNextStart) {
  Choose(5, 6);  // LED #6 "Pilot"
  Window().ParameterField(5).setValue(2);
  ASSERT_EQ(Window().SaveAsDefault(), 0);
  EXPECT_TRUE(fs::is_regular_file(Options().data_folder / "default.dat"));
  // The start folder has no default.dat, so the new window must find the one just saved in the
  // data folder. It is made while the first window still exists, to compare the two tables.
  COrvelSetupDlg next(Options());
  EXPECT_EQ(next.Table(), Window().Table());
  EXPECT_EQ(next.Table().GetSlot(GROUP_LED, 5), (Slot{6, 2}));
}

TEST_F(SetupWindowTest, ReferenceWindowSitsAtTheRightEdgeAndFollowsMoves) {
  Window().move(100, 80);
  auto* button = Window().findChild<QPushButton*>(QStringLiteral("functions"));
  ASSERT_NE(button, nullptr);
  button->click();
  FunctionDlg* reference = Window().FunctionWindow();
  ASSERT_NE(reference, nullptr);
  EXPECT_TRUE(reference->isVisible());
  const auto right_edge = [this] {
    const QRect frame = Window().frameGeometry();
    // x + width is the first column outside the frame; QRect::right() would be one less. Frame
    // geometry is used on both sides because the title bar and borders count for the placement.
    return QPoint(frame.x() + frame.width(), frame.y());
  };
  // The window system may apply moves later, so the position is waited for and not read once.
  EXPECT_TRUE(WaitFor([&] { return reference->frameGeometry().topLeft() == right_edge(); }, 2000))
      << reference->frameGeometry().x() << "," << reference->frameGeometry().y();

  Window().move(260, 140);
  EXPECT_TRUE(WaitFor([&] { return reference->frameGeometry().topLeft() == right_edge(); }, 2000))
      << reference->frameGeometry().x() << "," << reference->frameGeometry().y();

  reference->close();
  button->click();
  // Closing only hides the reference window: the second click must bring back the same object, so
  // pointers to it stay usable.
  EXPECT_EQ(Window().FunctionWindow(), reference);
  EXPECT_TRUE(reference->isVisible());
  EXPECT_EQ(reference->Table().rowCount(), 12);
  EXPECT_EQ(reference->Table().item(10, 0)->text(), QStringLiteral("Mod Monitor"));
  EXPECT_TRUE(reference->Table().item(10, 2)->text().endsWith(QStringLiteral("7=Ausfall digital alles")));
}

TEST_F(SetupWindowTest, ClosingTheWindowTakesThePortLogAndTheReferenceAlong) {
  Window().ShowPortLog();
  Window().ShowFunctions();
  ASSERT_NE(Window().PortLogWindow(), nullptr);
  EXPECT_TRUE(Window().PortLogWindow()->isVisible());
  EXPECT_TRUE(Window().PortLogWindow()->IsLogging());
  // Escape closes the window as it does any dialog. Both companion windows are still read
  // afterwards, so they must be hidden and not deleted, and the port log must also have stopped
  // logging.
  QTest::keyClick(&Window(), Qt::Key_Escape);
  EXPECT_FALSE(Window().isVisible());
  EXPECT_FALSE(Window().PortLogWindow()->isVisible());
  EXPECT_FALSE(Window().PortLogWindow()->IsLogging());
  EXPECT_FALSE(Window().FunctionWindow()->isVisible());
}

// The table the window holds after LED #4 was set to "UECP" 4, nothing else.
AssignmentTable WithLedFourUecp() {
  AssignmentTable table;
  table.SetSlot(GROUP_LED, 3, Slot{5, 4});
  return table;
}

// One way of answering the question about unsaved changes. `answer` is the object name of the
// button to press. A file is expected when save_file is set and `blocked` is false; `closes` tells
// whether the window should be gone afterwards.
struct CloseCase {
  const char* name;
  const char* answer;     // the question's button
  const char* save_file;  // what the save dialog is given; null: it is cancelled
  bool blocked;           // a folder stands where the file should go
  bool closes;
};

class UnsavedChangesTest : public SetupWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(UnsavedChangesTest, ClosingWithChangesAsksAndTheAnswerDecides) {
  const CloseCase& c = GetParam();
  const QString file = c.save_file != nullptr ? QString::fromStdString(work_.File(c.save_file)) : QString();
  if (c.blocked) {
    // A folder with the file's name makes opening it for writing fail, which leads to the warning
    // box.
    fs::create_directories(file.toStdString());
  }
  Choose(3, 5);  // LED #4 "UECP"
  Window().ParameterField(3).setValue(4);
  ASSERT_TRUE(Window().HasUnsavedChanges());

  QString question;
  // The answerers must exist before close() is called, because close() returns only after its
  // modal boxes have been dealt with. Each one waits for the object name of its box and counts how
  // often it answered.
  test_support::ModalAnswerer asked(QStringLiteral("unsavedChanges"), [&](QWidget& box) {
    question = static_cast<QMessageBox&>(box).text();
    Click(box, QString::fromLatin1(c.answer));
  });
  test_support::ModalAnswerer save_dialog(QStringLiteral("assignmentFileDialog"), [&](QWidget& dialog) {
    if (file.isEmpty()) {
      static_cast<QDialog&>(dialog).reject();
      return;
    }
    auto& files = static_cast<QFileDialog&>(dialog);
    test_support::NameFile(files, file);
    // The qualified call bypasses the virtual accept() of the file dialog, so even the name of an
    // existing folder reaches the window's own saving code.
    files.QDialog::accept();  // QFileDialog's own accept() would open a folder of that name
  });
  test_support::ModalAnswerer warnings(QStringLiteral("warningBox"), [](QWidget& box) {
    static_cast<QMessageBox&>(box).button(QMessageBox::Ok)->click();
  });
  Window().close();

  EXPECT_EQ(asked.Answered(), 1);
  EXPECT_EQ(question, QStringLiteral("Änderungen speichern?"));
  // Only "save" may lead on to the file dialog; "discard" and "cancel" must end the matter with
  // the question.
  EXPECT_EQ(save_dialog.Answered(), std::string_view(c.answer) == "save" ? 1 : 0);
  EXPECT_EQ(warnings.Answered(), c.blocked ? 1 : 0);
  EXPECT_EQ(Window().isVisible(), !c.closes);
  const bool saved = c.save_file != nullptr && !c.blocked;
  if (saved) {
    const auto image = WithLedFourUecp().ToFileImage();
    EXPECT_EQ(test_support::ReadFile(file.toStdString()), std::string(image.begin(), image.end()));
  } else if (!file.isEmpty() && !c.blocked) {
    EXPECT_FALSE(fs::exists(file.toStdString()));
  }
  // Discarding closes the window without marking the edit as saved, so the flag is still set then.
  // Only a file actually written clears it.
  EXPECT_EQ(Window().HasUnsavedChanges(), !saved);
  // A window that stays open must still show the edit, so that the user can try again.
  if (!c.closes) {
    EXPECT_EQ(Shown(3), (std::pair{QStringLiteral("UECP"), 4}));
  }
}

// The row names become part of the test names, so they may hold only letters, digits and
// underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Answers, UnsavedChangesTest,
    ::testing::Values(CloseCase{"SaveWritesTheFileAndCloses", "save", "saved.dat", false, true},
                      CloseCase{"SaveCancelledInTheFileDialogKeepsTheWindow", "save", nullptr, false, false},
                      CloseCase{"SaveThatFailsKeepsTheWindow", "save", "saved.dat", true, false},
                      CloseCase{"DiscardClosesWithoutSaving", "discard", nullptr, false, true},
                      CloseCase{"CancelKeepsTheWindowAndTheEdit", "cancel", nullptr, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SetupWindowTest, ClosingWithoutUnsavedChangesAsksNothing) {
  // Values the window has to show differently from the file, one in each group. Leaving a tab
  // stores what it shows, and that adjustment must not count as the user's change.
  AssignmentTable odd;
  odd.SetSlot(GROUP_LED, 1, Slot{2, 5});      // "Peak Limiter" 0 to 1
  odd.SetSlot(GROUP_RELAIS, 2, Slot{12, 1});  // no such function
  odd.SetSlot(GROUP_INPUT, 0, Slot{1, 0});    // "Preset" 1 to 8
  const std::string odd_file = work_.File("odd.dat");
  ASSERT_EQ(odd.SaveFile(odd_file, nullptr), 0);
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"untouched", [] {}},
      {"an edit undone by hand",
       [this] {
         // The row ends at "Manuell" 0, where it began. What counts is whether the values differ,
         // not whether a control was touched.
         Choose(2, 1);  // "Preset"
         Window().ParameterField(2).setValue(5);
         Choose(2, 0);
       }},
      {"a file with odd values looked at on every tab",
       [&] {
         ASSERT_EQ(Window().LoadFile(QString::fromStdString(odd_file)), 0);
         for (int group : {GROUP_RELAIS, GROUP_INPUT, GROUP_LED}) {
           Window().Tabs().setCurrentIndex(group);
         }
       }},
      {"saved",
       [this] {
         Choose(3, 5);
         ASSERT_EQ(Window().SaveFile(QString::fromStdString(work_.File("saved.dat"))), 0);
       }},
      // Last: the next start would read it.
      {"saved as default",
       [this] {
         Choose(3, 5);
         ASSERT_EQ(Window().SaveAsDefault(), 0);
       }},
  };
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    // Every case starts with a new window. The steps build it through Window(); for "untouched"
    // the check after them does.
    window_.reset();
    steps();
    // Nothing should ask here. If something does, the answer "cancel" ends the box and keeps the
    // window open, so the case fails and does not wait for a user.
    test_support::ModalAnswerer asked(QStringLiteral("unsavedChanges"),
                                      [](QWidget& box) { Click(box, QStringLiteral("cancel")); });
    EXPECT_FALSE(Window().HasUnsavedChanges());
    Window().close();
    EXPECT_EQ(asked.Answered(), 0);
    EXPECT_FALSE(Window().isVisible());
  }
}

TEST_F(SetupWindowTest, LoadingWithUnsavedChangesAsksFirst) {
  const std::string file = work_.File("mine.dat");
  ASSERT_EQ(Distinct().SaveFile(file, nullptr), 0);
  // One answer for each click on the load button, taken in this order. The file names below are
  // used up the same way, one for each file dialog, so they must be queued before the click that
  // needs them.
  QStringList answers{QStringLiteral("cancel"), QStringLiteral("discard"), QStringLiteral("save")};
  test_support::ModalAnswerer asked(QStringLiteral("unsavedChanges"),
                                    [&](QWidget& box) { Click(box, answers.takeFirst()); });
  QStringList files;
  test_support::ModalAnswerer file_dialogs(QStringLiteral("assignmentFileDialog"), [&](QWidget& dialog) {
    test_support::NameFile(static_cast<QFileDialog&>(dialog), files.takeFirst());
    // The call goes through QDialog because accept() is protected in QFileDialog. It is still a
    // virtual call, so the file dialog's own check of the name runs, unlike the qualified call in
    // the closing test.
    static_cast<QDialog&>(dialog).accept();
  });
  auto* load = Window().findChild<QPushButton*>(QStringLiteral("load"));
  ASSERT_NE(load, nullptr);

  Choose(3, 5);  // LED #4 "UECP"
  load->click();
  EXPECT_EQ(asked.Answered(), 1);
  EXPECT_EQ(file_dialogs.Answered(), 0) << "cancelled before the file dialog";
  // Cancelling must leave the edit on the page: "UECP" with 0, the value the row had before.
  EXPECT_EQ(Shown(3), (std::pair{QStringLiteral("UECP"), 0}));

  files << QString::fromStdString(file);
  load->click();
  // This time the edit is discarded, and one file dialog follows for the file to load.
  EXPECT_EQ(asked.Answered(), 2);
  EXPECT_EQ(file_dialogs.Answered(), 1);
  EXPECT_EQ(Window().Table(), Distinct());
  EXPECT_FALSE(Window().HasUnsavedChanges());

  // "Speichern": first the save dialog, then the one to load from.
  Choose(3, 0);
  // Distinct() has index 3 for LED #4, so choosing 0 made a new unsaved change.
  const std::string saved = work_.File("saved.dat");
  files << QString::fromStdString(saved) << QString::fromStdString(file);
  load->click();
  EXPECT_EQ(asked.Answered(), 3);
  // One dialog from the second round plus two from this one, to save and then to load.
  EXPECT_EQ(file_dialogs.Answered(), 3);
  AssignmentTable edited = Distinct();
  edited.SetSlot(GROUP_LED, 3, Slot{0, 0});
  const auto image = edited.ToFileImage();
  // The saved file must hold the edited table, while the window ends up with the loaded one. Had
  // the load come first, the edit would be missing from the file.
  EXPECT_EQ(test_support::ReadFile(saved), std::string(image.begin(), image.end()));
  EXPECT_EQ(Window().Table(), Distinct());
}

struct WheelCase {
  const char* name;
  bool field;  // the parameter field, else the function list
  int angle;
  std::pair<QString, int> turned;  // what the row shows after a turn with the focus
};

class WheelTest : public SetupWindowTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelTest, WheelChangesARowOnlyWithTheFocusAndOtherwiseGoesToTheWindow) {
  const WheelCase& c = GetParam();
  Choose(2, 1);  // LED #3 "Preset" 1
  // The cast gives both branches the common type QWidget, so the same steps run on either control.
  QWidget& control = c.field ? static_cast<QWidget&>(Window().ParameterField(2)) : Window().FunctionList(2);
  Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  // Focus needs an active window. Giving it to the tabs first makes sure that the control under
  // test does not have it.
  Window().Tabs().setFocus();
  WheelCounter window_wheel;
  Window().installEventFilter(&window_wheel);

  TurnWheel(control, c.angle);
  EXPECT_EQ(Shown(2), (std::pair{QStringLiteral("Preset"), 1}));
  // The control must ignore the turn so that it travels up to the window, where the filter sees
  // it. Turning the wheel must not give the control the focus either.
  EXPECT_EQ(window_wheel.count, 1) << "the turn went on to the window";
  EXPECT_FALSE(control.hasFocus());

  control.setFocus();
  ASSERT_TRUE(WaitFor([&] { return control.hasFocus(); }, 2000));
  TurnWheel(control, c.angle);
  EXPECT_EQ(Shown(2), c.turned);
  // With the focus the control uses the turn itself, so the window's count stays at 1.
  EXPECT_EQ(window_wheel.count, 1);
  // The filter is a local of this test, while the window belongs to the fixture and outlives it.
  Window().removeEventFilter(&window_wheel);
}

// One notch down takes the list from "Preset" to the next entry, "Peak Limiter". The parameter
// stays at 1 because that fits its range of 0 to 1. One notch up raises the field from 1 to 2.
INSTANTIATE_TEST_SUITE_P(
    Controls, WheelTest,
    ::testing::Values(WheelCase{"FunctionList", false, -120, {QStringLiteral("Peak Limiter"), 1}},
                      WheelCase{"ParameterField", true, 120, {QStringLiteral("Preset"), 2}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SetupWindowTest, AboutBoxNamesTheProgram) {
  ModalBoxes boxes;
  QString text;
  // The callback picks the box by its object name and reads its texts before accepting it, while
  // its labels are sure to exist.
  boxes.other = [&text](QWidget* modal) {
    if (modal->objectName() != QStringLiteral("CAboutDlg")) {
      return false;
    }
    text = modal->windowTitle() + QStringLiteral(" / ") +
           modal->findChild<QLabel*>(QStringLiteral("version"))->text();
    static_cast<QDialog*>(modal)->accept();
    return true;
  };
  auto* about = Window().findChild<QAction*>(QStringLiteral("about"));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(), QStringLiteral("Inf&o über TarvoSetup..."));
  about->trigger();
  EXPECT_EQ(text, QStringLiteral("Info über TarvoSetup / TarvoSetup Version 1.4"));
}

class PortSettingsTest : public ::testing::Test {
 protected:
  static QStringList Selected(PortSettings& dialog) {
    QStringList texts;
    for (QComboBox* list : {&dialog.PortList(), &dialog.SpeedList(), &dialog.HandshakeList(),
                            &dialog.DataBitsList(), &dialog.StopBitsList(), &dialog.ParityList()}) {
      // The port list shows where a port leads; its entry's value is the name.
      const QVariant value = list->currentData();
      texts << (list->currentIndex() < 0 ? QStringLiteral("<none>")
                : value.isValid()        ? value.toString()
                                         : list->currentText());
    }
    return texts;
  }

  static void ChoosePort(PortSettings& dialog, const char* name) {
    // A name that is not listed makes findData() return -1, which clears the selection.
    dialog.PortList().setCurrentIndex(dialog.PortList().findData(QString::fromLatin1(name)));
  }

  test_support::TemporaryFolder work_{"tarvo-setup-port"};
  QtSettingsStore store_{work_.File("TarvoSetup.conf")};
};

TEST_F(PortSettingsTest, EmptyStoreShowsTheDefaultsAndTheNetworkFieldsOff) {
  ModalBoxes boxes;
  PortSettings dialog(store_);
  dialog.show();
  EXPECT_EQ(Selected(dialog), (QStringList{"COM2", "9600", "none", "8", "1", "none"}));
  EXPECT_EQ(dialog.HostNameField().text(), QStringLiteral("localhost"));
  EXPECT_EQ(dialog.TcpPortField().text(), QStringLiteral("1234"));
  EXPECT_EQ(dialog.IpAddressField().text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(dialog.IpAddressField().maxLength(), 15);
  EXPECT_EQ(dialog.TcpPortField().maxLength(), 5);
  for (QWidget* field : std::initializer_list<QWidget*>{&dialog.HostNameField(), &dialog.IpAddressField(),
                                                        &dialog.TcpPortField(), &dialog.UseTcpButton()}) {
    EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
  }
  EXPECT_TRUE(dialog.UseComButton().isChecked());
  EXPECT_FALSE(dialog.UseTcpButton().isChecked());
  EXPECT_EQ(dialog.PortList().count(), 16);
  EXPECT_EQ(dialog.SpeedList().count(), 10);
  // Lets a warning that was only queued come up before the check that there is none.
  QApplication::processEvents();
  EXPECT_TRUE(boxes.texts.isEmpty());
}

// A single stored value and what the dialog makes of it. `selected` lists the choices in the order
// of Selected(), and `warnings` holds the message texts expected, empty when the value finds an
// entry.
struct StoredCase {
  const char* name;
  const char* key;
  const char* value;
  QStringList selected;
  QStringList warnings;
};

class PortSettingsMatchTest : public PortSettingsTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(PortSettingsMatchTest, StoredValueSelectsTheFirstEntryBeginningWithIt) {
  const StoredCase& c = GetParam();
  // The value must be stored before the dialog is made, since the dialog selects its entries from
  // the store while it is built.
  ASSERT_EQ(store_.WriteText(c.key, c.value), 0);
  ModalBoxes boxes;
  PortSettings dialog(store_);
  dialog.show();
  EXPECT_EQ(Selected(dialog), c.selected);
  // Warnings may come up after show(), so the expected number is waited for. With none expected
  // this returns at once, and processing the pending events then gives a surplus warning its
  // chance to be caught.
  EXPECT_TRUE(WaitFor([&] { return boxes.texts.size() >= c.warnings.size(); }, 2000));
  QApplication::processEvents();
  EXPECT_EQ(boxes.texts, c.warnings);
}

// Matching ignores case and compares beginnings: "com3" finds COM3, and "COM1", which also begins
// COM10 to COM16, takes the earlier COM1. COM17 lies past the 16 ports, so nothing is selected and
// a warning follows.
INSTANTIATE_TEST_SUITE_P(
    Values, PortSettingsMatchTest,
    ::testing::Values(
        StoredCase{"LowerCasePort", "ComPort", "com3", {"COM3", "9600", "none", "8", "1", "none"}, {}},
        StoredCase{"PrefixOfTwoEntriesTakesTheFirst",
                   "ComPort",
                   "COM1",
                   {"COM1", "9600", "none", "8", "1", "none"},
                   {}},
        StoredCase{"MixedCaseHandshake",
                   "Handshake",
                   "xon/xoff",
                   {"COM2", "9600", "XON/XOFF", "8", "1", "none"},
                   {}},
        StoredCase{"SpeedAboveTheList",
                   "Speed",
                   "115200",
                   {"COM2", "<none>", "none", "8", "1", "none"},
                   {"Can't Select '115200' - Wrong Value!"}},
        StoredCase{"PortBeyondTheList",
                   "ComPort",
                   "COM17",
                   {"<none>", "9600", "none", "8", "1", "none"},
                   {"Can't Select 'COM17' - Wrong Value!"}},
        // Not "300", the first entry an empty text begins with: the link
        // opens with speed 0, and the dialog says so.
        StoredCase{"EmptySpeedSelectsTheEmptyEntry", "Speed", "", {"COM2", "", "none", "8", "1", "none"}, {}},
        StoredCase{"UnknownParity",
                   "Parity",
                   "mark",
                   {"COM2", "9600", "none", "8", "1", "<none>"},
                   {"Can't Select 'mark' - Wrong Value!"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PortSettingsTest, OkStoresTheChoicesAndCancelStoresNothing) {
  {
    PortSettings dialog(store_);
    ChoosePort(dialog, "COM5");
    dialog.SpeedList().setCurrentIndex(dialog.SpeedList().count() - 1);  // the empty entry
    dialog.ParityList().setCurrentText(QStringLiteral("even"));
    dialog.reject();
  }
  // A key that was not written reads as nullopt, so this also rules out that cancelling stored the
  // defaults.
  EXPECT_EQ(store_.ReadText("ComPort"), std::nullopt);
  EXPECT_EQ(store_.ReadText("Speed"), std::nullopt);
  {
    PortSettings dialog(store_);
    ChoosePort(dialog, "COM5");
    dialog.SpeedList().setCurrentIndex(dialog.SpeedList().count() - 1);
    dialog.ParityList().setCurrentText(QStringLiteral("even"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  const SetupSettings stored = ReadSetupSettings(store_);
  EXPECT_EQ(stored.com_port, "COM5");
  EXPECT_EQ(stored.speed, "");
  EXPECT_EQ(stored.parity, "even");
  // The network fields are disabled, yet accepting stores their default values along with the
  // choices.
  EXPECT_EQ(stored.tcp_port, 1234);
  EXPECT_EQ(stored.host_name, "localhost");
  EXPECT_EQ(store_.ReadNumber("UseCOM"), 1);
  // The next link opens at speed 0.
  EXPECT_EQ(ReadLinkSettings(store_).speed, 0);
}

TEST_F(PortSettingsTest, PortListShowsWhereEachPortLeadsAndStoresThePlainName) {
  const fs::path ports = work_.path() / "ports";
  fs::create_directories(ports);
  test_support::WriteFile(work_.path() / "adapter", "");
  fs::create_symlink(work_.path() / "adapter", ports / "COM3");
  test_support::EnvironmentGuard environment;
  // Set before the dialog is made, so that the port list is built from this folder, where COM3 is
  // a link to the "adapter" file.
  environment.Set("TARVO_PORTS_DIR", ports.string());
  ASSERT_EQ(store_.WriteText("ComPort", "com3"), 0);

  PortSettings dialog(store_);
  // The list shows the resolved target. The expected path is resolved as well, because the
  // temporary folder itself may lie behind a link.
  const QString adapter = QString::fromStdString(fs::canonical(work_.path() / "adapter").string());
  EXPECT_EQ(dialog.PortList().currentText(), QStringLiteral("COM3   (%1)").arg(adapter));
  for (int i = 0; i < dialog.PortList().count(); ++i) {
    const QString name = QStringLiteral("COM%1").arg(i + 1);
    // The entry's value is the plain name, whatever path its text shows. The text must show an
    // absolute path for ports without a link as well.
    EXPECT_EQ(dialog.PortList().itemData(i).toString(), name);
    EXPECT_TRUE(dialog.PortList().itemText(i).startsWith(name + QStringLiteral("   (/")))
        << dialog.PortList().itemText(i).toStdString();
  }
  dialog.accept();
  // The stored "com3" comes back in the list's spelling and without the path shown beside it.
  EXPECT_EQ(store_.ReadText("ComPort"), "COM3");
}

TEST_F(PortSettingsTest, AListLeftEmptyAfterAWarningKeepsItsStoredValue) {
  ASSERT_EQ(store_.WriteText("Speed", "115200"), 0);
  ModalBoxes boxes;
  PortSettings dialog(store_);
  ChoosePort(dialog, "COM4");
  dialog.accept();
  // 115200 matches no entry, so the speed list has no selection. Accepting must skip that key and
  // not overwrite it, while the new port is stored as usual.
  EXPECT_EQ(store_.ReadText("Speed"), "115200");
  EXPECT_EQ(store_.ReadText("ComPort"), "COM4");
}

TEST_F(PortSettingsTest, AStoreThatCannotBeWrittenIsToldAndTheDialogStays) {
  QtSettingsStore unwritable(work_.File("no-folder/file/TarvoSetup.conf"));
  // A plain file now stands where the store's path needs a folder, so the settings file cannot be
  // created.
  test_support::WriteFile(work_.path() / "no-folder", "a file, not a folder");
  ModalBoxes boxes;
  PortSettings dialog(unwritable);
  dialog.show();
  dialog.accept();
  EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Die Einstellungen können nicht gespeichert werden!")});
  // The failed write must keep the dialog open, so the choices are not lost.
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(PortSettingsTest, DialogComesUpFromTheMainWindow) {
  SetupWindowOptions options;
  options.store = &store_;
  options.working_directory.clear();
  COrvelSetupDlg window(options);
  window.show();
  ModalBoxes boxes;
  QStringList seen;
  boxes.other = [&seen](QWidget* modal) {
    auto* dialog = qobject_cast<PortSettings*>(modal);
    if (dialog == nullptr) {
      return false;
    }
    seen << dialog->windowTitle() << dialog->PortList().currentData().toString();
    // Choosing and accepting here, inside the callback, lets the click below return. The port can
    // then be read from the store both windows share.
    ChoosePort(*dialog, "COM9");
    dialog->accept();
    return true;
  };
  window.findChild<QPushButton*>(QStringLiteral("comPort"))->click();
  EXPECT_EQ(seen, (QStringList{"COM Settings", "COM2"}));
  EXPECT_EQ(store_.ReadText("ComPort"), "COM9");
}

TEST_F(PortSettingsTest, EnglishTextsComeFromTheTranslationWhereTheDialogsHaveThem) {
  const QByteArray saved = qgetenv("LANGUAGE");
  // Has to be set before InstallTranslation(), which is expected to pick English from it.
  qputenv("LANGUAGE", "en_GB:en");
  QCoreApplication& application = *QCoreApplication::instance();
  EXPECT_EQ(controls::InstallTranslation(application), QStringLiteral("en"));
  const auto text = [](QWidget& window, const char* name) {
    auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name));
    // The ampersands mark keyboard shortcuts; without them the comparison covers the words alone.
    return button == nullptr ? QStringLiteral("<none>") : button->text().remove(QLatin1Char('&'));
  };
  {
    PortSettings settings(store_);
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("COM Settings"));
    EXPECT_EQ(text(settings, "cancel"), QStringLiteral("Cancel"));
    DataCom send(AssignmentTable(), store_, LinkTiming(), nullptr);
    EXPECT_EQ(send.windowTitle(), QStringLiteral("Send Data"));
    EXPECT_EQ(text(send, "readAck"), QStringLiteral("Read ACK frame"));
    EXPECT_EQ(text(send, "send"), QStringLiteral("Send"));
    EXPECT_EQ(text(send, "close"), QStringLiteral("Close"));
    EXPECT_EQ(text(send, "sendRelays"), QStringLiteral("Relais"));
    CheckConn test(store_, LinkTiming(), TestTiming());  // not shown, so not started
    EXPECT_EQ(test.windowTitle(), QStringLiteral("COM Test"));
    EXPECT_EQ(text(test, "again"), QStringLiteral("Check Again"));
    EXPECT_EQ(text(test, "done"), QStringLiteral("Done"));
    // The main window exists in German only.
    SetupWindowOptions options;
    options.store = &store_;
    options.working_directory.clear();
    COrvelSetupDlg window(options);
    // The translation is still installed at this point, so the German texts show that the main
    // window has no English ones.
    EXPECT_EQ(text(window, "send"), QStringLiteral("Senden"));
    EXPECT_EQ(text(window, "save"), QStringLiteral("Speichern"));
  }
  // The translators are children of the application and would turn the dialogs of later tests
  // English. They are removed after the block above has destroyed its windows. findChildren()
  // returns a list of its own, so deleting a translator does not disturb the loop.
  for (QTranslator* translator : application.findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  qputenv("LANGUAGE", saved);
}

}  // namespace
}  // namespace tarvo::setup
