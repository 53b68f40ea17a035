// A second tarvoctl storing settings, for the Windows case of two writers:
// setup_settings_writer FILE LETTER COUNT EVENT waits for the named event
// (so that both writers start together), then stores the numbers
// LETTER0 = 0 ... LETTER<COUNT-1> = COUNT-1 one write at a time. Exit status
// 0 when every write succeeded, 1 when one failed, 2 on bad arguments or
// when the event never came.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "setup/store/ini_settings_store.h"
#include "setup/two_writers.h"

int main(int argc, char** argv) {
  if (argc != 5 || argv[2][0] == '\0') {
    std::fputs("usage: setup_settings_writer FILE LETTER COUNT EVENT\n", stderr);
    return 2;
  }
  HANDLE go = ::OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
  if (go == nullptr || ::WaitForSingleObject(go, 10000) != WAIT_OBJECT_0) {
    std::fputs("setup_settings_writer: no start signal\n", stderr);
    return 2;
  }
  ::CloseHandle(go);
  const int count = std::atoi(argv[3]);
  const int failures =
      tarvo::setup::test::StoreNumbers<tarvo::setup::IniSettingsStore>(argv[1], argv[2][0], count);
  if (failures > 0) {
    std::fprintf(stderr, "setup_settings_writer: %d of %d writes failed\n", failures, count);
  }
  return failures == 0 ? 0 : 1;
}
