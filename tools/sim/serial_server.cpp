#include "tools/sim/serial_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "comlink/port_names.h"
#include "tools/sim/session.h"

namespace tarvo::sim {
namespace {

constexpr size_t kReadChunk = 1024;
constexpr int kIdlePollMs = 1000;
constexpr size_t kMaxUnsent = size_t{64} * 1024;
constexpr auto kHangupDrainLimit = std::chrono::milliseconds(1000);
constexpr int kHangupPollMs = 10;
// How soon a port left locked by a killed client is free again.
constexpr int kAbandonCheckMs = 250;
constexpr auto kFlipSettle = std::chrono::milliseconds(20);

// Whether the client has read everything written to the line. Bytes written
// to the master reach the slave's queue a moment later, so the queue is only
// trusted after a short settling time.
bool SlaveInputDrained(int slave_fd) {
  int queued = 0;
  return ::ioctl(slave_fd, FIONREAD, &queued) == 0 && queued == 0;
}

}  // namespace

std::string ForeignPortEntry(const std::string& path, const std::string& name) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return {};  // nothing there
  }
  if (!S_ISLNK(info.st_mode)) {
    return name + " exists in the ports folder (" + path +
           ") and is not a link; choose another --serial name";
  }
  std::array<char, 512> target{};
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size() - 1);
  if (length < 0) {
    return name + " exists in the ports folder (" + path + ") and cannot be read: " + std::strerror(errno);
  }
  const std::string destination(target.data(), static_cast<size_t>(length));
  struct stat pointed {};
  const bool leads_somewhere = ::stat(path.c_str(), &pointed) == 0;
  // A pseudo-terminal vanishes with its master, so a link to one that is gone
  // is what a killed simulator leaves behind. A pseudo-terminal still there is
  // held by a running program, most likely another simulator on this name.
  if (destination.starts_with("/dev/pts/")) {
    if (!leads_somewhere) {
      return {};
    }
    return name + " is in use: " + path + " leads to " + destination +
           ", a pseudo-terminal another program (perhaps another simulator) holds open; choose another "
           "--serial name";
  }
  // Anything else is the user's own mapping, kept even while its adapter is
  // unplugged (a dangling link to /dev/serial/by-id/...).
  return name + " is taken: " + path + " leads to " + destination +
         (leads_somewhere ? "" : " (not present now)") +
         ", a port of this machine; the simulator neither replaces nor removes it. Choose another "
         "--serial name";
}

namespace {

int LineBaud(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) {
    return 0;
  }
  speed_t speed = ::cfgetispeed(&settings);
  if (speed == B0) {
    speed = ::cfgetospeed(&settings);  // input speed 0 means "same as output"
  }
  return BaudOfSpeed(speed);
}

}  // namespace

namespace {

struct SpeedRow {
  speed_t constant;
  int baud;
};

constexpr std::array<SpeedRow, 19> kSpeedRows = {{
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
}};

}  // namespace

bool IsStandardBaud(int baud) {
  return std::any_of(kSpeedRows.begin(), kSpeedRows.end(),
                     [baud](const SpeedRow& row) { return row.baud == baud; });
}

int BaudOfSpeed(unsigned speed) {
  for (const auto& row : kSpeedRows) {
    if (row.constant == speed) {
      return row.baud;
    }
  }
  return 0;
}

SerialServer::SerialServer(Encoder& encoder, SerialServerOptions options, FrameLog* log)
    : encoder_(encoder), options_(std::move(options)), log_(log) {}

SerialServer::~SerialServer() {
  Stop();
}

void SerialServer::SetError(const std::string& text) {
  std::lock_guard lock(mutex_);
  error_ = text;
}

std::string SerialServer::LastError() const {
  std::lock_guard lock(mutex_);
  return error_;
}

std::string SerialServer::SlavePath() const {
  std::lock_guard lock(mutex_);
  return slave_path_;
}

std::string SerialServer::LinkPath() const {
  std::lock_guard lock(mutex_);
  return link_path_;
}

int SerialServer::OpenLine() {
  auto fail = [this](const std::string& what) {
    SetError(what + ": " + std::strerror(errno));
    CloseLine();
    return -1;
  };
  master_fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd_ < 0) {
    return fail("posix_openpt");
  }
  if (::grantpt(master_fd_) != 0 || ::unlockpt(master_fd_) != 0) {
    return fail("grantpt/unlockpt");
  }
  std::array<char, 128> name{};
  if (::ptsname_r(master_fd_, name.data(), name.size()) != 0) {
    return fail("ptsname");
  }
  const int flags = ::fcntl(master_fd_, F_GETFL);
  ::fcntl(master_fd_, F_SETFL, flags | O_NONBLOCK);
  slave_keeper_fd_ = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_keeper_fd_ < 0) {
    return fail(std::string("open ") + name.data());
  }
  // Raw until a client sets the line up: no echo, no line editing, so the
  // simulator never answers its own replies.
  termios raw{};
  if (::tcgetattr(slave_keeper_fd_, &raw) == 0) {
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B9600);
    ::tcsetattr(slave_keeper_fd_, TCSANOW, &raw);
  }
  {
    std::lock_guard lock(mutex_);
    slave_path_ = name.data();
  }
  if (!options_.port_name.empty()) {
    const std::string dir = options_.ports_dir.empty() ? comlink::PortsDirectory() : options_.ports_dir;
    if (dir.empty()) {
      errno = ENOENT;
      return fail("no ports directory (set TARVO_PORTS_DIR or HOME)");
    }
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
      errno = error.value();
      return fail("mkdir " + dir);
    }
    const std::string link = dir + "/" + options_.port_name;
    if (const std::string foreign = ForeignPortEntry(link, options_.port_name); !foreign.empty()) {
      SetError(foreign);
      CloseLine();
      return -1;
    }
    ::unlink(link.c_str());  // a left-over, or nothing
    // symlink() does not replace: of two simulators starting at once on one
    // name, the second gets EEXIST here instead of taking over the first's.
    if (::symlink(name.data(), link.c_str()) != 0) {
      const std::string foreign = ForeignPortEntry(link, options_.port_name);
      if (!foreign.empty()) {
        SetError(foreign);
        CloseLine();
        return -1;
      }
      return fail("symlink " + link);
    }
    std::lock_guard lock(mutex_);
    link_path_ = link;
  }
  return 0;
}

void SerialServer::CloseLine() {
  std::string link;
  std::string slave;
  {
    std::lock_guard lock(mutex_);
    link = link_path_;
    slave = slave_path_;
    link_path_.clear();
  }
  if (!link.empty()) {
    // Only our own link goes: another simulator may have taken the name since.
    std::array<char, 512> target{};
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length > 0 && std::string_view(target.data(), static_cast<size_t>(length)) == slave) {
      ::unlink(link.c_str());
    }
  }
  for (int* fd : {&slave_keeper_fd_, &master_fd_}) {
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  }
}

int SerialServer::Start() {
  if (thread_.joinable()) {
    return 0;
  }
  if (OpenLine() != 0) {
    return -1;
  }
  std::array<int, 2> wake{};
  if (::pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    SetError(std::string("pipe: ") + std::strerror(errno));
    CloseLine();
    return -1;
  }
  wake_read_ = wake[0];
  wake_write_ = wake[1];
  thread_ = std::thread(&SerialServer::Run, this);
  return 0;
}

void SerialServer::Stop() {
  if (thread_.joinable()) {
    const uint8_t byte = 1;
    while (::write(wake_write_, &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  CloseLine();
  for (int* fd : {&wake_read_, &wake_write_}) {
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  }
}

namespace {

// A serial program holds its port with flock and TIOCEXCL and clears the
// exclusive flag when it closes. A program killed before that loses its lock
// with its descriptors, but the flag lives on the terminal, which the keeper
// descriptor holds open: every later open would be refused until a restart.
// When the flag is set and nobody holds the lock, its holder is gone.
void ReleaseAbandonedExclusion(int slave_fd) {
  int exclusive = 0;
  if (slave_fd < 0 || ::ioctl(slave_fd, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) {
    return;
  }
  if (::flock(slave_fd, LOCK_EX | LOCK_NB) == 0) {
    ::ioctl(slave_fd, TIOCNXCL);
    ::flock(slave_fd, LOCK_UN);
  }
}

}  // namespace

void SerialServer::Run() {
  auto session = std::make_unique<Session>(encoder_, log_);
  Bytes unsent;
  bool hanging_up = false;
  Session::Clock::time_point last_reply_out{};  // while hanging up
  auto abandon_checked = Session::Clock::now();
  while (master_fd_ >= 0) {
    const auto now = Session::Clock::now();
    int timeout = hanging_up ? kHangupPollMs : kIdlePollMs;
    if (const auto due = session->NextDue()) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
      timeout = std::clamp(static_cast<int>(wait), 0, timeout);
    }
    std::array<pollfd, 2> fds = {
        {{wake_read_, POLLIN, 0},
         {master_fd_, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0}}};
    if (::poll(fds.data(), fds.size(), std::min(timeout, kAbandonCheckMs)) < 0 && errno != EINTR) {
      break;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      break;
    }
    // A client exchanging frames holds its port; one that was killed has
    // gone quiet, so the lock is looked at when the line is idle and at
    // least every check interval, not on every frame.
    const auto checked_now = Session::Clock::now();
    if ((fds[1].revents & POLLIN) == 0 ||
        checked_now - abandon_checked >= std::chrono::milliseconds(kAbandonCheckMs)) {
      ReleaseAbandonedExclusion(slave_keeper_fd_);
      abandon_checked = checked_now;
    }
    if ((fds[1].revents & POLLIN) != 0) {
      std::array<uint8_t, kReadChunk> buffer{};
      const ssize_t got = ::read(master_fd_, buffer.data(), buffer.size());
      if (got > 0) {
        if (options_.required_baud != 0 && LineBaud(master_fd_) != options_.required_baud) {
          ++dropped_;
          session->ResyncInput();
        } else {
          session->Receive(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)),
                           Session::Clock::now());
        }
      }
    }
    for (auto& write : session->TakeDue(Session::Clock::now())) {
      // A reply sent while the line runs at another speed would arrive as noise.
      if (options_.required_baud == 0 || LineBaud(master_fd_) == options_.required_baud) {
        unsent.insert(unsent.end(), write.begin(), write.end());
      }
    }
    while (!unsent.empty()) {
      const ssize_t written = ::write(master_fd_, unsent.data(), unsent.size());
      if (written <= 0) {
        if (written < 0 && errno == EINTR) {
          continue;
        }
        break;
      }
      unsent.erase(unsent.begin(), unsent.begin() + written);
    }
    if (unsent.size() > kMaxUnsent) {
      unsent.clear();  // nobody reads the line: a real encoder's buffer overflows too
    }
    if (session->Finished() && unsent.empty() && !hanging_up) {
      // Closing the master at once would throw away the last replies still
      // queued for the client; give it a moment to read them.
      hanging_up = true;
      last_reply_out = Session::Clock::now();
    }
    if (hanging_up) {
      const auto waited = Session::Clock::now() - last_reply_out;
      if (waited < kFlipSettle || (waited < kHangupDrainLimit && !SlaveInputDrained(slave_keeper_fd_))) {
        continue;
      }
    }
    if (hanging_up) {
      hanging_up = false;
      CloseLine();
      if (OpenLine() != 0) {
        break;
      }
      session = std::make_unique<Session>(encoder_, log_);
      ++hangups_;  // counted once the new line is usable
    }
  }
}

}  // namespace tarvo::sim
