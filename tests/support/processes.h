#pragma once

// Process ids for the cases about what a writer left behind: one whose
// process has ended, and one of another process that still runs.

#ifdef _WIN32
#include <string>
#include <vector>

#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarvo::test_support {

#ifdef _WIN32

namespace detail {

// A copy of this test program, started suspended so that it runs none of
// its own code: all it is here for is a process id.
inline PROCESS_INFORMATION StartSuspendedCopy() {
  PROCESS_INFORMATION process{};
  std::vector<wchar_t> program(MAX_PATH * 4);
  const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  if (length == 0 || length >= program.size()) {
    return process;
  }
  std::wstring command = L"\"" + std::wstring(program.data(), length) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (::CreateProcessW(program.data(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                       nullptr, &startup, &process) == FALSE) {
    process = PROCESS_INFORMATION{};
  }
  return process;
}

inline void EndAndForget(PROCESS_INFORMATION& process) {
  if (process.hProcess == nullptr) {
    return;
  }
  ::TerminateProcess(process.hProcess, 0);
  ::WaitForSingleObject(process.hProcess, 10000);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  process = PROCESS_INFORMATION{};
}

}  // namespace detail

// The id of a process that has ended, with no handle to it left open:
// Windows then no longer knows it. 0 when no process could be started.
inline long EndedProcessId() {
  PROCESS_INFORMATION process = detail::StartSuspendedCopy();
  const long id = static_cast<long>(process.dwProcessId);
  detail::EndAndForget(process);
  return id;
}

// Another process that runs as long as this object lives.
class OtherLiveProcess {
 public:
  OtherLiveProcess() : process_(detail::StartSuspendedCopy()) {}
  ~OtherLiveProcess() { detail::EndAndForget(process_); }
  OtherLiveProcess(const OtherLiveProcess&) = delete;
  OtherLiveProcess& operator=(const OtherLiveProcess&) = delete;

  // 0 when none could be started.
  long id() const { return static_cast<long>(process_.dwProcessId); }

 private:
  PROCESS_INFORMATION process_;
};

#else

// The id of a process that has ended (and been reaped).
inline long EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return child;
}

// Another process that runs as long as this object lives: the one that
// started the test, which waits for it.
class OtherLiveProcess {
 public:
  OtherLiveProcess() = default;
  OtherLiveProcess(const OtherLiveProcess&) = delete;
  OtherLiveProcess& operator=(const OtherLiveProcess&) = delete;

  long id() const { return static_cast<long>(::getppid()); }
};

#endif

}  // namespace tarvo::test_support
