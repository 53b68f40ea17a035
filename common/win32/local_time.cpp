// Local time from the Microsoft C runtime. Its broken-down time carries no
// offset from UTC, so the offset is the local time read back as if it were
// UTC, less the moment: that holds daylight saving as the rules of that very
// moment have it, where the runtime's _timezone only knows the standard one.
#include "common/local_time.h"

#include <time.h>

namespace tarvo::common {

std::optional<std::tm> LocalTime(std::time_t moment) {
  std::tm local{};
  if (::localtime_s(&local, &moment) != 0) {
    return std::nullopt;
  }
  return local;
}

std::optional<long> LocalOffsetSeconds(std::time_t moment) {
  std::optional<std::tm> local = LocalTime(moment);
  if (!local) {
    return std::nullopt;
  }
  const std::time_t as_utc = ::_mkgmtime(&*local);
  if (as_utc == static_cast<std::time_t>(-1)) {
    return std::nullopt;
  }
  return static_cast<long>(as_utc - moment);
}

}  // namespace tarvo::common
