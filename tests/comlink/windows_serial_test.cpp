// The serial port on Windows: COM names as the system's own device paths,
// the refusals of an open, and (run by wine_serial_harness.py, which maps
// a pseudo-terminal as COM7 in the Wine prefix and plays the encoder) a
// frame sent through the library and its answer read back.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comlink/comm_link.h"
#include "comlink/port_access.h"
#include "comlink/port_names.h"
#include "comlink/result_codes.h"
#include "comlink/serial_port.h"
#include "comlink/win32/comm_device.h"
#include "protocol/frame.h"
#include "row_name.h"

namespace tarvo::comlink {
namespace {

struct PathRow {
  const char* name;
  const char* given;
  std::wstring device;
};

class CommDevicePathTest : public ::testing::TestWithParam<PathRow> {};

TEST_P(CommDevicePathTest, ComNamesBecomeDevicePathsOthersStay) {
  EXPECT_EQ(CommDevicePath(GetParam().given), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommDevicePathTest,
                         ::testing::Values(PathRow{"com7", "COM7", L"\\\\.\\COM7"},
                                           PathRow{"com10_needs_the_device_path", "COM10", L"\\\\.\\COM10"},
                                           PathRow{"com66", "COM66", L"\\\\.\\COM66"},
                                           PathRow{"already_a_device_path", "\\\\.\\COM3", L"\\\\.\\COM3"},
                                           PathRow{"com67_is_no_port_name", "COM67", L"COM67"},
                                           PathRow{"lower_case_kept", "com3", L"com3"}),
                         test_support::RowName());

TEST(WindowsPortNamesTest, EveryComNumberOpensTheSystemsDeviceNotThePortsFolder) {
  EXPECT_EQ(PortDevicePath(0), "\\\\.\\COM1");
  EXPECT_EQ(PortDevicePath(9), "\\\\.\\COM10");
  EXPECT_EQ(PortDevicePath(65), "\\\\.\\COM66");
  EXPECT_EQ(PortDevicePath(66), "");
  EXPECT_EQ(PortDevicePath(-1), "");
  UseDevicePath("COM12");
  EXPECT_EQ(PortDevicePath(kDevicePathPort), "COM12");
  UseDevicePath("");
  EXPECT_EQ(PortDestination("COM67"), "");
}

TEST(WindowsPortOpenTest, AMissingPortFailsWith828AndNeedsNoGroup) {
  // COM60: no Wine prefix and no PC of ours has one.
  SerialPort port(59);
  EXPECT_EQ(port.LastError(), COMLINK_PORT_UNAVAILABLE);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(PortRefusalNote("COM60"), "");
}

// The harness's port; the case is skipped without it (a plain ctest run).
std::optional<std::string> HarnessPort() {
  const char* name = std::getenv("TARVO_WINE_SERIAL_PORT");
  return name != nullptr && *name != '\0' ? std::optional<std::string>(name) : std::nullopt;
}

TEST(WineSerialTest, AFrameGoesOutThroughTheComPortAndItsAnswerComesBack) {
  const auto name = HarnessPort();
  if (!name) {
    GTEST_SKIP() << "needs wine_serial_harness.py, which maps a pseudo-terminal as the port";
  }
  SerialPort port(PortNumberFromName(*name));
  ASSERT_EQ(port.LastError(), COMLINK_OK) << *name;
  ASSERT_TRUE(port.IsOpen());
  ASSERT_EQ(port.SetParameters(9600, 'E', 7, 2), COMLINK_OK);
  unsigned baud = 0;
  char parity = 0;
  int data_bits = 0;
  int stop_bits = 0;
  ASSERT_EQ(port.GetParameters(baud, parity, data_bits, stop_bits), COMLINK_OK);
  EXPECT_EQ(baud, 9600U);
  EXPECT_EQ(parity, 'E');
  EXPECT_EQ(data_bits, 7);
  EXPECT_EQ(stop_bits, 2);
  ASSERT_EQ(port.SetParameters(19200, 'N', 8, 1), COMLINK_OK);

  // A frame with bytes that need stuffing, so the answer tests both directions
  // byte for byte.
  const std::vector<std::uint8_t> message{0x40, 0xFE, 0x01, 0xFF, 0xFD, 0x00};
  std::vector<std::uint8_t> frame(300);
  const auto frame_length = protocol::ComposeFrame(0x0001, 0x05, message, frame);
  ASSERT_TRUE(frame_length.has_value());
  frame.resize(*frame_length);
  std::vector<std::uint8_t> wire(2 * frame.size() + 2);
  const auto wire_length = protocol::StuffFrame(frame, wire);
  ASSERT_TRUE(wire_length.has_value());
  wire.resize(*wire_length);

  CommLink link(&port);
  ASSERT_EQ(link.Write(wire.data(), static_cast<int>(wire.size())), static_cast<int>(wire.size()));
  // The harness answers with the bytes it received, reversed between the
  // frame marks, so an answer that only echoes our own queue cannot pass.
  std::vector<std::uint8_t> expected = wire;
  std::reverse(expected.begin() + 1, expected.end() - 1);
  std::vector<char> answer(wire.size() + 1);
  ASSERT_EQ(link.WaitReadable(10000), 1);
  const int got = link.ReadExact(answer.data(), static_cast<int>(wire.size()), 10000);
  ASSERT_EQ(got, static_cast<int>(wire.size()));
  EXPECT_EQ(std::vector<std::uint8_t>(answer.begin(), answer.begin() + got), expected);
  // Nothing more comes: the wait ends with its time.
  EXPECT_EQ(link.WaitReadable(100), 0);
  EXPECT_EQ(port.Close(), COMLINK_OK);
}

}  // namespace
}  // namespace tarvo::comlink
