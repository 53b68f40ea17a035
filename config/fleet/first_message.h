// The first message of one operation, the one a fleet's line or a window's
// row shows: later ones are consequences of it (a refused connection is
// followed by the time-out of the first exchange).
#pragma once

#include <string>
#include <string_view>

#include "config/link/device_link.h"
#include "protocol/reporting.h"

namespace tarvo::fleet {

// A failed operation that said nothing of its own (a port that does not
// open for a write or a clock operation, which the configuration program
// lets fail silently) gets the message the reads show for it, unless the
// link was cancelled: a stop asked for is no port that failed to open, and
// the caller says it.
void SayUnsaidFailure(bool said, const link::DeviceLink& used, MessageSink& messages);

// Swallows what it is told: for an exchange whose failure fails nothing,
// or a front end that shows only the first message, which the result holds.
class Unheard : public MessageSink {
 public:
  void ShowWarning(std::string_view /*text*/) override {}
};

// Passes every warning on and keeps the first.
class FirstMessage : public MessageSink {
 public:
  explicit FirstMessage(MessageSink& to) : to_(to) {}
  void ShowWarning(std::string_view text) override;
  bool Said() const { return said_; }
  const std::string& Text() const { return text_; }

  // Whether `result` is success; a failure is said (SayUnsaidFailure).
  bool Succeeded(int result, const link::DeviceLink& used);

 private:
  MessageSink& to_;
  bool said_ = false;
  std::string text_;
};

}  // namespace tarvo::fleet
