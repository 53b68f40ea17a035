// A port whose device is there but refuses the user: the open fails as any
// platform refusal does (-828), and PortAccessDeniedGroup tells this case
// apart from a missing device and names the group to join.

#include "comlink/port_access.h"

#include <optional>
#include <string>

#include <sys/stat.h>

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

}  // namespace
}  // namespace tarvo::comlink
