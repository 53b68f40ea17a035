// Colours of the measurement displays as plain values, so the arithmetic of
// the meter and the chart can be tested without a window system.
#pragma once

#include <cstdint>

namespace tarvo::measure {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  bool operator==(const Rgb&) const = default;
};

// Each component lowered by `amount`; a component below it becomes 0.
constexpr Rgb Darken(Rgb colour, int amount) {
  auto lower = [amount](uint8_t component) -> uint8_t {
    return component < amount ? uint8_t{0} : static_cast<uint8_t>(component - amount);
  };
  return {lower(colour.red), lower(colour.green), lower(colour.blue)};
}

// A rectangle in pixels; right and bottom are exclusive for fills.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const PixelRect&) const = default;
};

struct PixelPoint {
  int x = 0;
  int y = 0;

  bool operator==(const PixelPoint&) const = default;
};

}  // namespace tarvo::measure
