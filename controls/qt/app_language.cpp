#include "controls/qt/app_language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace tarvo::controls {

QString ChooseLanguage(const QString& language_variable, const QString& locale_name) {
  const QString first = language_variable.section(QLatin1Char(':'), 0, 0).trimmed();
  const QString chosen = first.isEmpty() ? locale_name : first;
  return chosen.startsWith(QLatin1String("en"), Qt::CaseInsensitive) ? QStringLiteral("en") : QStringLiteral("de");
}

QString InstallTranslation(QCoreApplication& application) {
  const QString language =
      ChooseLanguage(qEnvironmentVariable("LANGUAGE"), QLocale::system().name());
  if (language == QLatin1String("en")) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral(":/i18n/tarvo_en.qm"))) {
      QCoreApplication::installTranslator(translator);
    }
  }
  return language;
}

}  // namespace tarvo::controls
