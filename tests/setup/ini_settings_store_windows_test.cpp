// tarvoctl's settings file on Windows: in the roaming application data,
// and two writers at once, each a program of its own started beside the
// test (setup_settings_writer.exe), since Windows has no fork.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "setup/ini_settings_test_support.h"
#include "setup/settings.h"
#include "setup/store/ini_settings_store.h"
#include "support/environment_guard.h"

namespace tarvo::setup {
namespace {

namespace fs = std::filesystem;
using test::IniSettingsTest;

TEST(IniSettingsPathTest, TheUsersRoamingFolderOrNone) {
  test_support::EnvironmentGuard environment;
  environment.Set("APPDATA", "C:\\Users\\engineer\\AppData\\Roaming");
  EXPECT_EQ(IniSettingsStore::DefaultPath(),
            "C:\\Users\\engineer\\AppData\\Roaming\\Velmar\\TarvoSetup.conf");
  // Not an absolute path: no settings file in a folder of the current drive.
  environment.Set("APPDATA", "AppData");
  EXPECT_EQ(IniSettingsStore::DefaultPath(), "");
  IniSettingsStore nowhere(IniSettingsStore::DefaultPath());
  EXPECT_EQ(StoreSpeed(nowhere, 4800), -1);
}

// setup_settings_writer.exe storing `count` numbers under `letter` once
// `event` is set.
class Writer {
 public:
  Writer(const std::string& file, char letter, int count, const std::string& event) {
    wchar_t own[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    const fs::path program = fs::path(own).parent_path() / "setup_settings_writer.exe";
    std::wstring command = L"\"" + program.wstring() + L"\" \"" + fs::path(file).wstring() + L"\" " +
                           std::wstring(1, static_cast<wchar_t>(letter)) + L" " + std::to_wstring(count) +
                           L" " + fs::path(event).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &process_) == FALSE) {
      ADD_FAILURE() << "cannot start " << program << ": " << ::GetLastError();
    }
  }
  ~Writer() {
    if (process_.hProcess != nullptr) {
      ::TerminateProcess(process_.hProcess, 3);
      ::CloseHandle(process_.hThread);
      ::CloseHandle(process_.hProcess);
    }
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The writer's exit status once it ended within `ms`; -1 when it did not.
  int Finish(DWORD ms) {
    DWORD status = 0;
    if (process_.hProcess == nullptr || ::WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0 ||
        ::GetExitCodeProcess(process_.hProcess, &status) == FALSE) {
      return -1;
    }
    return static_cast<int>(status);
  }

 private:
  PROCESS_INFORMATION process_{};
};

// Two tarvoctl runs storing at the same moment lose neither's values.
TEST_F(IniSettingsTest, TwoProcessesWritingAtOnceLoseNoUpdate) {
  constexpr int kWritesEach = 40;
  const std::string event = "tarvo-settings-writers-" + std::to_string(::GetCurrentProcessId());
  HANDLE go = ::CreateEventA(nullptr, TRUE, FALSE, event.c_str());
  ASSERT_NE(go, nullptr);
  {
    Writer first(path_, 'A', kWritesEach, event);
    Writer second(path_, 'B', kWritesEach, event);
    ::SetEvent(go);
    EXPECT_EQ(first.Finish(60000), 0);
    EXPECT_EQ(second.Finish(60000), 0);
  }
  ::CloseHandle(go);
  EXPECT_EQ(test::LostValues(path_, {'A', 'B'}, kWritesEach), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(path_ + ".lock"));
}

}  // namespace
}  // namespace tarvo::setup
