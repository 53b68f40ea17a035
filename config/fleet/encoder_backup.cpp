#include "config/fleet/encoder_backup.h"

#include <string_view>
#include <system_error>

#include "common/file_save.h"
#include "config/device/operations.h"
#include "config/link/link_messages.h"

namespace tarvo::fleet {
namespace {

// Passes the warnings on and remembers whether there was one.
class WarningSeen : public MessageSink {
 public:
  explicit WarningSeen(MessageSink& to) : to_(to) {}
  void ShowWarning(std::string_view text) override {
    seen_ = true;
    to_.ShowWarning(text);
  }
  bool Seen() const { return seen_; }

 private:
  MessageSink& to_;
  bool seen_ = false;
};

// One operation on a link of its own; a failure without a word of its own
// gets the message the read operations show for a port that does not open.
template <typename Operation>
bool RunOperation(const LinkFactory& links, MessageSink& messages, const Operation& operation) {
  WarningSeen seen(messages);
  const auto link = links(seen);
  if (operation(*link) == 0) {
    return true;
  }
  // A stop asked for is no port that failed to open; the caller says it.
  if (!seen.Seen() && !link->Cancelled()) {
    messages.ShowWarning(link::CannotOpenText(link->PortName()));
  }
  return false;
}

bool SaveRecordFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                    MessageSink& messages) {
  if (!common::SaveFile(path, bytes)) {
    messages.ShowWarning(common::SaveFailureText(path.string()));
    return false;
  }
  return true;
}

}  // namespace

EncoderRecords StartingValues(const shell::LocationDatabase& db,
                              const std::optional<shell::EncoderRef>& stored) {
  EncoderRecords records;
  for (int number = 1; number <= shell::kPresetCount; ++number) {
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

bool ReadEncoderRecords(const LinkFactory& links, MessageSink& messages, EncoderRecords& records) {
  for (auto& preset : records.presets) {
    if (!RunOperation(links, messages,
                      [&](link::DeviceLink& link) { return device::ReadPreset(link, preset, nullptr); })) {
      return false;
    }
  }
  device::DeviceStatus status_values;
  return RunOperation(links, messages, [&](link::DeviceLink& link) {
    return device::ReadDeviceSettings(link, records.device, status_values, nullptr);
  });
}

bool WriteBackupFiles(const std::filesystem::path& folder, const EncoderRecords& records,
                      MessageSink& messages) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    messages.ShowWarning(common::SaveFailureText(folder.string()));
    return false;
  }
  for (int number = 1; number <= shell::kPresetCount; ++number) {
    const auto image = records.presets[static_cast<size_t>(number - 1)].ToBytes();
    if (!SaveRecordFile(folder / shell::PresetFileName(number), image, messages)) {
      return false;
    }
  }
  return SaveRecordFile(folder / shell::kDeviceFileName, records.device.ToBytes(), messages);
}

}  // namespace tarvo::fleet
