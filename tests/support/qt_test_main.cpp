// Entry point of the window tests: a QApplication on the offscreen platform
// (unless the caller chose another), German texts as the programs start with,
// a configuration folder of its own, and GoogleTest on top.
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
// Debian's Qt is not built with ThreadSanitizer: its futex-based locks, its
// atomics and the raster painter's thread pool are invisible to it, so every
// hand-over through Qt's event queue would look like a race. Reports with a
// Qt frame on the stack are dropped; races between our own threads outside
// Qt are still reported.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\n"
         "race:libQt6Gui.so\n"
         "race:libQt6Widgets.so\n"
         "deadlock:libQt6Core.so\n";
}
#endif

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Settings and port folders a test writes stay in a folder of its own,
  // never the user's.
  QTemporaryDir config_home;
  qputenv("XDG_CONFIG_HOME", config_home.path().toLocal8Bit());
  // Nor does a test take a connection lock in the machine's /run/lock.
  QTemporaryDir lock_folder;
  if (qEnvironmentVariableIsEmpty("TARVO_LOCK_DIR")) {
    qputenv("TARVO_LOCK_DIR", lock_folder.path().toLocal8Bit());
  }
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
