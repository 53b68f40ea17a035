// The preset, interface and correction-value pages driven offscreen through
// the property sheet: what each shows for a record, what typing into it
// allows, and what leaving it stores.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/device/field_table.h"
#include "config/pages/qt/encoder_list_pages.h"
#include "config/pages/qt/property_sheet.h"
#include "config/pages/value_ranges.h"
#include "controls/qt/app_language.h"
#include "controls/qt/edit_value_dlg.h"
#include "controls/qt/list_ctrl.h"
#include "controls/qt/mask_edit.h"
#include "support/unit_text_range.h"

namespace tarvo::pages {
namespace {

// Stands in for the pages' host and records what they ask of it: saves are counted, clocks sent
// are kept in order, and a clock read is answered from clock_read, which a test fills beforehand.
class FakeHost : public PageHost {
 public:
  // Reports success, so a page that saves goes on as if the node had been written.
  bool SaveNode() override {
    ++saves;
    return true;
  }
  void SetClock(const device::ClockValues& clock) override { clocks_set.push_back(clock); }
  void GetClock(device::ClockValues& clock) override { clock = clock_read; }
  int saves = 0;
  std::vector<device::ClockValues> clocks_set;
  device::ClockValues clock_read;
};

// Fixture that holds the records, the host and one sheet working on both. A test fills records_,
// opens a page, works its widgets and leaves the page, then looks at records_ again. Pages load
// when they are entered and store when they are left, so a record changed while its page is
// showing needs RefreshActivePage to appear.
class PagesTest : public ::testing::Test {
 protected:
  // Built on first use, so a test can fill records_ before any page loads from it. The sheet is
  // really shown, because the isVisible checks on its children depend on that.
  MyPropertySheet& Sheet() {
    if (!sheet_) {
      sheet_ = std::make_unique<MyPropertySheet>(records_, host_);
      sheet_->resize(560, 420);
      sheet_->show();
    }
    return *sheet_;
  }

  // Shows the set holding `page` and makes it the active tab, loading it.
  void Open(const char* page) {
    const QString name = QString::fromLatin1(page);
    // The interface and correction-value pages belong to the encoder set, the others opened here
    // to the preset set. A page's set has to be showing before PageNamed is asked for it.
    if (name == "COMProp" || name == "CorrectProp") {
      Sheet().ShowEncoderPages(true);
    } else {
      Sheet().ShowPresetPages();
    }
    Sheet().setCurrentWidget(Sheet().PageNamed(name));
    // A fatal assertion ends only this helper, not the calling test, which then runs on with the
    // wrong page active.
    ASSERT_EQ(Sheet().ActivePage()->objectName(), name);
  }

  // Leaves the active page for the next tab, which stores it.
  void Leave() { Sheet().setCurrentIndex((Sheet().currentIndex() + 1) % Sheet().count()); }

  // Searches the whole sheet by type and object name, so the name has to be unique among widgets
  // of that type. A failure is reported with EXPECT because gtest's fatal assertions need a
  // function returning void; the caller still gets the null pointer.
  template <typename T>
  T* Find(const char* name) {
    T* widget = Sheet().findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QString Text(const char* field) { return Find<QLineEdit>(field)->text(); }
  // Replaces a field's text as typed keys, through its character filter.
  void Type(const char* field, const char* keys) {
    QLineEdit* edit = Find<QLineEdit>(field);
    // Clearing first makes the keys replace the old text, and an empty `keys` leaves the field
    // empty. Keys the field refuses are simply missing from the text afterwards, which is what
    // several tests check.
    edit->clear();
    QTest::keyClicks(edit, QString::fromUtf8(keys));
  }
  // Takes the position in the list, not the stored value; the two differ for the test tone
  // frequency.
  void Choose(const char* list, int entry) { Find<QComboBox>(list)->setCurrentIndex(entry); }

  void Units(int level_unit, double sensitivity = 0.0) {
    records_.device.LevelUnit = level_unit;
    records_.device.Sensitivity40k = sensitivity;
  }

  // The sheet works on these two objects, so they are declared before it and outlive it when the
  // fixture is destroyed.
  device::ParameterRecords records_;
  FakeHost host_;
  std::unique_ptr<MyPropertySheet> sheet_;
};

// ---------------------------------------------------------------------------
// What a page shows for a record, and what it stores when it is left after
// an edit. One row per case; each names the page, prepares the records,
// checks what shows, edits and checks the record.

class PageCases;

// One row of a page test. The callbacks run in the order of the fields: prepare fills a cleared
// record, check_shown sees the loaded page, edit works its widgets, and check_stored sees the
// record after the page was left.
struct PageCase {
  const char* name;
  const char* page;
  std::function<void(device::ParameterRecords&)> prepare;
  std::function<void(PageCases&)> check_shown;
  std::function<void(PageCases&)> edit;
  std::function<void(const device::ParameterRecords&)> check_stored;
};

// Makes the fixture's protected helpers public, since the rows' lambdas are not members of the
// fixture and could not call them otherwise.
class PageCases : public PagesTest {
 public:
  // Helpers the rows call.
  using PagesTest::Choose;
  using PagesTest::Find;
  using PagesTest::Text;
  using PagesTest::Type;

  // The rows of one test share a sheet. The record is cleared by assignment, not replaced by
  // another object, so the sheet goes on working on the same one. It must be prepared before Open,
  // because the page reads it on being entered, and checked after Leave, because only then is it
  // written.
  void Run(const PageCase& row) {
    SCOPED_TRACE(row.name);
    records_ = {};
    row.prepare(records_);
    Open(row.page);
    row.check_shown(*this);
    row.edit(*this);
    Leave();
    row.check_stored(records_);
  }
};

// The edit step for rows that only load and leave a page. They show what the round trip through
// the displayed text alone does to a record.
void Nothing(PageCases&) {}

// Level rows in dBu rest on 40 kHz being 0 dBu at sensitivity 0, with 20 dB to each factor of ten.
// Typing 6 therefore stores 40 * 10^(6/20), about 79.81 kHz.
TEST_F(PageCases, InputPage) {
  const PageCase rows[] = {
      {"dBu at sensitivity 0: 40 kHz shows 0.0, typing 6 stores about 79.81 kHz", "InputProp",
       [](auto& r) {
         // Level unit 1 shows dBu; a cleared record has 0, which shows kHz.
         r.device.LevelUnit = 1;
         r.preset.InputLevel = 40.0;
       },
       [](PageCases& t) {
         EXPECT_EQ(t.Text("inputLevel"), "0.0");
         EXPECT_EQ(t.Find<QLabel>("inputLevelUnit")->text(), "dBu ( -18 bis +18 dBu )");
       },
       [](PageCases& t) { t.Type("inputLevel", "6"); },
       [](const auto& r) { EXPECT_NEAR(r.preset.InputLevel, 79.81, 0.005); }},
      {"2 kHz is below -18 dBu: shows the floor and stores about 5.04 kHz untouched", "InputProp",
       [](auto& r) {
         r.device.LevelUnit = 1;
         // 2 kHz would be about -26 dBu. The field shows the floor of -18.0 instead, and leaving
         // the page stores that text: 40 * 10^(-18/20) is about 5.04 kHz, so the record changes
         // without an edit.
         r.preset.InputLevel = 2.0;
       },
       [](PageCases& t) { EXPECT_EQ(t.Text("inputLevel"), "-18.0"); }, Nothing,
       [](const auto& r) { EXPECT_NEAR(r.preset.InputLevel, 5.04, 0.005); }},
      {"kHz: the label names the range, 12.34 is kept, 12.345 cannot be typed", "InputProp",
       [](auto& r) { r.preset.InputLevel = 75.0; },
       [](PageCases& t) {
         EXPECT_EQ(t.Text("inputLevel"), "75.0");
         // The same range as -18 to +18 dBu, converted: 40 kHz times 10^(-0.9) is about 5.0 and
         // times 10^0.9 about 317.7.
         EXPECT_EQ(t.Find<QLabel>("inputLevelUnit")->text(), "kHz ( 5.0 bis 317.7 kHz )");
       },
       [](PageCases& t) {
         // The last key is refused while typing, so 12.34 is stored as it stands and no rounding
         // of 12.345 takes place.
         t.Type("inputLevel", "12.345");
         EXPECT_EQ(t.Text("inputLevel"), "12.34");
       },
       [](const auto& r) { EXPECT_DOUBLE_EQ(r.preset.InputLevel, 12.34); }},
      {"source, sensitivity, gains and SCA radio buttons", "InputProp",
       [](auto& r) {
         r.preset.InputSource = 3;
         r.preset.AesSensitivity = -12.5;
         r.preset.ScaMode = 2;
         r.preset.Sca1Gain = 1.25;
         // The delays take part in loading and storing although their fields are not offered to
         // the user. Leaving the page must not reset them.
         r.preset.DelayAnalogDigital = 30;
         r.preset.DelayDigitalAnalog = 600;
       },
       [](PageCases& t) {
         EXPECT_EQ(t.Find<QComboBox>("inputSource")->currentText(), "Auto digital");
         EXPECT_EQ(t.Text("aesSensitivity"), "-12.5");
         EXPECT_TRUE(t.Find<QRadioButton>("sca2")->isChecked());
         // The text has one decimal, and 1.25 shows as 1.2, not 1.3.
         EXPECT_EQ(t.Text("sca1Gain"), "1.2");
         EXPECT_FALSE(t.Find<QLineEdit>("delayAnalogDigital")->isVisible());
       },
       [](PageCases& t) {
         t.Choose("inputSource", 1);
         // The four buttons stand for the modes 0 to 3; this last one stores 3.
         t.Find<QRadioButton>("sca12")->setChecked(true);
         t.Type("sca1Gain", "+6.05");  // no plus sign, four characters
         EXPECT_EQ(t.Text("sca1Gain"), "6.05");
         t.Type("sca2Gain", "-6,0");
         EXPECT_EQ(t.Text("sca2Gain"), "-60") << "a comma cannot be typed";
         // Setting the text directly goes past the filter for typed keys, which is the only way
         // here to get a comma into the field. The value stored from it must be -6.0.
         t.Find<QLineEdit>("sca2Gain")->setText("-6,04");  // but may be pasted
         t.Type("aesSensitivity", "-20");
       },
       [](const auto& r) {
         EXPECT_EQ(r.preset.InputSource, 1);
         EXPECT_EQ(r.preset.ScaMode, 3);
         EXPECT_DOUBLE_EQ(r.preset.Sca1Gain, 6.0) << "6.05 is rounded as shown: 6.0";
         EXPECT_DOUBLE_EQ(r.preset.Sca2Gain, -6.0);
         EXPECT_DOUBLE_EQ(r.preset.AesSensitivity, -20.0);
         EXPECT_EQ(r.preset.DelayAnalogDigital, 30) << "hidden fields are carried through";
         EXPECT_EQ(r.preset.DelayDigitalAnalog, 600);
       }},
  };
  for (const PageCase& row : rows) {
    Run(row);
  }
}

// Not a row of InputPage, because the rows there share one sheet and an earlier row leaves a
// button checked. This test has its own sheet, where mode 7 matches no button and none was checked
// before.
TEST_F(PagesTest, ScaModeOutsideTheButtonsOnAFreshPageStoresTheLast) {
  records_.preset.ScaMode = 7;
  Open("InputProp");
  for (const char* button : {"scaOff", "sca1", "sca2", "sca12"}) {
    EXPECT_FALSE(Find<QRadioButton>(button)->isChecked()) << button;
  }
  Leave();
  // With no button checked, storing falls through to the value of the last one, sca12.
  EXPECT_EQ(records_.preset.ScaMode, 3);
}

// These rows cover rounding to the one decimal shown, list values without an entry, and flags
// shown as pairs of radio buttons.
TEST_F(PageCases, OutputAndLimiterPages) {
  const PageCase rows[] = {
      {"pilot label in kHz and single-precision pilot level", "OutputProp",
       [](auto& r) {
         r.preset.PilotLevel = 0.45;
         r.preset.MpxGain = -3.0;
         r.preset.HeadphoneLevel = -60.0;
         r.preset.PilotPhase = 4.5;
       },
       [](PageCases& t) {
         EXPECT_EQ(t.Find<QLabel>("pilotLevelUnit")->text(), "kHz ( 5.0 bis 20.0 kHz )");
         // In double precision 0.45 lies just above the tie and would show as 0.5. As a
         // single-precision value it lies just below, about 0.44999999, and shows as 0.4.
         EXPECT_EQ(t.Text("pilotLevel"), "0.4");
         EXPECT_EQ(t.Text("mpxGain"), "-3.0");
         EXPECT_EQ(t.Text("headphone"), "-60.0");
         EXPECT_EQ(t.Text("pilotPhase"), "4.5");
       },
       [](PageCases& t) {
         // This field takes both decimals, but 7.26 is stored as 7.3, rounded to the one decimal
         // that is shown. The headphone level below refuses its second decimal while typing.
         t.Type("pilotLevel", "7.26");
         t.Type("headphone", "-12.34");
         EXPECT_EQ(t.Text("headphone"), "-12.3");
       },
       [](const auto& r) {
         EXPECT_DOUBLE_EQ(r.preset.PilotLevel, 7.3);
         EXPECT_DOUBLE_EQ(r.preset.HeadphoneLevel, -12.3);
         EXPECT_DOUBLE_EQ(r.preset.MpxGain, -3.0);
       }},
      {"dBu: 10 kHz pilot shows -12.0; pilot status 5 selects nothing and stores -1", "OutputProp",
       [](auto& r) {
         r.device.LevelUnit = 1;
         r.preset.PilotLevel = 10.0;
         // The list has no entry 5, so nothing is selected, and the empty selection is stored as
         // -1 although nobody touched the list. Auxiliary output 9 does have an entry and comes
         // back unchanged.
         r.preset.PilotStatus = 5;
         r.preset.AuxOutput = 9;
       },
       [](PageCases& t) {
         // 10 kHz is a quarter of 40 kHz, about -12.04 dBu, shown as -12.0. Storing converts the
         // rounded text back, which gives 10.0475 kHz instead of 10.
         EXPECT_EQ(t.Text("pilotLevel"), "-12.0");
         EXPECT_EQ(t.Find<QLabel>("pilotLevelUnit")->text(), "dBu ( -18 bis -6,1dBu )");
         EXPECT_EQ(t.Find<QComboBox>("pilotStatus")->currentIndex(), -1);
         EXPECT_EQ(t.Find<QComboBox>("auxOutput")->currentText(), "SCA1+2");
       },
       Nothing,
       [](const auto& r) {
         EXPECT_EQ(r.preset.PilotStatus, -1);
         EXPECT_EQ(r.preset.AuxOutput, 9);
         EXPECT_NEAR(r.preset.PilotLevel, 10.0475, 0.0001) << "-12.0 dBu as shown, back in kHz";
       }},
      {"limiter flags as radio pairs; no minus in the deviation; empty stores 0", "LimitProp",
       [](auto& r) {
         // A value other than 0 or 1 checks the button for on and is stored as a plain 1 when the
         // page is left.
         r.preset.DeviationLimiterOn = 5;
         r.preset.MaxDeviation = 75.0;
         r.preset.PowerLimiterOn = 0;
         r.preset.MaxModulationPower = 1.5;
       },
       [](PageCases& t) {
         EXPECT_TRUE(t.Find<QRadioButton>("deviationLimiterOn")->isChecked());
         EXPECT_TRUE(t.Find<QRadioButton>("powerLimiterOff")->isChecked());
         EXPECT_EQ(t.Text("maxDeviation"), "75.0");
         EXPECT_EQ(t.Text("maxModulationPower"), "1.5");
       },
       [](PageCases& t) {
         // The power may be negative and accepts the minus sign. The deviation below refuses it,
         // so typing only "-" leaves its field empty, and an empty field stores 0.
         t.Type("maxModulationPower", "-6");
         t.Find<QRadioButton>("powerLimiterOn")->setChecked(true);
         t.Type("maxDeviation", "-");
         EXPECT_EQ(t.Text("maxDeviation"), "");
       },
       [](const auto& r) {
         EXPECT_EQ(r.preset.DeviationLimiterOn, 1);
         EXPECT_EQ(r.preset.PowerLimiterOn, 1);
         EXPECT_DOUBLE_EQ(r.preset.MaxDeviation, 0.0);
         EXPECT_DOUBLE_EQ(r.preset.MaxModulationPower, -6.0);
       }},
  };
  for (const PageCase& row : rows) {
    Run(row);
  }
}

// The analog threshold stays in dBu whatever the level unit is, while the test tone level follows
// the unit. The rows check both against the 40 kHz reference.
TEST_F(PageCases, ModulationMonitorModeAndTestPages) {
  const PageCase rows[] = {
      {"analog threshold in dBu while the unit is kHz; times of three digits", "ModChk",
       [](auto& r) {
         r.preset.AnalogThreshold = 4.0;
         r.preset.DigitalThreshold = -55.0;
         r.preset.ModMonitorSignalling = 1;
         r.preset.DigitalOffTime = 600;
       },
       [](PageCases& t) {
         // 4 kHz is a tenth of 40 kHz and so -20.0 dBu, although the cleared record's level unit
         // is kHz.
         EXPECT_EQ(t.Text("analogThreshold"), "-20.0");
         EXPECT_EQ(t.Text("digitalThreshold"), "-55.0");
         EXPECT_EQ(t.Text("digitalOffTime"), "600");
         EXPECT_TRUE(t.Find<QCheckBox>("signalling")->isChecked());
       },
       [](PageCases& t) {
         t.Type("digitalOnTime", "999");
         // The fields for times hold three digits; the fourth key is refused, which leaves 100.
         t.Type("analogOffTime", "1000");
         EXPECT_EQ(t.Text("analogOffTime"), "100");
         // An emptied time field stores 0, not the value it had before.
         t.Type("analogOnTime", "");
         // Stored in kHz as 40 * 10^(-26/20), about 2.005, which is why the check below allows
         // 0.01.
         t.Type("analogThreshold", "-26");
         t.Find<QCheckBox>("signalling")->setChecked(false);
       },
       [](const auto& r) {
         EXPECT_EQ(r.preset.DigitalOnTime, 999);
         EXPECT_EQ(r.preset.AnalogOffTime, 100);
         EXPECT_EQ(r.preset.AnalogOnTime, 0);
         EXPECT_NEAR(r.preset.AnalogThreshold, 2.0, 0.01);
         EXPECT_EQ(r.preset.ModMonitorSignalling, 0);
         EXPECT_EQ(r.device.LevelUnit, 0) << "the unit is left as it was";
       }},
      {"-20.0 dBu threshold stores 4 kHz in dBu mode as well", "ModChk",
       [](auto& r) { r.device.LevelUnit = 1; },
       [](PageCases& t) { EXPECT_EQ(t.Text("analogThreshold"), "0.0"); },
       [](PageCases& t) { t.Type("analogThreshold", "-20.0"); },
       [](const auto& r) { EXPECT_NEAR(r.preset.AnalogThreshold, 4.0, 1e-9); }},
      {"mode and pre-emphasis by index, an unknown index stores -1", "PModeProp",
       [](auto& r) {
         r.preset.OperatingMode = 3;
         // Has no entry in the list, so it is lost on leaving the page even though only the
         // operating mode is edited.
         r.preset.Preemphasis = 4;
       },
       [](PageCases& t) {
         EXPECT_EQ(t.Find<QComboBox>("operatingMode")->currentText(), "Testton");
         EXPECT_EQ(t.Find<QComboBox>("preemphasis")->currentIndex(), -1);
       },
       [](PageCases& t) { t.Choose("operatingMode", 1); },
       [](const auto& r) {
         EXPECT_EQ(r.preset.OperatingMode, 1);
         EXPECT_EQ(r.preset.Preemphasis, -1);
       }},
      {"test tone frequency 3 is 1 kHz; choosing 15 kHz stores 6", "TestProp",
       [](auto& r) {
         r.preset.TestToneFrequency = 3;
         r.preset.TestMode = 4;
         r.preset.TestToneLevel = 40.0;
         r.device.LevelUnit = 1;
       },
       [](PageCases& t) {
         EXPECT_EQ(t.Find<QComboBox>("testToneFrequency")->currentText(), "1 kHz");
         EXPECT_EQ(t.Find<QComboBox>("testMode")->currentText(), "Rechts = - Links");
         EXPECT_EQ(t.Text("testToneLevel"), "0.0");
         EXPECT_EQ(t.Find<QLabel>("testToneLevelUnit")->text(), "dBu ( -18 bis +18 dBu )");
       },
       [](PageCases& t) {
         // The stored frequency is the list position plus one, so position 5 stores 6. The same
         // rule turns an empty selection, -1, back into 0 in the last row, unlike the other lists,
         // which store -1.
         t.Choose("testToneFrequency", 5);
         // 40 * 10^(-6/20) is about 20.05 kHz.
         t.Type("testToneLevel", "-6");
       },
       [](const auto& r) {
         EXPECT_EQ(r.preset.TestToneFrequency, 6);
         EXPECT_NEAR(r.preset.TestToneLevel, 20.05, 0.01);
       }},
      {"test tone frequency 0 selects nothing and stays 0", "TestProp",
       [](auto& r) { r.preset.TestToneFrequency = 0; },
       [](PageCases& t) { EXPECT_EQ(t.Find<QComboBox>("testToneFrequency")->currentIndex(), -1); }, Nothing,
       [](const auto& r) { EXPECT_EQ(r.preset.TestToneFrequency, 0); }},
  };
  for (const PageCase& row : rows) {
    Run(row);
  }
}

// Here the list position is the stored value, with no shift: 3 shows 9600 and 5 shows 38400. Each
// row's untouched lists are checked too, since leaving the page stores them along with the edited
// ones.
TEST_F(PageCases, InterfacesPage) {
  const PageCase rows[] = {
      {"speeds and answer modes by index; an unknown index stores -1", "COMProp",
       [](auto& r) {
         r.device.FrontSpeed = 3;
         r.device.Dte3Speed = 5;
         r.device.Dte2Response = 2;
         r.device.Dte1Response = 9;
       },
       [](PageCases& t) {
         EXPECT_EQ(t.Find<QComboBox>("frontSpeed")->currentText(), "9600");
         EXPECT_EQ(t.Find<QComboBox>("dte3Speed")->currentText(), "38400");
         EXPECT_EQ(t.Find<QComboBox>("dte2Response")->currentText(), "Spontan");
         EXPECT_EQ(t.Find<QComboBox>("dte1Response")->currentIndex(), -1);
       },
       [](PageCases& t) {
         t.Choose("dte1Speed", 4);
         t.Choose("frontResponse", 1);
       },
       [](const auto& r) {
         EXPECT_EQ(r.device.FrontSpeed, 3);
         EXPECT_EQ(r.device.Dte1Speed, 4);
         EXPECT_EQ(r.device.Dte3Speed, 5);
         EXPECT_EQ(r.device.FrontResponse, 1);
         EXPECT_EQ(r.device.Dte1Response, -1);
         EXPECT_EQ(r.device.Dte2Response, 2);
       }},
  };
  for (const PageCase& row : rows) {
    Run(row);
  }
}

// If leaving one page stored the others as well, the limiter page would overwrite the 71.0 put
// into the record here with whatever it held before. Seeing 71.0 on entry shows that it neither
// stored early nor kept an old text.
TEST_F(PagesTest, SwitchingTabsStoresThePageLeftOnly) {
  Open("OutputProp");
  Type("mpxGain", "2.5");
  records_.preset.MaxDeviation = 71.0;  // the limiter page loads this when entered
  Sheet().setCurrentWidget(Sheet().PageNamed(QStringLiteral("LimitProp")));
  EXPECT_DOUBLE_EQ(records_.preset.MpxGain, 2.5);
  EXPECT_EQ(Text("maxDeviation"), "71.0");
}

// ---------------------------------------------------------------------------
// Correction values

class CorrectionPageTest : public PagesTest {
 protected:
  // The cast is unchecked, so the sheet must be showing the set that holds the correction page
  // before this is called.
  controls::MyListCtrl& List() { return static_cast<CorrectProp*>(Sheet().PageNamed("CorrectProp"))->List(); }

  // Double-clicks row `row` while `answer` handles the value dialog.
  void EditRow(int row, const std::function<void(controls::CEditValueDlg&)>& answer) {
    // The value dialog is modal, so the double click does not return until it is closed. A timer,
    // which keeps firing while the dialog runs, finds it and hands it to `answer`. That callback
    // has to close the dialog, or the test hangs here.
    List().selectRow(row);
    int answered = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      // The count keeps a later tick from answering again while the dialog is still closing.
      if (auto* dialog = qobject_cast<controls::CEditValueDlg*>(QApplication::activeModalWidget());
          dialog != nullptr && answered == 0) {
        ++answered;
        answer(*dialog);
      }
    });
    timer.start();
    // Column 1 holds the value. The rectangle is in viewport coordinates, so the double click goes
    // to the viewport and not to the list itself.
    const QRect cell = List().visualRect(List().model()->index(row, 1));
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, cell.center());
    // Reports a double click that opened no dialog, in which case none of the checks inside
    // `answer` ran.
    EXPECT_EQ(answered, 1);
  }
};

// An edit changes only the list at first, and leaving the page carries the whole list into the
// record. The exact comparisons at the end hold because nine decimals are enough to read back the
// values used here unchanged.
TEST_F(CorrectionPageTest, RowsShowNineDecimalsAndEditsReachTheRecordWhenLeft) {
  records_.device.CorrectionValues[0] = 0.001;
  records_.device.CorrectionValues[1] = -0.25;
  records_.device.CorrectionValues[19] = 3.0;
  Open("CorrectProp");
  ASSERT_EQ(List().rowCount(), 20);
  EXPECT_EQ(List().GetItemText(0, 0), "1");
  EXPECT_EQ(List().GetItemText(0, 1), "0.001000000");
  EXPECT_EQ(List().GetItemText(1, 1), "-0.250000000");
  EXPECT_EQ(List().GetItemText(19, 0), "20");

  EditRow(2, [](controls::CEditValueDlg& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Bearbeiten");
    EXPECT_EQ(dialog.findChild<QLabel*>("valueLabel")->text(), "Korrekturwert");
    // The dialog starts from the text in the list, so it shows nine decimals as well.
    EXPECT_EQ(dialog.ValueEdit().text(), "0.000000000");
    dialog.ValueEdit().clear();
    QTest::keyClicks(&dialog.ValueEdit(), "-1,5");
    dialog.findChild<QPushButton*>("ok")->click();
  });
  EXPECT_EQ(List().GetItemText(2, 1), "1.5") << "the minus sign cannot be typed; the comma becomes a point";
  EXPECT_EQ(records_.device.CorrectionValues[2], 0.0) << "the record waits for the page to be left";

  // Cancelling must drop the text typed in the dialog and leave the row as it was.
  EditRow(19, [](controls::CEditValueDlg& dialog) {
    dialog.ValueEdit().setText("7");
    dialog.findChild<QPushButton*>("cancel")->click();
  });
  EXPECT_EQ(List().GetItemText(19, 1), "3.000000000");

  Leave();
  EXPECT_EQ(records_.device.CorrectionValues[2], 1.5);
  EXPECT_EQ(records_.device.CorrectionValues[0], 0.001);
  EXPECT_EQ(records_.device.CorrectionValues[1], -0.25) << "a value shown with its sign stores it";
}

// The second and third click land on a cell that is already selected, where an item view may start
// editing in place. Here they must only keep the row selected, since values are edited in the
// dialog.
TEST_F(CorrectionPageTest, ClicksNeverOpenAnInPlaceBox) {
  Open("CorrectProp");
  const QPoint cell = List().visualRect(List().model()->index(4, 1)).center();
  for (int click = 0; click < 3; ++click) {
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, cell);
  }
  EXPECT_EQ(List().FirstSelectedRow(), 4);
  EXPECT_EQ(List().ActiveEditor(), nullptr);
}

// ---------------------------------------------------------------------------
// Ranges, Enter and Escape

class FieldKeysTest : public PagesTest {
 protected:
  // Reaches encoder pages that Open does not map to the encoder set, such as AdjustProp and
  // RTCProp. It passes false to ShowEncoderPages where Open passes true.
  void OpenEncoderPage(const char* page) {
    Sheet().ShowEncoderPages(false);
    Sheet().setCurrentWidget(Sheet().PageNamed(QString::fromLatin1(page)));
    ASSERT_EQ(Sheet().ActivePage()->objectName(), QString::fromLatin1(page));
  }
  // Focus checks need the sheet to be the active window.
  void Activate() {
    // QApplication::focusWidget gives nothing while no window of the application is active, so the
    // request to activate has to be waited for.
    Sheet().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Sheet()));
  }
  // Names the Active colour group, so the answer does not depend on whether the sheet is the
  // active window.
  bool Red(const char* field) {
    // The error colour of the edit field's own range check.
    return Find<QLineEdit>(field)->palette().color(QPalette::Active, QPalette::Base) == QColor(255, 0, 0);
  }
};

// The range table and the pages print the same texts: each row's label names
// its field, and its unit text stands in the same row of the page.
TEST_F(FieldKeysTest, EveryRangedFieldHasItsLabelAndUnitTextOnItsPage) {
  for (const RangedField& field : RangedFields()) {
    SCOPED_TRACE(field.field);
    // The context is a qualified class name; its last part is also the object name of the page.
    const QString page = QString::fromLatin1(field.context).section(QStringLiteral("::"), -1);
    if (field.record == RangedRecord::kDevice) {
      OpenEncoderPage(page.toLatin1().constData());
    } else {
      Open(page.toLatin1().constData());
    }
    QWidget* edit = Find<QLineEdit>(field.field);
    QLabel* label = nullptr;
    for (QLabel* candidate : Sheet().ActivePage()->findChildren<QLabel*>()) {
      // The buddy link ties a label to its field, so the label is found without relying on its
      // text or its position.
      if (candidate->buddy() == edit) {
        label = candidate;
      }
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8(field.label));
    // The unit text depends on the level unit in the record and has its limits filled in. It is
    // built here by the same functions, not written out.
    const QString unit = QString::fromUtf8(FilledUnitText(UnitOf(field, records_.device)).c_str());
    bool unit_beside = false;
    for (QLabel* candidate : Sheet().ActivePage()->findChildren<QLabel*>()) {
      // Several rows may carry the same unit text, so the label must also be visible and its
      // centre lie within 4 pixels of the field's in height.
      unit_beside |= candidate->text().trimmed() == unit && candidate->isVisible() &&
                     std::abs(candidate->geometry().center().y() - edit->geometry().center().y()) < 4;
    }
    EXPECT_TRUE(unit_beside) << unit.toStdString();
  }
}

// The colour only warns: a value outside the range is still stored as typed. The ends belong to
// the range, so 6.0 is not red and 6.1 is.
TEST_F(FieldKeysTest, AValueOutsideItsRangeIsRedWhileItIsShown) {
  records_.preset.MaxDeviation = 775.0;
  records_.preset.MaxModulationPower = 6.0;
  Open("LimitProp");
  EXPECT_TRUE(Red("maxDeviation")) << "as loaded";
  EXPECT_FALSE(Red("maxModulationPower")) << "at the end of its range";
  Type("maxDeviation", "100");
  EXPECT_FALSE(Red("maxDeviation"));
  Type("maxModulationPower", "6.1");
  EXPECT_TRUE(Red("maxModulationPower")) << "as typed";
  Leave();
  EXPECT_DOUBLE_EQ(records_.preset.MaxModulationPower, 6.1) << "kept as typed";

  // A level's range follows the level unit: 400 kHz is past 317.7 kHz,
  // 40 kHz (0.0 dBu) lies inside either way, 18.1 dBu is past +18.
  records_.device.LevelUnit = 0;
  records_.preset.TestToneLevel = 400.0;
  Open("TestProp");
  EXPECT_TRUE(Red("testToneLevel"));
  records_.preset.TestToneLevel = 40.0;
  // The page is already active, so it has to be told to load the changed record.
  Sheet().RefreshActivePage();
  EXPECT_FALSE(Red("testToneLevel"));
  // The same 40 kHz is now shown and checked in dBu, so both the text and the limits change while
  // the record does not.
  records_.device.LevelUnit = 1;
  Sheet().RefreshActivePage();
  EXPECT_EQ(Text("testToneLevel"), "0.0");
  EXPECT_FALSE(Red("testToneLevel"));
  Type("testToneLevel", "18.1");
  EXPECT_TRUE(Red("testToneLevel"));
}

// Enter stores the page without leaving it, and Escape brings back the text last loaded or stored.
// Both keys must be used up by the field, so that the main window does not act on them too.
TEST_F(FieldKeysTest, EnterStoresThePageAndKeepsTheFocusEscapePutsBackTheShownValue) {
  records_.preset.MaxDeviation = 75.0;
  Open("LimitProp");
  Activate();
  QLineEdit* field = Find<QLineEdit>("maxDeviation");
  field->setFocus();
  Type("maxDeviation", "68.5");
  for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(enter == Qt::Key_Return ? "Return" : "keypad Enter");
    // Puts the old value back before each key, so the second pass cannot succeed on what the first
    // one stored.
    records_.preset.MaxDeviation = 75.0;
    // The event is built by hand because the test has to read afterwards whether it was accepted,
    // which QTest::keyClick does not tell.
    QKeyEvent press(QEvent::KeyPress, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    EXPECT_TRUE(press.isAccepted()) << "kept from the main window";
    EXPECT_DOUBLE_EQ(records_.preset.MaxDeviation, 68.5);
    EXPECT_EQ(QApplication::focusWidget(), field);
  }
  // Escape goes back to what was stored last, then to what was loaded.
  Type("maxDeviation", "90");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(field, &escape);
  EXPECT_TRUE(escape.isAccepted());
  EXPECT_EQ(Text("maxDeviation"), "68.5");
  EXPECT_DOUBLE_EQ(records_.preset.MaxDeviation, 68.5);

  records_.preset.MaxDeviation = 775.0;
  // Loading 775.0 also makes it the value Escape returns to, in place of the 68.5 stored earlier.
  Sheet().RefreshActivePage();
  Type("maxDeviation", "90");
  EXPECT_FALSE(Red("maxDeviation"));
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(Text("maxDeviation"), "775.0");
  EXPECT_TRUE(Red("maxDeviation")) << "red again with the value it shows";
}

// Enter applies the page's own check before storing. Text that is no number is refused with a
// message and the record keeps its value, while a number outside the range is stored and merely
// shown red.
TEST_F(FieldKeysTest, EnterOnTheSettingsPageRefusesWhatItsLeavingWouldRefuse) {
  records_.device.Sensitivity40k = 2.0;
  OpenEncoderPage("AdjustProp");
  Activate();
  QLineEdit* field = Find<QLineEdit>("sensitivity");
  field->setFocus();
  Type("sensitivity", "-");
  QStringList messages;
  QTimer answer;
  answer.setInterval(10);
  // The message box is modal, so the key press below returns only after this timer has found the
  // box, noted its text and pressed OK.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      messages << box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  answer.start();
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(messages, QStringList{QStringLiteral("Geben Sie bitte eine Zahl ein.")});
  EXPECT_EQ(records_.device.Sensitivity40k, 2.0);
  // The focus the sheet's window gives back once the box has gone.
  EXPECT_EQ(Sheet().focusWidget(), field);
  EXPECT_EQ(host_.saves, 0) << "Enter stores the record; only leaving the page saves device.dat";

  Type("sensitivity", "19");
  EXPECT_TRUE(Red("sensitivity"));
  QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
  // 19 is red but still a number, so it is stored, and the message count stays at one.
  EXPECT_EQ(records_.device.Sensitivity40k, 19.0);
  EXPECT_EQ(messages.size(), 1);
}

// ---------------------------------------------------------------------------
// Clock years

TEST_F(FieldKeysTest, TheClockPageShowsFourDigitYearsAndSendsOnlyYearsTheClockHolds) {
  OpenEncoderPage("RTCProp");
  auto* date = Find<QDateEdit>("date");
  EXPECT_TRUE(date->displayFormat().contains(QStringLiteral("yyyy"))) << date->displayFormat().toStdString();
  EXPECT_EQ(date->minimumDate(), QDate(2000, 1, 1));
  EXPECT_EQ(date->maximumDate(), QDate(2099, 12, 31));

  // A clock that reads 1999 shows the nearest year it can hold.
  host_.clock_read = {99, 3, 24, 13, 5, 9, 0};
  Find<QPushButton>("readClock")->click();
  EXPECT_EQ(date->date(), QDate(2000, 3, 24));

  Find<QRadioButton>("manual")->click();
  Activate();
  struct Row {
    const char* typed;
    QDate date;
  };
  // The rows build on one another: a refused year leaves the date of the row before, so 1931 and
  // 1999 both still show 2045.
  const Row rows[] = {
      {"31", QDate(2031, 3, 24)},    // two digits count from 2000, as the encoder counts
      {"2045", QDate(2045, 3, 24)},  // a full year
      {"1931", QDate(2045, 3, 24)},  // refused: the year before stays
      {"1999", QDate(2045, 3, 24)},
  };
  for (const Row& row : rows) {
    // Into the year again, as the user comes back to the picker.
    Find<QRadioButton>("manual")->setFocus();
    date->setFocus();
    // With the year section selected, the typed digits replace the year and leave month and day
    // alone.
    date->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(date, QString::fromLatin1(row.typed));
    EXPECT_EQ(date->date(), row.date) << row.typed;
  }
  Find<QPushButton>("sendClock")->click();
  ASSERT_EQ(host_.clocks_set.size(), 1u);
  // The last accepted year, 2045, goes out as 45.
  EXPECT_EQ(host_.clocks_set[0].Year, 45);
  EXPECT_EQ(host_.clocks_set[0].Month, 3);
  EXPECT_EQ(host_.clocks_set[0].Day, 24);
}

// The English unit texts say the ranges the table checks, as the German ones
// do: the Mod Check levels once said -50 dBFS and -34 dBu in English.
TEST(FieldTableTexts, EnglishUnitTextsNameTheRangesThatAreChecked) {
  const QByteArray saved_language = qgetenv("LANGUAGE");
  qputenv("LANGUAGE", "en");
  ASSERT_EQ(controls::InstallTranslation(*QCoreApplication::instance()), QStringLiteral("en"));
  for (const device::FieldRow& row : device::FieldTable()) {
    // Fields without a unit text name no range, so there is nothing to compare.
    if (row.unit == nullptr) {
      continue;
    }
    const QString english = QCoreApplication::translate(row.context, row.unit);
    // Qt returns the source text when it finds no translation, so equal texts mean that the
    // English one is missing.
    EXPECT_NE(english, QString::fromUtf8(row.unit)) << row.name << " has no English";
    const auto named = test_support::RangeNamedIn(english.toStdString());
    // Fatal, because the comparisons below read both limits out of the result.
    ASSERT_TRUE(named.has_value()) << row.name << ": " << english.toStdString();
    EXPECT_DOUBLE_EQ(named->first, row.range.low) << row.name << ": " << english.toStdString();
    EXPECT_DOUBLE_EQ(named->second, row.range.high) << row.name << ": " << english.toStdString();
  }
  // The translators are children of the application and would outlive this test. They are taken
  // out before being deleted, so that later tests see the German texts again.
  for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  qputenv("LANGUAGE", saved_language);
}

}  // namespace
}  // namespace tarvo::pages
