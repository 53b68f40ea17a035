// One configured serial port as both programs' links hold it while open: the
// port, the handler over it and the two companions that set its line, opened
// in one sequence and put back in the reverse order.
#pragma once

#include <memory>

#include "comlink/line_words.h"

namespace tarvo::comlink {

class CommLink;
class LineControl;
class LineSettings;
class SerialPort;

// What the session applies to the port, in this order.
struct LineParameters {
  unsigned baud = 9600;
  int data_bits = 8;
  char parity = 'N';
  int stop_bits = 1;
  FlowPair flow;
};

// The queue sizes both programs open their ports with.
struct PortQueues {
  int receive = 4096;
  int transmit = 2048;
};

class PortSession {
 public:
  explicit PortSession(PortQueues queues = {});
  ~PortSession();
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;

  // Opens port number n (0 is COM1) and sets speed, data bits, parity and
  // stop bits one by one (a value the port refuses leaves the previous one in
  // force), then the flow pair, and empties the receive and then the
  // transmit queue. 0 when open; -1 when the port is missing or in use or any
  // step left an error on the port, and then nothing stays open. An open
  // session is closed first.
  [[nodiscard]] int Open(int port_number, const LineParameters& line);
  // Puts back the flow control and line parameters the port had and
  // releases it; nothing when closed.
  void Close();
  bool IsOpen() const { return link_ != nullptr; }

  // Null while closed.
  CommLink* Link() const { return link_.get(); }
  SerialPort* Port() const { return port_.get(); }

 private:
  bool LineIsClean() const;

  PortQueues queues_;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<CommLink> link_;
  std::unique_ptr<LineSettings> line_settings_;
  std::unique_ptr<LineControl> line_control_;
};

}  // namespace tarvo::comlink
