// Renders every preset page, a limit outside its range, and the clock,
// interface and correction-value pages in
// German and English into build/screenshots/ for people to look at.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <memory>

#include <gtest/gtest.h>

#include "config/pages/qt/property_sheet.h"
#include "controls/qt/app_language.h"
#include "support/sample_records.h"
#include "support/screenshot.h"

namespace tarvo::pages {
namespace {

class NoHost : public PageHost {
 public:
  bool SaveNode() override { return true; }
  void SetClock(const device::ClockValues&) override {}
  void GetClock(device::ClockValues&) override {}
};

class PageScreenshots : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    saved_language_ = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", GetParam());
    controls::InstallTranslation(*QCoreApplication::instance());
  }
  void TearDown() override {
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    qputenv("LANGUAGE", saved_language_);
  }
  QByteArray saved_language_;
};

TEST_P(PageScreenshots, EveryPresetAndEncoderListPage) {
  device::ParameterRecords records;
  records.device.FrontSpeed = 3;
  records.device.Dte1Speed = 5;
  records.device.CorrectionValues = {1.0, 0.998, 1.002, 0.001, -0.25};
  records.preset = test_support::InRangePreset(records.device);
  NoHost host;
  MyPropertySheet sheet(records, host);
  sheet.resize(460, 360);
  sheet.ShowPresetPages();
  const QString language = QString::fromLatin1(GetParam()).left(2);
  for (const char* page : {"InputProp", "OutputProp", "LimitProp", "ModChk", "PModeProp", "TestProp"}) {
    sheet.setCurrentWidget(sheet.PageNamed(QString::fromLatin1(page)));
    // The page's layout follows its newly loaded texts in the event loop.
    QApplication::processEvents();
    test_support::SaveScreenshot(sheet,
                                 QStringLiteral("pages-%1_%2").arg(QString::fromLatin1(page), language));
  }
  // A limit outside the range printed beside it is drawn red.
  records.preset.MaxDeviation = 775.0;
  sheet.setCurrentWidget(sheet.PageNamed(QStringLiteral("LimitProp")));
  sheet.RefreshActivePage();
  QApplication::processEvents();
  test_support::SaveScreenshot(sheet, QStringLiteral("pages-LimitProp-outOfRange_%1").arg(language));
  // The question "Senden" asks about it, answered "Abbrechen".
  bool asked = false;
  QTimer::singleShot(0, &sheet, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked = true;
      test_support::SaveScreenshot(*box, QStringLiteral("pages-range-question_%1").arg(language));
      box->reject();
    }
  });
  EXPECT_FALSE(sheet.ConfirmSend());
  EXPECT_TRUE(asked);
  sheet.ShowEncoderPages(true);
  for (const char* page : {"RTCProp", "COMProp", "CorrectProp"}) {
    sheet.setCurrentWidget(sheet.PageNamed(QString::fromLatin1(page)));
    // The page's layout follows its newly loaded texts in the event loop.
    QApplication::processEvents();
    test_support::SaveScreenshot(sheet,
                                 QStringLiteral("pages-%1_%2").arg(QString::fromLatin1(page), language));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, PageScreenshots, ::testing::Values("de", "en"));

}  // namespace
}  // namespace tarvo::pages
