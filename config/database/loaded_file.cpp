/*
 * Reads, compares and saves whole files so that a save can be skipped or questioned. DecideSave
 * weighs what was loaded, the new image and the content now, and touches no disk itself.
 */
#include "config/database/loaded_file.h"

#include <algorithm>
#include <system_error>

#include "common/file_save.h"

namespace tarvo::database {

namespace fs = std::filesystem;

FileContent ReadFileContent(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    return std::nullopt;
  }
  return common::ReadFileStart(path, kMaxTrackedFileBytes);
}

bool SaveFileIfDifferent(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const FileContent now = ReadFileContent(path);
  if (now && std::ranges::equal(*now, bytes)) {
    return true;
  }
  return common::SaveFile(path, bytes);
}

bool ChangedSinceLoaded(const LoadedFile& loaded, const FileContent& now) {
  return loaded.on_disk != now;
}

SaveStep DecideSave(const LoadedFile& loaded, std::span<const std::uint8_t> new_image,
                    const FileContent& now) {
  // Tested before the disk content: with untouched values nothing is written, even if another
  // program has changed the file since.
  if (loaded.on_disk && std::ranges::equal(loaded.shown_image, new_image)) {
    return SaveStep::kNothingToWrite;
  }
  if (now && std::ranges::equal(*now, new_image)) {
    return SaveStep::kNothingToWrite;
  }
  return ChangedSinceLoaded(loaded, now) ? SaveStep::kAskFirst : SaveStep::kWrite;
}

}  // namespace tarvo::database
