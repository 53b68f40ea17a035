#include "config/link/link_messages.h"

#include <cstdio>
#include <cstring>

#include "comlink/port_access.h"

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

std::string NoLockFolderText(std::string_view folder, int error) {
  std::string text = "Sperrordner '";
  text.append(folder).append("' nicht beschreibbar ( ").append(std::strerror(error));
  text.append(" ): ohne Sperre weiter.");
  return text;
}

}  // namespace tarvo::link
