// TarvoConfig: the location database of a site's encoders, their presets and
// settings, read from and written to the encoders.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "config/database/location_database.h"
#include "config/shell/qt/config_main_dlg.h"
#include "controls/qt/app_language.h"
#include "controls/qt/program_start.h"

namespace {

bool HoldsDatabase(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder / tarvo::database::kLocationDataFolder, error);
}

// The folder given, else the working directory when it holds a database,
// else the folder used last, else the working directory.
std::filesystem::path DatabaseFolder(const QStringList& arguments) {
  if (!arguments.isEmpty()) {
    return arguments.front().toStdString();
  }
  if (HoldsDatabase(".")) {
    return ".";
  }
  const QString last = QSettings(QStringLiteral("Velmar"), QStringLiteral("TarvoConfig"))
                           .value(QStringLiteral("Database/folder"))
                           .toString();
  if (!last.isEmpty() && HoldsDatabase(last.toStdString())) {
    return last.toStdString();
  }
  return ".";
}

// Ends the event loop after the first paint of the window it watches.
class FirstPaintQuit : public QObject {
 public:
  explicit FirstPaintQuit(bool active) : active_(active) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (active_ && event->type() == QEvent::Paint) {
      active_ = false;
      QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool active_;
};

}  // namespace

int main(int argc, char** argv) {
  tarvo::controls::SetProgramIdentity({QStringLiteral("TarvoConfig"), QStringLiteral("de.velmar.TarvoConfig"),
                                       QStringLiteral(TARVO_VERSION_TEXT)});
  // For the start-up benchmark: the process ends as soon as the main window
  // has been painted once.
  QCommandLineOption quit_after_paint(QStringLiteral("quit-after-first-paint"));
  quit_after_paint.setFlags(QCommandLineOption::HiddenFromHelp);
  QCommandLineOption overview(QStringLiteral("overview"),
                              QCoreApplication::translate("main", "Öffnet auch die Encoder-Übersicht."));
  QCommandLineParser parser;
  tarvo::controls::ReadCommandLine(
      argc, argv, parser, [&quit_after_paint, &overview](QCommandLineParser& options) {
        options.setApplicationDescription(QCoreApplication::translate(
            "main", "Konfiguration von Tarvo FM-Stereo-Encodern: Standorte, Encoder und ihre Presets."));
        options.addPositionalArgument(
            QStringLiteral("FOLDER"),
            QCoreApplication::translate("main", "Ordner mit der Datenbank LocationData."),
            QStringLiteral("[FOLDER]"));
        options.addOption(quit_after_paint);
        options.addOption(overview);
      });

  QApplication application(argc, argv);
  tarvo::controls::InstallTranslation(application);
  tarvo::shell::MainWindowOptions options;
  options.folder = DatabaseFolder(parser.positionalArguments());
  tarvo::shell::ConfigMainDlg window(options);
  FirstPaintQuit quit(parser.isSet(quit_after_paint));
  window.installEventFilter(&quit);
  window.show();
  if (parser.isSet(overview)) {
    window.ShowOverview();
  }
  return QApplication::exec();
}
