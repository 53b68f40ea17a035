#pragma once

// Whether a preset's file in the database holds a value outside the range
// its page prints: such a value was typed, kept and never sent, and the tree
// marks the preset so it is not sent by surprise later.

#include "config/database/location_database.h"

namespace tarvo::database {

// The preset's file checked against the field table, its levels at the
// sensitivity of the encoder's device.dat. A missing file holds nothing
// and is never outside.
bool PresetFileOutsideRanges(const LocationDatabase& database, const EncoderRef& encoder, int preset_number);

}  // namespace tarvo::database
