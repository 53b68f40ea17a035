/*
 * Runs SendWorker against a simulated encoder and compares what it leaves behind: lines and button
 * states written through the observer, frames in the port log, and the encoder's own state. A
 * typical test starts the encoder, fills an AssignmentTable, has Job() wrap it with the fixture's
 * settings and passes it to Send(), which starts the worker and joins it. The records are final
 * only after that join. Tests about a refused start, a port that won't open or an early end drive
 * the worker themselves.
 */
#include "setup/send_worker.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/command_text.h"
#include "sim_fixture.h"

namespace tarvo::setup {
namespace {

using test_support::Bytes;

struct Line {
  std::string text;
  LineImage image;
  bool operator==(const Line&) const = default;
};

// Lets gtest print readable lines when a comparison fails. The cast is needed because LineImage
// has no stream output of its own here.
std::ostream& operator<<(std::ostream& out, const Line& line) {
  return out << '"' << line.text << "\" image " << static_cast<int>(line.image);
}

// The dialog's list and buttons, written from the worker thread.
class ListRecorder : public SendObserver {
 public:
  void AddLine(std::string_view text, LineImage image) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(Line{std::string(text), image});
  }
  void AppendToLastLine(std::string_view text, std::optional<LineImage> image) override {
    const std::lock_guard lock(mutex_);
    // back() on an empty vector is undefined, so an append that comes before any AddLine is
    // recorded as a test failure and dropped.
    if (lines_.empty()) {
      ADD_FAILURE() << "append without a line";
      return;
    }
    lines_.back().text += text;
    // Without an image the line keeps the one it was added with, which is why lines sent without
    // acknowledgement stay at kUnderWay.
    if (image) {
      lines_.back().image = *image;
    }
  }
  void SetButtonsEnabled(bool enabled) override {
    const std::lock_guard lock(mutex_);
    buttons_.push_back(enabled);
  }
  // Returns a copy taken under the lock, so a test may poll it while the worker is still adding
  // lines.
  std::vector<Line> Lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<bool> Buttons() const {
    const std::lock_guard lock(mutex_);
    return buttons_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  std::vector<bool> buttons_;
};

// Cuts the message out of a frame by dropping 5 bytes in front and 3 behind. A frame shorter than
// those 8 bytes gives an empty message instead of iterators that cross; one of exactly 8 is empty
// as well.
Bytes Message(const Bytes& frame) {
  if (frame.size() < 8) {
    return {};
  }
  return Bytes(frame.begin() + 5, frame.end() - 3);
}

// The text holds comma-separated hex bytes, so the code 11 is written as "b".
Bytes MessageOf(const char* text) {
  return protocol::ParseCommandText(text).value();
}

class SendWorkerTest : public test_support::SimulatorFixture {
 protected:
  // groups is a bit mask of the kSend values, joined with |. Tests that need another port or
  // time-out change the returned job before starting it.
  SendJob Job(unsigned groups, bool read_ack, const AssignmentTable& table = AssignmentTable()) {
    SendJob job;
    job.table = table;
    job.groups = groups;
    job.read_ack = read_ack;
    job.settings = Settings();
    job.timing = Quick();
    return job;
  }

  // The ASSERT leaves only this helper, not the calling test, so the checks after a failed start
  // still run against empty records.
  void Send(const SendJob& job) {
    SendWorker worker(list_, &port_log_);
    ASSERT_EQ(worker.Start(job), 0);
    worker.Join();
    EXPECT_FALSE(worker.Running());
  }

  ListRecorder list_;
  test_support::FrameRecorder port_log_;
};

TEST_F(SendWorkerTest, OnlyRelaysGiveTenLinesAndReachTheEncoder) {
  StartEncoder(0);
  AssignmentTable table;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // Index and value run with different periods, so mixed-up slots show: relay #8 gets index 7
    // and value 3, relay #10 index 9 and value 1.
    table.SetSlot(GROUP_RELAIS, slot, Slot{slot % 10, slot % 4});
  }
  Send(Job(kSendRelays, true, table));
  std::vector<Line> expected;
  for (int slot = 1; slot <= 10; ++slot) {
    expected.push_back(
        Line{"Sende Relais #" + std::to_string(slot) + "...OK ---  ACK OK", LineImage::kAckOk});
  }
  EXPECT_EQ(list_.Lines(), expected);
  EXPECT_EQ(list_.Buttons(), (std::vector<bool>{false, true}));
  EXPECT_EQ(port_log_.Sent().size(), 10u);
  EXPECT_EQ(port_log_.Received().size(), 10u);
  const auto state = encoder_->State();
  for (int slot = 0; slot < 10; ++slot) {
    const Function function = FunctionAt(GROUP_RELAIS, slot % 10).value();
    EXPECT_EQ(state.assignments[1][static_cast<size_t>(slot)], (sim::Assignment{function.code, slot % 4}))
        << "relay #" << slot + 1;
  }
  // Slots #11 and #12 are not sent.
  EXPECT_EQ(state.assignments[1][10], sim::EncoderState::Defaults().assignments[1][10]);
}

TEST_F(SendWorkerTest, CommandTextsOfTheExamples) {
  StartEncoder(0);
  AssignmentTable table;
  table.SetSlot(GROUP_LED, 2, Slot{7, 1});    // LED #3: Remote (9) with 1
  table.SetSlot(GROUP_INPUT, 5, Slot{6, 3});  // input #6: Operation Mode (11) with 3
  table.SetSlot(GROUP_LED, 0, Slot{4, 2});    // LED #1 cannot be edited but is sent
  Send(Job(kSendLeds | kSendInputs, false, table));
  const auto sent = port_log_.Sent();
  ASSERT_EQ(sent.size(), 8u + 12u);
  // The last three bytes are the one-based slot, the function code and the value. LED #1 holds
  // index 4 with 2, which goes out as 1,5,2: the code comes from the function list, not from the
  // index.
  EXPECT_EQ(Message(sent[0]), MessageOf("2d,06,4d,49,80,1,5,2"));
  EXPECT_EQ(Message(sent[2]), MessageOf("2d,06,4d,49,80,3,9,1"));
  // Eight LED frames come first, so input #6 is at 8 + 5. Its group byte is 82 where the LEDs have
  // 80.
  EXPECT_EQ(Message(sent[8 + 5]), MessageOf("2d,06,4d,49,82,6,b,3"));
  // Leds go first, then inputs; without acknowledgements each line ends in "OK".
  const auto lines = list_.Lines();
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[7], (Line{"Sende LED #8...OK", LineImage::kUnderWay}));
  EXPECT_EQ(lines[19], (Line{"Sende Input #12...OK", LineImage::kUnderWay}));
  EXPECT_TRUE(port_log_.Received().empty());
}

TEST_F(SendWorkerTest, IndexSixSendsAnotherCodePerGroup) {
  StartEncoder(0);
  AssignmentTable table;
  table.SetSlot(GROUP_RELAIS, 0, Slot{6, 2});
  table.SetSlot(GROUP_INPUT, 0, Slot{6, 2});
  Send(Job(kSendRelays | kSendInputs, true, table));
  const auto state = encoder_->State();
  EXPECT_EQ(state.assignments[1][0].function_code, 8);   // Pilot
  EXPECT_EQ(state.assignments[2][0].function_code, 11);  // Operation Mode
}

TEST_F(SendWorkerTest, EveryFrameTakesTheNextSequenceNumber) {
  StartEncoder(0);
  // The counter is shared state outside the job, so it has to be set before the run. Starting at
  // 254 makes it wrap on the third frame.
  protocol::ResetSequenceCounter(254);
  Send(Job(kSendLeds, false));
  const auto sent = port_log_.Sent();
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(sent[0][protocol::kSequencePosition], 254);
  EXPECT_EQ(sent[1][protocol::kSequencePosition], 255);
  EXPECT_EQ(sent[2][protocol::kSequencePosition], 0);  // the assignment frames include 0
}

TEST_F(SendWorkerTest, AcknowledgementOutcomesEachOnTheirOwnLine) {
  sim::EncoderOptions options;
  // The last two numbers of each rule pick the command it hits, here one command per rule, so rule
  // 3,3 shows up on LED #3. The garbage on command 6 must not spoil its line, which still ends in
  // "ACK OK".
  options.faults = sim::FaultPlan({
      sim::FaultRule{sim::FaultKind::kNak, 5, 2, 2},
      sim::FaultRule{sim::FaultKind::kNoAck, 0, 3, 3},
      sim::FaultRule{sim::FaultKind::kBadCrc, 0, 4, 4},
      sim::FaultRule{sim::FaultKind::kWrongElement, 0x2D, 5, 5},
      sim::FaultRule{sim::FaultKind::kGarbage, 8, 6, 6},
  });
  StartEncoder(0, options);
  Send(Job(kSendLeds, true));
  EXPECT_EQ(list_.Lines(), (std::vector<Line>{
                               {"Sende LED #1...OK ---  ACK OK", LineImage::kAckOk},
                               {"Sende LED #2...OK ---  ACK = 5", LineImage::kFailure},
                               {"Sende LED #3...OK  ---  Timeout!", LineImage::kFailure},
                               {"Sende LED #4...OK ---  ACK = -1", LineImage::kFailure},
                               {"Sende LED #5...OK ---  ACK = -2", LineImage::kFailure},
                               {"Sende LED #6...OK ---  ACK OK", LineImage::kAckOk},
                               {"Sende LED #7...OK ---  ACK OK", LineImage::kAckOk},
                               {"Sende LED #8...OK ---  ACK OK", LineImage::kAckOk},
                           }));
  // The time-out left no line in the port log; every frame read did.
  EXPECT_EQ(port_log_.Received().size(), 7u);
}

TEST_F(SendWorkerTest, SilentEncoderTimesOutEveryLine) {
  StartEncoder(0);
  encoder_->SetAcknowledge(false);
  const auto start = std::chrono::steady_clock::now();
  Send(Job(kSendLeds, true));
  const auto lines = list_.Lines();
  ASSERT_EQ(lines.size(), 8u);
  for (const Line& line : lines) {
    EXPECT_TRUE(line.text.ends_with("...OK  ---  Timeout!")) << line;
    EXPECT_EQ(line.image, LineImage::kFailure) << line;
  }
  // Eight reads of 150 ms of silence each, and not much more.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // A time-out does not end the run: the encoder still gets all eight commands.
  EXPECT_EQ(encoder_->CommandCount(), 8);
}

TEST_F(SendWorkerTest, SlotWithoutAFunctionInItsListIsNotSent) {
  StartEncoder(0);
  AssignmentTable table;
  table.SetSlot(GROUP_LED, 1, Slot{-1, 0});
  table.SetSlot(GROUP_LED, 3, Slot{8, 0});  // the LED list ends at index 7
  table.SetSlot(GROUP_INPUT, 0, Slot{7, 0});
  Send(Job(kSendLeds | kSendInputs, true, table));
  // A skipped slot still gets its line, so there are 8 + 12 = 20 lines but only 20 - 3 = 17
  // commands. Input #1 is lines[8], right after the LEDs.
  const auto lines = list_.Lines();
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[1], (Line{"Sende LED #2...  ---  ungültige Funktion", LineImage::kFailure}));
  EXPECT_EQ(lines[3], (Line{"Sende LED #4...  ---  ungültige Funktion", LineImage::kFailure}));
  EXPECT_EQ(lines[8], (Line{"Sende Input #1...  ---  ungültige Funktion", LineImage::kFailure}));
  EXPECT_EQ(lines[2], (Line{"Sende LED #3...OK ---  ACK OK", LineImage::kAckOk}));
  EXPECT_EQ(encoder_->CommandCount(), 17);
}

TEST_F(SendWorkerTest, PortThatCannotBeOpenedGivesOneLine) {
  MapToNothing("COM7");
  for (const char* port : {"COM67", "COM7"}) {  // no such name; a name with no device behind it
    // A fresh recorder per port keeps the lines of the first failure out of the second comparison.
    ListRecorder list;
    SendJob job = Job(kSendAll, true);
    job.settings.port_name = port;
    SendWorker worker(list, nullptr);
    // Start still succeeds, because the failure to open is reported through the list. The buttons
    // must come back on after it too.
    ASSERT_EQ(worker.Start(job), 0);
    worker.Join();
    EXPECT_EQ(list.Lines(),
              (std::vector<Line>{{"COM Port kann nicht geöffnet werden.", LineImage::kFailure}}))
        << port;
    EXPECT_EQ(list.Buttons(), (std::vector<bool>{false, true}));
  }
}

TEST_F(SendWorkerTest, NoGroupDoesNothing) {
  SendWorker worker(list_, &port_log_);
  EXPECT_EQ(worker.Start(Job(0, true)), -1);
  EXPECT_FALSE(worker.Running());
  // Join must return even though no run was ever started.
  worker.Join();
  EXPECT_TRUE(list_.Lines().empty());
  EXPECT_TRUE(list_.Buttons().empty());
}

TEST_F(SendWorkerTest, ClosingTheDialogStopsTheRunAndWaitsForIt) {
  StartEncoder(0);
  encoder_->SetAcknowledge(false);
  SendJob job = Job(kSendAll, true);
  // 10 relays, 8 LEDs and 12 inputs at 60 s each make 30 minutes.
  job.settings.ack_timeout_ms = 60000;  // would take half an hour
  job.timing = LinkTiming{};
  const auto start = std::chrono::steady_clock::now();
  {
    SendWorker worker(list_, &port_log_);
    ASSERT_EQ(worker.Start(job), 0);
    EXPECT_EQ(worker.Start(job), -1);  // one run at a time
    // Let it reach the first read before the dialog goes away.
    const auto deadline = start + std::chrono::seconds(5);
    // The deadline keeps a worker that never adds a line from hanging the test.
    while (list_.Lines().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(worker.Running());
  }
  // Leaving the block ran the worker's destructor, which has to break off the 60 s read to stay
  // below this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(list_.Lines().size(), 1u);
  // The refused second Start must not add a button change, and the final true has to be written
  // before the destructor returns, since the dialog is gone afterwards.
  EXPECT_EQ(list_.Buttons(), (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace tarvo::setup
