// The "cannot open" warning of the link and of tarvoctl: unchanged for a
// port that is missing or for TCP/IP, and saying why for a serial device
// that is there but refuses the user. Linux only: the device is a
// pseudo-terminal, refused through its permission bits to a user whom they
// bind; on Windows a COM port has no group to join.

#include <string>

#include <sys/stat.h>

#include <grp.h>
#include <gtest/gtest.h>

#include "config/link/link_messages.h"
#include "support/pty_fixture.h"
#include "support/unprivileged.h"

namespace tarvo::link {
namespace {

using CannotOpenTextTest = test_support::PtyFixture;

TEST_F(CannotOpenTextTest, NamesTheGroupToJoinWhenTheDeviceRefusesTheUser) {
  MapPort(5, dir_ + "/unplugged");  // COM6: a mapping whose device is gone
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(slave_path_.c_str(), 0000), 0);
  struct stat status {};
  ASSERT_EQ(::stat(slave_path_.c_str(), &status), 0);
  const group* entry = ::getgrgid(status.st_gid);
  const std::string group_name = entry != nullptr ? entry->gr_name : "dialout";

  const auto result = test_support::RunUnprivileged([] {
    return CannotOpenText("COM5") + "\n" + CannotOpenText("COM6") + "\n" + CannotOpenText("TCP/IP");
  });
  if (!result.ran) {
    GTEST_SKIP() << result.text;
  }
  EXPECT_EQ(result.text, "'COM5' kann nicht geöffnet werden ( Zugriff verweigert: Mitglied der Gruppe '" +
                             group_name +
                             "' werden )!\n"
                             "'COM6' kann nicht geöffnet werden!\n"
                             "'TCP/IP' kann nicht geöffnet werden!");
}

TEST_F(CannotOpenTextTest, StaysPlainWhenTheDeviceMayBeOpened) {
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(slave_path_.c_str(), 0666), 0);
  const auto result = test_support::RunUnprivileged([] { return CannotOpenText("COM5"); });
  if (!result.ran) {
    GTEST_SKIP() << result.text;
  }
  EXPECT_EQ(result.text, "'COM5' kann nicht geöffnet werden!");
}

}  // namespace
}  // namespace tarvo::link
