#pragma once

// What both programs do before their first window: their names for the
// settings and the desktop, and a first reading of the command line that
// needs no window system, so that `--help` and `--version` answer over SSH
// and in scripts where no display is set.

#include <QString>
#include <functional>

class QCommandLineParser;

namespace tarvo::controls {

struct ProgramIdentity {
  QString name;          // "TarvoConfig": settings, help text, message box titles
  QString desktop_file;  // "de.velmar.TarvoConfig": ties the windows to the menu entry and its icon
  QString version;       // what --version prints
};

// Sets the application and organisation names, the version and the desktop
// file name. No display name is set: Qt would append it to every window
// title.
void SetProgramIdentity(const ProgramIdentity& identity);

// Reads the command line on a core application of its own, with the
// program's language installed and `define` adding the program's options.
// `--help`, `--version` and a command line that is not understood answer
// and end the process here, and so does a start without a display to open
// windows on (one line saying so, exit status 1); otherwise `parser` holds
// the options and arguments when it returns. Call before the QApplication
// is made.
void ReadCommandLine(int& argc, char** argv, QCommandLineParser& parser,
                     const std::function<void(QCommandLineParser&)>& define);

}  // namespace tarvo::controls
