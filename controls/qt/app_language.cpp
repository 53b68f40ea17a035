#include "controls/qt/app_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarvo::controls {

QString ChooseLanguage(const QString& language_variable, const QString& locale_name) {
  const QString first = language_variable.section(QLatin1Char(':'), 0, 0).trimmed();
  const QString chosen = first.isEmpty() ? locale_name : first;
  return chosen.startsWith(QLatin1String("en"), Qt::CaseInsensitive) ? QStringLiteral("en")
                                                                     : QStringLiteral("de");
}

QString InstallTranslation(QCoreApplication& application) {
  QString language = ChooseLanguage(qEnvironmentVariable("LANGUAGE"), QLocale::system().name());
  auto* translator = new QTranslator(&application);
  if (language == QLatin1String("en")) {
    if (translator->load(QStringLiteral(":/i18n/tarvo_en.qm"))) {
      QCoreApplication::installTranslator(translator);
    }
  } else if (translator->load(QStringLiteral("qtbase_de"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // Our texts are German already; Qt's own (Yes/No, file dialogs, the edit
    // fields' menus) come from the catalogue the system installs for it.
    QCoreApplication::installTranslator(translator);
  }
  return language;
}

}  // namespace tarvo::controls
