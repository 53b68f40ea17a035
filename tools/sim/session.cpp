#include "tools/sim/session.h"

#include <algorithm>

namespace tarvo::sim {

Session::Session(Encoder& encoder, FrameLog* log) : encoder_(encoder), log_(log) {}

void Session::Receive(std::span<const uint8_t> bytes, Clock::time_point now) {
  if (closing_) {
    return;
  }
  std::vector<FrameAssembler::Output> outputs;
  assembler_.Push(bytes, outputs);
  const auto close_after = encoder_.Faults().CloseAfter();
  for (const auto& output : outputs) {
    if (closing_) {
      break;
    }
    ++frames_received_;
    Reply reply;
    switch (output.event) {
      case FrameAssembler::Event::kFrame:
        if (log_ != nullptr) {
          log_->LogFrame(FrameDirection::kReceived, output.bytes);
        }
        reply = encoder_.Respond(output.bytes);
        break;
      case FrameAssembler::Event::kOverflow:
        reply = encoder_.Reject(ack::kBufferOverflow);
        break;
      case FrameAssembler::Event::kInterrupted:
        if (log_ != nullptr) {
          log_->LogFrame(FrameDirection::kReceived, output.bytes);
        }
        reply = encoder_.Reject(ack::kUnexpectedEnd);
        break;
    }
    Schedule(reply, now);
    if (close_after && frames_received_ >= *close_after) {
      closing_ = true;
      assembler_.Reset();
    }
  }
}

void Session::Schedule(const Reply& reply, Clock::time_point now) {
  const FaultPlan faults = encoder_.Faults();
  const auto delay = encoder_.ReplyDelay();
  const auto split = faults.Find(FaultKind::kSplit, reply.command);
  const int piece = split ? split->value : 0;
  Clock::time_point due = std::max(now, last_due_);

  std::vector<Bytes> parts;
  if (!reply.acknowledgement.empty() || !reply.garbage.empty()) {
    // Noise goes out with the acknowledgement, as it would precede it on a line.
    Bytes first = reply.garbage;
    first.insert(first.end(), reply.acknowledgement.begin(), reply.acknowledgement.end());
    std::vector<Bytes> lines;
    if (!reply.garbage.empty()) {
      lines.push_back(reply.garbage);
    }
    if (!reply.acknowledgement.empty()) {
      lines.push_back(reply.acknowledgement);
    }
    if (faults.Find(FaultKind::kCoalesce, reply.command) && !reply.answer.empty()) {
      first.insert(first.end(), reply.answer.begin(), reply.answer.end());
      lines.push_back(reply.answer);
      Queue(due + delay, first, std::move(lines), piece);
      return;
    }
    Queue(due + delay, first, std::move(lines), piece);
  }
  if (!reply.answer.empty()) {
    Queue(std::max(now, last_due_) + delay, reply.answer, {reply.answer}, piece);
  }
}

void Session::Queue(Clock::time_point due, const Bytes& bytes, std::vector<Bytes> log_lines,
                    int split_piece) {
  due = std::max(due, last_due_);
  if (split_piece <= 0) {
    pending_.push_back({due, bytes, std::move(log_lines)});
    last_due_ = due;
    return;
  }
  const auto piece = static_cast<size_t>(split_piece);
  for (size_t offset = 0; offset < bytes.size(); offset += piece) {
    const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), offset + piece));
    // The port log shows the frame once, with its first piece.
    std::vector<Bytes> lines;
    if (offset == 0) {
      lines.swap(log_lines);
    }
    pending_.push_back(
        {due, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset), end), std::move(lines)});
    due += kSplitGap;
  }
  last_due_ = due;  // the next frame keeps the same rhythm
}

std::optional<Session::Clock::time_point> Session::NextDue() const {
  if (pending_.empty()) {
    return std::nullopt;
  }
  return pending_.front().due;
}

std::vector<Bytes> Session::TakeDue(Clock::time_point now) {
  std::vector<Bytes> writes;
  while (!pending_.empty() && pending_.front().due <= now) {
    auto& write = pending_.front();
    if (log_ != nullptr) {
      for (const auto& line : write.log_lines) {
        log_->LogFrame(FrameDirection::kSent, line);
      }
    }
    writes.push_back(std::move(write.bytes));
    pending_.pop_front();
  }
  return writes;
}

}  // namespace tarvo::sim
