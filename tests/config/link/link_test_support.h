// Helpers of the device link tests; the recording fakes are the shared ones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "protocol/reporting.h"
#include "support/recording.h"

namespace tarvo::link::test_support {

using ::tarvo::test_support::RecordingLog;
using ::tarvo::test_support::RecordingNotice;
using ::tarvo::test_support::RecordingSink;

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) {
    bytes.push_back(static_cast<uint8_t>(v));
  }
  return bytes;
}

}  // namespace tarvo::link::test_support
