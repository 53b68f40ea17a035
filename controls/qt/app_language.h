#pragma once

// The language of a program's texts: English for an English locale, German
// (the texts' own language) for every other; LANGUAGE, when set, decides
// before the locale, as it does for every other program on the desktop.

#include <QString>

class QCoreApplication;

namespace tarvo::controls {

// "en" or "de" for a LANGUAGE value (may be empty, may list several
// languages separated by ":") and a locale name such as "de_AT".
QString ChooseLanguage(const QString& language_variable, const QString& locale_name);

// Installs the English translation when ChooseLanguage picks English, else
// Qt's own German catalogue (qtbase_de, from the system's Qt translations)
// for the buttons and dialogs Qt draws. Answers the language chosen.
QString InstallTranslation(QCoreApplication& application);

}  // namespace tarvo::controls
