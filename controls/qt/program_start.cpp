#include "controls/qt/program_start.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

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
}

}  // namespace tarvo::controls
