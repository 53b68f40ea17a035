#include "config/link/link_messages.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "comlink/port_access.h"

// Marks the source texts for the translation tools without Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace tarvo::link {

namespace {

std::string Hex2(int value) {
  char digits[16] = {};
  std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(value));
  return digits;
}

}  // namespace

std::string TimeoutText() {
  return "Keine Antwort vom Gerät ( Timeout )!";
}

std::string WrongAnswerText(int received, int expected) {
  return "Falsche Antwort vom Gerät ( " + Hex2(received) + " anstatt " + Hex2(expected) + " ).";
}

std::string DamagedAnswerText() {
  return "Fehlerhafte Antwort vom Gerät ( CRC )!";
}

std::string RefusedText(int code) {
  return "Gerät meldet Fehler ( Code " + std::to_string(code) + " )!";
}

std::string NoConnectionText(std::string_view host_name, std::string_view dotted_address, int port) {
  std::string text = "Keine Verbindung zu '";
  text.append(host_name).append("/").append(dotted_address).append("' auf Port '");
  text.append(std::to_string(port)).append("'!");
  return text;
}

std::string CannotOpenText(std::string_view port_name) {
  std::string text = "'";
  text.append(port_name).append("' kann nicht geöffnet werden");
  // Asked now, right after the open failed: a device that is there but
  // refuses this user, or that another program holds, gets the reason.
  text.append(comlink::PortRefusalNote(port_name)).append("!");
  return text;
}

namespace {

// Every message of this module as the catalogue knows it. A port's refusal
// note (from the serial library) is part of the pattern, so the whole
// sentence is translated in one piece; the longer patterns come first.
constexpr std::array kMessagePatterns = {
    QT_TRANSLATE_NOOP("LinkMessages", "Keine Antwort vom Gerät ( Timeout )!"),
    QT_TRANSLATE_NOOP("LinkMessages", "Falsche Antwort vom Gerät ( %1 anstatt %2 )."),
    QT_TRANSLATE_NOOP("LinkMessages", "Fehlerhafte Antwort vom Gerät ( CRC )!"),
    QT_TRANSLATE_NOOP("LinkMessages", "Gerät meldet Fehler ( Code %1 )!"),
    QT_TRANSLATE_NOOP("LinkMessages", "Keine Verbindung zu '%1/%2' auf Port '%3'!"),
    QT_TRANSLATE_NOOP(
        "LinkMessages",
        "'%1' kann nicht geöffnet werden ( Zugriff verweigert: Mitglied der Gruppe '%2' werden )!"),
    QT_TRANSLATE_NOOP("LinkMessages",
                      "'%1' kann nicht geöffnet werden ( belegt von einem anderen Programm )!"),
    QT_TRANSLATE_NOOP("LinkMessages", "'%1' kann nicht geöffnet werden!"),
};

// Whether `text` is `pattern` with each %N standing for a non-empty part,
// the parts (in the order of their numbers) into `parts`. The shortest part
// that lets the rest match wins, so a literal after a placeholder ends it at
// its first fitting place.
bool MatchPattern(std::string_view pattern, std::string_view text, std::vector<std::string>& parts) {
  const std::size_t mark = pattern.find('%');
  if (mark == std::string_view::npos || mark + 1 >= pattern.size() || pattern[mark + 1] < '1' ||
      pattern[mark + 1] > '9') {
    return pattern == text;
  }
  if (text.substr(0, mark) != pattern.substr(0, mark)) {
    return false;
  }
  const auto number = static_cast<std::size_t>(pattern[mark + 1] - '1');
  const std::string_view rest = pattern.substr(mark + 2);
  for (std::size_t length = 1; mark + length <= text.size(); ++length) {
    std::vector<std::string> tried = parts;
    if (MatchPattern(rest, text.substr(mark + length), tried)) {
      if (tried.size() <= number) {
        tried.resize(number + 1);
      }
      tried[number] = std::string(text.substr(mark, length));
      parts = std::move(tried);
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<MessageParts> SplitMessage(std::string_view text) {
  for (const char* pattern : kMessagePatterns) {
    std::vector<std::string> parts;
    if (MatchPattern(pattern, text, parts)) {
      return MessageParts{pattern, std::move(parts)};
    }
  }
  return std::nullopt;
}

std::string NoLockFolderText(std::string_view folder, int error) {
  std::string text = "Sperrordner '";
  text.append(folder).append("' nicht beschreibbar ( ").append(std::strerror(error));
  text.append(" ): ohne Sperre weiter.");
  return text;
}

}  // namespace tarvo::link
