#pragma once

// The few file operations the history needs beyond std::filesystem: a new
// file written whole and flushed to the disk, renames that do or do not
// replace, and a look at a path that tells a symbolic link apart. Each
// answers 0 or an errno value (a Windows error as the errno that means the
// same), so the texts the user reads are those of Linux everywhere.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tarvo::history::files {

// The system's text for an errno value.
std::string ErrorText(int error);

// Creates `file`, which must not exist (EEXIST), readable by this user
// alone, writes `bytes` and flushes them to the disk. On a failure after
// the create the file is removed again.
int WriteNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Renames `from` to `to` unless `to` exists (EEXIST).
int RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` to `to`, replacing it in one step.
int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// ENOENT when there is no such file.
int RemoveFile(const std::filesystem::path& file);
// Makes the renames in `folder` last across a power cut, as far as the
// system needs telling; best effort.
void SyncFolder(const std::filesystem::path& folder);

struct PathStatus {
  int error = 0;  // ENOENT (or ENOTDIR: a file further up) when there is nothing
  bool folder = false;
  bool link = false;  // a symbolic link (or on Windows any reparse point), looked at itself
};
// What `at` is; `follow_links` looks through a symbolic link at its target.
PathStatus StatusOf(const std::filesystem::path& at, bool follow_links);
// Makes one folder, readable by this user alone; EEXIST when something is there.
int MakeFolder(const std::filesystem::path& folder);

}  // namespace tarvo::history::files
