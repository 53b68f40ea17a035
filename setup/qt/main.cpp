// TarvoSetup: assigns functions to the encoder's LEDs, relays and switching
// inputs, keeps them in files, sends them over a serial port and finds the
// encoder's serial speed.

#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "controls/qt/app_language.h"
#include "controls/qt/program_start.h"
#include "setup/qt/setup_main_dlg.h"
#include "setup/store/qt/settings_store.h"

int main(int argc, char** argv) {
  tarvo::controls::SetProgramIdentity({QStringLiteral("TarvoSetup"), QStringLiteral("de.velmar.TarvoSetup"),
                                       QStringLiteral(TARVO_VERSION_TEXT)});
  QCommandLineParser parser;
  tarvo::controls::ReadCommandLine(argc, argv, parser, [](QCommandLineParser& options) {
    options.setApplicationDescription(QCoreApplication::translate(
        "main",
        "Funktionen der LEDs, Relais und Schalteingänge von Tarvo FM-Stereo-Encodern zuordnen und senden."));
  });

  QApplication application(argc, argv);
  tarvo::controls::InstallTranslation(application);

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
