// The connection locks' Windows side: a lock another process holds (a
// second program started with its input and output on pipes, since Windows
// has no fork), and the lock a COM name takes.
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "config/link/connection_lock.h"
#include "config/link/lock_file.h"
#include "second_process_lock.h"
#include "support/temporary_folder.h"

namespace tarvo::link {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadFile;
using test_support::TemporaryFolder;

// link_lock_holder.exe beside this test program, holding `name` in `folder`
// until told to give it back.
class Holder {
 public:
  Holder(const fs::path& folder, const std::string& name) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in = nullptr;
    HANDLE child_out = nullptr;
    if (::CreatePipe(&child_in, &to_child_, &inherited, 0) == FALSE ||
        ::CreatePipe(&from_child_, &child_out, &inherited, 0) == FALSE) {
      ADD_FAILURE() << "no pipes to the holder: " << ::GetLastError();
      return;
    }
    // Our ends stay ours: a child holding one would keep its own pipe open.
    ::SetHandleInformation(to_child_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(from_child_, HANDLE_FLAG_INHERIT, 0);
    wchar_t own[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    const fs::path program = fs::path(own).parent_path() / "link_lock_holder.exe";
    std::wstring command =
        L"\"" + program.wstring() + L"\" \"" + folder.wstring() + L"\" " + fs::path(name).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    if (::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &process_) == FALSE) {
      ADD_FAILURE() << "cannot start " << program << ": " << ::GetLastError();
    }
    ::CloseHandle(child_in);
    ::CloseHandle(child_out);
  }
  ~Holder() {
    Release();
    if (process_.hProcess != nullptr) {
      if (::WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the holder did not end";
        ::TerminateProcess(process_.hProcess, 1);
      }
      ::CloseHandle(process_.hThread);
      ::CloseHandle(process_.hProcess);
    }
    for (HANDLE pipe : {to_child_, from_child_}) {
      if (pipe != nullptr) {
        ::CloseHandle(pipe);
      }
    }
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // The holder answers at once; the read ends when it writes or ends.
  char WaitHeld() {
    char held = 0;
    DWORD got = 0;
    return from_child_ != nullptr && ::ReadFile(from_child_, &held, 1, &got, nullptr) != FALSE && got == 1
               ? held
               : 0;
  }
  void Release() {
    if (to_child_ != nullptr) {
      const char go = 'G';
      DWORD written = 0;
      ::WriteFile(to_child_, &go, 1, &written, nullptr);
      ::CloseHandle(to_child_);
      to_child_ = nullptr;
    }
  }
  int pid() const { return static_cast<int>(process_.dwProcessId); }

 private:
  HANDLE to_child_ = nullptr;
  HANDLE from_child_ = nullptr;
  PROCESS_INFORMATION process_{};
};

TEST(ConnectionLock, SecondProcessWaitsItsTurnOrFailsAtOnceWithoutWait) {
  test::ExpectTurnsWithASecondProcess<Holder>("link_lock_holder");
}

// A COM name is the device itself on Windows: each port its own lock.
TEST(ConnectionLockNames, EachComNameIsItsOwnLock) {
  EXPECT_EQ(LockNameOf({"COM6", "", "", 3, 1}), "LCK..COM6");
  EXPECT_EQ(LockNameOf({"COM12", "", "", 3, 1}), "LCK..COM12");
}

}  // namespace
}  // namespace tarvo::link
