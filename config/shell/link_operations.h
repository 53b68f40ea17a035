#pragma once

// The encoder operations of the configuration program on the wire: each
// builds a link of its own for the encoder's connection, runs one device
// operation over it on the program's records, and lets the link go again.
// Where an operation runs and what the user sees around it (the notice, the
// warnings, the port log, the status line) belongs to the host.

#include <functional>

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
