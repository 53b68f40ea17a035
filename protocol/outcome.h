// What an operation towards an encoder came to, as its caller asks it: ok,
// or what went wrong and the message that says it in the system's own
// (German) words. The link keeps one of these for its failure and the fleet,
// the history and the command line answer them, so no caller has to listen
// to a message sink to learn whether and why something failed. The sinks
// still show every message where the programs show them (a box, stderr).
#pragma once

#include <string>
#include <utility>

namespace tarvo {

enum class Fault {
  kNone,
  kCannotOpen,     // the serial port did not open, or not with its settings
  kBusy,           // another program kept the encoder's connection for the whole wait
  kNoConnection,   // the TCP connection was refused, or its host not found
  kNoAnswer,       // no acknowledgement or answer came in time
  kDamagedAnswer,  // an answer's CRC did not match, or it had no stop byte
  kWrongAnswer,    // an answer carried another element code
  kRefused,        // the encoder acknowledged a command with a non-zero code
  kNotTaken,       // the encoder answers, but does not hold what was sent
  kCancelled,      // the user stopped the operation: no failure of the encoder's
  kCannotRead,     // a file of the database (a plan, a record) could not be read
  kCannotStore,    // what was read or sent could not be written to disk
};

class Outcome {
 public:
  // Success.
  Outcome() = default;
  Outcome(Fault fault, std::string message) : fault_(fault), message_(std::move(message)) {}

  bool Ok() const { return fault_ == Fault::kNone; }
  bool Cancelled() const { return fault_ == Fault::kCancelled; }
  Fault fault() const { return fault_; }
  // Empty on success and for a cancel, which the user asked for and needs
  // no word about.
  const std::string& Message() const { return message_; }

  bool operator==(const Outcome&) const = default;

 private:
  Fault fault_ = Fault::kNone;
  std::string message_;
};

}  // namespace tarvo
