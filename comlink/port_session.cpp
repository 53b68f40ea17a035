#include "comlink/port_session.h"

#include <cstdint>

#include "comlink/comm_link.h"
#include "comlink/line_control.h"
#include "comlink/line_settings.h"
#include "comlink/serial_port.h"

namespace tarvo::comlink {

PortSession::PortSession(PortQueues queues) : queues_(queues) {}

PortSession::~PortSession() {
  Close();
}

int PortSession::Open(int port_number, const LineParameters& line) {
  Close();
  port_ = std::make_unique<SerialPort>(port_number, queues_.receive, queues_.transmit);
  link_ = std::make_unique<CommLink>(port_.get());
  if (!LineIsClean()) {
    Close();
    return -1;
  }

  // Binding applies 1200 8N1 at once; each setting after it is applied on its
  // own, and a value the port refuses leaves the previous one in force and is
  // kept as the port's last error, which the check reports. The second Bind
  // makes the values now in force the ones put back at close.
  line_settings_ = std::make_unique<LineSettings>(link_.get());
  line_settings_->SetBaud(line.baud);
  line_settings_->SetDataBits(line.data_bits);
  line_settings_->SetParity(line.parity);
  line_settings_->SetStopBits(line.stop_bits);
  line_settings_->Bind(link_.get());
  if (!LineIsClean()) {
    Close();
    return -1;
  }

  line_control_ = std::make_unique<LineControl>(link_.get());
  line_control_->SetFlow(line.flow.input, line.flow.output);
  if (!LineIsClean()) {
    Close();
    return -1;
  }

  link_->FlushInput(0);
  link_->FlushOutput();
  return 0;
}

void PortSession::Close() {
  // Companions first, the port last: they put the line back through it, each
  // on destruction, the flow control before the parameters as the handler
  // does with its own pair.
  line_control_.reset();
  line_settings_.reset();
  link_.reset();
  port_.reset();
}

bool PortSession::LineIsClean() const {
  std::uint16_t word = 0;
  return link_->GetLineErrors(word) == COMLINK_OK;
}

}  // namespace tarvo::comlink
