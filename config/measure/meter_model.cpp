/*
 * Computes the level meter in integers: how bars and held peaks fall, how many segments are lit
 * and in which colour, and the list of shapes for one painting. SetValues lets a bar jump to its
 * new value and may raise the peak, Tick lets both fall until it reports idle, and MeterDrawing
 * only reads the model. Values, thresholds and full scale share one unit and become segment
 * numbers through the same quotient. channels_ has to hold exactly channel_count_ entries, since
 * the index checks rely on that count.
 */
#include "config/measure/meter_model.h"

#include <algorithm>
#include <cstdint>

namespace tarvo::measure {
namespace {

// Products of the meter's integer arithmetic can pass the int range for large
// values; the quotients are taken in 64 bits and clamped back.
int ScaledQuotient(int64_t a, int64_t b, int64_t divisor) {
  // A full scale of 0 thus gives 0 lit segments and zone limits of 0 instead of a division by
  // zero.
  if (divisor == 0) {
    return 0;
  }
  // Multiplying first keeps the precision: 8 * 60 / 100 is 4, while 60 / 100 taken first would be
  // 0.
  const int64_t quotient = a * b / divisor;
  return static_cast<int>(std::clamp<int64_t>(quotient, INT32_MIN, INT32_MAX));
}

}  // namespace

// channel_count_ is declared before channels_, so its default of 8 is already set when the vector
// is sized.
MeterModel::MeterModel() : channels_(static_cast<size_t>(channel_count_)) {}

bool MeterModel::SetSize(int channels, int segments) {
  if (channels <= 0 || segments <= 0) {
    return false;
  }
  channel_count_ = channels;
  segment_count_ = segments;
  ResetChannels();
  return true;
}

void MeterModel::SetThresholds(int low, int high, int full_scale) {
  low_threshold_ = low;
  high_threshold_ = high;
  full_scale_ = full_scale;
}

void MeterModel::ResetChannels() {
  channels_.assign(static_cast<size_t>(channel_count_), MeterChannel{full_scale_, full_scale_, hold_ticks});
}

bool MeterModel::SetValues(std::span<const int> values, int first, int count) {
  if (first < 0 || values.data() == nullptr) {
    return false;
  }
  for (int i = first; i < first + count; ++i) {
    if (i >= channel_count_ || static_cast<size_t>(i) >= values.size()) {
      break;
    }
    MeterChannel& channel = channels_[static_cast<size_t>(i)];
    channel.value = values[static_cast<size_t>(i)];
    // Only a strictly higher value renews the hold; an equal one lets it run down.
    if (channel.peak < channel.value) {
      channel.peak = channel.value;
      channel.hold = hold_ticks;
    }
  }
  return true;
}

// With the defaults a bar loses 100 / 8 = 12 per tick and its peak 6, so a bar falling from 100
// stands at 4 after eight ticks and at 0 after the ninth.
bool MeterModel::Tick() {
  const bool segmented = segment_count_ > 1;
  const int step = segmented ? full_scale_ / segment_count_ : ScaledQuotient(full_scale_, 10, 100);
  const int peak_step = segmented ? step / 2 : 5;
  // Movement or a running hold clears this, so the tick that makes the last change still answers
  // false.
  bool idle = true;
  for (MeterChannel& channel : channels_) {
    if (channel.value > 0) {
      channel.value = std::max(0, channel.value - step);
      idle = false;
    }
    bool peak_falls = false;
    if (channel.hold > 0) {
      --channel.hold;
      idle = false;
      // The tick that uses up the hold already lowers the peak: with a hold of 10 the peak stands
      // for nine ticks and falls on the tenth.
      peak_falls = channel.hold == 0;
    } else if (channel.hold == 0) {
      peak_falls = true;
    }
    if (peak_falls && channel.peak > 0) {
      channel.peak = std::max(0, channel.peak - peak_step);
      idle = false;
    }
  }
  return idle;
}

int MeterModel::DrawnSegments() const {
  return segment_count_ > 1 ? segment_count_ : ScaledQuotient(full_scale_, 10, 100);
}

int MeterModel::LitSegments(int channel) const {
  if (channel < 0 || channel >= channel_count_) {
    return 0;
  }
  return ScaledQuotient(DrawnSegments(), channels_[static_cast<size_t>(channel)].value, full_scale_);
}

int MeterModel::FirstMidSegment() const {
  return ScaledQuotient(DrawnSegments(), low_threshold_, full_scale_);
}

int MeterModel::FirstHighSegment() const {
  return ScaledQuotient(DrawnSegments(), high_threshold_, full_scale_);
}

// With the default sizes and thresholds the zone limits are 8 * 60 / 100 = 4 and 8 * 80 / 100 = 6,
// so lit segments 0 to 3 are low, 4 and 5 mid, 6 and 7 high.
Rgb MeterModel::SegmentColour(int segment, int lit) const {
  if (segment >= lit) {
    return segment_style == kSegmentStyleShaded ? Darken(background, 15) : background;
  }
  // A low threshold above the high one leaves no mid zone: from the first
  // mid segment up everything is high.
  if (segment < FirstMidSegment()) {
    return low_colour;
  }
  if (segment < FirstHighSegment()) {
    return mid_colour;
  }
  return high_colour;
}

std::vector<MeterShape> MeterDrawing(const MeterModel& meter, int width, int height, bool horizontal) {
  std::vector<MeterShape> shapes;
  shapes.push_back({MeterShape::Kind::kFill, {0, 0, width, height}, {}, {}, meter.background});
  const int segments = meter.DrawnSegments();
  const int channels = meter.ChannelCount();
  // Only the background can be painted then; the divisions below also need both counts above 0.
  if (segments <= 0 || channels <= 0 || width <= 0 || height <= 0) {
    return shapes;
  }
  const Rgb tick_colour = Darken(meter.background, 15);
  const bool ticks = meter.segment_style != kSegmentStylePlain;
  const int mid = meter.FirstMidSegment();

  auto segment = [&](PixelRect rect, int j, int lit, bool vertical_tick, int gap_x, int gap_y) {
    if (ticks && (j == mid || j == segments - 1)) {
      if (vertical_tick) {
        const int x = (rect.left + rect.right) / 2;
        shapes.push_back(
            {MeterShape::Kind::kLine, {}, {x, rect.top - gap_y}, {x, rect.bottom + gap_y}, tick_colour});
      } else {
        const int y = (rect.top + rect.bottom) / 2;
        shapes.push_back(
            {MeterShape::Kind::kLine, {}, {rect.left - gap_x, y}, {rect.right + gap_x, y}, tick_colour});
      }
    }
    shapes.push_back({MeterShape::Kind::kFill, rect, {}, {}, meter.SegmentColour(j, lit)});
  };

  if (!horizontal) {
    const int column_width = width / channels;
    const int segment_height = height / segments;
    const int gap_x = channels > 1 ? 1 : 0;
    const int gap_y = meter.SegmentCount() > 1 ? 1 : 0;
    for (int c = 0; c < channels; ++c) {
      const int column_left = c * column_width;
      const int column_right = column_left + column_width;
      const int lit = meter.LitSegments(c);
      for (int j = 0; j < segments; ++j) {
        // Segment 0 lies at the bottom, and pixels left over by the division stay background at
        // the top: 205 pixels in 20 segments leave 5.
        const int bottom = height - j * segment_height;
        segment({column_left + gap_x, bottom - segment_height + gap_y, column_right - gap_x, bottom}, j, lit,
                false, gap_x, gap_y);
      }
      if (meter.peak_line && meter.FullScale() != 0) {
        const int64_t peak = meter.Channels()[static_cast<size_t>(c)].peak;
        // Scaled to the height the segments really cover, so the line agrees with the bars: a peak
        // of 50 of 100 over 20 segments of 10 pixels lies 100 pixels above the bottom.
        const int y =
            height - static_cast<int>(peak * (int64_t{segment_height} * segments) / meter.FullScale());
        shapes.push_back({MeterShape::Kind::kLine,
                          {},
                          {column_left + gap_x, y},
                          {column_right - gap_x, y},
                          Darken(meter.background, 60)});
      }
    }
  } else {
    const int segment_width = width / segments;
    const int row_height = height / channels;
    // The remainder of the division goes above the first row, so the last row ends at the bottom
    // edge.
    const int first_row_top = height - row_height * channels;
    const int gap_x = meter.SegmentCount() > 1 ? 1 : 0;
    const int gap_y = channels > 1 ? 1 : 0;
    for (int c = 0; c < channels; ++c) {
      const int row_top = first_row_top + c * row_height;
      const int lit = meter.LitSegments(c);
      for (int j = 0; j < segments; ++j) {
        const int left = j * segment_width;
        segment({left + gap_x, row_top + gap_y, left + segment_width, row_top + row_height - gap_y}, j, lit,
                true, gap_x, gap_y);
      }
    }
  }
  return shapes;
}

}  // namespace tarvo::measure
