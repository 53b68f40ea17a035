#pragma once

// Runs a piece of a test as a user whom file permissions bind. Root ignores
// permission bits, so a test of what a read-only file or folder does would
// prove nothing when run as root: it runs in a child process that gives up
// root first.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

namespace tarvo::test_support {

// The user "nobody" on Debian.
inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

// The user a folder must belong to for `body` to work in it.
inline uid_t UnprivilegedUser() {
  return ::geteuid() == 0 ? kUnprivilegedUser : ::geteuid();
}
inline gid_t UnprivilegedGroup() {
  return ::geteuid() == 0 ? kUnprivilegedGroup : ::getegid();
}

struct UnprivilegedResult {
  bool ran = false;  // false: no unprivileged user could be had; `text` says why
  std::string text;  // what `body` answered: empty for success, else what went wrong
};

// Runs `body` in a child process as an unprivileged user (root switches to
// nobody first; anyone else stays who they are). The child shares nothing
// with the test but the file system, so `body` reports through its answer.
inline UnprivilegedResult RunUnprivileged(const std::function<std::string()>& body) {
  std::array<int, 2> pipe_fds{};
  if (::pipe(pipe_fds.data()) != 0) {
    return {false, "no pipe to the child process"};
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return {false, "fork failed"};
  }
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string answer;
    bool dropped = true;
    if (::geteuid() == 0) {
      dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedGroup) == 0 &&
                ::setuid(kUnprivilegedUser) == 0 && ::geteuid() != 0;
    }
    answer = dropped ? body() : std::string();
    const std::string message = (dropped ? "R" : "N") + answer;
    std::size_t done = 0;
    while (done < message.size()) {
      const ssize_t n = ::write(pipe_fds[1], message.data() + done, message.size() - done);
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string message;
  std::array<char, 512> buffer{};
  ssize_t n = 0;
  while ((n = ::read(pipe_fds[0], buffer.data(), buffer.size())) > 0) {
    message.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (message.empty() || !WIFEXITED(status)) {
    return {true, "the child process ended without an answer"};
  }
  if (message.front() == 'N') {
    return {false, "cannot switch from root to user nobody (" + std::to_string(kUnprivilegedUser) + ")"};
  }
  return {true, message.substr(1)};
}

}  // namespace tarvo::test_support
