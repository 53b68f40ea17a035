// Hundreds of simulated encoders, each with a listening socket and a
// connection, need more descriptors than the usual soft limit of 1024; the
// hard limit allows them.
#pragma once

#include <sys/resource.h>

namespace tarvo::test_support {

inline void RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace tarvo::test_support
