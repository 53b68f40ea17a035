#pragma once

// The sample location database kept in tests/data/LocationData: two
// locations, three encoders, made with the database's own writers so the
// files have exactly the layout the program reads.

#include <filesystem>

#include "config/database/location_database.h"
#include "support/sample_records.h"

namespace tarvo::test_support {

inline device::DeviceRecord SampleDevice(double sensitivity40k, std::int32_t level_unit) {
  device::DeviceRecord record;
  record.FrontSpeed = 3;  // 9600 baud
  record.Dte1Speed = 3;
  record.Dte2Speed = 4;
  record.Dte3Speed = 5;
  record.FrontResponse = 1;
  record.Dte1Response = 1;
  record.ActivePreset = 0;
  record.LevelUnit = level_unit;
  record.Language = 1;
  record.Sensitivity40k = sensitivity40k;
  for (std::size_t i = 0; i < record.CorrectionValues.size(); ++i) {
    record.CorrectionValues[i] = 1.0 + 0.001 * static_cast<double>(i);
  }
  return record;
}

struct SampleEncoder {
  const char* location;
  const char* encoder;
  link::ConnectionSettings connection;
  double sensitivity40k;
  std::int32_t level_unit;
  int preset_files;  // Preset-1 … Preset-N are written
};

inline const SampleEncoder kSampleEncoders[] = {
    {"Hochberg", "Enc1", {"TCP/IP", "127.0.0.1", "4001", 3, 1}, 0.0, 1, 8},
    {"Hochberg", "Enc2", {"COM1", "127.0.0.1", "", 3, 0}, 6.0, 0, 4},
    {"Talstation", "Studio", {"TCP/IP", "127.0.0.1", "4002", 3, 1}, -3.0, 1, 8},
};

// Writes the sample below `working_directory`; answers whether every file
// was written.
inline bool WriteSampleDatabase(const std::filesystem::path& working_directory) {
  const database::LocationDatabase database(working_directory);
  bool ok = true;
  for (const SampleEncoder& sample : kSampleEncoders) {
    const database::EncoderRef encoder{sample.location, sample.encoder};
    std::error_code error;
    std::filesystem::create_directories(*database.EncoderFolder(encoder), error);
    const device::DeviceRecord device = SampleDevice(sample.sensitivity40k, sample.level_unit);
    ok = database.SaveDeviceRecord(encoder, device) && ok;
    ok = database.WriteConnectionSettings(encoder, sample.connection) && ok;
    for (int number = 1; number <= sample.preset_files; ++number) {
      ok = database.SavePresetRecord(encoder, number, InRangePreset(device, number)) && ok;
    }
  }
  return ok;
}

}  // namespace tarvo::test_support
