// `tarvoctl decode` reads any file it is given: every image is decoded or
// refused by its size, in both text forms.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/tarvoctl/record_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  const bool known = tarvo::ctl::KindOfSize(size) != tarvo::ctl::FileKind::kUnknown;
  for (const auto form : {tarvo::ctl::TextForm::kReadable, tarvo::ctl::TextForm::kJson}) {
    if (tarvo::ctl::DecodeText(image, form).empty() == known) {
      __builtin_trap();
    }
  }
  return 0;
}
