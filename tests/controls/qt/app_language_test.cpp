// Which language the windows speak.
#include "controls/qt/app_language.h"

#include <gtest/gtest.h>

namespace tarvo::controls {
namespace {

TEST(Language, EnglishOnlyForEnglishLanguageOrLocale) {
  struct Row {
    const char* language_variable;
    const char* locale;
    const char* chosen;
  };
  const Row rows[] = {
      {"", "de_DE", "de"},      {"", "en_US", "en"},   {"", "fr_FR", "de"},
      {"", "C", "de"},          {"en", "de_DE", "en"}, {"en_GB:de", "de_DE", "en"},
      {"de:en", "en_US", "de"}, {"fr", "en_US", "de"}, {":", "en_US", "en"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ChooseLanguage(QString::fromLatin1(row.language_variable), QString::fromLatin1(row.locale)),
              QString::fromLatin1(row.chosen))
        << row.language_variable << " / " << row.locale;
  }
}

}  // namespace
}  // namespace tarvo::controls
