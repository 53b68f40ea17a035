#include "comlink/posix/termios_device.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "comlink/port_names.h"
#include "comlink/result_codes.h"

namespace tarvo::comlink {
namespace {

struct SpeedEntry {
  std::uint32_t baud;
  speed_t code;
};

// Speeds that fit the port's 16-bit speed field and that termios can name.
constexpr std::array<SpeedEntry, 16> kSpeeds{{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
}};

bool FindSpeedCode(std::uint32_t baud, speed_t& code) {
  for (const auto& entry : kSpeeds) {
    if (entry.baud == baud) {
      code = entry.code;
      return true;
    }
  }
  return false;
}

std::uint32_t FindBaud(speed_t code) {
  for (const auto& entry : kSpeeds) {
    if (entry.code == code) {
      return entry.baud;
    }
  }
  return 0;
}

int IoctlRetry(int fd, unsigned long request, void* argument) {
  int result = 0;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

int MapErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
    case ELOOP:
    case EIO:
    case EBADF:
    case EACCES:
    case EPERM:
    case ENOTTY:
      return COMLINK_PORT_UNAVAILABLE;
    case EBUSY:
    case EWOULDBLOCK:
      return COMLINK_PORT_IN_USE;
    case ENOMEM:
      return COMLINK_NO_MEMORY;
    default:
      return COMLINK_ERROR;
  }
}

std::unique_ptr<SerialDevice> CreateSerialDevice() {
  return std::unique_ptr<SerialDevice>(new (std::nothrow) TermiosDevice());
}

TermiosDevice::~TermiosDevice() {
  if (fd_ >= 0) {
    Close();
  }
}

int TermiosDevice::Fail(int code) {
  last_error_ = code;
  return code;
}

int TermiosDevice::FailErrno(int error) {
  return Fail(MapErrno(error));
}

int TermiosDevice::Open(int port_number) {
  if (fd_ >= 0) {
    return Fail(COMLINK_PORT_IN_USE);
  }
  const std::string path = PortDevicePath(port_number);
  if (path.empty()) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return FailErrno(errno);
  }
  if (::isatty(fd) == 0) {
    ::close(fd);
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return FailErrno(error == EWOULDBLOCK ? EBUSY : error);
  }
  IoctlRetry(fd, TIOCEXCL, nullptr);
  termios raw{};
  if (::tcgetattr(fd, &saved_) != 0) {
    const int error = errno;
    ::close(fd);
    return FailErrno(error);
  }
  raw = saved_;
  ::cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  raw.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
    const int error = errno;
    ::close(fd);
    return FailErrno(error);
  }
  fd_ = fd;
  has_counters_ = IoctlRetry(fd_, TIOCGICOUNT, &counters_) == 0;
  return COMLINK_OK;
}

int TermiosDevice::Close() {
  if (fd_ < 0) {
    return Fail(COMLINK_CLOSE_FAILED);
  }
  ::tcsetattr(fd_, TCSANOW, &saved_);
  IoctlRetry(fd_, TIOCNXCL, nullptr);
  const int fd = fd_;
  fd_ = -1;
  // close() is not retried on EINTR: on Linux the descriptor is gone either way.
  if (::close(fd) != 0) {
    return Fail(COMLINK_CLOSE_FAILED);
  }
  return COMLINK_OK;
}

int TermiosDevice::ReadBlock(LineBlock& block) {
  termios t{};
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (::tcgetattr(fd_, &t) != 0) {
    return FailErrno(errno);
  }
  block.baud = FindBaud(::cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5:
      block.byte_size = 5;
      break;
    case CS6:
      block.byte_size = 6;
      break;
    case CS7:
      block.byte_size = 7;
      break;
    default:
      block.byte_size = 8;
      break;
  }
  if ((t.c_cflag & PARENB) == 0) {
    block.parity = 0;
  } else if ((t.c_cflag & CMSPAR) != 0) {
    block.parity = (t.c_cflag & PARODD) != 0 ? 3 : 4;
  } else {
    block.parity = (t.c_cflag & PARODD) != 0 ? 1 : 2;
  }
  if ((t.c_cflag & CSTOPB) == 0) {
    block.stop_bits = 0;
  } else {
    block.stop_bits = block.byte_size == 5 ? 1 : 2;
  }
  block.out_cts_flow = (t.c_cflag & CRTSCTS) != 0;
  block.out_x = (t.c_iflag & IXON) != 0;
  block.in_x = (t.c_iflag & IXOFF) != 0;
  block.parity_check = (t.c_iflag & INPCK) != 0;
  block.xon_char = t.c_cc[VSTART];
  block.xoff_char = t.c_cc[VSTOP];
  return COMLINK_OK;
}

int TermiosDevice::ApplyBlock(const LineBlock& block) {
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  speed_t speed = B0;
  if (!FindSpeedCode(block.baud, speed)) {
    return Fail(COMLINK_BAD_BAUD);
  }
  tcflag_t size = CS8;
  switch (block.byte_size) {
    case 5:
      size = CS5;
      break;
    case 6:
      size = CS6;
      break;
    case 7:
      size = CS7;
      break;
    case 8:
      size = CS8;
      break;
    default:
      return Fail(COMLINK_BAD_DATA_BITS);
  }
  if (block.dtr_control == kControlHandshake || block.out_dsr_flow) {
    return Fail(COMLINK_NOT_SUPPORTED);
  }
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) {
    return FailErrno(errno);
  }
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= size | CLOCAL | CREAD;
  switch (block.parity) {
    case 0:
      break;
    case 1:
      t.c_cflag |= PARENB | PARODD;
      break;
    case 2:
      t.c_cflag |= PARENB;
      break;
    case 3:
      t.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case 4:
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      return Fail(COMLINK_ERROR);
  }
  // With five data bits the UART's "two stop bits" is one and a half.
  if (block.stop_bits != 0) {
    t.c_cflag |= CSTOPB;
  }
  // termios has one switch for RTS/CTS in both directions.
  if (block.out_cts_flow || block.rts_control == kControlHandshake) {
    t.c_cflag |= CRTSCTS;
  }
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | ISTRIP);
  if (block.out_x) {
    t.c_iflag |= IXON;
  }
  if (block.in_x) {
    t.c_iflag |= IXOFF;
  }
  if (block.parity_check) {
    t.c_iflag |= INPCK;
  }
  t.c_cc[VSTART] = block.xon_char;
  t.c_cc[VSTOP] = block.xoff_char;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) {
    return Fail(COMLINK_BAD_BAUD);
  }
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
    const int error = errno;
    // The speed was checked above, so a driver refusing the settings objects to the
    // character size (a pseudo-terminal refuses 7 bits without parity) or to something
    // without a closer code.
    if (error == EINVAL) {
      return Fail(block.byte_size != 8 ? COMLINK_BAD_DATA_BITS : COMLINK_ERROR);
    }
    return FailErrno(error);
  }
  // The control modes decide the lines' levels; a device without modem lines (a
  // pseudo-terminal) has nothing to set, which is not a failure of the settings.
  if (block.dtr_control != kControlHandshake) {
    SetLine(Line::kDtr, block.dtr_control == kControlEnabled);
  }
  if (block.rts_control != kControlHandshake) {
    SetLine(Line::kRts, block.rts_control == kControlEnabled);
  }
  return COMLINK_OK;
}

int TermiosDevice::SetQueueSizes(int /*receive_size*/, int /*transmit_size*/) {
  // The kernel's queues have fixed sizes; the port enforces its own transmit limit.
  return fd_ >= 0 ? COMLINK_OK : Fail(COMLINK_PORT_UNAVAILABLE);
}

std::uint32_t TermiosDevice::TakeErrors() {
  if (fd_ < 0 || !has_counters_) {
    return 0;
  }
  serial_icounter_struct now{};
  if (IoctlRetry(fd_, TIOCGICOUNT, &now) != 0) {
    return 0;
  }
  std::uint32_t bits = 0;
  if (now.buf_overrun != counters_.buf_overrun)
    bits |= kErrorOverflow;
  if (now.overrun != counters_.overrun)
    bits |= kErrorOverrun;
  if (now.parity != counters_.parity)
    bits |= kErrorParity;
  if (now.frame != counters_.frame)
    bits |= kErrorFraming;
  if (now.brk != counters_.brk)
    bits |= kErrorBreak;
  counters_ = now;
  return bits;
}

int TermiosDevice::InputWaiting() {
  int count = 0;
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (IoctlRetry(fd_, FIONREAD, &count) != 0) {
    return FailErrno(errno);
  }
  return count;
}

int TermiosDevice::OutputWaiting() {
  int count = 0;
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (IoctlRetry(fd_, TIOCOUTQ, &count) != 0) {
    return FailErrno(errno);
  }
  return count;
}

int TermiosDevice::SetLine(Line line, bool on) {
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  int bits = line == Line::kDtr ? TIOCM_DTR : TIOCM_RTS;
  if (IoctlRetry(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
    return FailErrno(errno);
  }
  return COMLINK_OK;
}

int TermiosDevice::SetBreak(bool on) {
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (IoctlRetry(fd_, on ? TIOCSBRK : TIOCCBRK, nullptr) != 0) {
    return FailErrno(errno);
  }
  return COMLINK_OK;
}

int TermiosDevice::ModemStatus(std::uint8_t& bits) {
  bits = 0;
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  int lines = 0;
  if (IoctlRetry(fd_, TIOCMGET, &lines) != 0) {
    const int error = errno;
    return (error == ENOTTY || error == EINVAL) ? COMLINK_NOT_SUPPORTED : FailErrno(error);
  }
  if ((lines & TIOCM_CTS) != 0)
    bits |= kModemCts;
  if ((lines & TIOCM_DSR) != 0)
    bits |= kModemDsr;
  if ((lines & TIOCM_RNG) != 0)
    bits |= kModemRi;
  if ((lines & TIOCM_CAR) != 0)
    bits |= kModemDcd;
  return COMLINK_OK;
}

int TermiosDevice::Purge(bool receive, bool transmit) {
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (!receive && !transmit) {
    return COMLINK_OK;
  }
  const int queue = receive && transmit ? TCIOFLUSH : (receive ? TCIFLUSH : TCOFLUSH);
  if (::tcflush(fd_, queue) != 0) {
    return FailErrno(errno);
  }
  return COMLINK_OK;
}

int TermiosDevice::Write(const std::uint8_t* data, int length) {
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (length <= 0) {
    return 0;
  }
  ssize_t written = 0;
  do {
    written = ::write(fd_, data, static_cast<std::size_t>(length));
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    return errno == EAGAIN ? 0 : FailErrno(errno);
  }
  return static_cast<int>(written);
}

int TermiosDevice::Read(std::uint8_t* data, int length) {
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  if (length <= 0) {
    return 0;
  }
  ssize_t got = 0;
  do {
    got = ::read(fd_, data, static_cast<std::size_t>(length));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    return errno == EAGAIN ? 0 : FailErrno(errno);
  }
  return static_cast<int>(got);
}

int TermiosDevice::SendImmediate(std::uint8_t byte) {
  // The kernel queue is the only transmit queue there is, so "ahead of anything
  // queued" means: straight to the driver, now.
  const int written = Write(&byte, 1);
  return written == 1 ? COMLINK_OK : Fail(COMLINK_ERROR);
}

int TermiosDevice::WaitReadable(int timeout_ms) {
  if (fd_ < 0) {
    return Fail(COMLINK_PORT_UNAVAILABLE);
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    // Rounded up: a wait must never end before its deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd entry{fd_, POLLIN, 0};
    const int result = ::poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0);
    if (result < 0) {
      if (errno == EINTR) {
        continue;
      }
      return FailErrno(errno);
    }
    if (result == 0) {
      return 0;
    }
    // Hang-up (the other end of a pseudo-terminal went away) or a dead descriptor keeps
    // the descriptor "readable" for ever; report it once the last bytes are taken.
    if ((entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && InputWaiting() <= 0) {
      return Fail(COMLINK_PORT_UNAVAILABLE);
    }
    return 1;
  }
}

}  // namespace tarvo::comlink
