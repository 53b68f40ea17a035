/*
 * Turns chart settings and sample values into pixel positions, with integer arithmetic and no
 * drawing. LayoutChart must run first: it fixes the plot rectangle from the client size and the
 * limits of the first trace, then derives frame, grid and labels from that rectangle. TracePoints
 * places samples inside the same rectangle, scaled by VerticalFactor from the limits of the trace
 * it is given. Nothing is kept between calls, so a layout goes stale once the settings or the size
 * change.
 */
#include "config/measure/chart_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tarvo::measure {
namespace {

// Indexed by trace number. The last entry doubles as the fallback of PresetTraceColour, so a
// colour appended here changes that fallback too.
constexpr std::array<Rgb, 15> kPresetColours = {{
    {255, 0, 0},
    {255, 192, 192},
    {255, 255, 0},
    {255, 160, 0},
    {160, 96, 0},
    {0, 255, 0},
    {0, 160, 0},
    {0, 0, 255},
    {0, 160, 255},
    {0, 255, 255},
    {0, 160, 160},
    {192, 192, 255},
    {255, 0, 255},
    {160, 0, 160},
    {255, 255, 255},
}};

std::string FormatLimit(double value, int decimals) {
  char text[64];
  // A negative precision would make printf fall back to six decimals, hence the lower clamp; text
  // longer than the buffer is cut off.
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 20), value);
  return text;
}

}  // namespace

Rgb PresetTraceColour(int index) {
  if (index < 0 || index >= static_cast<int>(kPresetColours.size())) {
    return kPresetColours.back();
  }
  return kPresetColours[static_cast<size_t>(index)];
}

ChartSettings::ChartSettings(int trace_count) {
  // A count of zero or less leaves the list empty, which LayoutChart accepts.
  for (int i = 0; i < trace_count; ++i) {
    traces.push_back({PresetTraceColour(i), -10.0, 10.0});
  }
}

int LimitDigits(double limit) {
  // The logarithm of zero or of an infinity is not finite, and converting that to int is
  // undefined.
  if (limit == 0.0 || !std::isfinite(limit)) {
    return 0;
  }
  return static_cast<int>(std::abs(std::trunc(std::log10(std::abs(limit)))));
}

ChartLayout LayoutChart(const ChartSettings& settings, int width, int height) {
  ChartLayout layout;
  layout.client = {0, 0, width, height};
  const ChartTrace first = settings.traces.empty() ? ChartTrace{} : settings.traces.front();
  const int digits = std::max(LimitDigits(first.upper), LimitDigits(first.lower));
  PixelRect& plot = layout.plot;
  // Limits of -10 and 10 give one digit, so with three decimals the margin is 6 * (1 + 3 + 4) = 48
  // pixels.
  plot.left = 6 * (digits + settings.y_decimals + 4);
  plot.top = 10;
  plot.right = width - 10;
  plot.bottom = height - 25;

  layout.frame = {{plot.left, plot.top},
                  {plot.right + 1, plot.top},
                  {plot.right + 1, plot.bottom + 1},
                  {plot.left, plot.bottom + 1},
                  {plot.left, plot.top}};

  for (int i = 1; i <= settings.horizontal_lines; ++i) {
    // n lines cut the plot into n + 1 gaps. Multiplying before dividing keeps rounding from adding
    // up: from 10 to 175, four lines fall on 43, 76, 109 and 142.
    const int y = plot.top + i * (plot.bottom - plot.top) / (settings.horizontal_lines + 1);
    layout.horizontal_grid_y.push_back(y);
    for (int x = plot.left; x < plot.right; x += 4) {
      layout.grid_dots.push_back({x, y});
    }
  }
  for (int j = 1; j <= settings.vertical_lines; ++j) {
    const int x = plot.left + j * (plot.right - plot.left) / (settings.vertical_lines + 1);
    layout.vertical_grid_x.push_back(x);
    for (int y = plot.top; y < plot.bottom; y += 4) {
      layout.grid_dots.push_back({x, y});
    }
  }

  using H = ChartLabel::Horizontal;
  using V = ChartLabel::Vertical;
  std::string x_right = settings.x_right_label;
  if (x_right.empty()) {
    const int last = settings.sample_count >= 0
                         ? settings.sample_count - 1
                         : (settings.pixels_per_sample != 0 ? plot.Width() / settings.pixels_per_sample : 0);
    x_right = std::to_string(last);
  }
  layout.labels = {
      {settings.y_upper_label.empty() ? FormatLimit(first.upper, settings.y_decimals)
                                      : settings.y_upper_label,
       {plot.left - 4, plot.top},
       H::kRight,
       V::kTop,
       false},
      {settings.y_lower_label.empty() ? FormatLimit(first.lower, settings.y_decimals)
                                      : settings.y_lower_label,
       {plot.left - 4, plot.bottom},
       H::kRight,
       V::kBaseline,
       false},
      {settings.x_left_label.empty() ? "0" : settings.x_left_label,
       {plot.left, plot.bottom + 4},
       H::kLeft,
       V::kTop,
       false},
      {x_right, {plot.right, plot.bottom + 4}, H::kRight, V::kTop, false},
      {settings.x_units, {(plot.left + plot.right) / 2, plot.bottom + 4}, H::kCentre, V::kTop, false},
      {settings.y_units,
       {(layout.client.left + plot.left) / 2, (plot.bottom + plot.top) / 2},
       H::kCentre,
       V::kBaseline,
       true},
  };
  return layout;
}

double VerticalFactor(const ChartLayout& layout, const ChartTrace& trace) {
  const double range = trace.Range();
  // An empty range gives 0 instead of a division by zero, which puts the whole trace on the bottom
  // edge.
  return range == 0.0 ? 0.0 : layout.plot.Height() / range;
}

std::vector<PixelPoint> TracePoints(const ChartSettings& settings, const ChartLayout& layout,
                                    const ChartTrace& trace, std::span<const double> samples_oldest_first) {
  const PixelRect& plot = layout.plot;
  // The minimum keeps last() within the span; a sample count below 1 keeps everything.
  const size_t kept = settings.sample_count >= 1
                          ? std::min(samples_oldest_first.size(), static_cast<size_t>(settings.sample_count))
                          : samples_oldest_first.size();
  const auto samples = samples_oldest_first.last(kept);
  const double factor = VerticalFactor(layout, trace);
  std::vector<PixelPoint> points;
  points.reserve(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const int age = static_cast<int>(samples.size() - 1 - i);
    // With a count of 5 and a width of 100, ages 4 to 0 land 100, 75, 50, 25 and 0 pixels left of
    // the right edge.
    const int x = settings.sample_count >= 2 ? plot.right - age * plot.Width() / (settings.sample_count - 1)
                                             : plot.right - age * settings.pixels_per_sample;
    // NaN would pass through the clamp into lround, so every non-finite sample, even positive
    // infinity, is drawn at the lower limit.
    const double value = std::isfinite(samples[i]) ? samples[i] : trace.lower;
    // The inner maximum keeps the upper bound from falling below 0 in a window too small for a
    // plot, as clamp requires.
    const double offset =
        std::clamp((value - trace.lower) * factor, 0.0, static_cast<double>(std::max(0, plot.Height())));
    // Pixel rows count downward, so the offset is subtracted from the bottom.
    points.push_back({x, plot.bottom - static_cast<int>(std::lround(offset))});
  }
  return points;
}

}  // namespace tarvo::measure
