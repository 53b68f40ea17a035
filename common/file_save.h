// Reading and saving the programs' small files: records of the location
// database, assignment files, the outputs of tarvoctl.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::common {

// Up to `max_bytes` from the start of the file, or nothing when it cannot be
// opened or read (a missing file, a folder, no permission).
std::optional<std::vector<std::uint8_t>> ReadFileStart(const std::filesystem::path& path,
                                                       std::size_t max_bytes);

// Saves `bytes` as the content of `path` with the outcome of the programs'
// create-or-truncate open, made safe against a half-written file where that
// is possible:
//  - a symbolic link is followed, so the file it leads to gets the content
//    and the link stays (sites share files this way);
//  - it fails, leaving everything as it was, where create-or-truncate would
//    fail: an existing file we may not write (a 0444 file, too), a folder,
//    a missing folder, a folder where a new file may not be created;
//  - normally the bytes go to a new file beside the target, are flushed to
//    the disk and renamed over it, and the folder is flushed; a replaced file
//    keeps its permission bits; temporary files that killed writers left in
//    the folder are removed first (common/leftovers.h);
//  - where a rename would change what others see, the file is truncated and
//    written in place, then flushed: the folder is not writable but the file
//    is, the file has further hard links or another owner, or it is no
//    plain file (a device, a pipe).
// Answers whether the content is in place. Nothing is left behind on failure.
bool SaveFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The warnings of the two file operations, with the file name filled in.
std::string OpenFailureText(std::string_view path);
std::string SaveFailureText(std::string_view path);

}  // namespace tarvo::common
