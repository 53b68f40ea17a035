#include "controls/qt/program_start.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "controls/graphical_session.h"
#include "controls/qt/app_language.h"

namespace tarvo::controls {

void SetProgramIdentity(const ProgramIdentity& identity) {
  QCoreApplication::setApplicationName(identity.name);
  QCoreApplication::setOrganizationName(QStringLiteral("Velmar"));
  QCoreApplication::setApplicationVersion(identity.version);
  // Wayland asks for it to find the menu entry's icon.
  QGuiApplication::setDesktopFileName(identity.desktop_file);
}

void ReadCommandLine(int& argc, char** argv, QCommandLineParser& parser,
                     const std::function<void(QCommandLineParser&)>& define) {
  // A QApplication connects to the display in its constructor and aborts
  // without one; a core application never does.
  QCoreApplication core(argc, argv);
  InstallTranslation(core);
  parser.addHelpOption();
  parser.addVersionOption();
  define(parser);
  parser.process(core);
  if (!CanOpenWindows(qEnvironmentVariable("DISPLAY").toStdString(),
                      qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
                      qEnvironmentVariable("QT_QPA_PLATFORM").toStdString())) {
    // One line in the program's language instead of Qt's abort.
    const QString text = QCoreApplication::translate(
                             "tarvo::controls::ProgramStart",
                             "%1 braucht eine grafische Sitzung (X11 oder Wayland), hier ist keine Anzeige "
                             "gesetzt. Über SSH: ssh -X; ohne Fenster: tarvoctl --help; %1 --help nennt die "
                             "Optionen.")
                             .arg(QCoreApplication::applicationName());
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
    std::exit(1);  // as parser.process() ends the process for --help
  }
}

}  // namespace tarvo::controls
