// tarvo-frame: shows the UECP frame a command text becomes, or decodes a
// received frame given as hex bytes. Handy when comparing a port log with
// what the encoder's manual says.
#include <cstdio>
#include <cstdlib>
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
      "\n"
      "Prints, for each command text such as 17,01,0d or 0a,\"AB\",0b, the frame\n"
      "before stuffing and as it goes on the wire. --sqc sets the sequence counter\n"
      "of the first frame (default 0). --decode unstuffs a received frame given as\n"
      "bytes (\"FE 00 00 07 03 18 00 07 68 1C FF\") and reports its CRC and, for an\n"
      "acknowledgement, its code.\n"
      "Exit status: 0 on success, 1 when a text is refused or bytes are no frame, 2 on usage errors.\n",
      out);
}

int Decode(int argc, char** argv, int first) {
  std::vector<uint8_t> bytes;
  for (int i = first; i < argc; ++i) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(argv[i], &end, 16);
    if (end == argv[i] || *end != '\0' || value > 0xFF) {
      std::fprintf(stderr, "tarvo-frame: '%s' is not a hex byte\n", argv[i]);
      return 2;
    }
    bytes.push_back(static_cast<uint8_t>(value));
  }
  tarvo::protocol::FrameBuffer buffer;
  if (!buffer.Receive(bytes)) {
    std::puts("not a frame (no start byte, or no stop byte)");
    return 1;
  }
  const auto frame = buffer.Wire();
  std::printf("unstuffed:  %s\n", tarvo::FormatPortLogLine(0, frame).c_str());
  std::printf("crc:        %s\n", tarvo::protocol::CheckFrameCrc(frame) == 0 ? "ok" : "mismatch");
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
  if (option == "--decode") {
    return Decode(argc, argv, 2);
  }
  if (option == "--sqc") {
    if (argc < 4) {
      Usage(stderr);
      return 2;
    }
    tarvo::protocol::ResetSequenceCounter(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0)));
    first = 3;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    tarvo::protocol::FrameBuffer buffer;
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
