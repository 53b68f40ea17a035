#pragma once

// While it lives, SIGINT and SIGTERM are blocked for the calling thread, and
// so for every thread it starts meanwhile, which inherits the mask: such a
// thread never has a connect or a read cut short by them, and the signals
// keep landing on the threads that wait for them. The thread's own mask is
// back as it was when it goes.

#include <csignal>

#include <pthread.h>

namespace tarvo::common {

class InterruptsBlocked {
 public:
  InterruptsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
  }
  ~InterruptsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace tarvo::common
