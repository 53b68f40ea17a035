// Every path that sends a record to an encoder checks it against the field
// table's ranges first, as the window's "Senden" does: a value typed out of
// range and kept in a file must not reach the transmitter unnoticed.
#pragma once

#include <optional>
#include <string_view>

#include "config/device/field_table.h"
#include "config/device/records.h"
#include "tools/tarvoctl/options.h"

namespace tarvo::ctl {

// Prints one line on stderr per field of `record` outside its range
// ("MaxDeviation 775.0 kHz liegt außerhalb 20 bis 100 kHz"), each after
// `file` when it is not empty. Answers kExitOk when none is outside, or when
// "--force" is given (the lines are printed all the same); else kExitFailure
// after saying that nothing was sent. Without `device` the preset's levels,
// whose ranges follow the encoder's sensitivity, are not checked.
int RefuseOutsideRanges(const CommandArguments& arguments, device::FieldRecord record,
                        const device::PresetRecord& preset, const std::optional<device::DeviceRecord>& device,
                        std::string_view file = {});

}  // namespace tarvo::ctl
