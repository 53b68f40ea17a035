#include "config/database/preset_ranges.h"

#include "config/device/field_table.h"

namespace tarvo::database {

bool PresetFileOutsideRanges(const LocationDatabase& database, const EncoderRef& encoder, int preset_number) {
  device::PresetRecord preset;
  if (!database.LoadPresetRecord(encoder, preset_number, preset)) {
    return false;
  }
  // A missing device.dat leaves the settings the pages would show then.
  device::DeviceRecord device;
  database.LoadDeviceRecord(encoder, device);
  return !device::FieldsOutside(device::FieldRecord::kPreset, preset, device).empty();
}

}  // namespace tarvo::database
