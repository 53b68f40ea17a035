// Entry point of the window tests: a QApplication on the offscreen platform
// (unless the caller chose another), German texts as the programs start with,
// a configuration folder of its own, and GoogleTest on top.
#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Settings and port folders a test writes stay in a folder of its own,
  // never the user's.
  QTemporaryDir config_home;
  qputenv("XDG_CONFIG_HOME", config_home.path().toLocal8Bit());
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
