// An assignment file chosen by the user: any bytes must load, and a loaded
// table must save to the image it came from when the file was whole.
#include <cstddef>
#include <cstdint>
#include <span>

#include "setup/assignment_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  tarvo::setup::AssignmentTable table;
  table.FromFileImage(image);
  const auto saved = table.ToFileImage();
  if (size == saved.size()) {
    for (size_t i = 0; i < size; ++i) {
      if (saved[i] != data[i]) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
