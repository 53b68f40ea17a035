// tarvo-frame: shows the UECP frame a command text becomes, or decodes a
// received frame given as hex bytes. Handy when comparing a port log with
// what the encoder's manual says.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/frame.h"
#include "protocol/reporting.h"

namespace {

void Usage(std::FILE* out) {
  std::fputs(
      "usage: tarvo-frame [--sqc N] COMMAND_TEXT...\n"
      "       tarvo-frame --decode HEX_BYTES...\n"
      "       tarvo-frame --version\n"
      "\n"
      "Prints, for each command text such as 17,01,0d or 0a,\"AB\",0b, the frame\n"
      "before stuffing and as it goes on the wire. --sqc sets the sequence counter\n"
      "of the first frame (default 0). --decode unstuffs a received frame given as\n"
      "bytes and reports its CRC and, for an acknowledgement, its code:\n"
      "  tarvo-frame --decode FE 00 00 07 03 18 00 07 68 1C FF\n"
      "The bytes may as well come in one quoted argument, separated by blanks.\n"
      "Exit status: 0 on success, 1 when a text is refused or bytes are no frame, 2 on usage errors.\n",
      out);
}

// The bytes of all arguments are gathered before any check of the frame, so it does not matter how
// they are spread over arguments. The result is the exit status: 2 for a word that is no byte, 1
// when Receive refuses the bytes, otherwise 0, even if the CRC does not match.
int Decode(int argc, char** argv, int first) {
  std::vector<uint8_t> bytes;
  for (int i = first; i < argc; ++i) {
    // Bytes copied from a port log come as one quoted line as often as one
    // argument each; both mean the same bytes.
    std::istringstream words(argv[i]);
    std::string word;
    while (words >> word) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(word.c_str(), &end, 16);
      // Three refusals in one: no digits at all, something left over as in 7G, and a value beyond
      // a byte such as 1FF (511). A 0x prefix is accepted, because strtoul allows it in base 16.
      if (end == word.c_str() || *end != '\0' || value > 0xFF) {
        std::fprintf(stderr, "tarvo-frame: '%s' is not a hex byte\n", word.c_str());
        return 2;
      }
      bytes.push_back(static_cast<uint8_t>(value));
    }
  }
  tarvo::protocol::FrameBuffer buffer;
  if (!buffer.Receive(bytes)) {
    std::puts("not a frame (no start byte, or no stop byte)");
    return 1;
  }
  const auto frame = buffer.Wire();
  std::printf("unstuffed:  %s\n", tarvo::FormatPortLogLine(0, frame).c_str());
  std::printf("crc:        %s\n", tarvo::protocol::CheckFrameCrc(frame) == 0 ? "ok" : "mismatch");
  // This takes the bytes as received, not the unstuffed copy. A negative result means there is no
  // code to print.
  const int ack = tarvo::protocol::CheckAcknowledgement(bytes);
  if (ack >= 0) {
    std::printf("ack code:   %d\n", ack);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const std::string_view option = argv[1];
  if (option == "--help" || option == "-h") {
    Usage(stdout);
    return 0;
  }
  if (option == "--version") {
    std::puts("tarvo-frame " TARVO_VERSION_TEXT);
    return 0;
  }
  if (option == "--decode") {
    return Decode(argc, argv, 2);
  }
  if (option == "--sqc") {
    // Needs the program name, the option, its number and at least one command text.
    if (argc < 4) {
      Usage(stderr);
      return 2;
    }
    // Base 0 reads 16 and 0x10 alike, but takes 010 as octal 8; text without digits gives 0. The
    // counter must be set before the loop builds the first frame.
    tarvo::protocol::ResetSequenceCounter(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)));
    first = 3;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    tarvo::protocol::FrameBuffer buffer;
    // A refused text does not stop the ones after it, but its status of 1 stays to the end.
    if (buffer.BuildFrame(argv[i]) != 0) {
      std::fprintf(stderr, "tarvo-frame: command text refused: %s\n", argv[i]);
      status = 1;
      continue;
    }
    std::printf("%s\n  frame: %s\n  wire:  %s\n", argv[i],
                tarvo::FormatPortLogLine(0, buffer.Frame()).c_str(),
                tarvo::FormatPortLogLine(1, buffer.Wire()).c_str());
  }
  return status;
}
