// The chart widget: the grid layer shows the layout, traces go into the plot
// layer, and a resize keeps the settings but clears the plot.
#include "config/measure/qt/trend_chart.h"

#include <QImage>
#include <vector>

#include <gtest/gtest.h>

#include "config/measure/qt/qt_printers.h"

namespace tarvo::measure {
namespace {

class TrendChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart_.setLineWidth(0);  // client area = widget, so layout and pixels agree
    chart_.resize(352, 215);
    chart_.Settings().horizontal_lines = 8;
    chart_.Settings().vertical_lines = 5;
    chart_.Settings().y_decimals = 1;
    chart_.Settings().sample_count = 60;
    chart_.SetRange(0.0, 100.0, 0);
    chart_.SetYUnits("[ kHz ]", "", "");
    chart_.SetBackgroundColour({0, 0, 64});
    chart_.SetGridColour({192, 192, 255});
    chart_.SetPlotColour({255, 100, 100}, 0);
  }

  QColor PixelAt(int x, int y) { return chart_.grab().toImage().pixelColor(x, y); }

  CTrendChart chart_{5};
};

TEST_F(TrendChartTest, GridLayerShowsFrameDotsAndBackground) {
  ASSERT_EQ(chart_.Layout().plot, (PixelRect{42, 10, 342, 190}));
  const QColor grid(192, 192, 255);
  const QColor background(0, 0, 64);
  EXPECT_EQ(PixelAt(200, 10), grid);  // top frame line
  EXPECT_EQ(PixelAt(42, 30), grid);   // first dot of the first horizontal line
  EXPECT_EQ(PixelAt(43, 30), background);
  EXPECT_EQ(PixelAt(200, 100), background);
}

TEST_F(TrendChartTest, TraceIsOredOverTheGridAndGoneAfterAResize) {
  const std::vector<double> samples = {20.0, 50.0, 50.0};
  chart_.DrawTrace(0, samples);
  // The newest sample at the right edge, 50 kHz at the plot's middle height:
  // the trace colour ORed with the background.
  EXPECT_EQ(PixelAt(342, 100), QColor(255, 100, 100 | 64));
  EXPECT_EQ(chart_.accessibleDescription(),
            QStringLiteral("Letzter Wert 50,0 kHz; Bereich 0,0 bis 100,0 kHz"));

  chart_.resize(353, 215);
  EXPECT_EQ(PixelAt(342, 100), QColor(0, 0, 64));
  EXPECT_EQ(chart_.Settings().traces[0].upper, 100.0);
  EXPECT_EQ(chart_.Layout().plot.right, 343);
  EXPECT_EQ(chart_.accessibleDescription(), QStringLiteral("Keine Werte; Bereich 0,0 bis 100,0 kHz"));
}

TEST_F(TrendChartTest, ClearPlotRemovesTracesAndBadTraceIndexesAreIgnored) {
  const std::vector<double> samples = {50.0};
  chart_.DrawTrace(0, samples);
  chart_.ClearPlot();
  chart_.DrawTrace(5, samples);
  chart_.SetRange(0.0, 1.0, -1);
  EXPECT_EQ(PixelAt(342, 100), QColor(0, 0, 64));
  EXPECT_EQ(chart_.Settings().traces[0].upper, 100.0);
}

}  // namespace
}  // namespace tarvo::measure
