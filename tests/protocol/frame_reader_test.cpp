#include "protocol/frame_reader.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "row_name.h"

namespace tarvo::protocol {
namespace {

using Options = FrameReaderOptions;
using Start = Options::StartInFrame;
using Full = Options::WhenFull;
using Bytes = std::vector<uint8_t>;

// What the reader reported, kMore left out: "frame FE 01 FF", "overflow", ...
std::vector<std::string> Feed(FrameReader& reader, const Bytes& bytes) {
  std::vector<std::string> events;
  for (const uint8_t byte : bytes) {
    const auto step = reader.Push(byte);
    std::string text;
    switch (step) {
      case FrameReader::Step::kMore:
        continue;
      case FrameReader::Step::kFrame:
        text = "frame";
        break;
      case FrameReader::Step::kHuntFailed:
        text = "hunt failed";
        break;
      case FrameReader::Step::kOverflow:
        text = "overflow";
        break;
      case FrameReader::Step::kInterrupted:
        text = "interrupted";
        break;
    }
    for (const uint8_t b : reader.Frame()) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", b);
      text += hex;
    }
    events.push_back(text);
  }
  return events;
}

struct ReaderRow {
  const char* name;
  Options options;
  Bytes bytes;
  std::vector<std::string> events;
};

constexpr Options kTcp{.capacity = 5,
                       .start_in_frame = Start::kStore,
                       .when_full = Full::kDropAndHunt,
                       .hunt_limit = std::nullopt};
constexpr Options kSerial{.capacity = 5,
                          .start_in_frame = Start::kSkipRepeatedThenStore,
                          .when_full = Full::kDeliver,
                          .hunt_limit = 3};
constexpr Options kSimulator{.capacity = 5,
                             .start_in_frame = Start::kRestart,
                             .when_full = Full::kDropUntilBoundary,
                             .hunt_limit = std::nullopt};

class FrameReaderTest : public ::testing::TestWithParam<ReaderRow> {};

TEST_P(FrameReaderTest, ReportsWhatTheReceiverSees) {
  FrameReader reader(GetParam().options);
  EXPECT_EQ(Feed(reader, GetParam().bytes), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FrameReaderTest,
    ::testing::Values(ReaderRow{"noise around frames is dropped",
                                kTcp,
                                {0x00, 0xFE, 0x01, 0xFF, 0x13, 0xFE, 0xFF},
                                {"frame FE 01 FF", "frame FE FF"}},
                      ReaderRow{"tcp keeps a start byte inside a frame",
                                kTcp,
                                {0xFE, 0xFE, 0x01, 0xFF},
                                {"frame FE FE 01 FF"}},
                      ReaderRow{"serial skips start bytes right after the first only",
                                kSerial,
                                {0xFE, 0xFE, 0xFE, 0x01, 0xFE, 0xFF},
                                {"frame FE 01 FE FF"}},
                      ReaderRow{"simulator restarts at a start byte and reports the cut frame",
                                kSimulator,
                                {0xFE, 0x01, 0xFE, 0x02, 0xFF},
                                {"interrupted FE 01", "frame FE 02 FF"}},
                      ReaderRow{"tcp drops an overlong frame and hunts on at once",
                                kTcp,
                                {0xFE, 1, 2, 3, 4, 0xFE, 0x07, 0xFF},
                                {"frame FE 07 FF"}},
                      ReaderRow{"serial hands out a full buffer as the frame",
                                kSerial,
                                {0xFE, 1, 2, 3, 4, 0xFF},
                                {"frame FE 01 02 03 04"}},
                      ReaderRow{"simulator reports an overflow once and drops up to the stop byte",
                                kSimulator,
                                {0xFE, 1, 2, 3, 4, 5, 6, 0xFF, 0xFE, 0x09, 0xFF},
                                {"overflow", "frame FE 09 FF"}},
                      ReaderRow{"serial gives up the hunt after its limit",
                                kSerial,
                                {1, 2, 3, 4, 0xFE, 0xFF},
                                {"hunt failed", "frame FE FF"}},
                      ReaderRow{"tcp hunts without a limit", kTcp, Bytes(100, 0x55), {}}),
    test_support::RowName());

TEST(FrameReader, ResetForgetsAPartialFrame) {
  FrameReader reader(kTcp);
  EXPECT_EQ(Feed(reader, {0xFE, 0x01}), std::vector<std::string>{});
  reader.Reset();
  EXPECT_EQ(Feed(reader, {0x02, 0xFF, 0xFE, 0x03, 0xFF}), std::vector<std::string>{"frame FE 03 FF"});
}

}  // namespace
}  // namespace tarvo::protocol
