/*
 * Prints a line for each field that device::FieldsOutside reports and turns the outcome, together
 * with --force, into an exit code.
 */
#include "tools/tarvoctl/range_check.h"

#include <string>
#include <vector>

#include "tools/tarvoctl/console.h"

namespace tarvo::ctl {

int RefuseOutsideRanges(const CommandArguments& arguments, device::FieldRecord record,
                        const device::PresetRecord& preset, const std::optional<device::DeviceRecord>& device,
                        std::string_view file) {
  const std::vector<device::FieldOutside> outside = device::FieldsOutside(record, preset, device);
  for (const device::FieldOutside& field : outside) {
    PrintError(file.empty() ? field.line : std::string(file) + ": " + field.line);
  }
  if (outside.empty() || arguments.Has("--force")) {
    return kExitOk;
  }
  // Nothing is sent from here; the message holds only if the caller stops on kExitFailure.
  PrintError("tarvoctl: nothing sent; --force sends values outside their ranges");
  return kExitFailure;
}

}  // namespace tarvo::ctl
