// The encoder's serial port, played by a pseudo-terminal. The programs open
// the slave side like any serial port (through the COMn link in the ports
// directory); the simulator reads and writes the master side.
//
// The simulator keeps a slave descriptor of its own open, so the line stays
// up between clients and keeps the settings the last client gave it. With a
// required speed, bytes that arrive while the slave is set to another speed
// are dropped as a real receiver would see them: as noise.
//
// A close-after fault hangs the line up: the pseudo-terminal is closed and a
// new one is linked under the same COMn name, as if the encoder restarted.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "protocol/reporting.h"
#include "tools/sim/encoder.h"

namespace tarvo::sim {

struct SerialServerOptions {
  // "COM3" links the slave as <ports_dir>/COM3; empty: no link (tests may
  // open SlavePath() directly).
  std::string port_name;
  // Empty: the folder the serial library looks in (comlink::PortsDirectory).
  std::string ports_dir;
  // Non-zero: answer only while the line is set to this speed in baud.
  int required_baud = 0;
};

// The speed in baud of a termios speed constant, or 0 for an unknown one.
int BaudOfSpeed(unsigned speed);
// Why the ports-folder entry `path` (the port `name`, "COM3") is not the
// simulator's to link over, naming it and where it leads; empty when nothing
// is there or only the link of a simulator that is gone. A user's link to an
// adapter is refused even while the adapter is unplugged, and a link to a
// pseudo-terminal that is still open (another simulator) too.
std::string ForeignPortEntry(const std::string& path, const std::string& name);
// Whether `baud` is one of the speeds a termios line can be set to.
bool IsStandardBaud(int baud);

class SerialServer {
 public:
  // `encoder` and `log` (may be null; called from the server thread) must
  // outlive the server.
  explicit SerialServer(Encoder& encoder, SerialServerOptions options = {}, FrameLog* log = nullptr);
  ~SerialServer();
  SerialServer(const SerialServer&) = delete;
  SerialServer& operator=(const SerialServer&) = delete;

  // Creates the pseudo-terminal and the link, starts the thread. 0, or -1
  // with LastError() set. An existing COMn entry is replaced only when it is
  // a link to a pseudo-terminal that is gone (the left-over of a killed
  // run); anything else there is refused (ForeignPortEntry).
  int Start();
  // Stops the thread, removes the link (if it is still ours) and closes the
  // pseudo-terminal. Safe to call twice.
  void Stop();

  std::string SlavePath() const;  // e.g. /dev/pts/7; changes after a hang-up
  std::string LinkPath() const;   // <ports_dir>/COMn, or empty
  int Hangups() const { return hangups_.load(); }
  // Chunks dropped because the line was set to another speed.
  int DroppedAtWrongSpeed() const { return dropped_.load(); }
  std::string LastError() const;

 private:
  int OpenLine();  // pseudo-terminal and link; 0 or -1
  void CloseLine();
  void Run();
  void SetError(const std::string& text);

  Encoder& encoder_;
  SerialServerOptions options_;
  FrameLog* log_;
  int master_fd_ = -1;
  int slave_keeper_fd_ = -1;
  int wake_read_ = -1;
  int wake_write_ = -1;
  mutable std::mutex mutex_;  // guards the paths and the error text
  std::string slave_path_;
  std::string link_path_;
  std::string error_;
  std::atomic<int> hangups_{0};
  std::atomic<int> dropped_{0};
  std::thread thread_;
};

}  // namespace tarvo::sim
