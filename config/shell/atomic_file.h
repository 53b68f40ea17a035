#pragma once

// Whole-file reads and replacements for the small files of the location
// database.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tarvo::shell {

// Up to `max_bytes` from the start of the file, or nothing when it cannot be
// opened or read (a missing file, a folder, no permission).
std::optional<std::vector<std::uint8_t>> ReadFileStart(const std::filesystem::path& path,
                                                       std::size_t max_bytes);

// Writes `bytes` to a new file beside `path`, flushes it to the disk and
// renames it over `path`. Either the complete new content is in place or the
// old file is untouched; the temporary file is removed on failure. Answers
// whether the new content is in place.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace tarvo::shell
