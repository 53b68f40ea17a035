/*
 * Checks how port numbers, port names and device paths map to each other. PortsDirectory chooses
 * the folder of mappings from the environment; PortDevicePath takes an entry of the ports folder
 * if there is one and otherwise the UART of the same number. Numbers count from zero and COM names
 * from one, so number 4 is COM5. A path set with UseDevicePath stays in force until it is
 * replaced, so the test that sets it also gives it up.
 */
#include "comlink/port_names.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "comlink/serial_port.h"
#include "support/environment_guard.h"
#include "support/pty_fixture.h"

namespace tarvo::comlink {
namespace {

struct DirectoryCase {
  const char* name;
  const char* ports_dir;  // null: unset
  const char* xdg;
  const char* home;
  std::string expected;
};

class PortsDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

// Each row sets or unsets all three variables, so the environment the tests run in cannot leak
// into the result.
TEST_P(PortsDirectoryTest, FollowsTheVariablesInOrder) {
  const DirectoryCase& c = GetParam();
  test_support::EnvironmentGuard environment;
  const auto set = [&environment](const char* name, const char* value) {
    environment.Set(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  };
  set("TARVO_PORTS_DIR", c.ports_dir);
  set("XDG_CONFIG_HOME", c.xdg);
  set("HOME", c.home);
  EXPECT_EQ(PortsDirectory(), c.expected);
}

// An explicit folder is used as it stands, while the other two sources get a subfolder appended. A
// relative XDG_CONFIG_HOME is passed over and the search goes on to HOME.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortsDirectoryTest,
    ::testing::Values(DirectoryCase{"explicit_dir_wins", "/tmp/p", "/x", "/h", "/tmp/p"},
                      DirectoryCase{"xdg_config_home", nullptr, "/x", "/h", "/x/Velmar/ports"},
                      DirectoryCase{"empty_values_are_ignored", "", "", "/h", "/h/.config/Velmar/ports"},
                      DirectoryCase{"relative_xdg_is_ignored", nullptr, "rel", "/h",
                                    "/h/.config/Velmar/ports"},
                      DirectoryCase{"home_default", nullptr, nullptr, "/h", "/h/.config/Velmar/ports"},
                      DirectoryCase{"nothing_set", nullptr, nullptr, nullptr, ""}),
    [](const ::testing::TestParamInfo<DirectoryCase>& row) { return std::string(row.param.name); });

class PortDevicePathTest : public test_support::PtyFixture {};

// Number 65 is the last with a UART to fall back on; 66 already gives an empty path. A mapping
// whose target is missing still wins, so number 2 does not quietly turn into /dev/ttyS2 when an
// adapter is unplugged.
TEST_F(PortDevicePathTest, MappedEntryWinsElseTheUartOfTheSameNumber) {
  EXPECT_EQ(PortDevicePath(kPort), dir_ + "/COM5");
  EXPECT_EQ(PortDevicePath(0), "/dev/ttyS0");
  EXPECT_EQ(PortDevicePath(65), "/dev/ttyS65");
  MapPort(2, "/dev/ttyUSB-that-is-unplugged");
  EXPECT_EQ(PortDevicePath(2), dir_ + "/COM3") << "a dangling mapping still wins";
  EXPECT_EQ(PortDevicePath(66), "");
  EXPECT_EQ(PortDevicePath(100), "");
  EXPECT_EQ(PortDevicePath(-1), "");
  EXPECT_EQ(PortName(0), "COM1");
  EXPECT_EQ(PortName(65), "COM66");
}

// A device given by its path gets a number beside the COM names: COM66 and
// the ports folder keep what they had, and an empty path gives it up.
TEST_F(PortDevicePathTest, GivenDevicePathOpensUnderItsOwnName) {
  // COM66 has the highest COM number, so mapping it shows that the given path does not displace
  // it.
  MapPort(65, "/dev/ttyUSB-of-com66");
  UseDevicePath(slave_path_);
  EXPECT_EQ(PortNumberFromName(slave_path_), kDevicePathPort);
  EXPECT_EQ(PortDevicePath(kDevicePathPort), slave_path_);
  EXPECT_EQ(PortDevicePath(65), dir_ + "/COM66");
  EXPECT_EQ(PortNumberFromName("COM66"), 65);
  EXPECT_EQ(PortNumberFromName("/dev/ttyUSB9"), kNoSuchPort) << "only the given path";
  {
    SerialPort port(PortNumberFromName(slave_path_));
    EXPECT_EQ(port.LastError(), 0);
    SendFromDevice("x");
    char got = 0;
    // The byte may not have arrived at the first Read, so reading is repeated until one byte
    // comes.
    EXPECT_TRUE(WaitFor([&] { return port.Read(&got, 1) == 1; }));
    EXPECT_EQ(got, 'x');
  }
  UseDevicePath("");
  EXPECT_EQ(PortNumberFromName(slave_path_), kNoSuchPort);
  EXPECT_EQ(PortNumberFromName(""), kNoSuchPort);
  EXPECT_EQ(PortDevicePath(kDevicePathPort), "");
}

}  // namespace
}  // namespace tarvo::comlink
