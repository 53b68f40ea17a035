// Replacing a small file whole: the bytes go to a new file beside it, which
// is then renamed over it, so readers see either the old or the new content
// and a failed write leaves the old file as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvo::setup {

// 0 when `path` holds `bytes`, -1 when the file could not be written (then
// nothing is left behind). When `path` is a symbolic link, the file it leads
// to is replaced; a replaced file keeps its permissions.
int ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace tarvo::setup
