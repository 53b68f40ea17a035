#include "config/fleet/encoder_backup.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "common/file_save.h"
#include "common/folder_replace.h"
#include "common/leftovers.h"
#include "config/device/operations.h"

namespace tarvo::fleet {
namespace {

// One operation on a link of its own.
template <typename Operation>
Outcome RunOperation(const LinkFactory& links, MessageSink& messages, const Operation& operation) {
  const auto link = links(messages);
  return link::OutcomeOf(operation(*link), *link);
}

// Says `text` and answers it as what could not be stored.
Outcome Unstored(MessageSink& messages, const std::string& text) {
  messages.ShowWarning(text);
  return {Fault::kCannotStore, text};
}

Outcome SaveRecordFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                       MessageSink& messages) {
  if (!common::SaveFile(path, bytes)) {
    return Unstored(messages, common::SaveFailureText(path.string()));
  }
  return {};
}

}  // namespace

EncoderRecords StartingValues(const database::LocationDatabase& db,
                              const std::optional<database::EncoderRef>& stored) {
  EncoderRecords records;
  for (int number = 1; number <= database::kPresetCount; ++number) {
    auto& preset = records.presets[static_cast<size_t>(number - 1)];
    preset.PresetNumber = number;
    if (stored) {
      db.LoadPresetRecord(*stored, number, preset);
    }
  }
  if (stored) {
    db.LoadDeviceRecord(*stored, records.device);
  }
  return records;
}

Outcome ReadEncoderRecords(const LinkFactory& links, MessageSink& messages, EncoderRecords& records) {
  for (auto& preset : records.presets) {
    Outcome read = RunOperation(
        links, messages, [&](link::DeviceLink& link) { return device::ReadPreset(link, preset, nullptr); });
    if (!read.Ok()) {
      return read;
    }
  }
  device::DeviceStatus status_values;
  return RunOperation(links, messages, [&](link::DeviceLink& link) {
    return device::ReadDeviceSettings(link, records.device, status_values, nullptr);
  });
}

Outcome WriteBackupFiles(const std::filesystem::path& folder, const EncoderRecords& records,
                         MessageSink& messages) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return Unstored(messages, common::SaveFailureText(folder.string()));
  }
  for (int number = 1; number <= database::kPresetCount; ++number) {
    const auto image = records.presets[static_cast<size_t>(number - 1)].ToBytes();
    if (Outcome saved = SaveRecordFile(folder / database::PresetFileName(number), image, messages);
        !saved.Ok()) {
      return saved;
    }
  }
  return SaveRecordFile(folder / database::kDeviceFileName, records.device.ToBytes(), messages);
}

namespace {

std::atomic<unsigned> set_counter{0};

std::string LinkRefusal(const std::filesystem::path& path) {
  return common::SaveFailureText(path.string()) + " ( symbolischer Link )";
}

bool IsBackupFileName(const std::string& name) {
  if (name == database::kDeviceFileName) {
    return true;
  }
  for (int number = 1; number <= database::kPresetCount; ++number) {
    if (name == database::PresetFileName(number)) {
      return true;
    }
  }
  return false;
}

// Whether the folder holds anything a backup does not write.
bool HoldsOthers(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!IsBackupFileName(name) && !common::TemporaryOwner(name)) {
      return true;
    }
  }
  return static_cast<bool>(error);  // unreadable: nothing can be said, so nothing is replaced
}

// The nine files into `folder`; a failure's message names the file's place
// in `shown` instead, the folder the user knows.
Outcome WriteSetFiles(const std::filesystem::path& folder, const std::filesystem::path& shown,
                      const EncoderRecords& records, MessageSink& messages) {
  for (int number = 1; number <= database::kPresetCount; ++number) {
    const auto image = records.presets[static_cast<size_t>(number - 1)].ToBytes();
    if (!common::SaveFile(folder / database::PresetFileName(number), image)) {
      return Unstored(messages, common::SaveFailureText((shown / database::PresetFileName(number)).string()));
    }
  }
  if (!common::SaveFile(folder / database::kDeviceFileName, records.device.ToBytes())) {
    return Unstored(messages, common::SaveFailureText((shown / database::kDeviceFileName).string()));
  }
  return {};
}

}  // namespace

Outcome WriteBackupSet(const std::filesystem::path& root, const database::EncoderRef& encoder,
                       const EncoderRecords& records, MessageSink& messages) {
  namespace fs = std::filesystem;
  const fs::path location = root / encoder.location;
  const fs::path target = location / encoder.encoder;
  std::error_code error;
  fs::create_directories(location, error);
  if (common::LeadsElsewhere(location)) {
    return Unstored(messages, LinkRefusal(location));
  }
  if (!fs::is_directory(fs::symlink_status(location, error))) {
    return Unstored(messages, common::SaveFailureText(location.string()));
  }
  if (common::LeadsElsewhere(target)) {
    return Unstored(messages, LinkRefusal(target));
  }
  const auto target_status = fs::symlink_status(target, error);
  if (fs::exists(target_status) && (!fs::is_directory(target_status) || HoldsOthers(target))) {
    return WriteBackupFiles(target, records, messages);
  }
  common::RemoveLeftovers(location);
  const fs::path temporary = location / common::TemporaryName(encoder.encoder, set_counter.fetch_add(1));
  if (!fs::create_directory(temporary, error)) {
    return Unstored(messages, common::SaveFailureText(target.string()));
  }
  if (Outcome written = WriteSetFiles(temporary, target, records, messages); !written.Ok()) {
    fs::remove_all(temporary, error);
    return written;
  }
  const int placed = common::PutFolderInPlace(temporary, target);
  if (placed == ENOTSUP) {
    // A file system that cannot exchange two folders: the files one by one.
    fs::remove_all(temporary, error);
    return WriteBackupFiles(target, records, messages);
  }
  if (placed != 0) {
    fs::remove_all(temporary, error);
    return Unstored(messages, common::SaveFailureText(target.string()));
  }
  // The set before, now under the temporary name; a leftover for the next
  // run if this one is killed right here.
  fs::remove_all(temporary, error);
  return {};
}

}  // namespace tarvo::fleet
