#pragma once

// What the windows, the history and the fleet see of the encoder operations:
// the records the pages edit and the four operations on them, run over a
// link configured for one encoder. Implemented on the wire by the shell's
// link operations and wrapped by the history's keeping operations.

#include "config/device/records.h"
#include "config/link/connection_settings.h"

namespace tarvo::device {

// The encoder operations, each run over a link configured with `connection`
// and acting on the program's records. Each answers 0 or -1 and has reported
// its own failure.
class EncoderOperations {
 public:
  virtual ~EncoderOperations() = default;
  virtual int ReadDeviceSettings(const link::ConnectionSettings& connection) = 0;
  virtual int ReadPreset(const link::ConnectionSettings& connection) = 0;
  virtual int WriteDeviceSettings(const link::ConnectionSettings& connection) = 0;
  virtual int WritePreset(const link::ConnectionSettings& connection) = 0;
};

// The records the pages edit; the program holds exactly one of these.
struct ParameterRecords {
  PresetRecord preset;
  DeviceRecord device;
  DeviceStatus status;
};

}  // namespace tarvo::device
