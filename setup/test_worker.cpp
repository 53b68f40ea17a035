#include "setup/test_worker.h"

#include <algorithm>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "comlink/port_access.h"
#include "protocol/command_text.h"
#include "protocol/frame.h"
#include "protocol/messages.h"

namespace tarvo::setup {
namespace {

using Clock = std::chrono::steady_clock;

// Waits like the link does: in short steps, so that a cancel is seen.
bool Wait(std::chrono::milliseconds duration, const std::atomic<bool>* cancel) {
  const auto deadline = Clock::now() + duration;
  for (;;) {
    if (cancel != nullptr && cancel->load()) {
      return false;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      return true;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(10)));
  }
}

// The request stuffed for the wire, with the next number of the counter the
// assignment frames use; this test's own rule skips 0 after 255.
std::vector<uint8_t> NextRequest() {
  const auto frame = ConnectionTestFrame(protocol::TakeSequenceNumberSkippingZero());
  std::array<uint8_t, protocol::kWireCapacity> wire{};
  const size_t length = protocol::StuffFrame(frame, wire).value_or(0);
  return {wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(length)};
}

class Run {
 public:
  Run(const TestJob& job, TestObserver& observer, SettingsStore* store, const std::atomic<bool>* cancel)
      : job_(job),
        observer_(observer),
        store_(store),
        cancel_(cancel),
        link_(job.settings, job.link_timing, cancel) {}

  void Go() {
    observer_.SetButtonsEnabled(false);
    observer_.ShowStatus("Öffne COM Port...");
    for (const long speed : kSpeedsTried) {
      if (Cancelled()) {
        return Finish();
      }
      link_.SetSpeed(static_cast<int32_t>(speed));
      if (link_.OpenPort() != 0) {
        return Fail(CannotOpenText());
      }
      const auto request = NextRequest();
      observer_.ShowStatus("Teste " + std::to_string(speed) + " baud...");
      if (link_.WriteFrame(request) != 0) {
        return Fail("Daten können nicht gesendet werden!");
      }
      if (!Wait(job_.timing.answer_wait, cancel_)) {
        return Finish();
      }
      observer_.ShowStatus("Lese Data mit " + std::to_string(speed) + " Baud...");
      if (Read()) {
        return CheckAcknowledgement(speed);
      }
      link_.ClosePort();
    }
    if (!Cancelled()) {
      observer_.ShowStatus("Geschwindogkeit kann nicht ermittelt werden.");
    }
    Finish();
  }

 private:
  void CheckAcknowledgement(long speed) {
    observer_.ShowStatus("Lese Antwort mit " + std::to_string(speed) + " Baud.");
    link_.ClosePort();
    observer_.ShowStatus("Öffne COM Port...");
    if (link_.OpenPort() != 0) {
      return Fail(CannotOpenText());
    }
    const auto request = NextRequest();
    observer_.ShowStatus("Sende Data...");
    if (link_.WriteFrame(request) != 0) {
      return Fail("Daten können icht gesendet werden!");
    }
    if (!Wait(job_.timing.answer_wait, cancel_)) {
      return Finish();
    }
    observer_.ShowStatus("Lese Daten...");
    if (!Read()) {
      return Fail("Keine Antwort vom Coder!");
    }
    bool acknowledges = false;
    if (protocol::CheckElement(Received(), protocol::element::kAcknowledgement) == -2) {
      // That was the answer; an acknowledgement could only follow it.
      acknowledges = Read() && protocol::CheckElement(Received(), protocol::element::kAcknowledgement) == 0;
    } else {
      // The acknowledgement (or a damaged frame in its place); the answer
      // follows and is only taken off the line.
      acknowledges = true;
      Read();
    }
    if (Cancelled()) {
      return Finish();
    }
    observer_.ShowStatus(
        std::string(acknowledges ? "Coder sendet ACK Frame. " : "Coder sendet keinen ACK Frame. ") +
        "Port Geschwindogkeit ist '" + std::to_string(speed) + "' Baud. ");
    // The buttons come back first, then the speed is stored, then the port
    // goes: the user may start the next run while the port is still closing.
    observer_.SetButtonsEnabled(true);
    if (store_ != nullptr) {
      StoreSpeed(*store_, speed);
    }
    observer_.SpeedFound(speed);
    link_.ClosePort();
  }

  bool Read() { return link_.ReadFrame(buffer_, length_) == 0; }
  std::span<const uint8_t> Received() const { return {buffer_.data(), length_}; }
  bool Cancelled() const { return cancel_ != nullptr && cancel_->load(); }

  // With the reason when the port's device refuses the user or another
  // program holds it.
  std::string CannotOpenText() const {
    return "COM Port kann nicht geöffnet werden" + comlink::PortRefusalNote(job_.settings.port_name) + "!";
  }

  void Fail(std::string_view text) {
    // A cancelled wait makes the link fail; that is no news for the user.
    if (!Cancelled()) {
      observer_.ShowStatus(text);
    }
    Finish();
  }

  void Finish() {
    link_.ClosePort();
    observer_.SetButtonsEnabled(true);
  }

  const TestJob& job_;
  TestObserver& observer_;
  SettingsStore* store_;
  const std::atomic<bool>* cancel_;
  SetupLink link_;
  std::array<uint8_t, kReadCapacity> buffer_{};
  size_t length_ = 0;
};

}  // namespace

std::vector<uint8_t> ConnectionTestFrame(uint8_t sequence) {
  const auto message =
      protocol::ParseCommandText(protocol::ConnectionTestRequest()).value_or(std::vector<uint8_t>{});
  std::vector<uint8_t> frame(message.size() + 8);
  frame.resize(protocol::ComposeFrame(0, sequence, message, frame).value_or(0));
  return frame;
}

void RunTest(const TestJob& job, TestObserver& observer, SettingsStore* store,
             const std::atomic<bool>* cancel) {
  Run(job, observer, store, cancel).Go();
}

TestWorker::TestWorker(TestObserver& observer, SettingsStore* store) : observer_(observer), store_(store) {}

TestWorker::~TestWorker() {
  Cancel();
  Join();
}

int TestWorker::Start(TestJob job) {
  if (!run_.Start([this, job = std::move(job)](std::stop_token stop) {
        const StopFlag cancel(std::move(stop));
        RunTest(job, observer_, store_, &cancel.Flag());
        return 0;
      })) {
    return -1;
  }
  return 0;
}

}  // namespace tarvo::setup
