// The names in an encoder's history folder and its last-seen file, as
// anything may have put them there: a name is read only when it is exactly
// one the history writes, and a time only when it reads back to the same
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/history/history_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo::history;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto name = ParseEntryName(text)) {
    if (FormatEntryName(*name) != text || name->counter < 0 || name->counter > 99 ||
        name->record.preset < 0 || name->record.preset > 8) {
      std::abort();
    }
  }

  if (const auto when = ParseLastSeen(text)) {
    std::string_view line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    if (UtcTimeText(*when) != line) {
      std::abort();
    }
  }
  return 0;
}
