// Helpers of the device link tests; the recording fakes are the shared ones.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/reporting.h"
#include "support/recording.h"

namespace tarvo::test_support {

// Bytes({0xFE, 0x01, 0xFF}) spells a frame as its bytes.
using Bytes = std::vector<uint8_t>;

}  // namespace tarvo::test_support
