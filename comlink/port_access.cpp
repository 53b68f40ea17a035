// The notes of the refusal messages, from the platform's answers.
#include "comlink/port_access.h"

#include "comlink/port_names.h"

namespace tarvo::comlink {

std::string PortAccessDeniedNote(std::string_view port_name) {
  const auto group = PortAccessDeniedGroup(PortNumberFromName(port_name));
  if (!group) {
    return {};
  }
  return " ( Zugriff verweigert: Mitglied der Gruppe '" + (group->empty() ? std::string("dialout") : *group) +
         "' werden )";
}

std::string PortBusyNote(std::string_view port_name) {
  return PortHeldElsewhere(PortNumberFromName(port_name)) ? " ( belegt von einem anderen Programm )"
                                                          : std::string();
}

std::string PortRefusalNote(std::string_view port_name) {
  std::string note = PortAccessDeniedNote(port_name);
  return note.empty() ? PortBusyNote(port_name) : note;
}

}  // namespace tarvo::comlink
