/*
 * Renames a folder into place, or exchanges it with an existing target in one step so that the
 * target's name is never missing.
 */
#include "common/folder_replace.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarvo::common {

int PutFolderInPlace(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EEXIST) {
    // A kernel or file system without the flag answers these.
    return errno == EINVAL || errno == ENOSYS ? ENOTSUP : errno;
  }
  // Success leaves the old target under the replacement's name.
  if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    return 0;
  }
  return errno == EINVAL || errno == ENOSYS ? ENOTSUP : errno;
}

bool LeadsElsewhere(const std::filesystem::path& path) {
  struct stat status {};
  // lstat does not follow the link; a failure gives false.
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace tarvo::common
