// The link's messages taken apart for a window in another language.

#include "config/link/link_messages.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo::link {
namespace {

// A window in another language takes each message apart into its source
// text and parts; put back together in German it is the message again.
TEST(SplitMessage, EveryMessageComesApartIntoItsSourceAndParts) {
  struct Case {
    const char* name;
    std::string message;
    const char* source;
    std::vector<std::string> parts;
  };
  // The two codes of the wrong answer come back as hexadecimal digits without a prefix, 0x2d as
  // "2d", while port 4001 stays decimal. A part may hold the quote that also encloses it: for
  // 'Berg's COM' the split has to fall at the quote before the fixed text, not at the first one
  // found.
  const Case cases[] = {
      {"time-out", TimeoutText(), "Keine Antwort vom Gerät ( Timeout )!", {}},
      {"wrong answer",
       WrongAnswerText(0x2d, 0x26),
       "Falsche Antwort vom Gerät ( %1 anstatt %2 ).",
       {"2d", "26"}},
      {"damaged answer", DamagedAnswerText(), "Fehlerhafte Antwort vom Gerät ( CRC )!", {}},
      {"refused", RefusedText(9), "Gerät meldet Fehler ( Code %1 )!", {"9"}},
      {"no connection",
       NoConnectionText("encoder.example", "10.0.0.7", 4001),
       "Keine Verbindung zu '%1/%2' auf Port '%3'!",
       {"encoder.example", "10.0.0.7", "4001"}},
      {"port missing", "'COM3' kann nicht geöffnet werden!", "'%1' kann nicht geöffnet werden!", {"COM3"}},
      {"port held elsewhere",
       "'COM3' kann nicht geöffnet werden ( belegt von einem anderen Programm )!",
       "'%1' kann nicht geöffnet werden ( belegt von einem anderen Programm )!",
       {"COM3"}},
      {"port refused to the user",
       "'COM3' kann nicht geöffnet werden ( Zugriff verweigert: Mitglied der Gruppe 'dialout' werden )!",
       "'%1' kann nicht geöffnet werden ( Zugriff verweigert: Mitglied der Gruppe '%2' werden )!",
       {"COM3", "dialout"}},
      {"a port name with a quote in it",
       "'Berg's COM' kann nicht geöffnet werden!",
       "'%1' kann nicht geöffnet werden!",
       {"Berg's COM"}},
  };
  for (const Case& c : cases) {
    const std::optional<MessageParts> parts = SplitMessage(c.message);
    // Asserted, not just expected, because the lines below dereference the optional; a message
    // that does not split ends the test here.
    ASSERT_TRUE(parts) << c.name;
    // Compares the characters, as two equal texts need not share one address.
    EXPECT_STREQ(parts->source, c.source) << c.name;
    EXPECT_EQ(parts->arguments, c.parts) << c.name;
  }
}

TEST(SplitMessage, LeavesOtherTextsAlone) {
  // Near misses must fail as well: the time-out text with a second exclamation mark, its English
  // wording, and a connection text with nothing between its quotes, which also lacks the slash
  // that parts %1 from %2.
  for (const char* text : {"", "Preset kann nicht gespeichert werden: Keine Berechtigung",
                           "No answer from the device ( timeout )!", "Keine Antwort vom Gerät ( Timeout )!!",
                           "Keine Verbindung zu '' auf Port ''!"}) {
    EXPECT_FALSE(SplitMessage(text)) << text;
  }
}

}  // namespace
}  // namespace tarvo::link
