// The "Zeitplan" page against a plan file in a folder of the test's own:
// the entries shown, input checked as it is typed (red and refused), an
// entry added and removed in the file with its comments kept, "Jetzt
// anwenden" through the host, a file with an unreadable line left alone;
// and the page rendered in German and English into build/screenshots/.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <memory>

#include <gtest/gtest.h>

#include "config/pages/qt/property_sheet.h"
#include "config/pages/qt/schedule_prop.h"
#include "controls/qt/app_language.h"
#include "support/screenshot.h"
#include "support/temporary_folder.h"

namespace tarvo::pages {
namespace {

using test_support::ReadFile;
using test_support::WriteFile;

// Gives the pages a folder to find the plan in and records how often they ask for the plan to be
// applied. The clock calls do nothing and saving reports success, so no encoder or window is
// needed.
class FolderHost : public PageHost {
 public:
  explicit FolderHost(std::filesystem::path folder) : folder_(std::move(folder)) {}
  bool SaveNode() override { return true; }
  void SetClock(const device::ClockValues&) override {}
  void GetClock(device::ClockValues&) override {}
  std::optional<std::filesystem::path> EncoderFolder() const override { return folder_; }
  // The fixed answer lets a test check that the page shows the host's text unchanged; the plan
  // file is not consulted.
  std::optional<std::string> ApplySchedule() override {
    ++applies;
    return "umgeschaltet von 7 auf 2 laut Plan (Mo-Fr 06:00)";
  }
  int applies = 0;

 private:
  std::filesystem::path folder_;
};

// A test writes its plan file first and then calls Open(), since the page takes its entries from
// the file at that point. After that it drives the widgets by name and compares both the table and
// the file.
class SchedulePageTest : public ::testing::Test {
 protected:
  // With an empty folder path, PlanFile() would point into the current directory. A fatal failure
  // here keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  // The encoder pages with the schedule page active, loaded from the file.
  void Open() {
    sheet_ = std::make_unique<MyPropertySheet>(records_, host_);
    sheet_->resize(560, 420);
    sheet_->show();
    sheet_->ShowEncoderPages(false);
    sheet_->setCurrentWidget(sheet_->PageNamed(QStringLiteral("ScheduleProp")));
    // A tab widget ignores a page it does not hold, so this confirms that the switch really
    // happened before widgets are searched on the active page.
    ASSERT_EQ(sheet_->ActivePage()->objectName(), QStringLiteral("ScheduleProp"));
  }

  // Searches the active page alone, so a name used on another page cannot be picked up by mistake.
  // A missing widget is reported by name and returned as null.
  template <typename T>
  T* Find(const char* name) {
    T* widget = sheet_->ActivePage()->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // The row has to exist with an item in each column, as item() returns null for a cell without
  // one; tests check the row count first.
  QStringList Row(int row) {
    auto* table = Find<QTableWidget>("entries");
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column) {
      cells << table->item(row, column)->text();
    }
    return cells;
  }

  std::filesystem::path PlanFile() const { return folder_.path() / "schedule.txt"; }

  // The order of these members matters: the host is built from the folder's path, and the sheet,
  // which works on records and host, is destroyed before both.
  test_support::TemporaryFolder folder_{"schedule-page"};
  device::ParameterRecords records_;
  FolderHost host_{folder_.path()};
  std::unique_ptr<MyPropertySheet> sheet_;
};

TEST_F(SchedulePageTest, ShowsTheEntriesAndKeepsEditsInTheFile) {
  WriteFile(PlanFile(), "# unsere Woche\nMo-Fr 06:00 2\nMo-Fr 22:00 1\n");
  Open();
  ASSERT_EQ(Find<QTableWidget>("entries")->rowCount(), 2);
  EXPECT_EQ(Row(0), (QStringList{"Mo-Fr", "06:00", "2"}));
  // The date depends on the day the test runs, so the check stops after the first two digits of
  // the year.
  EXPECT_TRUE(Find<QLabel>("nextSwitch")->text().startsWith(QStringLiteral("Nächster Wechsel: 20")))
      << Find<QLabel>("nextSwitch")->text().toStdString();

  Find<QLineEdit>("days")->setText(QStringLiteral("Sa,So"));
  // Typed without the leading zero; the file and the table must both have "08:00".
  Find<QLineEdit>("time")->setText(QStringLiteral("8:00"));
  // Entry 2 of the list is preset 3.
  Find<QComboBox>("preset")->setCurrentIndex(2);
  ASSERT_TRUE(Find<QPushButton>("add")->isEnabled());
  Find<QPushButton>("add")->click();
  // The new entry goes to the end, and the comment line and existing entries keep their exact
  // text.
  EXPECT_EQ(ReadFile(PlanFile()), "# unsere Woche\nMo-Fr 06:00 2\nMo-Fr 22:00 1\nSa,So 08:00 3\n");
  ASSERT_EQ(Find<QTableWidget>("entries")->rowCount(), 3);
  EXPECT_EQ(Row(2), (QStringList{"Sa,So", "08:00", "3"}));
  EXPECT_TRUE(Find<QLineEdit>("days")->text().isEmpty()) << "ready for the next entry";

  // Table row 0 is the second line of the file because of the comment above it, so removing has to
  // find the entry's own line and not count rows.
  Find<QTableWidget>("entries")->setCurrentCell(0, 0);
  Find<QPushButton>("remove")->click();
  EXPECT_EQ(ReadFile(PlanFile()), "# unsere Woche\nMo-Fr 22:00 1\nSa,So 08:00 3\n");
  EXPECT_EQ(Row(0), (QStringList{"Mo-Fr", "22:00", "1"}));
}

TEST_F(SchedulePageTest, RefusesWhatCannotBeReadAsItIsTyped) {
  Open();
  auto* days = Find<QLineEdit>("days");
  auto* time = Find<QLineEdit>("time");
  auto* add = Find<QPushButton>("add");
  // Taken before anything is typed. Comparing against it, and not against a certain red, keeps the
  // test independent of the style's colors.
  const QColor plain = days->palette().color(QPalette::Base);
  struct Typed {
    const char* days;
    const char* time;
    bool days_red;
    bool time_red;
  };
  // Covers an unknown day name, an hour past 23, a date that does not exist and a time without
  // minutes. "täglich" and the English "Mon,Wed" are valid days, so German and English names are
  // both accepted.
  for (const Typed& typed : {Typed{"Mo-Xx", "06:00", true, false}, Typed{"Mo-Fr", "25:00", false, true},
                             Typed{"2026-02-30", "06:00", true, false}, Typed{"täglich", "6", false, true},
                             Typed{"Mon,Wed", "06:30", false, false}}) {
    // setText() emits textChanged, so the check runs without key events. UTF-8 is needed here for
    // the umlaut in "täglich".
    days->setText(QString::fromUtf8(typed.days));
    time->setText(QString::fromLatin1(typed.time));
    EXPECT_EQ(days->palette().color(QPalette::Base) != plain, typed.days_red) << typed.days;
    EXPECT_EQ(time->palette().color(QPalette::Base) != plain, typed.time_red) << typed.time;
    EXPECT_EQ(add->isEnabled(), !typed.days_red && !typed.time_red) << typed.days << " " << typed.time;
  }
  // The time is still the valid "06:30" from the last case, so the days alone are the reason for
  // refusing.
  days->setText(QStringLiteral("Mo-Xx"));
  // Called directly because click() does nothing on a disabled button; AddEntry() has to refuse by
  // itself. The cast relies on Open() having confirmed which page is active.
  EXPECT_FALSE(static_cast<ScheduleProp*>(sheet_->ActivePage())->AddEntry());
  EXPECT_FALSE(std::filesystem::exists(PlanFile())) << "nothing refused reaches the file";
}

// One click must reach the host exactly once, and its answer must appear in the result label word
// for word.
TEST_F(SchedulePageTest, ApplyNowGoesThroughTheHost) {
  WriteFile(PlanFile(), "Mo-Fr 06:00 2\n");
  Open();
  Find<QPushButton>("applyNow")->click();
  EXPECT_EQ(host_.applies, 1);
  EXPECT_EQ(Find<QLabel>("result")->text(),
            QStringLiteral("umgeschaltet von 7 auf 2 laut Plan (Mo-Fr 06:00)"));
}

// The second line has "6 Uhr" where a time is expected. The readable entry is still listed, and
// the message gives the number of the line to correct.
TEST_F(SchedulePageTest, FileWithAnUnreadableLineIsShownNotRewritten) {
  const std::string text = "Mo-Fr 06:00 2\nMo-Fr 6 Uhr 2\n";
  WriteFile(PlanFile(), text);
  Open();
  EXPECT_EQ(Find<QTableWidget>("entries")->rowCount(), 1);
  EXPECT_TRUE(Find<QLabel>("result")->text().contains(QStringLiteral("Zeile 2")))
      << Find<QLabel>("result")->text().toStdString();
  // Days and time are valid here, so the disabled buttons can only be due to the state of the
  // file.
  Find<QLineEdit>("days")->setText(QStringLiteral("Sa"));
  Find<QLineEdit>("time")->setText(QStringLiteral("08:00"));
  EXPECT_FALSE(Find<QPushButton>("add")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("applyNow")->isEnabled());
  EXPECT_EQ(ReadFile(PlanFile()), text);
}

// Runs the page once per language, with the test parameter as the value of LANGUAGE.
class SchedulePageScreenshot : public SchedulePageTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    SchedulePageTest::SetUp();
    saved_language_ = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", GetParam());
    // Must come after LANGUAGE is set and before Open(), so that the page is built with the
    // translated texts.
    controls::InstallTranslation(*QCoreApplication::instance());
  }
  void TearDown() override {
    // The translators are found as children of the application. findChildren() returns a list of
    // its own, so deleting them while looping does not disturb it. They are removed so that later
    // tests see untranslated texts again.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    qputenv("LANGUAGE", saved_language_);
  }
  QByteArray saved_language_;
};

TEST_P(SchedulePageScreenshot, WeekWithAHolidayAndARefusedEntry) {
  WriteFile(PlanFile(), "Mo-Fr 06:00 2\nMo-Fr 22:00 1\nSa,So 08:00 3\n2026-12-24 14:00 4\n");
  Open();
  const QString language = QString::fromLatin1(GetParam()).left(2);
  // Shows that the translation took effect before a picture is saved under the language's name.
  // Any parameter other than "de" is expected to give the English title.
  EXPECT_EQ(sheet_->tabText(sheet_->currentIndex()),
            language == QStringLiteral("de") ? QStringLiteral("Zeitplan") : QStringLiteral("Schedule"));
  // An unreadable day next to a valid time puts the marked field into the picture.
  Find<QLineEdit>("days")->setText(QStringLiteral("Mo-Xx"));
  Find<QLineEdit>("time")->setText(QStringLiteral("07:30"));
  // Lets pending layout and paint events run, so the picture shows the state after the last input.
  QApplication::processEvents();
  test_support::SaveScreenshot(*sheet_, QStringLiteral("pages-ScheduleProp_%1").arg(language));
}

INSTANTIATE_TEST_SUITE_P(Languages, SchedulePageScreenshot, ::testing::Values("de", "en"));

}  // namespace
}  // namespace tarvo::pages
