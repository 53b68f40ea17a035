// A port whose device is there but refuses the user: the open fails as any
// platform refusal does (-828), and PortAccessDeniedGroup tells this case
// apart from a missing device and names the group to join.

#include "comlink/port_access.h"

#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <grp.h>
#include <gtest/gtest.h>

#include "comlink/port_names.h"
#include "comlink/result_codes.h"
#include "comlink/serial_port.h"
#include "row_name.h"
#include "support/pty_fixture.h"
#include "support/unprivileged.h"

namespace tarvo::comlink {
namespace {

// PtyFixture maps its pseudo-terminal as COM5; COM6 is mapped to a path that
// does not exist.
constexpr int kPtyPort = 4;
constexpr int kMissingDevicePort = 5;

struct AccessCase {
  const char* name;
  int port_number;
  mode_t device_mode;  // given to the pseudo-terminal before the look
  bool denied;
};

const AccessCase kAccessCases[] = {
    {"device the user may read and write", kPtyPort, 0666, false},
    {"device without permission for the user", kPtyPort, 0000, true},
    {"device readable but not writable", kPtyPort, 0444, true},
    {"name mapped to a missing device", kMissingDevicePort, 0666, false},
    {"number that names no port", kNoSuchPort, 0666, false},
};

class PortAccessTest : public test_support::PtyFixture, public ::testing::WithParamInterface<AccessCase> {
 protected:
  void SetUp() override {
    PtyFixture::SetUp();
    ASSERT_EQ(kPort, kPtyPort);
  }
};

std::string GroupOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return "?";
  }
  const group* entry = ::getgrgid(status.st_gid);
  return entry != nullptr ? entry->gr_name : "";
}

TEST_P(PortAccessTest, TellsARefusedDeviceFromAMissingOne) {
  const AccessCase& row = GetParam();
  MapPort(kMissingDevicePort, dir_ + "/no-such-device");
  // The user the check runs as must reach the ports folder.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(slave_path_.c_str(), row.device_mode), 0);
  const std::string group = GroupOf(slave_path_);

  const auto result = test_support::RunUnprivileged([&row]() -> std::string {
    SerialPort port(row.port_number);
    const auto denied = PortAccessDeniedGroup(row.port_number);
    std::string answer = "open " + std::to_string(port.LastError());
    answer += denied ? " denied '" + *denied + "'" : " not denied";
    return answer;
  });
  if (!result.ran) {
    GTEST_SKIP() << result.text;
  }
  const std::string expected_open = row.port_number == kPtyPort && !row.denied ? "open 0" : "open -828";
  EXPECT_EQ(result.text, expected_open + (row.denied ? " denied '" + group + "'" : " not denied"));
}

INSTANTIATE_TEST_SUITE_P(Devices, PortAccessTest, ::testing::ValuesIn(kAccessCases),
                         ::tarvo::test_support::RowName());

// A port another program holds: the open fails with -838, and the note says
// so, the same way for a COM name and for a device given by its path. The
// holder takes the device's lock on a descriptor of its own, as another
// process running this library does; the exclusive-open flag is set too, so
// an unprivileged run meets EBUSY at the open itself.
struct HolderCase {
  const char* name;
  bool other_holder;      // a descriptor of its own holds the device
  bool this_process;      // a SerialPort of this process holds it
  const char* port_name;  // PATH: the pseudo-terminal's own path
  std::string note;
};

const std::string kBusyNote = " ( belegt von einem anderen Programm )";

class PortHolderTest : public test_support::PtyFixture, public ::testing::WithParamInterface<HolderCase> {
 protected:
  void TearDown() override {
    UseDevicePath("");
    if (holder_ >= 0) {
      ::close(holder_);
    }
    PtyFixture::TearDown();
  }
  int holder_ = -1;
};

TEST_P(PortHolderTest, SaysWhenAnotherProgramHoldsThePort) {
  const HolderCase& row = GetParam();
  UseDevicePath(slave_path_);
  MapPort(kMissingDevicePort, dir_ + "/no-such-device");
  if (row.other_holder) {
    holder_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder_, 0);
    ASSERT_EQ(::flock(holder_, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::ioctl(holder_, TIOCEXCL, nullptr), 0);
  }
  const std::string name = std::string_view(row.port_name) == "PATH" ? slave_path_ : row.port_name;
  const int number = PortNumberFromName(name);
  std::optional<SerialPort> own;
  if (row.this_process) {
    own.emplace(number);
    ASSERT_EQ(own->LastError(), 0);
  } else {
    const SerialPort refused(number);
    EXPECT_EQ(refused.LastError(), row.other_holder ? COMLINK_PORT_IN_USE : COMLINK_PORT_UNAVAILABLE);
  }
  EXPECT_EQ(PortHeldElsewhere(number), !row.note.empty());
  EXPECT_EQ(PortBusyNote(name), row.note);
  EXPECT_EQ(PortRefusalNote(name), row.note);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, PortHolderTest,
    ::testing::Values(HolderCase{"com_name_held_by_another", true, false, "COM5", kBusyNote},
                      HolderCase{"device_path_held_by_another", true, false, "PATH", kBusyNote},
                      HolderCase{"held_by_this_process_itself", false, true, "COM5", ""},
                      HolderCase{"missing_device", false, false, "COM6", ""},
                      HolderCase{"no_such_name", false, false, "COM67", ""}),
    ::tarvo::test_support::RowName());

}  // namespace
}  // namespace tarvo::comlink
