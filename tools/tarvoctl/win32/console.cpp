#include <atomic>
#include <cstdio>
#include <stop_token>

#include <fcntl.h>

#include <io.h>
#include <windows.h>

#include "tools/tarvoctl/console_platform.h"
#include "tools/tarvoctl/fleet_console.h"

namespace tarvo::ctl {
namespace {

constexpr size_t kDefaultWidth = 80;
// The statuses a shell on Linux reports for a command that SIGINT or
// SIGTERM ended: scripts test for them whatever the system.
constexpr int kInterruptStatus = 128 + 2;
constexpr int kTerminateStatus = 128 + 15;

std::atomic<bool> g_interrupted{false};
std::atomic<int> g_status{0};

// Never destroyed: the handler's thread may still use it while the process ends.
std::stop_source& LinkStop() {
  static auto* const source = new std::stop_source;
  return *source;
}

// The system calls it on a thread of its own, so unlike a signal handler it
// may stop the links' token directly. The second event is left to the
// system's handler, which ends the process, as the second Ctrl+C does on Linux.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (g_interrupted.load()) {
    return FALSE;
  }
  int none = 0;
  g_status.compare_exchange_strong(none, event == CTRL_C_EVENT ? kInterruptStatus : kTerminateStatus);
  g_interrupted.store(true);
  LinkStop().request_stop();
  return TRUE;
}

// The German texts are UTF-8 bytes; the console shows them as such only
// when told so, and the progress line's \r and ESC[K need its terminal
// sequences switched on. The output is the same bytes as on Linux, line
// ends included, for the scripts that read it. Done before main, since
// every command writes.
const bool g_console_prepared = [] {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
  for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = ::GetStdHandle(stream);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != FALSE) {
      ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
  }
  return true;
}();

}  // namespace

size_t TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info) != FALSE) {
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns > 0) {
      return static_cast<size_t>(columns);
    }
  }
  return kDefaultWidth;
}

bool StderrIsTerminal() {
  // A console answers its mode; a file or pipe (or NUL) does not.
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

const std::atomic<bool>& CatchInterrupt() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  return g_interrupted;
}

std::stop_token InterruptToken() {
  return LinkStop().get_token();
}

int InterruptExitStatus() {
  return g_status.load();
}

}  // namespace tarvo::ctl
