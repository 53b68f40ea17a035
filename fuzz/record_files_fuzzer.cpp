// device.dat and the preset files are read from disk as they are: a short,
// long or garbled file must load without reading outside its bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/device/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  tarvo::device::PresetRecord preset;
  if (preset.ApplyBytes(image) > tarvo::device::kPresetRecordSize) {
    __builtin_trap();
  }
  tarvo::device::DeviceRecord device;
  if (device.ApplyBytes(image) > tarvo::device::kDeviceRecordSize) {
    __builtin_trap();
  }
  if (size >= tarvo::device::kPresetRecordSize) {
    tarvo::device::PresetRecord::FromBytes(image.first<tarvo::device::kPresetRecordSize>());
  }
  if (size >= tarvo::device::kDeviceRecordSize) {
    tarvo::device::DeviceRecord::FromBytes(image.first<tarvo::device::kDeviceRecordSize>());
  }
  return 0;
}
