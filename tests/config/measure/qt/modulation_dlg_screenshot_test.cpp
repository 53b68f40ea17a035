// Renders the measurement dialog with a full minute of moving readings from
// the simulator into build/screenshots/ (German; the English texts come with
// the program's translation file).
#include <QTest>
#include <chrono>

#include <gtest/gtest.h>

#include "config/measure/measure_test_support.h"
#include "config/measure/qt/modulation_dlg.h"
#include "support/screenshot.h"

namespace tarvo::measure {
namespace {

using namespace std::chrono_literals;

TEST(ModulationDlgScreenshot, GermanWithAFullMinuteOfReadings) {
  // A second of simulated time per cycle, every cycle a chart sample (the
  // cycles follow each other faster than a millisecond).
  test_support::SimulatedEncoder sim(500ms);
  ::tarvo::test_support::RecordingSink sink;
  CModulationDlg dialog(sim.Connection(), link::LineProfile{}, sink, nullptr);
  dialog.SetLinkTimings(test_support::ShortTimings());
  dialog.SetPacing(0ms, 0ms);
  dialog.show();
  dialog.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.History().Count() == kChartSamples; }, 20000));
  // A resize clears the chart's plot until the next sample: settle the size
  // first, then let a few more cycles draw it again.
  dialog.adjustSize();
  const int commands = sim.Encoder().CommandCount();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sim.Encoder().CommandCount() >= commands + 6; }, 10000));
  tarvo::test_support::SaveScreenshot(dialog, "modulation_dialog_de");
  dialog.Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.CurrentState() == CModulationDlg::State::kIdle; }, 10000));
  EXPECT_TRUE(sink.Warnings().empty());
}

}  // namespace
}  // namespace tarvo::measure
