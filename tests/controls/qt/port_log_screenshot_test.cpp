#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "controls/qt/port_log.h"
#include "support/screenshot.h"

namespace tarvo::controls {
namespace {

TEST(PortLogScreenshotTest, German) {
  PortLog log(PortLogKind::kConfig);
  log.ShowLog();
  const std::array<uint8_t, 11> read_mode{0xFE, 0x00, 0x00, 0x07, 0x03, 0x17, 0x01, 0x0D, 0xB1, 0x82, 0xFF};
  const std::array<uint8_t, 11> mode_answer{0xFE, 0x00, 0x00, 0x07, 0x03, 0x18, 0x00, 0x07, 0x68, 0x1C, 0xFF};
  std::vector<uint8_t> preset(64);
  for (size_t n = 0; n < preset.size(); ++n) {
    preset[n] = static_cast<uint8_t>(n * 7);
  }
  preset.front() = 0xFE;
  preset.back() = 0xFF;
  for (int round = 0; round < 4; ++round) {
    log.Feed().LogFrame(FrameDirection::kSent, read_mode);
    log.Feed().LogFrame(FrameDirection::kReceived, mode_answer);
  }
  log.Feed().LogFrame(FrameDirection::kSent, preset);
  log.Feed().LogFrame(FrameDirection::kReceived, {});
  tarvo::test_support::SaveScreenshot(log, "port_log_de");
}

}  // namespace
}  // namespace tarvo::controls
