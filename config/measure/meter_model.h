// The arithmetic of the segmented level meter: channel values with peak hold,
// the fall per timer tick, and what one painting draws. The widget in qt/
// owns the timer and only paints the shapes MeterDrawing returns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "config/measure/colour.h"

namespace tarvo::measure {

struct MeterChannel {
  int value = 0;
  int peak = 0;
  int hold = 0;  // ticks left before the peak starts to fall; negative keeps it

  bool operator==(const MeterChannel&) const = default;
};

// Segment styles: plain unlit segments without tick marks; unlit segments a
// shade darker with tick marks; any other value: plain with tick marks.
inline constexpr uint8_t kSegmentStylePlain = 0;
inline constexpr uint8_t kSegmentStyleShaded = 1;

class MeterModel {
 public:
  // Colours and thresholds may be changed at any time; they take effect with
  // the next drawing or tick.
  Rgb background{240, 240, 240};
  Rgb low_colour{0, 255, 0};
  Rgb mid_colour{255, 255, 0};
  Rgb high_colour{255, 0, 0};
  int hold_ticks = 10;
  uint8_t segment_style = kSegmentStylePlain;
  bool peak_line = true;

  // Eight channels of eight segments, thresholds 60 and 80 of 100, all
  // channels at zero (a widget resets them when it takes over).
  MeterModel();

  int LowThreshold() const { return low_threshold_; }
  int HighThreshold() const { return high_threshold_; }
  int FullScale() const { return full_scale_; }
  int ChannelCount() const { return channel_count_; }
  int SegmentCount() const { return segment_count_; }
  const std::vector<MeterChannel>& Channels() const { return channels_; }

  // Ignored (false) when either count is 0 or less; otherwise stores both and
  // resets the channels.
  bool SetSize(int channels, int segments);
  void SetThresholds(int low, int high, int full_scale);
  // Every channel to full scale with a fresh hold, so a ticking meter lets
  // the bars fall from the top.
  void ResetChannels();

  // values[i] belongs to channel i, for i from `first` to first + count - 1
  // (channels and values that do not exist are skipped). A value above the
  // peak raises the peak and renews its hold. False when `first` is negative
  // or `values` has no data.
  bool SetValues(std::span<const int> values, int first, int count);

  // One timer tick: bars fall one segment, holds run down, expired peaks
  // fall half a segment (a tenth of full scale and 5 with one segment).
  // Answers true when nothing moved any more (the timer may stop).
  bool Tick();

  // Segments actually drawn per bar: the segment count, or a tenth of full
  // scale when the count is 1 or less.
  int DrawnSegments() const;
  int LitSegments(int channel) const;
  int FirstMidSegment() const;
  int FirstHighSegment() const;
  // The colour of segment j of a bar with `lit` segments lit.
  Rgb SegmentColour(int segment, int lit) const;

 private:
  int low_threshold_ = 60;
  int high_threshold_ = 80;
  int full_scale_ = 100;
  int channel_count_ = 8;
  int segment_count_ = 8;
  std::vector<MeterChannel> channels_;
};

// One drawing step: a filled rectangle (right and bottom exclusive) or a
// one-pixel line from `from` to `to` (the end point not drawn).
struct MeterShape {
  enum class Kind { kFill, kLine };
  Kind kind = Kind::kFill;
  PixelRect rect;
  PixelPoint from;
  PixelPoint to;
  Rgb colour;

  bool operator==(const MeterShape&) const = default;
};

// What a meter of width x height pixels paints, in order: the background,
// then per channel the segments (tick lines before the fills they lie under,
// so only their ends in the gaps stay visible) and, for vertical bars, the
// peak line. Horizontal bars run left to right, one row per channel.
std::vector<MeterShape> MeterDrawing(const MeterModel& meter, int width, int height, bool horizontal);

}  // namespace tarvo::measure
