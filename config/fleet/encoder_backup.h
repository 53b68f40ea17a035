// A backup of one encoder: its eight presets and its device record read over
// the link, then written as the database's files into one folder. The
// command line's backup and the windows' write exactly the same files.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "config/database/location_database.h"
#include "config/device/records.h"
#include "config/link/device_link.h"
#include "protocol/outcome.h"
#include "protocol/reporting.h"

namespace tarvo::fleet {

struct EncoderRecords {
  std::array<device::PresetRecord, database::kPresetCount> presets{};
  device::DeviceRecord device{};
};

// A fresh configured link for every operation, reporting to `messages`.
using LinkFactory = std::function<std::unique_ptr<link::DeviceLink>(MessageSink& messages)>;

// The presets numbered 1 to 8 and, for a stored encoder, its record files as
// the starting values (as the configuration program has them loaded when it
// reads the encoder).
EncoderRecords StartingValues(const database::LocationDatabase& db,
                              const std::optional<database::EncoderRef>& stored);

// All eight presets, then the device record; stops at the first failure,
// whose outcome it answers (a stop asked for through the links' cancel is
// Fault::kCancelled).
Outcome ReadEncoderRecords(const LinkFactory& links, MessageSink& messages, EncoderRecords& records);

// Preset-1.dat … Preset-8.dat and device.dat in `folder`, made when missing.
// The first file that could not be saved is said to `messages` and answered
// as Fault::kCannotStore; the files after it are not tried.
Outcome WriteBackupFiles(const std::filesystem::path& folder, const EncoderRecords& records,
                         MessageSink& messages);

// The backup of one encoder of a fleet into ROOT/LOCATION/ENCODER/ as one
// set: the nine files go into a temporary folder beside it, which is then
// put in its place at once, so the encoder's folder holds a whole set (the
// new one or the one before) or is absent, whenever the run is killed. What
// killed runs left in the location's folder is removed first. The location's
// and the encoder's folder must be folders of their own: a symbolic link
// there would carry the files out of ROOT, and is refused. An encoder folder
// holding anything besides a backup's files gets the files one by one, as
// WriteBackupFiles does, so nothing of anyone else's goes. What could not be
// saved is said and answered as WriteBackupFiles does.
Outcome WriteBackupSet(const std::filesystem::path& root, const database::EncoderRef& encoder,
                       const EncoderRecords& records, MessageSink& messages);

}  // namespace tarvo::fleet
