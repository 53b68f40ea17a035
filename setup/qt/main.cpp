// TarvoSetup: assigns functions to the encoder's LEDs, relays and switching
// inputs, keeps them in files, sends them over a serial port and finds the
// encoder's serial speed.

#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

#include "common/qt/settings_store.h"
#include "controls/qt/app_language.h"
#include "setup/qt/setup_main_dlg.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TarvoSetup"));
  QApplication::setApplicationDisplayName(QStringLiteral("TarvoSetup"));
  QApplication::setOrganizationName(QStringLiteral("Velmar"));
  QApplication::setApplicationVersion(QStringLiteral(TARVO_VERSION_TEXT));
  // Ties the windows to the installed menu entry and its icon (Wayland asks for it).
  QGuiApplication::setDesktopFileName(QStringLiteral("de.velmar.TarvoSetup"));
  tarvo::controls::InstallTranslation(application);

  QCommandLineParser parser;
  parser.setApplicationDescription(QApplication::translate(
      "main", "Funktionen der LEDs, Relais und Schalteingänge von Tarvo FM-Stereo-Encodern zuordnen und senden."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.process(application);

  // The port settings, shared with tarvoctl.
  tarvo::setup::QtSettingsStore store(tarvo::setup::QtSettingsStore::DefaultPath());

  tarvo::setup::SetupWindowOptions options;
  options.store = &store;
  std::error_code error;
  options.working_directory = std::filesystem::current_path(error);
  if (error) {
    options.working_directory = ".";
  }
  options.data_folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();

  tarvo::setup::COrvelSetupDlg window(options);
  window.show();
  return QApplication::exec();
}
