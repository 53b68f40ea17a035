// The parameter pages inside TarvoConfig's main window, against the encoder
// simulator in the same process over loopback TCP: a preset read shows on
// every page, edits on every page reach the encoder through "Senden" and
// come back on a read, and a page left earlier is saved with its node.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "config/pages/qt/property_sheet.h"
#include "config/shell/qt/config_main_dlg.h"
#include "config/shell/qt/config_window_fixture.h"
#include "config/shell/qt/location_tree_view.h"
#include "support/sample_records.h"
#include "support/temporary_folder.h"
#include "support/window_test_support.h"
#include "tools/sim/encoder.h"
#include "tools/sim/tcp_server.h"

namespace tarvo::shell {
namespace {

namespace fs = std::filesystem;
using tarvo::test_support::ModalBoxes;
using tarvo::test_support::ReadFile;
using tarvo::test_support::WriteFile;

// Each test starts with one encoder "Enc1" below the location "Berg" and works on it through the
// node helpers. An edit travels from the widget into the window's records, and from there to the
// simulator with "send" or into a .dat file with a save, so the tests compare three places: field
// text, record, and simulator or file. Tests that need files or encoder values of their own
// prepare them before the first Window() call.
class PagesWindowTest : public test_support::ConfigWindowFixture {
 protected:
  // The names given here reappear in the paths LocationData/Berg/Enc1 that the tests read and
  // write, so they have to change together.
  void SetUp() override {
    ConfigWindowFixture::SetUp();
    AddEncoder("Berg", "Enc1");
  }

  // Takes the first child of the first top-level node, which is the encoder from SetUp(). The id
  // is looked up again on each call instead of being kept.
  database::NodeId Encoder() { return Window().Tree().Node(Window().Tree().TopLevel()[0]).children[0]; }
  // Preset numbers count from 1 and children from 0, so Preset(3) is children.at(2). Number 0
  // would wrap to the largest size_t.
  database::NodeId Preset(int number) {
    return Window().Tree().Node(Encoder()).children.at(static_cast<std::size_t>(number - 1));
  }
  // Leaving the page shown before is part of the effect: that is when what was typed there is
  // stored in the records.
  void Tab(const char* page) {
    Window().Sheet().setCurrentWidget(Window().Sheet().PageNamed(QString::fromLatin1(page)));
  }
  QString Text(const char* field) { return Find<QLineEdit>(field)->text(); }
  // A preset file whose values lie inside the ranges the pages print, so
  // that "Senden" goes out without asking.
  void WriteInRangePreset(int number) {
    WriteFile(work_.path() / "LocationData" / "Berg" / "Enc1" / ("Preset-" + std::to_string(number) + ".dat"),
              tarvo::test_support::InRangePresetImage(number));
  }
  // Answers the range question with `send` and keeps its text.
  struct RangeQuestion {
    // Text of the latest question; it keeps its old content when a later send asks nothing.
    QString text;
    // Counts on over several Answer() calls that share the struct, so a test sees 1, then 2, and
    // still 2 after a send without a question.
    int asked = 0;
  };
  // The question box runs its own event loop inside Click(), so the answer has to come from a
  // timer that fires in that loop. The caller must keep the returned timer alive across the click;
  // destroying it stops the polling. The timer's handler refers to `question`, which therefore has
  // to outlive it.
  std::unique_ptr<QTimer> Answer(RangeQuestion& question, bool send) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, [&question, send] {
      // Ticks that come before the box opens, or while another kind of modal window is in front,
      // do nothing and wait for the next one.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        return;
      }
      ++question.asked;
      question.text = box->text();
      // Enter and Escape must both lead to "Abbrechen", so that a key pressed without reading the
      // question sends nothing.
      EXPECT_EQ(box->defaultButton()->text(), "Abbrechen");
      EXPECT_EQ(box->escapeButton(), box->defaultButton());
      // The button is found by its visible German label, so these two texts have to match the box
      // exactly.
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == (send ? QStringLiteral("Trotzdem senden") : QStringLiteral("Abbrechen"))) {
          button->click();
        }
      }
    });
    timer->start();
    return timer;
  }
  // Real key events make the line edit report the text as edited by the user, which setText() does
  // not do. The value stays in the field until Enter, a page change or a button takes it over.
  void Type(const char* field, const char* keys) {
    Find<QLineEdit>(field)->clear();
    QTest::keyClicks(Find<QLineEdit>(field), QString::fromLatin1(keys));
  }
};

TEST_F(PagesWindowTest, PresetReadFromTheEncoderShowsOnEveryPage) {
  // Written straight into the simulator's state, with one value for each of the six pages. Index 1
  // holds preset 2, the one selected below.
  encoder_.Modify([](sim::EncoderState& state) {
    device::PresetRecord& preset = state.presets[1];
    preset.InputLevel = 75.0;
    preset.PilotLevel = 8.0;
    preset.MaxDeviation = 68.5;
    preset.DigitalOffTime = 45;
    preset.OperatingMode = 2;
    // Stored test tone frequencies count from 1 and list entries from 0, so 4 selects entry 3.
    // That the label also reads "4 kHz" is a coincidence: the value 6 shows as "15 kHz".
    preset.TestToneFrequency = 4;
  });
  Window();
  Select(Preset(2));
  // Has to exist before the click, because it collects the texts of boxes that open during it. An
  // empty list afterwards means the read raised no message.
  ModalBoxes boxes;
  Click("read");
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
  // The input page is in front after a preset is selected, so no Tab() is needed first.
  EXPECT_EQ(Text("inputLevel"), "75.0");
  Tab("OutputProp");
  EXPECT_EQ(Text("pilotLevel"), "8.0");
  Tab("LimitProp");
  EXPECT_EQ(Text("maxDeviation"), "68.5");
  Tab("ModChk");
  EXPECT_EQ(Text("digitalOffTime"), "45");
  Tab("PModeProp");
  EXPECT_EQ(Find<QComboBox>("operatingMode")->currentText(), "Mono-R");
  Tab("TestProp");
  EXPECT_EQ(Find<QComboBox>("testToneFrequency")->currentText(), "4 kHz");
}

TEST_F(PagesWindowTest, OneEditOnEachPresetPageGoesToTheEncoderAndComesBack) {
  WriteInRangePreset(3);
  Window();
  Select(Preset(3));
  Type("inputLevel", "12.34");
  Tab("OutputProp");
  Find<QComboBox>("auxOutput")->setCurrentIndex(6);
  Tab("LimitProp");
  Find<QRadioButton>("powerLimiterOn")->setChecked(true);
  Type("maxModulationPower", "-2.5");
  Tab("ModChk");
  Type("analogOnTime", "120");
  Tab("PModeProp");
  Find<QComboBox>("preemphasis")->setCurrentIndex(2);
  Tab("TestProp");
  // Entry 5 is stored as 6, while the other two lists edited here store their index unchanged.
  Find<QComboBox>("testToneFrequency")->setCurrentIndex(5);
  ModalBoxes boxes;
  Click("send");
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();

  // Preset 3 lies at index 2 of the simulator's presets.
  const device::PresetRecord sent = encoder_.State().presets[2];
  // A float near 12.34 can be off by about 5e-7, so the value cannot come back as the same double;
  // 1e-5 leaves room for that.
  EXPECT_NEAR(sent.InputLevel, 12.34, 1e-5) << "single precision on the wire";
  EXPECT_EQ(sent.AuxOutput, 6);
  EXPECT_EQ(sent.PowerLimiterOn, 1);
  EXPECT_NEAR(sent.MaxModulationPower, -2.5, 1e-6);
  EXPECT_EQ(sent.AnalogOnTime, 120);
  EXPECT_EQ(sent.Preemphasis, 2);
  EXPECT_EQ(sent.TestToneFrequency, 6);

  // Another preset in between, so the read really refills the pages.
  Select(Preset(4));
  Select(Preset(3));
  // Selecting the preset again may bring the sent values back from its file. Blanking the record
  // makes sure that what the pages show later can only come from the encoder.
  Window().Records().preset = {};
  Window().Records().preset.PresetNumber = 3;  // the read asks for the preset it holds
  // Puts the blanked record on the page in front; otherwise its old texts could satisfy the checks
  // below without any read.
  Window().Sheet().RefreshActivePage();
  Click("read");
  EXPECT_EQ(Find<QComboBox>("testToneFrequency")->currentText(), "15 kHz");
  Tab("PModeProp");
  EXPECT_EQ(Find<QComboBox>("preemphasis")->currentText(), "75us");
  Tab("ModChk");
  EXPECT_EQ(Text("analogOnTime"), "120");
  Tab("LimitProp");
  EXPECT_EQ(Text("maxModulationPower"), "-2.5");
  EXPECT_TRUE(Find<QRadioButton>("powerLimiterOn")->isChecked());
  Tab("OutputProp");
  EXPECT_EQ(Find<QComboBox>("auxOutput")->currentText(), "Pilot");
  Tab("InputProp");
  // The field shows one decimal although two were typed and sent: 12.34 appears as "12.3".
  EXPECT_EQ(Text("inputLevel"), "12.3");
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(PagesWindowTest, SavingTheNodeWritesWhatWasOnAPageLeftEarlier) {
  Window();
  Select(Preset(1));
  Tab("OutputProp");
  Type("mpxGain", "-4.5");
  Tab("LimitProp");
  // No save button is pressed: moving to another node is what writes Preset-1.dat, including the
  // gain from the page left before.
  Select(Preset(2));
  const std::string image = ReadFile(work_.path() / "LocationData" / "Berg" / "Enc1" / "Preset-1.dat");
  // FromBytes() takes a span of fixed size over the file's content, so a shorter file would be
  // read past its end. The assertion stops the test before that.
  ASSERT_EQ(image.size(), device::kPresetRecordSize);
  const auto preset = device::PresetRecord::FromBytes(std::span<const uint8_t, device::kPresetRecordSize>(
      reinterpret_cast<const uint8_t*>(image.data()), device::kPresetRecordSize));
  // An exact comparison works because -4.5 has an exact binary form, even in single precision.
  EXPECT_EQ(preset.MpxGain, -4.5);
}

TEST_F(PagesWindowTest, InterfacesGoToTheEncoderAndCorrectionValuesIntoTheDeviceFile) {
  WriteFile(work_.path() / "setup.txt", "");
  Window();
  Select(Encoder());
  Tab("COMProp");
  Find<QComboBox>("dte2Speed")->setCurrentIndex(5);
  ModalBoxes boxes;
  Click("send");
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(encoder_.State().device.Dte2Speed, 5);

  Tab("CorrectProp");
  auto* list = Find<QWidget>("correctionValues");
  ASSERT_NE(list, nullptr);
  // Starts from a known 0, so that 2.25 in the file can only stem from the dialog below.
  Window().Records().device.CorrectionValues[7] = 0.0;
  // Handles the input dialog that the double click opens. Returning false marks a modal window
  // without these two widgets as not handled here.
  boxes.other = [](QWidget* modal) {
    auto* value = modal->findChild<QLineEdit*>(QStringLiteral("value"));
    auto* ok = modal->findChild<QPushButton*>(QStringLiteral("ok"));
    if (value == nullptr || ok == nullptr) {
      return false;
    }
    // Typed with a comma on purpose; it must arrive as 2.25 in the record.
    value->setText(QStringLiteral("2,25"));
    ok->click();
    return true;
  };
  auto* table = qobject_cast<QAbstractItemView*>(list);
  ASSERT_NE(table, nullptr);
  // Row 7 is CorrectionValues[7], and column 1 is the cell that opens the dialog. Making it
  // current first also scrolls it into view, so the click position computed next lies inside the
  // viewport.
  table->setCurrentIndex(table->model()->index(7, 1));
  // Item views receive mouse events in their viewport, and visualRect() gives coordinates relative
  // to it.
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                     table->visualRect(table->model()->index(7, 1)).center());
  Click("save");
  const std::string image = ReadFile(work_.path() / "LocationData" / "Berg" / "Enc1" / "device.dat");
  ASSERT_EQ(image.size(), device::kDeviceRecordSize);
  const auto device = device::DeviceRecord::FromBytes(std::span<const uint8_t, device::kDeviceRecordSize>(
      reinterpret_cast<const uint8_t*>(image.data()), device::kDeviceRecordSize));
  EXPECT_EQ(device.CorrectionValues[7], 2.25);
  // The speed sent earlier is in the file as well, since the save writes the whole device record.
  EXPECT_EQ(device.Dte2Speed, 5);
}

// "Senden" with a value outside the range printed beside it asks first;
// "Abbrechen" sends nothing, "Trotzdem senden" sends, a value inside sends
// without asking.
TEST_F(PagesWindowTest, SendingAValueOutsideItsRangeAsksFirst) {
  // With the other values inside their ranges, the deviation is the one line the question lists.
  WriteInRangePreset(1);
  Window();
  Select(Preset(1));
  Tab("LimitProp");
  Type("maxDeviation", "775");

  const int commands_before = encoder_.CommandCount();
  RangeQuestion question;
  {
    // The block limits the timer's life to one click, so two timers with different answers never
    // run at once.
    const auto answer = Answer(question, false);
    Click("send");
  }
  EXPECT_EQ(question.asked, 1);
  // The question names the value as the page formats it, so the typed "775" appears as "775.0",
  // next to the range it breaks.
  EXPECT_EQ(question.text,
            "Folgende Werte liegen außerhalb ihres Bereichs:\n"
            "maximaler Hub: 775.0 kHz ( 20 bis 100 kHz )\n\n"
            "Trotzdem senden?");
  EXPECT_EQ(encoder_.CommandCount(), commands_before) << "the encoder heard nothing";
  EXPECT_EQ(Window().Records().preset.MaxDeviation, 775.0) << "kept as typed";
  EXPECT_EQ(Text("maxDeviation"), "775.0");

  {
    const auto answer = Answer(question, true);
    Click("send");
  }
  EXPECT_EQ(question.asked, 2);
  EXPECT_GT(encoder_.CommandCount(), commands_before);
  EXPECT_NEAR(encoder_.State().presets[0].MaxDeviation, 775.0, 1e-3);

  Type("maxDeviation", "68.5");
  {
    // Nothing should be asked here, but an unexpected box would still be answered and raise the
    // count to 3 instead of blocking the test.
    const auto answer = Answer(question, false);
    Click("send");
  }
  EXPECT_EQ(question.asked, 2) << "nothing to ask";
  EXPECT_NEAR(encoder_.State().presets[0].MaxDeviation, 68.5, 1e-5);
}

TEST_F(PagesWindowTest, TheSensitivityOutsideItsRangeAsksUnderTheEncoderPages) {
  Window();
  Select(Encoder());
  // One above the upper limit of +18 dBu.
  Type("sensitivity", "19");
  RangeQuestion question;
  {
    const auto answer = Answer(question, false);
    Click("send");
  }
  EXPECT_EQ(question.text,
            "Folgende Werte liegen außerhalb ihres Bereichs:\n"
            "Empfindlichkeit bei 40 kHz: 19.0 dBu ( -18 bis +18 dBu )\n\n"
            "Trotzdem senden?");
  EXPECT_NE(encoder_.State().device.Sensitivity40k, 19.0);
}

// Enter in a field stores it, as leaving the page would, and the window
// stays open; Escape puts back what the page showed.
TEST_F(PagesWindowTest, EnterStoresAFieldAndEscapePutsItBack) {
  WriteInRangePreset(2);
  Window();
  Window().activateWindow();
  // Keyboard focus needs an active window; without it the focus check below would fail for reasons
  // unrelated to Enter.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  Select(Preset(2));
  Tab("OutputProp");
  auto* field = Find<QLineEdit>("mpxGain");
  field->setFocus();
  Type("mpxGain", "-4.5");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(Window().Records().preset.MpxGain, -4.5);
  EXPECT_TRUE(Window().isVisible());
  // Return must not be passed on to a default button or move the focus away.
  EXPECT_EQ(QApplication::focusWidget(), field);

  // The 3 never reaches the record, so Escape goes back to -4.5, the value Enter stored, and not
  // to the one from the file.
  Type("mpxGain", "3");
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(Text("mpxGain"), "-4.5");
  EXPECT_TRUE(Window().isVisible());
  EXPECT_EQ(Window().Records().preset.MpxGain, -4.5);
}

}  // namespace
}  // namespace tarvo::shell
