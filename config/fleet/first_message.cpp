/*
 * Keeps the first warning of an operation while passing every one on, and gives a failure that
 * came without a warning a text naming the port, unless the link was cancelled.
 */
#include "config/fleet/first_message.h"

#include "config/link/link_messages.h"

namespace tarvo::fleet {

void SayUnsaidFailure(bool said, const link::DeviceLink& used, MessageSink& messages) {
  if (!said && !used.Cancelled()) {
    messages.ShowWarning(link::CannotOpenText(used.PortName()));
  }
}

void FirstMessage::ShowWarning(std::string_view text) {
  if (!said_) {
    said_ = true;
    text_ = std::string(text);
  }
  to_.ShowWarning(text);
}

bool FirstMessage::Succeeded(int result, const link::DeviceLink& used) {
  if (result == 0) {
    return true;
  }
  // With *this as the sink the substitute text runs through ShowWarning, so it is stored as well
  // as forwarded.
  SayUnsaidFailure(said_, used, *this);
  return false;
}

}  // namespace tarvo::fleet
