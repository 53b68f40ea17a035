// The simulator on a real pseudo-terminal, in-process. Linux only: the
// simulator's serial port is a pseudo-terminal linked as a COM name.
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "client_io.h"
#include "comlink/result_codes.h"
#include "comlink/serial_port.h"
#include "protocol/messages.h"
#include "sim_test_support.h"
#include "support/environment_guard.h"
#include "support/temporary_folder.h"
#include "tools/sim/serial_server.h"

namespace tarvo::sim {
namespace {

using std::chrono::milliseconds;
using test_support::SplitFrames;
using test_support::WireFrame;
using Clock = std::chrono::steady_clock;

// Opens the slave like a serial program: raw, at `baud`.
int OpenLine(const std::string& path, speed_t baud) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetspeed(&t, baud);
  ::tcsetattr(fd, TCSANOW, &t);
  return fd;
}

TEST(SerialServerTest, LinksAnswersAndUnlinks) {
  tarvo::test_support::TemporaryFolder dir{"sim-ports"};
  Encoder encoder;
  std::string link;
  {
    SerialServer server(encoder, {"COM7", dir.path().string(), 0});
    ASSERT_EQ(server.Start(), 0) << server.LastError();
    link = server.LinkPath();
    EXPECT_EQ(link, dir.path().string() + "/COM7");
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), server.SlavePath());

    Fd fd(OpenLine(link, B9600));
    ASSERT_GE(fd.get(), 0);
    SendAll(fd.get(), WireFrame(protocol::ConnectionTestRequest(), 1));
    const auto frames = SplitFrames(ReadFrames(fd.get(), 2).bytes);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(protocol::CheckElement(frames[0], 0x18), 0);
    EXPECT_EQ(protocol::CheckElement(frames[1], 0x3B), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// The speed rule the setup program's speed detection relies on: silence at
// every speed but the encoder's.
TEST(SerialServerTest, AnswersOnlyAtTheRequiredSpeed) {
  Encoder encoder;
  SerialServer server(encoder, {"", "", 19200});
  ASSERT_EQ(server.Start(), 0) << server.LastError();
  for (const speed_t speed : {B9600, B4800, B38400, B2400}) {
    Fd fd(OpenLine(server.SlavePath(), speed));
    SendAll(fd.get(), WireFrame(protocol::ConnectionTestRequest()));
    EXPECT_TRUE(ReadFrames(fd.get(), 1, milliseconds(300)).bytes.empty()) << speed;
  }
  EXPECT_GE(server.DroppedAtWrongSpeed(), 4);
  Fd fd(OpenLine(server.SlavePath(), B19200));
  SendAll(fd.get(), WireFrame(protocol::ConnectionTestRequest()));
  EXPECT_EQ(SplitFrames(ReadFrames(fd.get(), 2).bytes).size(), 2u);
}

TEST(SerialServerTest, ReplacesOnlyLeftOverLinks) {
  tarvo::test_support::TemporaryFolder dir{"sim-ports"};
  Encoder encoder;
  const std::string link = dir.path().string() + "/COM3";
  std::filesystem::create_symlink("/dev/pts/98765", link);  // a crashed run's link
  {
    SerialServer server(encoder, {"COM3", dir.path().string(), 0});
    ASSERT_EQ(server.Start(), 0) << server.LastError();
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), server.SlavePath());
  }
  std::filesystem::create_symlink("/dev/null", link);  // someone's real mapping
  SerialServer refused(encoder, {"COM3", dir.path().string(), 0});
  EXPECT_EQ(refused.Start(), -1);
  EXPECT_NE(refused.LastError().find("COM3"), std::string::npos);
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), "/dev/null");
}

// What may stand at a COM name before the simulator links it. Only the link
// of a simulator that is gone is taken over; a user's adapter link stays,
// even while the adapter is unplugged.
TEST(SerialServerTest, ForeignPortEntries) {
  tarvo::test_support::TemporaryFolder dir{"sim-ports"};
  const std::string folder = dir.path().string();
  std::filesystem::create_directory(folder + "/a-folder");
  struct Case {
    const char* what;
    const char* link_to;  // null: a folder, "": nothing there
    const char* said;     // part of the refusal; null: taken over
  };
  const Case cases[] = {
      {"nothing there", "", nullptr},
      {"a killed simulator's link", "/dev/pts/98765", nullptr},
      {"an unplugged adapter", "/dev/serial/by-id/usb-Adapter-if00-port0", "(not present now)"},
      {"a present device", "/dev/null", "leads to /dev/null"},
      {"a plain folder", nullptr, "is not a link"},
  };
  for (const Case& c : cases) {
    const std::string path = folder + "/COM9";
    std::filesystem::remove_all(path);
    if (c.link_to == nullptr) {
      std::filesystem::create_directory(path);
    } else if (*c.link_to != '\0') {
      std::filesystem::create_symlink(c.link_to, path);
    }
    const std::string refusal = ForeignPortEntry(path, "COM9");
    if (c.said == nullptr) {
      EXPECT_EQ(refusal, "") << c.what;
    } else {
      EXPECT_NE(refusal.find(c.said), std::string::npos) << c.what << ": " << refusal;
      EXPECT_NE(refusal.find(path), std::string::npos) << c.what << ": " << refusal;
    }
  }
}

// A second simulator on a name in use fails and leaves the first one's link,
// which the first removes on its own exit.
TEST(SerialServerTest, SecondSimulatorOnTheSameNameIsRefused) {
  tarvo::test_support::TemporaryFolder dir{"sim-ports"};
  Encoder encoder;
  const std::string link = dir.path().string() + "/COM5";
  SerialServer first(encoder, {"COM5", dir.path().string(), 0});
  ASSERT_EQ(first.Start(), 0) << first.LastError();
  {
    SerialServer second(encoder, {"COM5", dir.path().string(), 0});
    EXPECT_EQ(second.Start(), -1);
    EXPECT_NE(second.LastError().find("COM5 is in use"), std::string::npos) << second.LastError();
    EXPECT_NE(second.LastError().find(first.SlavePath()), std::string::npos) << second.LastError();
  }
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), first.SlavePath());
  first.Stop();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// A user's link to an unplugged adapter survives a simulator started on its name.
TEST(SerialServerTest, KeepsTheLinkOfAnUnpluggedAdapter) {
  tarvo::test_support::TemporaryFolder dir{"sim-ports"};
  Encoder encoder;
  const std::string link = dir.path().string() + "/COM3";
  const std::string adapter = "/dev/serial/by-id/usb-Adapter-if00-port0";
  std::filesystem::create_symlink(adapter, link);
  {
    SerialServer server(encoder, {"COM3", dir.path().string(), 0});
    EXPECT_EQ(server.Start(), -1);
    EXPECT_NE(server.LastError().find(adapter), std::string::npos) << server.LastError();
  }
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), adapter);
}

TEST(SerialServerTest, CloseAfterHangsUpAndRelinks) {
  tarvo::test_support::TemporaryFolder dir{"sim-ports"};
  EncoderOptions options;
  options.faults = FaultPlan({{FaultKind::kCloseAfter, 1, 1, INT_MAX}});
  Encoder encoder(options);
  SerialServer server(encoder, {"COM4", dir.path().string(), 0});
  ASSERT_EQ(server.Start(), 0) << server.LastError();
  Fd fd(OpenLine(server.LinkPath(), B9600));
  SendAll(fd.get(), WireFrame(protocol::RequestClock()));
  EXPECT_EQ(SplitFrames(ReadFrames(fd.get(), 2).bytes).size(), 2u);
  const auto deadline = Clock::now() + milliseconds(3000);
  while (server.Hangups() == 0 && Clock::now() < deadline) {
    ::poll(nullptr, 0, 10);  // the hang-up happens on the server thread
  }
  ASSERT_EQ(server.Hangups(), 1);
  const std::string link = dir.path().string() + "/COM4";
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), server.SlavePath());
  Fd again(OpenLine(link, B9600));
  SendAll(again.get(), WireFrame(protocol::RequestClock()));
  EXPECT_EQ(SplitFrames(ReadFrames(again.get(), 2).bytes).size(), 2u);
}

TEST(SerialServerTest, PortOfAKilledClientIsFreeAgain) {
  tarvo::test_support::TemporaryFolder dir{"sim-ports"};
  Encoder encoder;
  SerialServer server(encoder, {"COM6", dir.path().string(), 0});
  ASSERT_EQ(server.Start(), 0) << server.LastError();
  ::tarvo::test_support::EnvironmentGuard environment;
  environment.Set("TARVO_PORTS_DIR", dir.path().string());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opens the port the way the serial library does, then dies without
    // closing it.
    comlink::SerialPort port(5);
    ::raise(port.LastError() == comlink::COMLINK_OK ? SIGKILL : SIGTERM);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the client could not open the port";
  // The exclusive flag is looked at from a descriptor of our own (root may
  // open an exclusive terminal, so opening alone proves nothing).
  bool exclusive = true;
  const auto deadline = Clock::now() + milliseconds(3000);
  while (exclusive && Clock::now() < deadline) {
    Fd fd(::open(server.LinkPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    int flag = 1;
    if (fd.get() >= 0 && ::ioctl(fd.get(), TIOCGEXCL, &flag) == 0 && flag == 0) {
      exclusive = false;
    } else {
      ::poll(nullptr, 0, 20);
    }
  }
  EXPECT_FALSE(exclusive) << "the port stays locked after its client was killed";
  comlink::SerialPort again(5);
  EXPECT_EQ(again.LastError(), comlink::COMLINK_OK);
}

}  // namespace
}  // namespace tarvo::sim
