// The trend chart's geometry: margin from the limits, grid, labels and where
// the samples of a trace go.
#include "config/measure/chart_geometry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::measure {
namespace {

using H = ChartLabel::Horizontal;
using V = ChartLabel::Vertical;

// The chart as the measurement dialog sets it up.
ChartSettings DialogChart() {
  // Five traces are created, but only the first gets limits here. With 0 to 100 and one decimal
  // the left margin comes out as 42, the number on which most expected positions below rest.
  ChartSettings settings(5);
  settings.vertical_lines = 5;
  settings.horizontal_lines = 8;
  settings.y_decimals = 1;
  settings.sample_count = 60;
  settings.traces[0].lower = 0.0;
  settings.traces[0].upper = 100.0;
  settings.y_units = "[ kHz ]";
  settings.x_units = "[ Sekunden ]";
  settings.x_left_label = "0";
  settings.x_right_label = "60";
  return settings;
}

struct MarginRow {
  std::string name;
  double lower;
  double upper;
  int decimals;
  // The x of the plot's left edge, which is the width kept free for the y labels.
  int plot_left;
  std::string upper_label;
  std::string lower_label;
};

class MarginTest : public ::testing::TestWithParam<MarginRow> {};

TEST_P(MarginTest, LeftMarginAndComputedYLabels) {
  ChartSettings settings(1);
  settings.traces[0].lower = GetParam().lower;
  settings.traces[0].upper = GetParam().upper;
  settings.y_decimals = GetParam().decimals;
  const ChartLayout layout = LayoutChart(settings, 400, 300);
  EXPECT_EQ(layout.plot.left, GetParam().plot_left);
  // Labels are addressed by position: 0 is the upper limit, 1 the lower one, 2 and 3 the left and
  // right end of the x axis. Another order in the layout breaks these tests.
  EXPECT_EQ(layout.labels[0].text, GetParam().upper_label);
  EXPECT_EQ(layout.labels[1].text, GetParam().lower_label);
}

// The expected edges fit 24 + 6 * (counted digits + decimals). For 100 with one decimal two digits
// count, giving 24 + 6 * 3 = 42; for 10 with three decimals one counts, giving 24 + 6 * 4 = 48. In
// the last row -2500 decides by its size, although 3 is the upper limit.
INSTANTIATE_TEST_SUITE_P(
    Limits, MarginTest,
    ::testing::Values(MarginRow{"0 to 100 with one decimal", 0.0, 100.0, 1, 42, "100.0", "0.0"},
                      MarginRow{"the initial -10 to 10 with three", -10.0, 10.0, 3, 48, "10.000", "-10.000"},
                      MarginRow{"small limits count one digit", 0.0, 0.05, 2, 42, "0.05", "0.00"},
                      MarginRow{"limits below one in size count none", -0.5, 0.5, 1, 30, "0.5", "-0.5"},
                      MarginRow{"the larger of both limits", -2500.0, 3.0, 0, 42, "3", "-2500"}),
    tarvo::test_support::RowName{});

TEST(ChartLayoutTest, EightHorizontalLinesOnAPlot180High) {
  // The height is the top margin of 10, the plot and the bottom margin of 25. Eight lines cut 180
  // into nine gaps of 20, so the first lies at 10 + 20 = 30 and the last at 170.
  const ChartLayout layout = LayoutChart(DialogChart(), 400, 10 + 180 + 25);
  EXPECT_EQ(layout.plot.top, 10);
  EXPECT_EQ(layout.plot.bottom, 190);
  EXPECT_EQ(layout.horizontal_grid_y, (std::vector<int>{30, 50, 70, 90, 110, 130, 150, 170}));
}

TEST(ChartLayoutTest, VerticalLinesDivideThePlotWidth) {
  // Plot from 42 to 342: five lines at every sixth of 300.
  const ChartLayout layout = LayoutChart(DialogChart(), 352, 215);
  // The step is 300 / 6 = 50. The plot's edges at 42 and 342 get no grid line.
  EXPECT_EQ(layout.vertical_grid_x, (std::vector<int>{92, 142, 192, 242, 292}));
}

TEST(ChartLayoutTest, GridIsDottedEveryFourthPixelInsideThePlot) {
  ChartSettings settings = DialogChart();
  // A single line and a plot only 9 pixels wide keep the dots few enough to be listed in full.
  settings.horizontal_lines = 1;
  settings.vertical_lines = 0;
  const ChartLayout layout = LayoutChart(settings, 42 + 9 + 10, 60);
  // One line at y = 10 + 25 / 2; dots at 42, 46, 50 (x < plot right 51).
  EXPECT_EQ(layout.grid_dots, (std::vector<PixelPoint>{{42, 22}, {46, 22}, {50, 22}}));
}

TEST(ChartLayoutTest, FrameRunsOnePixelOutsideRightAndBottom) {
  const ChartLayout layout = LayoutChart(DialogChart(), 400, 300);
  // The plot ends at 400 - 10 = 390 and 300 - 25 = 275, and the frame lies one pixel further out.
  // The first corner is repeated at the end to close the outline.
  EXPECT_EQ(layout.frame, (std::vector<PixelPoint>{{42, 10}, {391, 10}, {391, 276}, {42, 276}, {42, 10}}));
}

TEST(ChartLayoutTest, LabelsOfTheDialogsChart) {
  const ChartLayout layout = LayoutChart(DialogChart(), 400, 300);
  // The y labels end 4 pixels left of the plot (42 - 4 = 38) and the x labels start 4 pixels below
  // it (275 + 4 = 279). The units are centred: (42 + 390) / 2 = 216 across, and (10 + 275) / 2 cut
  // to 142 down. Only the y unit has its last flag set.
  const std::vector<ChartLabel> expected = {
      {"100.0", {38, 10}, H::kRight, V::kTop, false},
      {"0.0", {38, 275}, H::kRight, V::kBaseline, false},
      {"0", {42, 279}, H::kLeft, V::kTop, false},
      {"60", {390, 279}, H::kRight, V::kTop, false},
      {"[ Sekunden ]", {216, 279}, H::kCentre, V::kTop, false},
      {"[ kHz ]", {21, 142}, H::kCentre, V::kBaseline, true},
  };
  EXPECT_EQ(layout.labels, expected);
}

struct RightLabelRow {
  std::string name;
  int sample_count;
  std::string label;
};

class RightLabelTest : public ::testing::TestWithParam<RightLabelRow> {};

TEST_P(RightLabelTest, ComputedWhenEmpty) {
  // The x labels are left as they are initially, so the layout has to compute them.
  ChartSettings settings(1);
  settings.sample_count = GetParam().sample_count;
  // The initial margin is 48; a plot 300 wide.
  const ChartLayout layout = LayoutChart(settings, 48 + 300 + 10, 200);
  ASSERT_EQ(layout.plot.Width(), 300);
  EXPECT_EQ(layout.labels[3].text, GetParam().label);
  EXPECT_EQ(layout.labels[2].text, "0");
}

// With a sample count the label is the count less one, the age of the oldest sample in steps; a
// count of 0 therefore gives -1. Without a count the width decides: 75 on 300 pixels is one sample
// for every four pixels.
INSTANTIATE_TEST_SUITE_P(SampleCounts, RightLabelTest,
                         ::testing::Values(RightLabelRow{"no sample count uses pixels per sample", -1, "75"},
                                           RightLabelRow{"sixty samples", 60, "59"},
                                           RightLabelRow{"zero samples", 0, "-1"}),
                         tarvo::test_support::RowName{});

TEST(ChartTraceTest, PresetColoursEndInWhite) {
  const ChartSettings settings(16);
  EXPECT_EQ(settings.traces[0].colour, (Rgb{255, 0, 0}));
  EXPECT_EQ(settings.traces[8].colour, (Rgb{0, 160, 255}));
  EXPECT_EQ(settings.traces[14].colour, (Rgb{255, 255, 255}));
  // The sixteenth trace repeats the white of the fifteenth.
  EXPECT_EQ(settings.traces[15].colour, settings.traces[14].colour);
}

TEST(ChartTraceTest, FullHistorySpansThePlotNewestAtTheRight) {
  const ChartSettings settings = DialogChart();
  // Plot 42..342 wide 300, 10..190 high 180: 1.8 pixels per kHz.
  const ChartLayout layout = LayoutChart(settings, 352, 215);
  std::vector<double> samples(60, 50.0);
  samples.front() = 0.0;
  samples.back() = 100.0;
  const auto points = TracePoints(settings, layout, settings.traces[0], samples);
  ASSERT_EQ(points.size(), 60u);
  EXPECT_EQ(points.front(), (PixelPoint{42, 190}));
  // The second of 60 samples lies 58 steps before the newest. 58 * 300 / 59 is cut to 294, so x is
  // 48; dividing before multiplying would give another pixel. The value 50 lies 90 pixels above
  // the bottom, at 190 - 90 = 100.
  EXPECT_EQ(points[1], (PixelPoint{342 - 58 * 300 / 59, 100}));
  EXPECT_EQ(points.back(), (PixelPoint{342, 10}));
}

TEST(ChartTraceTest, ShortHistoryEndsAtTheRightAndOutOfRangeValuesStayInside) {
  const ChartSettings settings = DialogChart();
  const ChartLayout layout = LayoutChart(settings, 352, 215);
  const std::vector<double> samples = {150.0, -20.0, 25.0};
  const auto points = TracePoints(settings, layout, settings.traces[0], samples);
  // 150 is held at the upper limit (y 10) and -20 at the lower (y 190), while 25 lands at 190 - 45
  // = 145. Counted back from the right edge, the steps are cut to 10 and 5 pixels, so x runs 332,
  // 337, 342.
  EXPECT_EQ(points, (std::vector<PixelPoint>{{342 - 2 * 300 / 59, 10}, {342 - 300 / 59, 190}, {342, 145}}));
}

TEST(ChartTraceTest, SamplesBeyondTheHistoryAreNotPlaced) {
  const ChartSettings settings = DialogChart();
  const ChartLayout layout = LayoutChart(settings, 352, 215);
  const std::vector<double> samples(75, 10.0);
  const auto points = TracePoints(settings, layout, settings.traces[0], samples);
  // Fifteen of the 75 samples get no point, and the oldest one placed sits on the plot's left
  // edge.
  ASSERT_EQ(points.size(), 60u);
  EXPECT_EQ(points.front().x, 42);
}

}  // namespace
}  // namespace tarvo::measure
