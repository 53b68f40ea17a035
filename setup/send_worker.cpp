/*
 * Sends the chosen groups of an assignment table over the serial port, one frame per slot, and
 * reports each step as text to an observer. SendWorker starts RunSend as a cancellable run;
 * RunSend opens the link, walks the groups and slots and hands each built frame to Exchange, which
 * writes it and, when asked, waits for the acknowledgement. A slot that fails is noted in its line
 * only, and the run goes on with the next one.
 */
#include "setup/send_worker.h"

#include <array>
#include <stop_token>
#include <string>
#include <utility>

#include "comlink/port_access.h"
#include "protocol/frame.h"
#include "protocol/messages.h"

namespace tarvo::setup {
namespace {

struct GroupToSend {
  unsigned bit;
  int group;
  protocol::AssignmentGroup message_group;
  const char* name;  // in the line text
};

constexpr std::array kGroups{
    GroupToSend{kSendLeds, GROUP_LED, protocol::AssignmentGroup::kLeds, "LED"},
    GroupToSend{kSendRelays, GROUP_RELAIS, protocol::AssignmentGroup::kRelays, "Relais"},
    GroupToSend{kSendInputs, GROUP_INPUT, protocol::AssignmentGroup::kInputs, "Input"},
};

constexpr std::string_view kTimeout = "  ---  Timeout!";

class Exchange {
 public:
  Exchange(SetupLink& link, SendObserver& observer, FrameLog* log, bool read_ack)
      : link_(link), observer_(observer), log_(log), read_ack_(read_ack) {}

  void Run(std::span<const uint8_t> frame) {
    if (link_.WriteFrame(frame) != 0) {
      observer_.AppendToLastLine(kTimeout, LineImage::kFailure);
    } else {
      Log(FrameDirection::kSent, frame);
      observer_.AppendToLastLine("OK", std::nullopt);
    }
    if (!read_ack_) {
      return;
    }
    std::array<uint8_t, kReadCapacity> received{};
    size_t length = 0;
    if (link_.ReadFrame(received, length) != 0) {
      observer_.AppendToLastLine(kTimeout, LineImage::kFailure);
      return;
    }
    const std::span<const uint8_t> answer(received.data(), length);
    Log(FrameDirection::kReceived, answer);
    const int code = protocol::CheckAcknowledgement(answer);
    if (code == 0) {
      observer_.AppendToLastLine(" ---  ACK OK", LineImage::kAckOk);
    } else {
      observer_.AppendToLastLine(" ---  ACK = " + std::to_string(code), LineImage::kFailure);
    }
  }

 private:
  void Log(FrameDirection direction, std::span<const uint8_t> bytes) {
    if (log_ != nullptr) {
      log_->LogFrame(direction, bytes);
    }
  }

  SetupLink& link_;
  SendObserver& observer_;
  FrameLog* log_;
  bool read_ack_;
};

}  // namespace

int RunSend(const SendJob& job, SendObserver& observer, FrameLog* log, const std::atomic<bool>* cancel) {
  if ((job.groups & kSendAll) == 0) {
    return -1;
  }
  observer.SetButtonsEnabled(false);
  SetupLink link(job.settings, job.timing, cancel);
  if (link.OpenPort() != 0) {
    observer.AddLine(
        "COM Port kann nicht geöffnet werden" + comlink::PortRefusalNote(job.settings.port_name) + ".",
        LineImage::kFailure);
    observer.SetButtonsEnabled(true);
    // 0 although nothing was sent: the result tells only that there were groups to send, and the
    // failure is in the line. The buttons must be enabled again on this path too.
    return 0;
  }
  Exchange exchange(link, observer, log, job.read_ack);
  for (const GroupToSend& group : kGroups) {
    if ((job.groups & group.bit) == 0) {
      continue;
    }
    // Counts from 1 as the lines and messages do, while the table counts from 0: "#1" reads slot
    // 0.
    for (int slot = 1; slot <= SentSlotCount(group.group); ++slot) {
      if (cancel != nullptr && cancel->load()) {
        // Leaves only the slot loop. A later group stops at its own first check while the flag
        // stays set, and the port is still closed and the buttons enabled below.
        break;
      }
      const Slot values = job.table.GetSlot(group.group, slot - 1);
      observer.AddLine("Sende " + std::string(group.name) + " #" + std::to_string(slot) + "...",
                       LineImage::kUnderWay);
      // Files are not checked when loaded, so an index may lie outside the
      // list; there is no code to send for it.
      const auto function = FunctionAt(group.group, values.function_index);
      if (!function) {
        observer.AppendToLastLine("  ---  ungültige Funktion", LineImage::kFailure);
        continue;
      }
      // Eight short values always make a valid command text.
      protocol::FrameBuffer frame;
      frame.BuildFrame(protocol::SendAssignment(group.message_group, slot, function->code, values.parameter));
      exchange.Run(frame.Wire());
    }
  }
  link.ClosePort();
  observer.SetButtonsEnabled(true);
  return 0;
}

SendWorker::SendWorker(SendObserver& observer, FrameLog* log) : observer_(observer), log_(log) {}

SendWorker::~SendWorker() {
  // Cancel first, or Join would wait for the whole table to be sent. The run uses observer_ and
  // log_, which therefore have to outlive this object.
  Cancel();
  Join();
}

int SendWorker::Start(SendJob job) {
  // The groups are checked here as well, so that an empty choice is refused to the caller before a
  // run starts.
  if ((job.groups & kSendAll) == 0 || !run_.Start([this, job = std::move(job)](std::stop_token stop) {
        const StopFlag cancel(std::move(stop));
        return RunSend(job, observer_, log_, &cancel.Flag());
      })) {
    return -1;
  }
  return 0;
}

}  // namespace tarvo::setup
