#pragma once

// The link's messages in the window's language: German as the link makes
// them, through the English catalogue when the window is English.

#include <QString>
#include <string_view>

#include "protocol/reporting.h"

namespace tarvo::link {

// `text` translated when it is one of the link's messages, unchanged
// otherwise (a text of another module, or one the window made itself).
QString TranslatedMessage(std::string_view text);

// Passes every warning on to `shown`, translated.
class TranslatingSink : public MessageSink {
 public:
  explicit TranslatingSink(MessageSink& shown) : shown_(shown) {}
  void ShowWarning(std::string_view text) override;

 private:
  MessageSink& shown_;
};

}  // namespace tarvo::link
