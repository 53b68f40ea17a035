#include "config/link/lock_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/link/connection_lock.h"

namespace tarvo::link {

namespace {

// The PID written in a lock file: text (the UUCP form) or, as some old
// programs wrote it, a binary int; 0 when there is none.
int ReadPid(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return 0;
  }
  char buffer[32] = {};
  ssize_t count = 0;
  do {
    count = ::read(fd, buffer, sizeof buffer - 1);
  } while (count < 0 && errno == EINTR);
  ::close(fd);
  if (count <= 0) {
    return 0;
  }
  if (const int pid = PidInLockText(std::string_view(buffer, static_cast<std::size_t>(count))); pid > 0) {
    return pid;
  }
  if (count == sizeof(int)) {
    int binary = 0;
    std::copy(buffer, buffer + sizeof(int), reinterpret_cast<char*>(&binary));
    return binary > 0 ? binary : 0;
  }
  return 0;
}

bool Running(int pid) {
  // EPERM: it runs, as another user.
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool WriteAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, text, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    text += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int OwnPid() {
  return static_cast<int>(::getpid());
}

LockAttempt TryLockFile(const std::filesystem::path& file) {
  LockAttempt attempt;
  // Two rounds: a stale file found in the first is removed for the second.
  for (int round = 0; round < 2; ++round) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      // Readable by all so another user's program can tell who holds it.
      ::fchmod(fd, 0644);
      char text[16] = {};
      const int length = std::snprintf(text, sizeof text, "%10d\n", OwnPid());
      const bool written = WriteAll(fd, text, static_cast<std::size_t>(length));
      ::close(fd);
      if (!written) {
        attempt.error = errno;
        ::unlink(file.c_str());
        attempt.state = LockAttempt::State::kFolderUnusable;
        return attempt;
      }
      attempt.state = LockAttempt::State::kTaken;
      return attempt;
    }
    if (errno != EEXIST) {
      attempt.error = errno;
      attempt.state = LockAttempt::State::kFolderUnusable;
      return attempt;
    }
    const int holder = ReadPid(file);
    if (holder == OwnPid() || Running(holder)) {
      attempt.state = LockAttempt::State::kHeldByOther;
      attempt.holder_pid = holder;
      return attempt;
    }
    if (holder == 0) {
      // Being written this very moment, or left empty by a crash: only a
      // file some seconds old counts as stale. One that is gone was
      // released since the create was refused; its holder may already be
      // making it again, so it is created again, never removed.
      struct stat status {};
      if (::lstat(file.c_str(), &status) != 0 && errno == ENOENT) {
        continue;
      }
      if (::time(nullptr) - status.st_mtime < 5) {
        attempt.state = LockAttempt::State::kHeldByOther;
        return attempt;
      }
    }
    // Stale: its process is gone.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
      attempt.error = errno;
      attempt.state = LockAttempt::State::kHeldByOther;
      attempt.holder_pid = holder;
      return attempt;
    }
  }
  attempt.state = LockAttempt::State::kHeldByOther;
  return attempt;
}

void ReleaseLockFile(const std::filesystem::path& file) {
  if (ReadPid(file) == OwnPid()) {
    ::unlink(file.c_str());
  }
}

std::string ProgramName(int pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::filesystem::path SystemLockFolder() {
  return std::filesystem::path(kDefaultLockFolder);
}

}  // namespace tarvo::link
