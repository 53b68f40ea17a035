// The level meter widget: its timer stops when nothing moves and starts on
// new values, and it paints what the model says.
#include "config/measure/qt/level_meter.h"

#include <QImage>
#include <QTest>
#include <vector>

#include <gtest/gtest.h>

#include "config/measure/qt/qt_printers.h"

namespace tarvo::measure {
namespace {

// The meter as the measurement dialog sets it up, 40 x 200 pixels.
class LevelMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meter_.resize(40, 200);
    meter_.SetChannelNames({"Links", "Rechts"});
    meter_.SetSize(2, 20);
    meter_.SetSegmentStyle(kSegmentStyleShaded);
    meter_.SetThresholds(3000, 4000, 5000);
  }

  QColor PixelAt(int x, int y) { return meter_.grab().toImage().pixelColor(x, y); }

  CLevelMeter meter_;
};

TEST_F(LevelMeterTest, TimerStopsWhenIdleAndNewValuesStartItAgain) {
  ASSERT_TRUE(meter_.StartTimer(2));
  EXPECT_TRUE(meter_.TimerTicking());
  // From the reset every bar and peak falls to zero, then the timer stops
  // on its own while staying recorded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !meter_.TimerTicking(); }, 10000));
  EXPECT_EQ(meter_.Model().Channels()[0], (MeterChannel{0, 0, 0}));
  const std::vector<int> values = {2500, 1000};
  EXPECT_TRUE(meter_.SetValues(values, 0, 2));
  EXPECT_TRUE(meter_.TimerTicking());
  EXPECT_TRUE(meter_.StopTimer());
  EXPECT_FALSE(meter_.StopTimer());
  // Without a timer the values stay as set.
  EXPECT_TRUE(meter_.SetValues(values, 0, 2));
  EXPECT_FALSE(meter_.TimerTicking());
  EXPECT_EQ(meter_.Model().Channels()[1].value, 1000);
  EXPECT_FALSE(meter_.SetValues(values, -1, 1));
}

TEST_F(LevelMeterTest, PaintsLitSegmentsInTheirZonesAndUnlitOnesShaded) {
  const std::vector<int> values = {5000, 0};
  meter_.SetValues(values, 0, 2);
  // Columns of 20 pixels, segments of 10: the bottom segment green, the top
  // one red; the right bar is unlit.
  EXPECT_EQ(PixelAt(10, 195), QColor(0, 255, 0));
  EXPECT_EQ(PixelAt(10, 75), QColor(255, 255, 0));
  EXPECT_EQ(PixelAt(10, 5), QColor(255, 0, 0));
  const QColor button = meter_.palette().color(QPalette::Button);
  EXPECT_EQ(PixelAt(30, 195), QColor(std::max(0, button.red() - 15), std::max(0, button.green() - 15),
                                     std::max(0, button.blue() - 15)));
}

TEST_F(LevelMeterTest, AccessibleDescriptionNamesTheChannelValues) {
  const std::vector<int> values = {4000, 1250};
  meter_.SetValues(values, 0, 2);
  EXPECT_EQ(meter_.accessibleDescription(), QStringLiteral("Links: 4000 von 5000, Rechts: 1250 von 5000"));
}

}  // namespace
}  // namespace tarvo::measure
