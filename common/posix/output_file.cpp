/*
 * Writes a whole output so that its path holds either the old content or the new, never half of
 * one. The bytes go to a temporary file in the same folder, are synced and then renamed over the
 * target. Terminals and pipes are written directly, also through a link, while other links are
 * refused. Success is an empty string, failure a text for the user.
 */
#include "common/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_save.h"
#include "common/leftovers.h"
#include "common/posix/write_all.h"

namespace tarvo::common {
namespace {

namespace fs = std::filesystem;

// Only a name already taken leads to another try; any other error ends the search.
constexpr int kTemporaryNameAttempts = 16;
// Shared by all threads, so two saves at once draw different numbers.
std::atomic<unsigned> output_counter{0};

std::string ErrorText(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);  // the GNU variant: answers the text
}

std::string Refused(const fs::path& path, std::string_view reason) {
  return SaveFailureText(path.string()) + " ( " + std::string(reason) + " )";
}

// A terminal or pipe: there is nothing to replace and nothing to tear.
std::string WriteToDevice(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return Refused(path, ErrorText(errno));
  }
  const bool written = WriteAll(fd, bytes);
  // Kept before close() can overwrite errno; if only the close fails, its own errno is reported.
  const int error = errno;
  const bool closed = ::close(fd) == 0;
  return written && closed ? std::string() : Refused(path, ErrorText(written ? errno : error));
}

}  // namespace

std::string SaveOutputFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  if (path.empty() || !path.has_filename()) {
    return Refused(path, ErrorText(EISDIR));
  }
  // lstat, not stat, so that a link is seen as itself and not as what it leads to.
  struct stat named {};
  const bool exists = ::lstat(path.c_str(), &named) == 0;
  if (!exists && errno != ENOENT) {
    return Refused(path, ErrorText(errno));
  }
  if (exists && S_ISLNK(named.st_mode)) {
    struct stat reached {};
    if (::stat(path.c_str(), &reached) == 0 && (S_ISCHR(reached.st_mode) || S_ISFIFO(reached.st_mode))) {
      return WriteToDevice(path, bytes);
    }
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    return Refused(path, "symbolischer Link auf '" + target.string() + "'; nicht überschrieben");
  }
  if (exists && (S_ISCHR(named.st_mode) || S_ISFIFO(named.st_mode))) {
    return WriteToDevice(path, bytes);
  }
  if (exists && !S_ISREG(named.st_mode)) {
    return Refused(path, ErrorText(S_ISDIR(named.st_mode) ? EISDIR : EINVAL));
  }
  // A bare name such as "out.json" has no parent path and means the current folder.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Creating and renaming need write and search permission on the folder, whatever the old file's
  // own bits say.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    return Refused(path, error == ENOENT || error == ENOTDIR
                             ? "Ordner nicht vorhanden"
                             : "Ordner nicht beschreibbar: " + ErrorText(error));
  }
  RemoveLeftovers(folder);
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
    temporary = folder / TemporaryName(path.filename().string(), output_counter.fetch_add(1));
    // O_EXCL fails on an existing name rather than opening someone else's file.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    return Refused(path, ErrorText(errno));
  }
  // A replaced file keeps its permission bits (a metrics file the collector
  // must read, say).
  bool written = !exists || ::fchmod(fd, named.st_mode & 07777) == 0;
  // Synced before the rename; otherwise a crash could leave the final name on incomplete data.
  written = written && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = written ? 0 : errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return Refused(path, ErrorText(error));
  }
  // Syncing the folder is what puts the new name itself on disk.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);  // best effort: the rename itself has happened
    ::close(folder_fd);
  }
  return {};
}

}  // namespace tarvo::common
