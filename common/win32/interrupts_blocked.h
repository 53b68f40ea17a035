#pragma once

// Windows sends a thread no signals: Ctrl+C reaches the process through the
// console's control handler, on a thread of its own, and cuts no connect or
// read short. So there is nothing to block, and the class only keeps the
// callers the same as on Linux.

namespace tarvo::common {

// Only ever declared, never used: no warning for that.
class [[maybe_unused]] InterruptsBlocked {
 public:
  InterruptsBlocked() = default;
  ~InterruptsBlocked() = default;
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;
};

}  // namespace tarvo::common
