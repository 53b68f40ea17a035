// The geometry of the trend chart: plot rectangle, left margin from the
// limits of trace 0, dotted grid, label texts and their reference points, and
// where the samples of a trace land. The widget in qt/ only draws what
// LayoutChart and TracePoints return.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "config/measure/colour.h"

namespace tarvo::measure {

// The preset colour of trace `index`; 15 and later are white.
Rgb PresetTraceColour(int index);

struct ChartTrace {
  Rgb colour;
  double lower = -10.0;
  double upper = 10.0;

  double Range() const { return upper - lower; }
};

// Counts, decimals and texts of a chart; the owner may change them freely and
// then lays the chart out again.
struct ChartSettings {
  int vertical_lines = 6;
  int horizontal_lines = 4;
  int pixels_per_sample = 4;
  int sample_count = -1;  // when >= 0, the right x label is sample_count - 1
  int y_decimals = 3;
  std::string x_units = "Samples";
  std::string x_left_label;   // "0" when empty
  std::string x_right_label;  // computed when empty
  std::string y_units = "Y units";
  std::string y_lower_label;  // trace 0's lower limit when empty
  std::string y_upper_label;  // trace 0's upper limit when empty
  Rgb background{0, 0, 0};
  Rgb grid{0, 255, 255};
  std::vector<ChartTrace> traces;

  // `trace_count` traces in their preset colours, limits -10 to 10.
  explicit ChartSettings(int trace_count);
};

// Digits a limit needs in front of the decimal point for the margin: the
// integer part of log10 |limit| without its sign, 0 for a zero limit (so
// 0.05 counts 1, from log10 0.05 = -1.3).
int LimitDigits(double limit);

struct ChartLabel {
  enum class Horizontal { kLeft, kCentre, kRight };
  enum class Vertical { kTop, kBaseline };
  std::string text;
  PixelPoint anchor;
  Horizontal horizontal = Horizontal::kLeft;
  Vertical vertical = Vertical::kTop;
  bool rotated = false;  // runs upward, 90 degrees

  bool operator==(const ChartLabel&) const = default;
};

struct ChartLayout {
  // Client rectangle from (0,0); the plot's right and bottom edges are the
  // last pixel columns/rows inside the frame's left/top lines, the frame
  // itself runs one pixel outside on the right and bottom.
  PixelRect client;
  PixelRect plot;
  std::vector<PixelPoint> frame;  // connected lines, closed
  std::vector<int> horizontal_grid_y;
  std::vector<int> vertical_grid_x;
  std::vector<PixelPoint> grid_dots;  // every fourth pixel along the grid lines
  std::vector<ChartLabel> labels;     // y upper, y lower, x left, x right, x units, y units
};

// The layout of a chart whose client area is width x height pixels.
ChartLayout LayoutChart(const ChartSettings& settings, int width, int height);

// Pixels per unit of `trace` on the plot's height (0 for an empty range).
double VerticalFactor(const ChartLayout& layout, const ChartTrace& trace);

// Where the samples of a trace go, oldest first: the newest stands at the
// plot's right edge and each older one a step further left, the step being
// the plot width over sample_count - 1 (pixels_per_sample when the sample
// count is below 2), so a full history spans the plot and the trace scrolls
// right to left as samples are added. Samples beyond the history (older than
// sample_count) are not placed; values outside the limits are held at the
// plot's edges.
std::vector<PixelPoint> TracePoints(const ChartSettings& settings, const ChartLayout& layout,
                                    const ChartTrace& trace, std::span<const double> samples_oldest_first);

}  // namespace tarvo::measure
