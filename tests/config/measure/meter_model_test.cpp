// The level meter's arithmetic: lit segments and zones, peak hold and fall,
// the one-segment rules, and the shapes one painting draws.
#include "config/measure/meter_model.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::measure {
namespace {

// The meter as the measurement dialog sets it up.
MeterModel DialogMeter() {
  MeterModel meter;
  meter.SetSize(2, 20);
  meter.segment_style = kSegmentStyleShaded;
  meter.SetThresholds(3000, 4000, 5000);
  // A zero value lowers the bars but not the peaks: SetSize leaves every channel at the top with a
  // running hold, and only ticks bring a peak down. Tests that look at peaks therefore tick first.
  meter.SetValues(std::vector<int>{0, 0}, 0, 2);
  return meter;
}

enum Zone { kUnlit, kLow, kMid, kHigh };

// Classifies by colour alone, so it works only while the three zone colours differ from each other
// and from the unlit colour. The lit count is a parameter, which lets a test ask for any fill
// without setting values.
std::vector<Zone> Zones(const MeterModel& meter, int lit) {
  std::vector<Zone> zones;
  for (int j = 0; j < meter.DrawnSegments(); ++j) {
    const Rgb colour = meter.SegmentColour(j, lit);
    zones.push_back(colour == meter.low_colour    ? kLow
                    : colour == meter.mid_colour  ? kMid
                    : colour == meter.high_colour ? kHigh
                                                  : kUnlit);
  }
  return zones;
}

// Expands run lengths into one entry per segment: {{12, kLow}, {4, kMid}, {4, kUnlit}} becomes 20
// zones, index 0 being the bottom segment. Counts must not be negative, because the cast would
// turn them into huge sizes.
std::vector<Zone> Segments(std::initializer_list<std::pair<int, Zone>> runs) {
  std::vector<Zone> zones;
  for (const auto& [count, zone] : runs) {
    zones.insert(zones.end(), static_cast<size_t>(count), zone);
  }
  return zones;
}

struct LitRow {
  std::string name;
  int value;
  // The raw result of LitSegments, which is neither capped at the segment count nor raised to
  // zero.
  int lit;
  std::vector<Zone> zones;
};

class LitSegmentsTest : public ::testing::TestWithParam<LitRow> {};

TEST_P(LitSegmentsTest, LightsTheSegmentsInTheirZones) {
  MeterModel meter = DialogMeter();
  const int values[] = {GetParam().value, 0};
  ASSERT_TRUE(meter.SetValues(values, 0, 2));
  EXPECT_EQ(meter.LitSegments(0), GetParam().lit);
  EXPECT_EQ(Zones(meter, meter.LitSegments(0)), GetParam().zones);
}

// One segment is worth 5000 / 20 = 250, so the mid zone starts at 3000 / 250 = 12 and the high
// zone at 4000 / 250 = 16. The division truncates towards zero: 249 gives 0 and -300 gives -1, not
// -2. 9000 gives 36 although only 20 segments are drawn.
INSTANTIATE_TEST_SUITE_P(
    DialogSettings, LitSegmentsTest,
    ::testing::Values(
        LitRow{"4000 lights 0 to 15", 4000, 16, Segments({{12, kLow}, {4, kMid}, {4, kUnlit}})},
        LitRow{"3000 lights 0 to 11 all green", 3000, 12, Segments({{12, kLow}, {8, kUnlit}})},
        LitRow{"5000 lights all, the top four red", 5000, 20, Segments({{12, kLow}, {4, kMid}, {4, kHigh}})},
        LitRow{"above full scale lights all", 9000, 36, Segments({{12, kLow}, {4, kMid}, {4, kHigh}})},
        LitRow{"just below a segment", 249, 0, Segments({{20, kUnlit}})},
        LitRow{"zero lights nothing", 0, 0, Segments({{20, kUnlit}})},
        LitRow{"negative lights nothing", -300, -1, Segments({{20, kUnlit}})}),
    tarvo::test_support::RowName{});

// Each segment is worth 10. The low zone is decided first and takes segments 0 to 7; what remains
// is already past the high threshold of 40, so it goes straight to the high zone.
TEST(MeterZonesTest, LowThresholdAboveHighLeavesNoMidZone) {
  MeterModel meter;
  meter.SetSize(1, 10);
  meter.SetThresholds(80, 40, 100);
  EXPECT_EQ(Zones(meter, 10), Segments({{8, kLow}, {2, kHigh}}));
}

TEST(MeterZonesTest, UnlitSegmentsAreShadedOnlyInStyleOne) {
  MeterModel meter;
  meter.background = {10, 100, 200};
  // A lit count of 0 makes segment 0 unlit, so this is the unlit colour and not a zone colour.
  EXPECT_EQ(meter.SegmentColour(0, 0), (Rgb{10, 100, 200}));
  meter.segment_style = kSegmentStyleShaded;
  // Shading takes 15 from each colour part and stops at zero: 10 becomes 0 rather than -5, 100
  // becomes 85 and 200 becomes 185.
  EXPECT_EQ(meter.SegmentColour(0, 0), (Rgb{0, 85, 185}));
  meter.segment_style = 2;
  EXPECT_EQ(meter.SegmentColour(0, 0), (Rgb{10, 100, 200}));
}

TEST(MeterTickTest, PeakHoldsTenTicksThenFallsHalfASegmentPerTick) {
  MeterModel meter = DialogMeter();
  // Let the reset's hold run out, so only the new peak's hold counts.
  for (int i = 0; i < 200; ++i) {
    meter.Tick();
  }
  const int values[] = {4000, 0};
  meter.SetValues(values, 0, 2);
  std::vector<std::pair<int, int>> value_and_peak;
  for (int tick = 1; tick <= 12; ++tick) {
    meter.Tick();
    value_and_peak.emplace_back(meter.Channels()[0].value, meter.Channels()[0].peak);
  }
  // The bar loses one segment, 250, on every tick. The hold starts at 10 and the tick that uses it
  // up already moves the peak, so ticks 1 to 9 show 4000 and tick 10 shows 4000 - 125 = 3875.
  const std::vector<std::pair<int, int>> expected = {{3750, 4000}, {3500, 4000}, {3250, 4000}, {3000, 4000},
                                                     {2750, 4000}, {2500, 4000}, {2250, 4000}, {2000, 4000},
                                                     {1750, 4000}, {1500, 3875}, {1250, 3750}, {1000, 3625}};
  EXPECT_EQ(value_and_peak, expected);
}

TEST(MeterTickTest, ValueAtOrBelowThePeakKeepsPeakAndHold) {
  MeterModel meter = DialogMeter();
  for (int i = 0; i < 200; ++i) {
    meter.Tick();
  }
  meter.SetValues(std::vector<int>{4000, 0}, 0, 2);
  for (int i = 0; i < 5; ++i) {
    meter.Tick();
  }
  // A value equal to the peak is not a new peak: the hold stays at the 5 left after five ticks.
  // Only the larger 4500 below restarts it at 10.
  meter.SetValues(std::vector<int>{4000, 0}, 0, 2);
  EXPECT_EQ(meter.Channels()[0].hold, 5);
  meter.SetValues(std::vector<int>{4500, 0}, 0, 2);
  EXPECT_EQ(meter.Channels()[0].hold, 10);
  EXPECT_EQ(meter.Channels()[0].peak, 4500);
}

TEST(MeterTickTest, NegativeValueAndNegativeHoldStayUntilTheNextUpdate) {
  MeterModel meter = DialogMeter();
  // This has to come before SetValues, because a channel takes over the hold length at the moment
  // it gets a new peak.
  meter.hold_ticks = -1;
  // 4500 must beat the peak left by the reset to take the hold of -1. It does because DialogMeter
  // calls SetSize before the thresholds raise full scale to 5000.
  meter.SetValues(std::vector<int>{-700, 4500}, 0, 2);  // channel 1's new peak holds for good
  for (int i = 0; i < 100; ++i) {
    meter.Tick();
  }
  // A tick lowers bars that are above zero and does not lift a negative one back to zero.
  EXPECT_EQ(meter.Channels()[0].value, -700);
  EXPECT_EQ(meter.Channels()[1], (MeterChannel{0, 4500, -1}));
}

TEST(MeterTickTest, IdleOnlyWhenEverythingIsDown) {
  MeterModel meter;
  // Set before SetSize here, so that the reset puts bars and peaks at 5000 and the tick count
  // below can be worked out.
  meter.SetThresholds(3000, 4000, 5000);
  meter.SetSize(2, 20);
  // From the reset: the bars are down after 20 ticks; the peaks hold, fall
  // from the tenth tick on by 125 and are down after 40 falls.
  int ticks = 1;
  // The tick that returns true does not reach the increment, which is why the count starts at 1.
  // The 40 falls happen on ticks 10 to 49, and tick 50 is the first to find nothing left to move.
  while (!meter.Tick()) {
    ++ticks;
    // Ends the loop with a failure if Tick never reports idle.
    ASSERT_LT(ticks, 1000);
  }
  EXPECT_EQ(ticks, 10 + 40);
  EXPECT_EQ(meter.Channels()[0], (MeterChannel{0, 0, 0}));
}

TEST(MeterOneSegmentTest, DrawsATenthOfFullScaleAndFallsByATenthAndPeaksByFive) {
  MeterModel meter;
  meter.SetSize(1, 1);
  meter.SetThresholds(600, 800, 1000);
  // With a single segment the drawn count comes from full scale, 1000 / 10 = 100, so 550 lights 55
  // of them.
  EXPECT_EQ(meter.DrawnSegments(), 100);
  meter.SetValues(std::vector<int>{550}, 0, 1);
  EXPECT_EQ(meter.LitSegments(0), 55);
  meter.Tick();
  EXPECT_EQ(meter.Channels()[0].value, 450);
  // These make ten ticks in all. The bar drops by 100 each time and stops at 0 instead of reaching
  // -50, while the peak makes its first fall on the tenth tick, from 550 to 545.
  for (int i = 0; i < 9; ++i) {
    meter.Tick();
  }
  EXPECT_EQ(meter.Channels()[0], (MeterChannel{0, 545, 0}));
  meter.Tick();
  EXPECT_EQ(meter.Channels()[0].peak, 540);
}

TEST(MeterSetTest, SizeWithZeroChannelsOrSegmentsChangesNothing) {
  MeterModel meter = DialogMeter();
  meter.SetValues(std::vector<int>{1234, 4321}, 0, 2);
  EXPECT_FALSE(meter.SetSize(0, 20));
  EXPECT_FALSE(meter.SetSize(2, 0));
  EXPECT_EQ(meter.ChannelCount(), 2);
  EXPECT_EQ(meter.SegmentCount(), 20);
  // The old value shows that a refused size does not reset the channels either.
  EXPECT_EQ(meter.Channels()[0].value, 1234);
}

TEST(MeterSetTest, SizeResetsEveryChannelToTheTop) {
  MeterModel meter;
  meter.SetThresholds(3000, 4000, 5000);
  ASSERT_TRUE(meter.SetSize(3, 20));
  // The thresholds were set first, so the top is 5000; the 10 is the default hold.
  EXPECT_EQ(meter.Channels(), std::vector<MeterChannel>(3, MeterChannel{5000, 5000, 10}));
}

TEST(MeterSetTest, ValuesAreIndexedByChannel) {
  MeterModel meter = DialogMeter();
  const int values[] = {1111, 2222};
  // The first channel number also selects the element: channel 1 reads values[1], not values[0].
  ASSERT_TRUE(meter.SetValues(values, 1, 1));
  EXPECT_EQ(meter.Channels()[0].value, 0);
  EXPECT_EQ(meter.Channels()[1].value, 2222);
  // Channels and elements that do not exist are skipped.
  ASSERT_TRUE(meter.SetValues(values, 1, 5));
  // A negative first channel or an empty list is refused, unlike a count that runs past the end.
  EXPECT_FALSE(meter.SetValues(values, -1, 1));
  EXPECT_FALSE(meter.SetValues({}, 0, 1));
}

// ---------------------------------------------------------------------------
// Drawing.

std::vector<MeterShape> Lines(const std::vector<MeterShape>& shapes) {
  std::vector<MeterShape> lines;
  std::copy_if(shapes.begin(), shapes.end(), std::back_inserter(lines),
               [](const MeterShape& s) { return s.kind == MeterShape::Kind::kLine; });
  return lines;
}

TEST(MeterDrawingTest, PeakMarkStandsSixteenSegmentsUpForFourThousand) {
  MeterModel meter = DialogMeter();
  meter.SetValues(std::vector<int>{0, 0}, 0, 2);
  // Without these ticks the reset's peaks would still be up, and the second channel's mark would
  // not lie at the bottom edge.
  for (int i = 0; i < 200; ++i) {
    meter.Tick();
  }
  meter.SetValues(std::vector<int>{4000, 0}, 0, 2);
  // 60 x 205: columns of 30, segments of 10, five rows of pixels left over at the top.
  const auto lines = Lines(MeterDrawing(meter, 60, 205, false));
  // Peak marks and tick lines are both line shapes; only the stronger darkening, 60 against 15,
  // tells them apart.
  const Rgb peak_colour = Darken(meter.background, 60);
  std::vector<MeterShape> peaks;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(peaks),
               [&](const MeterShape& s) { return s.colour == peak_colour; });
  ASSERT_EQ(peaks.size(), 2u);
  // 4000 / 250 is 16 segments of 10 pixels, so the mark lies 160 above the bottom edge. It is
  // inset by one pixel on each side of its 30 pixel column.
  EXPECT_EQ(peaks[0].from, (PixelPoint{1, 205 - 160}));
  EXPECT_EQ(peaks[0].to, (PixelPoint{29, 205 - 160}));
  EXPECT_EQ(peaks[1].from, (PixelPoint{31, 205}));
}

TEST(MeterDrawingTest, SegmentsShrinkIntoGapsAndTicksComeBeforeTheirSegment) {
  MeterModel meter = DialogMeter();
  meter.SetValues(std::vector<int>{5000, 0}, 0, 2);
  const auto shapes = MeterDrawing(meter, 60, 200, false);
  // Background, then channel 0: segment 0 at the bottom.
  ASSERT_GT(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].rect, (PixelRect{0, 0, 60, 200}));
  // A segment's cell is 30 by 10 pixels. The fill leaves out one pixel on the left, right and top
  // but reaches the bottom, hence 200 - 10 + 1 = 191.
  EXPECT_EQ(shapes[1].rect, (PixelRect{1, 191, 29, 200}));
  EXPECT_EQ(shapes[1].colour, meter.low_colour);
  // Tick lines at the first mid segment (12) and the top one (19), each
  // right before the fill of its segment, across the gaps.
  std::vector<size_t> tick_positions;
  for (size_t i = 0; i < shapes.size(); ++i) {
    // The kind has to be checked too, because unlit segments are filled with this same colour.
    if (shapes[i].kind == MeterShape::Kind::kLine && shapes[i].colour == Darken(meter.background, 15)) {
      tick_positions.push_back(i);
    }
  }
  ASSERT_EQ(tick_positions.size(), 4u);  // two per channel
  const MeterShape& tick = shapes[tick_positions[0]];
  const MeterShape& segment = shapes[tick_positions[0] + 1];
  // Segment 12 covers 71 to 80, which puts its tick line at (71 + 80) / 2 = 75.
  EXPECT_EQ(segment.rect, (PixelRect{1, 200 - 130 + 1, 29, 200 - 120}));
  EXPECT_EQ(tick.from, (PixelPoint{0, (segment.rect.top + segment.rect.bottom) / 2}));
  EXPECT_EQ(tick.to, (PixelPoint{30, tick.from.y}));
}

TEST(MeterDrawingTest, PlainStyleDrawsNoTicks) {
  MeterModel meter = DialogMeter();
  meter.segment_style = kSegmentStylePlain;
  // With the peak marks off, any line left would be a tick.
  meter.peak_line = false;
  EXPECT_TRUE(Lines(MeterDrawing(meter, 60, 200, false)).empty());
}

TEST(MeterDrawingTest, HorizontalRowsStartBelowTheLeftoverPixels) {
  MeterModel meter;
  meter.SetSize(2, 10);
  meter.SetThresholds(60, 80, 100);
  meter.SetValues(std::vector<int>{100, 0}, 0, 2);
  const auto shapes = MeterDrawing(meter, 100, 21, true);
  // Rows of 10, one pixel row left over at the top; no peak marks.
  EXPECT_EQ(shapes[1].rect, (PixelRect{1, 2, 10, 10}));
  EXPECT_EQ(shapes.back().rect, (PixelRect{91, 12, 100, 20}));
  // One background and ten fills per channel. Peak marks are on by default, so the count also
  // shows that a horizontal meter draws none.
  EXPECT_EQ(shapes.size(), 1u + 2 * 10);
}

TEST(MeterDrawingTest, NothingButBackgroundWhenTooSmallOrWithoutSegments) {
  MeterModel meter;
  meter.SetSize(1, 1);
  meter.SetThresholds(0, 0, 5);  // a tenth of full scale is no segment
  // 5 / 10 truncates to zero drawn segments, which must not lead to a division by zero or a stray
  // fill.
  EXPECT_EQ(MeterDrawing(meter, 50, 50, false).size(), 1u);
}

}  // namespace
}  // namespace tarvo::measure
