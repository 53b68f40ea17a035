#include "comlink/comm_port.h"

#include <chrono>

#include "comlink/result_codes.h"

namespace tarvo::comlink {

int CommPort::Reserved1() {
  return COMLINK_NOT_SUPPORTED;
}
int CommPort::Reserved2() {
  return COMLINK_NOT_SUPPORTED;
}

int CommPort::WaitReadable(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    QueueStatus status;
    GetQueueStatus(status, 7);
    if (status.rx_waiting > 0) {
      return 1;
    }
    if (Clock::now() >= deadline) {
      return 0;
    }
    const int idle = Idle();
    if (idle < 0) {
      return idle;
    }
  }
}

}  // namespace tarvo::comlink
