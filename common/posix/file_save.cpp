// Saving as create-or-truncate would, on the kernel's own calls.
#include "common/file_save.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/leftovers.h"
#include "common/posix/file_descriptor.h"
#include "common/posix/write_all.h"

namespace tarvo::common {
namespace {

namespace fs = std::filesystem;

// Links followed before giving up, as the kernel's own limit for a path.
constexpr int kMaxLinksFollowed = 40;
// Names tried for a temporary file before giving up on the folder.
constexpr int kTemporaryNameAttempts = 16;

std::atomic<unsigned> temporary_file_counter{0};

// The file a chain of symbolic links ends at; the path itself when it is no
// link. A dangling link gives the missing file it names, which a
// create-or-truncate open would create. Nothing for a loop.
std::optional<fs::path> FollowLinks(fs::path path) {
  for (int followed = 0; followed < kMaxLinksFollowed; ++followed) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
      return path;
    }
    const fs::path target = fs::read_symlink(path, error);
    if (error) {
      return std::nullopt;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return std::nullopt;
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

bool MayWrite(const fs::path& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool MayCreateIn(const fs::path& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// A fresh name in the same folder, so the rename stays on one file system.
// Created with O_EXCL: a leftover of a crashed run is never reused.
FileDescriptor CreateTemporaryBeside(const fs::path& path, fs::path& temporary) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = path;
    temporary.replace_filename(TemporaryName(path.filename().string(), temporary_file_counter.fetch_add(1)));
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.valid() || errno != EEXIST) {
      return fd;
    }
  }
  return FileDescriptor(-1);
}

bool ReplaceThroughTemporary(const fs::path& path, const struct stat* existing,
                             std::span<const std::uint8_t> bytes) {
  RemoveLeftovers(FolderOf(path));
  fs::path temporary;
  FileDescriptor fd = CreateTemporaryBeside(path, temporary);
  if (!fd.valid()) {
    return false;
  }
  const bool mode_kept = existing == nullptr || ::fchmod(fd.get(), existing->st_mode & 07777) == 0;
  const bool written = mode_kept && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  const bool closed = fd.Close();
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncFolder(FolderOf(path));
  return true;
}

bool WriteInPlace(const fs::path& path, bool plain_file, std::span<const std::uint8_t> bytes) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!fd.valid()) {
    return false;
  }
  // A terminal or pipe cannot be flushed to a disk; that is no failure.
  const bool written = WriteAll(fd.get(), bytes) && (!plain_file || ::fsync(fd.get()) == 0);
  return fd.Close() && written;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileStart(const fs::path& path, std::size_t max_bytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(max_bytes);
  std::size_t filled = 0;
  while (filled < max_bytes) {
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, max_bytes - filled);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

bool SaveFile(const fs::path& requested, std::span<const std::uint8_t> bytes) {
  const auto path = FollowLinks(requested);
  if (!path || path->empty()) {
    return false;
  }
  const fs::path folder = FolderOf(*path);
  struct stat existing {};
  if (::stat(path->c_str(), &existing) != 0) {
    // Only a missing file may be created; any other failure (a missing
    // folder, a folder we may not search) fails the open as well.
    return errno == ENOENT && MayCreateIn(folder) && ReplaceThroughTemporary(*path, nullptr, bytes);
  }
  if (S_ISDIR(existing.st_mode) || !MayWrite(*path)) {
    return false;
  }
  const bool plain_file = S_ISREG(existing.st_mode);
  // A new file would belong to us, not to the file's owner, and would leave
  // other hard links with the old content.
  const bool shared = existing.st_nlink > 1 || existing.st_uid != ::geteuid();
  if (!plain_file || shared || !MayCreateIn(folder)) {
    return WriteInPlace(*path, plain_file, bytes);
  }
  return ReplaceThroughTemporary(*path, &existing, bytes);
}

}  // namespace tarvo::common
