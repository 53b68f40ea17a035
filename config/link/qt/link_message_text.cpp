#include "config/link/qt/link_message_text.h"

#include <QCoreApplication>

#include "config/link/link_messages.h"

namespace tarvo::link {

QString TranslatedMessage(std::string_view text) {
  const std::optional<MessageParts> parts = SplitMessage(text);
  if (!parts) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  QString translated = QCoreApplication::translate(kMessageContext, parts->source);
  // One replacement at a time would take a %2 inside the first part for a
  // placeholder: every part goes in in one pass.
  QStringList arguments;
  for (const std::string& argument : parts->arguments) {
    arguments << QString::fromStdString(argument);
  }
  switch (arguments.size()) {
    case 0:
      return translated;
    case 1:
      return translated.arg(arguments[0]);
    case 2:
      return translated.arg(arguments[0], arguments[1]);
    default:
      return translated.arg(arguments[0], arguments[1], arguments[2]);
  }
}

void TranslatingSink::ShowWarning(std::string_view text) {
  shown_.ShowWarning(TranslatedMessage(text).toStdString());
}

}  // namespace tarvo::link
