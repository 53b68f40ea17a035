#pragma once

// The encoder operations of the configuration program on the wire: each
// builds a link of its own for the encoder's connection, runs one device
// operation over it on the program's records, and lets the link go again.
// Where an operation runs and what the user sees around it (the notice, the
// warnings, the port log, the status line) belongs to the host.

#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "config/device/encoder_operations.h"
#include "config/device/operations.h"
#include "config/link/connection_settings.h"
#include "config/link/line_profile.h"
#include "config/link/link_timings.h"
#include "protocol/reporting.h"

namespace tarvo::shell {

// One operation as the host runs it: it gets the sink for its warnings, the
// frame log (may be null) and the notice, and answers 0 or -1.
using LinkJob = std::function<int(MessageSink& messages, FrameLog* frame_log, ProgressNotice& notice)>;

class OperationHost {
 public:
  virtual ~OperationHost() = default;
  // Runs `job` to its end behind the notice that shows `text`, on whatever
  // thread the host chooses, and answers its result; -1 when it did not run.
  virtual int RunLinkJob(NoticeText text, const LinkJob& job) = 0;
};

// The warnings of one operation as the user gets them: the first is passed
// on and kept (the status line repeats it), later ones are consequences of
// it and dropped (a refused connection is followed by the time-out of the
// first exchange). Once `cancel` is requested nothing more is passed on: the
// user who stopped the operation learns that it was cancelled, not what the
// stopped exchange ran into. Written on the operation's thread; First() is
// read after the operation has ended.
class OperationWarnings : public MessageSink {
 public:
  OperationWarnings(MessageSink& shown, std::stop_token cancel) : shown_(shown), cancel_(std::move(cancel)) {}
  void ShowWarning(std::string_view text) override;
  // The warning passed on; empty when there was none.
  std::string First() const;

 private:
  MessageSink& shown_;
  std::stop_token cancel_;
  mutable std::mutex mutex_;
  std::string first_;
};

// The serial line settings for the next link, read anew every time: a
// changed INI file is meant to take effect at the next operation.
link::LineProfile NextLineProfile();

class LinkOperations : public device::EncoderOperations {
 public:
  LinkOperations(device::ParameterRecords& records, OperationHost& host,
                 const link::LinkTimings& timings = {});

  int ReadDeviceSettings(const link::ConnectionSettings& connection) override;
  int ReadPreset(const link::ConnectionSettings& connection) override;
  int WriteDeviceSettings(const link::ConnectionSettings& connection) override;
  int WritePreset(const link::ConnectionSettings& connection) override;

  // The encoder's clock; a failed read leaves `clock` as it was.
  int WriteClock(const link::ConnectionSettings& connection, const device::ClockValues& clock);
  int ReadClock(const link::ConnectionSettings& connection, device::ClockValues& clock);

 private:
  int RunOnLink(NoticeText text, const link::ConnectionSettings& connection,
                const std::function<int(link::DeviceLink& link, ProgressNotice& notice)>& operation);

  device::ParameterRecords& records_;
  OperationHost& host_;
  link::LinkTimings timings_;
};

}  // namespace tarvo::shell
