#pragma once

// What a window showed of a file, so that a save neither rewrites a file
// nobody changed nor silently replaces what another program (a second
// window, a colleague, tarvoctl, the timers) wrote since the file was read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tarvo::database {

// The whole content of a file; nothing when it does not exist or cannot be
// read as a file (a folder in its place counts as no file).
using FileContent = std::optional<std::vector<std::uint8_t>>;

// Files larger than this are no files of ours; they read as their first
// kMaxTrackedFileBytes, which is still enough to tell that they changed.
inline constexpr std::size_t kMaxTrackedFileBytes = 1U << 20U;

FileContent ReadFileContent(const std::filesystem::path& path);

// Saves `bytes` (common::SaveFile) unless the file already holds exactly
// them, so an unchanged file keeps its time stamp and wakes no watcher.
// Answers whether the content is in place.
[[nodiscard]] bool SaveFileIfDifferent(const std::filesystem::path& path,
                                       std::span<const std::uint8_t> bytes);

// One shown file: its content as read (or as last written by us), and the
// image the window's values had right after reading it.
struct LoadedFile {
  std::filesystem::path path;
  FileContent on_disk;
  std::vector<std::uint8_t> shown_image;
};

enum class SaveStep {
  kNothingToWrite,  // the values are as loaded, or the file already holds them
  kWrite,           // the file is as loaded and the values differ
  kAskFirst,        // the file changed (or appeared, or went) since it was loaded
};

// What saving `new_image` over `loaded` must do, given the file's content now.
// A file that was missing when loaded is written by the first save, whatever
// the values.
SaveStep DecideSave(const LoadedFile& loaded, std::span<const std::uint8_t> new_image,
                    const FileContent& now);

// True when the file's content now differs from what was loaded.
bool ChangedSinceLoaded(const LoadedFile& loaded, const FileContent& now);

}  // namespace tarvo::database
