#include "config/shell/link_operations.h"

#include "config/link/device_link.h"

namespace tarvo::shell {

void OperationWarnings::ShowWarning(std::string_view text) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!first_.empty() || cancel_.stop_requested()) {
      return;
    }
    first_ = text;
  }
  shown_.ShowWarning(text);
}

std::string OperationWarnings::First() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return first_;
}

link::LineProfile NextLineProfile() {
  return link::LoadLineProfile();
}

LinkOperations::LinkOperations(device::ParameterRecords& records, OperationHost& host,
                               const link::LinkTimings& timings)
    : records_(records), host_(host), timings_(timings) {}

int LinkOperations::RunOnLink(
    NoticeText text, const link::ConnectionSettings& connection,
    const std::function<int(link::DeviceLink& link, ProgressNotice& notice)>& operation) {
  return host_.RunLinkJob(text, [&](MessageSink& messages, FrameLog* frame_log, ProgressNotice& notice) {
    link::DeviceLink link(connection, NextLineProfile(), timings_, messages, frame_log);
    link.SetLockWaitNotice(
        [&notice](const link::LockHolder& holder) { notice.ShowWaiting(holder.program, holder.pid); });
    return operation(link, notice);
  });
}

int LinkOperations::ReadDeviceSettings(const link::ConnectionSettings& connection) {
  return RunOnLink(NoticeText::kReadingDevice, connection,
                   [this](link::DeviceLink& link, ProgressNotice& notice) {
                     return device::ReadDeviceSettings(link, records_.device, records_.status, &notice);
                   });
}

int LinkOperations::ReadPreset(const link::ConnectionSettings& connection) {
  return RunOnLink(NoticeText::kReadingPreset, connection,
                   [this](link::DeviceLink& link, ProgressNotice& notice) {
                     return device::ReadPreset(link, records_.preset, &notice);
                   });
}

int LinkOperations::WriteDeviceSettings(const link::ConnectionSettings& connection) {
  return RunOnLink(NoticeText::kWritingDevice, connection,
                   [this](link::DeviceLink& link, ProgressNotice& notice) {
                     return device::WriteDeviceSettings(link, records_.device, &notice);
                   });
}

int LinkOperations::WritePreset(const link::ConnectionSettings& connection) {
  return RunOnLink(NoticeText::kWritingPreset, connection,
                   [this](link::DeviceLink& link, ProgressNotice& notice) {
                     return device::WritePreset(link, records_.preset, &notice);
                   });
}

int LinkOperations::WriteClock(const link::ConnectionSettings& connection, const device::ClockValues& clock) {
  return RunOnLink(NoticeText::kWritingClock, connection,
                   [&clock](link::DeviceLink& link, ProgressNotice& notice) {
                     return device::WriteClock(link, clock, &notice);
                   });
}

int LinkOperations::ReadClock(const link::ConnectionSettings& connection, device::ClockValues& clock) {
  return RunOnLink(NoticeText::kReadingClock, connection,
                   [&clock](link::DeviceLink& link, ProgressNotice& notice) {
                     return device::ReadClock(link, clock, &notice);
                   });
}

}  // namespace tarvo::shell
