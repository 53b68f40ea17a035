// The about box of both programs: the program's icon beside its name and
// version, a line on what it is for, and OK.
#pragma once

#include <QDialog>
#include <QString>

namespace tarvo::controls {

// What a program says about itself, already in the language it shows.
struct AboutText {
  QString title;        // the window title, "Info über TarvoConfig"
  QString icon;         // resource path of the program icon
  QString icon_name;    // the icon's accessible name
  QString version;      // program name and version
  QString description;  // one line below the version; left out when empty
};

// Object names: the box "CAboutDlg", its labels "icon", "version" and
// "description", the button "ok".
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(const AboutText& text, QWidget* parent = nullptr);
};

}  // namespace tarvo::controls
