// Writing an output of the programs that is no database file: a metrics
// file, a report. Such a file is replaced as a whole or left alone; what it
// replaces is only ever the file named, never one a link leads to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tarvo::common {

// Saves `bytes` as `path`: written to a temporary file beside it, flushed
// and renamed over it, so a reader sees the old content or the new, never
// an empty or half file. Answers an empty text, or the save failure's
// warning with the reason in brackets, leaving everything as it was:
//  - `path` is a symbolic link to a file (or to nothing): refused, naming
//    where it leads, since replacing that file would surprise whoever set
//    the link up, and replacing the link would cut it;
//  - the folder may not be written: refused, never written in place;
//  - any other failure of the system, by its own words.
// A device or pipe (such as /dev/stdout), whether named or reached through
// a link, is written as it is, since it has no content to tear.
// Temporary files of killed writers in the folder are removed first.
std::string SaveOutputFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace tarvo::common
