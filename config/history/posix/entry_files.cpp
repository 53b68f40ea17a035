/*
 * Carries out the history's file steps with POSIX calls and answers 0 or the errno value of the
 * step that failed. New content is synced to disk before success is reported, and a rename either
 * refuses or allows replacing its target. No state is kept between calls.
 */
#include "config/history/entry_files.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/posix/file_descriptor.h"
#include "common/posix/write_all.h"

namespace tarvo::history::files {

namespace {

using common::FileDescriptor;

// Records are no secret, but whose encoders were touched when is nobody
// else's business.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

}  // namespace

std::string ErrorText(int error) {
  char buffer[256];
  // The text may lie outside `buffer`, so the returned pointer is the one to copy.
  return ::strerror_r(error, buffer, sizeof buffer);  // the GNU variant: answers the text
}

int WriteNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode));
  // O_EXCL fails on an existing name, and returning here, ahead of the unlink, leaves that file
  // untouched.
  if (fd.get() < 0) {
    return errno;
  }
  // Closing is checked too: some file systems report a failed write only then.
  if (!common::WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.Close()) {
    // Saved first because unlink may overwrite errno.
    const int error = errno;
    ::unlink(file.c_str());
    return error;
  }
  return 0;
}

// Where the file system has no rename that refuses to replace, a hard link
// does the same.
int RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // These two mean that the flag or the call is not supported; another error, such as EEXIST, is
  // the real answer.
  if (errno != EINVAL && errno != ENOSYS) {
    return errno;
  }
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno;
  }
  ::unlink(from.c_str());
  return 0;
}

int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RemoveFile(const std::filesystem::path& file) {
  return ::unlink(file.c_str()) == 0 ? 0 : errno;
}

void SyncFolder(const std::filesystem::path& folder) {
  common::SyncFolder(folder);
}

PathStatus StatusOf(const std::filesystem::path& at, bool follow_links) {
  PathStatus result;
  struct stat status {};
  // Unfollowed, a link to a folder gives `link` true and `folder` false; followed, its target is
  // described and `link` stays false.
  if ((follow_links ? ::stat(at.c_str(), &status) : ::lstat(at.c_str(), &status)) != 0) {
    result.error = errno;
    return result;
  }
  result.folder = S_ISDIR(status.st_mode);
  result.link = S_ISLNK(status.st_mode);
  return result;
}

int MakeFolder(const std::filesystem::path& folder) {
  return ::mkdir(folder.c_str(), kFolderMode) == 0 ? 0 : errno;
}

}  // namespace tarvo::history::files
