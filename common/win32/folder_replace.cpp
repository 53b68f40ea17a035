// Windows renames a folder only where nothing is in the way, and has no
// exchange of two names in one step: an existing target answers ENOTSUP,
// as a Linux file system without the exchange does, and nothing changes.
#include "common/folder_replace.h"

#include <cerrno>

#include <windows.h>

#include "common/win32/windows_text.h"

namespace tarvo::common {

int PutFolderInPlace(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  if (::MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    return ENOTSUP;
  }
  return win32::ErrnoOf(error);
}

bool LeadsElsewhere(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace tarvo::common
