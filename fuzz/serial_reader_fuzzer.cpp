// Bytes on a serial line, through the serial channel: a pseudo-terminal
// stands in for the port, the input is written to its other side and read
// back frame by frame until the line falls silent. Every frame handed out
// must start with the start byte and fit the channel's capacity.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "config/link/serial_channel.h"
#include "protocol/frame.h"

namespace {

struct Line {
  int master = -1;
  tarvo::link::SerialChannel channel;

  Line() {
    int slave = -1;
    char name[128] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
      std::abort();
    }
    termios raw{};
    ::tcgetattr(master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const auto dir =
        std::filesystem::temp_directory_path() / ("tarvo-serial-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir / "COM5");
    std::filesystem::create_symlink(name, dir / "COM5");
    ::setenv("TARVO_PORTS_DIR", dir.c_str(), 1);
    channel.SetPort("COM5", 38400);
    channel.SetSilenceLimit(std::chrono::milliseconds(2));
    if (channel.OpenPort() != 0) {
      std::abort();
    }
    // The slave stays open through the channel; this handle is not needed.
    ::close(slave);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Line line;
  // A pseudo-terminal holds a few kilobytes; what does not fit is not sent.
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(line.master, data + written, size - written);
    if (n <= 0) {
      break;
    }
    written += static_cast<size_t>(n);
  }
  std::array<uint8_t, tarvo::link::SerialChannel::kReadCapacity> frame{};
  size_t length = 0;
  // Each successful read takes at least two bytes off the line.
  for (size_t reads = 0; reads <= size; ++reads) {
    if (line.channel.ReadFrame(frame, length) != 0) {
      break;
    }
    if (length == 0 || length > frame.size() || frame[0] != tarvo::protocol::kStartByte) {
      __builtin_trap();
    }
  }
  return 0;
}
