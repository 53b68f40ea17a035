// Local time from the C library's reentrant call, which also carries the
// offset from UTC in the broken-down time.
#include "common/local_time.h"

#include <time.h>

namespace tarvo::common {

std::optional<std::tm> LocalTime(std::time_t moment) {
  std::tm local{};
  if (::localtime_r(&moment, &local) == nullptr) {
    return std::nullopt;
  }
  return local;
}

std::optional<long> LocalOffsetSeconds(std::time_t moment) {
  const std::optional<std::tm> local = LocalTime(moment);
  if (!local) {
    return std::nullopt;
  }
  return static_cast<long>(local->tm_gmtoff);
}

}  // namespace tarvo::common
