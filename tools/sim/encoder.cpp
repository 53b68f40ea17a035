/*
 * Plays the encoder's side of a framed command protocol: one wire frame goes in, and noise, an
 * acknowledgement and an answer may come out. Respond checks the frame layer by layer, Dispatch
 * picks a handler by the first message byte, the handler reads or changes state_ and returns an
 * Outcome, and Finish applies the planned faults and frames the reply. Two tables map parameter
 * identifiers to record fields, so reads and writes of parameters share one path. The entry points
 * lock mutex_; the handlers, Finish and the methods ending in Locked do not, and rely on their
 * caller holding it.
 */
#include "tools/sim/encoder.h"

#include <algorithm>

#include "protocol/frame.h"
#include "protocol/messages.h"
#include "protocol/wire.h"

namespace tarvo::sim {
namespace {

namespace element = protocol::element;
using device::DeviceField;
using device::PresetField;

// EncodedSize, AppendValue and StoreValue each switch over this, so a new form has to be added to
// all three.
enum class Encoding { kByte, kFloat, kU16 };

size_t EncodedSize(Encoding encoding) {
  switch (encoding) {
    case Encoding::kByte:
      return 1;
    case Encoding::kFloat:
      return 4;
    case Encoding::kU16:
      return 2;
  }
  return 0;
}

// Where the sub number sits in an answer: before the value (0xD1, 0xD3), or
// after it, so that the value stays at the position of a read without sub
// (0x42).
enum class SubPlace { kNone, kBeforeValue, kAfterValue };

// Rows may share a read_id and then differ in sub. Such rows must agree on encoding and on having
// a sub number at all, because PresetParameter works out the expected length from the first row
// with the identifier, before it knows the sub number.
struct PresetParameterRow {
  uint8_t read_id;
  int sub;  // -1: none
  SubPlace sub_place;
  Encoding encoding;
  const PresetField* field;
};

constexpr const PresetField* P(std::string_view name) {
  return device::FindPresetField(name);
}

// The preset parameters the encoder knows, by read identifier. The write
// identifier is the read identifier minus 0x10, in the modulation monitor
// group (0xD1 to 0xD5) minus 1.
const std::array<PresetParameterRow, 28> kPresetParameters = {{
    {0x70, -1, SubPlace::kNone, Encoding::kByte, P("InputSource")},
    {0x40, -1, SubPlace::kNone, Encoding::kFloat, P("InputLevel")},
    {0x41, -1, SubPlace::kNone, Encoding::kFloat, P("AesSensitivity")},
    {0x71, -1, SubPlace::kNone, Encoding::kByte, P("ScaMode")},
    {0x42, 0, SubPlace::kAfterValue, Encoding::kFloat, P("Sca1Gain")},
    {0x42, 1, SubPlace::kAfterValue, Encoding::kFloat, P("Sca2Gain")},
    {0x43, -1, SubPlace::kNone, Encoding::kFloat, P("MpxGain")},
    {0x72, -1, SubPlace::kNone, Encoding::kByte, P("AuxOutput")},
    {0x73, -1, SubPlace::kNone, Encoding::kByte, P("PilotStatus")},
    {0x44, -1, SubPlace::kNone, Encoding::kFloat, P("PilotLevel")},
    {0x45, -1, SubPlace::kNone, Encoding::kFloat, P("PilotPhase")},
    {0x74, -1, SubPlace::kNone, Encoding::kByte, P("DeviationLimiterOn")},
    {0x46, -1, SubPlace::kNone, Encoding::kFloat, P("MaxDeviation")},
    {0x75, -1, SubPlace::kNone, Encoding::kByte, P("PowerLimiterOn")},
    {0x47, -1, SubPlace::kNone, Encoding::kFloat, P("MaxModulationPower")},
    {0xBA, -1, SubPlace::kNone, Encoding::kByte, P("OperatingMode")},
    {0x78, -1, SubPlace::kNone, Encoding::kByte, P("Preemphasis")},
    {0x76, -1, SubPlace::kNone, Encoding::kByte, P("TestMode")},
    {0x77, -1, SubPlace::kNone, Encoding::kByte, P("TestToneFrequency")},
    {0x48, -1, SubPlace::kNone, Encoding::kFloat, P("TestToneLevel")},
    {0x49, -1, SubPlace::kNone, Encoding::kFloat, P("HeadphoneLevel")},
    {0xD5, -1, SubPlace::kNone, Encoding::kByte, P("ModMonitorSignalling")},
    {0xD1, 0, SubPlace::kBeforeValue, Encoding::kU16, P("DigitalOffTime")},
    {0xD1, 1, SubPlace::kBeforeValue, Encoding::kU16, P("DigitalOnTime")},
    {0xD3, 0, SubPlace::kBeforeValue, Encoding::kFloat, P("DigitalThreshold")},
    {0xD1, 2, SubPlace::kBeforeValue, Encoding::kU16, P("AnalogOffTime")},
    {0xD1, 3, SubPlace::kBeforeValue, Encoding::kU16, P("AnalogOnTime")},
    {0xD3, 1, SubPlace::kBeforeValue, Encoding::kFloat, P("AnalogThreshold")},
}};

// For example 0x42 gives 0x32, 0xBA gives 0xAA and 0xD3 gives 0xD2. No write identifier may equal
// a read identifier of the table, since PresetParameter would then take the write for a read.
uint8_t WriteIdOf(uint8_t read_id) {
  return static_cast<uint8_t>(read_id >= 0xD0 ? read_id - 1 : read_id - 0x10);
}

struct DeviceParameterRow {
  uint8_t read_id;
  uint8_t write_id;
  Encoding encoding;
  const DeviceField* field;
  // Applied to kByte values only; the other encodings ignore it.
  int wire_offset;  // added on the way out, taken off on the way in
};

// With an offset of 1, a stored ActivePreset of 0 is sent as 1, and a received 3 is stored as 2.
const std::array<DeviceParameterRow, 4> kDeviceParameters = {{
    {0x11, 0x10, Encoding::kFloat, device::FindDeviceField("Sensitivity40k"), 0},
    {0x13, 0x12, Encoding::kByte, device::FindDeviceField("LevelUnit"), 0},
    {0x15, 0x14, Encoding::kByte, device::FindDeviceField("Language"), 0},
    // The encoder counts presets from 1, the record from 0.
    {0x04, 0x03, Encoding::kByte, device::FindDeviceField("ActivePreset"), 1},
}};

// The record holds the speed as an index from 0, the wire as a code from 5 to 10, so code 7 is
// stored as 2.
constexpr uint8_t kLowestSpeedCode = 5;    // 1200 baud
constexpr uint8_t kHighestSpeedCode = 10;  // 38400 baud
constexpr int kHighestResponseMode = 2;

// Deterministic line noise: never a start byte, but a stop and an escape byte
// among it, which a careless receiver might trip over.
constexpr std::array<uint8_t, 8> kNoise = {0x00, 0x55, 0xAA, 0xFF, 0x13, 0xFD, 0x42, 0x7E};

// Appends at the end of out, so a manufacturer answer may be sealed with SealMel only after this.
template <typename Record>
void AppendValue(Bytes& out, Encoding encoding, const device::RecordField<Record>& field,
                 const Record& record, int wire_offset = 0) {
  switch (encoding) {
    case Encoding::kByte:
      out.push_back(protocol::EncodeByte(field.GetInt32(record) + wire_offset));
      break;
    case Encoding::kFloat: {
      const auto bytes = protocol::EncodeFloat(field.GetDouble(record));
      out.insert(out.end(), bytes.begin(), bytes.end());
      break;
    }
    case Encoding::kU16: {
      const auto bytes = protocol::EncodeU16(field.GetInt32(record));
      out.insert(out.end(), bytes.begin(), bytes.end());
      break;
    }
  }
}

// Needs at least EncodedSize(encoding) bytes: neither bytes[0] nor first<N>() checks the length.
// The callers compare the size of the data before they get here.
template <typename Record>
void StoreValue(std::span<const uint8_t> bytes, Encoding encoding, const device::RecordField<Record>& field,
                Record& record, int wire_offset = 0) {
  switch (encoding) {
    case Encoding::kByte:
      field.SetInt32(record, bytes[0] - wire_offset);
      break;
    case Encoding::kFloat:
      field.SetDouble(record, protocol::DecodeFloat(bytes.first<4>()));
      break;
    case Encoding::kU16:
      field.SetInt32(record, protocol::DecodeU16(bytes.first<2>()));
      break;
  }
}

// Byte 1, the length, stays 0 until SealMel sets it, because callers may still append a value.
Bytes ManufacturerAnswer(std::initializer_list<uint8_t> head) {
  // Sized once and filled: after an insert behind the four bytes, GCC 12 at
  // -O3 (the Windows build) warns of a copy beyond them, which there is not.
  Bytes answer(4 + head.size());
  answer[0] = element::kManufacturer;
  answer[2] = protocol::kManufacturerId1;
  answer[3] = protocol::kManufacturerId2;
  std::copy(head.begin(), head.end(), answer.begin() + 4);
  return answer;
}

// Sets MEL to the number of bytes after it.
Bytes& SealMel(Bytes& answer) {
  // Element code and MEL itself do not count: six bytes of head plus a four-byte float make 10
  // bytes and a MEL of 8. Anything appended later would make the length wrong.
  answer[1] = static_cast<uint8_t>(answer.size() - 2);
  return answer;
}

// Accepts an escape byte only when 0x00, 0x01 or 0x02 follows it. The first and last bytes are the
// frame's delimiters and are left out; the condition is written with i + 1 so that an empty span
// does not wrap around.
bool StuffingIsValid(std::span<const uint8_t> wire) {
  for (size_t i = 1; i + 1 < wire.size(); ++i) {
    if (wire[i] == protocol::kEscapeByte) {
      // The first test catches an escape byte directly before the stop byte: in a 10-byte frame
      // that is i = 8, and its partner would be the delimiter.
      if (i + 2 >= wire.size() || wire[i + 1] > 0x02) {
        return false;
      }
      ++i;
    }
  }
  return true;
}

Bytes Stuffed(std::span<const uint8_t> frame) {
  // Twice the size is enough even if every byte is escaped into two. If stuffing fails the result
  // is empty, and Reply::Blocks then leaves it out.
  Bytes wire(frame.size() * 2);
  const auto length = protocol::StuffFrame(frame, wire);
  wire.resize(length.value_or(0));
  return wire;
}

}  // namespace

// Gives the parts in sending order, noise first. Empty parts are skipped, so a suppressed
// acknowledgement or answer shows as a missing block, not as an empty one.
std::vector<Bytes> Reply::Blocks() const {
  std::vector<Bytes> blocks;
  for (const Bytes* part : {&garbage, &acknowledgement, &answer}) {
    if (!part->empty()) {
      blocks.push_back(*part);
    }
  }
  return blocks;
}

Encoder::Encoder(EncoderOptions options)
    : state_(options.state),
      acknowledge_(options.acknowledge),
      reply_delay_(options.reply_delay),
      faults_(std::move(options.faults)),
      time_step_(options.time_step),
      elapsed_(std::move(options.elapsed)),
      started_(std::chrono::steady_clock::now()) {}

// Picks the time source: the supplied function first, then simulated time, then real time since
// construction. With a step of 100 ms the third command sees 300 ms, because Respond counts a
// command before handling it. The supplied function runs with mutex_ held.
std::chrono::milliseconds Encoder::ElapsedLocked() const {
  if (elapsed_) {
    return elapsed_();
  }
  if (time_step_.count() > 0) {
    return time_step_ * commands_;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
}

ClockReading Encoder::ClockLocked() const {
  // The stored clock does not tick. It is the reading at clock_set_at_, and the time passed since
  // then is added on each look; set at 5 s and read at 65 s, it is advanced by 60 s. The two
  // members must therefore change together.
  return AdvanceClock(state_.clock, ElapsedLocked() - clock_set_at_);
}

// The checks run from the outside in, and each relies on the ones before it: delimiters, stuffing,
// minimum size, CRC, length field, then the message itself.
Reply Encoder::Respond(std::span<const uint8_t> wire_frame) {
  std::lock_guard lock(mutex_);
  // Counted before any check, so a malformed frame also takes a number, and the fault plan goes by
  // that number.
  const int command = ++commands_;
  // Address and sequence stay 0 for errors found before the header can be read. Rejections go
  // through Finish too, so faults apply to them as well.
  auto reject = [&](uint8_t code, uint16_t address = 0, uint8_t sequence = 0) {
    return Finish(command, address, sequence, {code, {}});
  };
  // The size test comes first: front() and back() need a non-empty span, and the subtraction below
  // would wrap for fewer than two bytes.
  if (wire_frame.size() < 2 || wire_frame.front() != protocol::kStartByte ||
      wire_frame.back() != protocol::kStopByte) {
    return reject(ack::kEndMissing);
  }
  const auto inner = wire_frame.subspan(1, wire_frame.size() - 2);
  // Searched while the bytes are still stuffed. After unstuffing, the same values may be ordinary
  // data.
  if (std::find(inner.begin(), inner.end(), protocol::kStartByte) != inner.end()) {
    return reject(ack::kUnexpectedEnd);
  }
  if (std::find(inner.begin(), inner.end(), protocol::kStopByte) != inner.end()) {
    return reject(ack::kFieldLength);
  }
  if (!StuffingIsValid(wire_frame)) {
    return reject(ack::kBadStuffing);
  }
  Bytes frame(wire_frame.begin(), wire_frame.end());
  const auto length = protocol::UnstuffFrame(frame, frame.size());
  // Eight bytes surround the message: start, two of address, sequence, length, two of CRC and
  // stop.
  if (!length || *length < 8) {
    // Too short for a header and a CRC.
    const uint8_t sequence = (length && *length > protocol::kSequencePosition + 1) ? frame[3] : 0;
    return reject(ack::kFieldLength, 0, sequence);
  }
  frame.resize(*length);
  const auto address = static_cast<uint16_t>((frame[1] << 8) | frame[2]);
  const uint8_t sequence = frame[protocol::kSequencePosition];
  // Checked before the length field, so that a damaged length byte is reported as a CRC error.
  if (protocol::CheckFrameCrc(frame) != 0) {
    return reject(ack::kCrcError, address, sequence);
  }
  const size_t mfl = frame[protocol::kLengthPosition];
  // A three-byte message needs a frame of 11 bytes. Refusing zero here is what lets Dispatch read
  // message[0] without a test.
  if (mfl == 0 || mfl != frame.size() - 8) {
    return reject(ack::kFieldLength, address, sequence);
  }
  const std::span<const uint8_t> message(frame.data() + protocol::kMessagePosition, mfl);
  Outcome outcome;
  if (const auto nak = faults_.Find(FaultKind::kNak, command)) {
    // A refused command changes nothing.
    outcome.code = static_cast<uint8_t>(nak->value);
  } else {
    outcome = Dispatch(message);
  }
  return Finish(command, address, sequence, std::move(outcome));
}

// For a failure the caller has detected without a frame to pass on. It takes a command number like
// any frame and is acknowledged with address and sequence 0.
Reply Encoder::Reject(uint8_t code) {
  std::lock_guard lock(mutex_);
  const int command = ++commands_;
  return Finish(command, 0, 0, {code, {}});
}

std::vector<Bytes> Encoder::HandleFrame(std::span<const uint8_t> wire_frame) {
  return Respond(wire_frame).Blocks();
}

Reply Encoder::Finish(int command, uint16_t address, uint8_t sequence, Outcome outcome) {
  Reply reply;
  reply.command = command;
  // Asked again here because frames rejected in Respond never reach its own lookup; the planned
  // code replaces theirs.
  if (const auto nak = faults_.Find(FaultKind::kNak, command)) {
    outcome.code = static_cast<uint8_t>(nak->value);
  }
  // An answer goes out only with kOk, so any refusal leaves at most the acknowledgement.
  if (outcome.code != ack::kOk || faults_.Find(FaultKind::kNoAnswer, command)) {
    outcome.answer.clear();
  }
  Bytes ack_message;
  if (acknowledge_ && !faults_.Find(FaultKind::kNoAck, command)) {
    ack_message = {element::kAcknowledgement, outcome.code, sequence};
  }
  // Faults that damage a frame hit the last one sent: the answer of a
  // request, the acknowledgement of anything else.
  Bytes& last = !outcome.answer.empty() ? outcome.answer : ack_message;
  const auto wrong = faults_.Find(FaultKind::kWrongElement, command);
  // Changed before framing, so the frame is composed around the altered element and is otherwise
  // intact. A negative value means one more than the right code, any other value is the code to
  // send. Both messages may be empty, hence the second test.
  if (wrong && !last.empty()) {
    last[0] = wrong->value < 0 ? static_cast<uint8_t>(last[0] + 1) : static_cast<uint8_t>(wrong->value);
  }
  const bool bad_crc = faults_.Find(FaultKind::kBadCrc, command).has_value();
  auto frame_of = [&](const Bytes& message, bool corrupt) {
    std::array<uint8_t, protocol::kFrameCapacity> frame{};
    const size_t length = protocol::ComposeFrame(address, sequence, message, frame).value_or(0);
    // The CRC sits in the two bytes before the stop byte. Flipping it before stuffing keeps the
    // wire form well stuffed, so only the CRC check fails. The length test covers a frame that
    // could not be composed.
    if (corrupt && length >= 3) {
      frame[length - 3] ^= 0xFF;
      frame[length - 2] ^= 0xFF;
    }
    return Stuffed(std::span<const uint8_t>(frame.data(), length));
  };
  if (!ack_message.empty()) {
    // Compares addresses, not contents: the acknowledgement is damaged only when no answer follows
    // it.
    reply.acknowledgement = frame_of(ack_message, bad_crc && &last == &ack_message);
  }
  if (!outcome.answer.empty()) {
    reply.answer = frame_of(outcome.answer, bad_crc);
  }
  if (const auto garbage = faults_.Find(FaultKind::kGarbage, command)) {
    // The noise pattern repeats after eight bytes, so a value of 10 gives all eight and then the
    // first two again. Zero or less gives none.
    for (int i = 0; i < garbage->value; ++i) {
      reply.garbage.push_back(kNoise[static_cast<size_t>(i) % kNoise.size()]);
    }
  }
  return reply;
}

// Needs a non-empty message. Each handler checks the length of the whole message, so a second
// element behind the first is refused.
Encoder::Outcome Encoder::Dispatch(std::span<const uint8_t> message) {
  switch (message[0]) {
    case element::kManufacturer:
      return Manufacturer(message);
    case element::kRequest:
      return Request(message);
    case element::kPortMode:
    case element::kPortSpeed:
      return SetPort(message);
    case element::kRealTimeClock:
      return SetClock(message);
    default:
      return {ack::kUnknownMessage, {}};
  }
}

Encoder::Outcome Encoder::Manufacturer(std::span<const uint8_t> message) {
  // The shortest message is element, MEL, two manufacturer bytes and the parameter identifier:
  // five bytes with a MEL of 3.
  if (message.size() < 5 || message[1] != message.size() - 2) {
    return {ack::kElementLength, {}};
  }
  if (message[2] != protocol::kManufacturerId1 || message[3] != protocol::kManufacturerId2) {
    return {ack::kUnknownMessage, {}};
  }
  const uint8_t id = message[4];
  const auto data = message.subspan(5);
  switch (id) {
    case protocol::kMemoryReadId: {
      if (data.size() != 4) {
        return {ack::kElementLength, {}};
      }
      // Highest byte first. Widening before the shift keeps a first byte of 0x80 or more out of
      // the sign bit of an int.
      const uint32_t address = (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) |
                               (uint32_t{data[2]} << 8) | uint32_t{data[3]};
      const auto value = static_cast<uint32_t>(MemoryValue(state_, address));
      Bytes answer = ManufacturerAnswer({id, data[0], data[1], data[2], data[3],
                                         static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                         static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
      return {ack::kOk, SealMel(answer)};
    }
    case protocol::kDynamicFirstSetId:
    case protocol::kDynamicSecondSetId: {
      if (!data.empty()) {
        return {ack::kElementLength, {}};
      }
      const bool first = id == protocol::kDynamicFirstSetId;
      // The second set continues the numbering of the first, so both use the same reading indices
      // as Readings.
      const size_t from = first ? 0 : protocol::answer::kDynamicFirstSetCount;
      const size_t count =
          first ? protocol::answer::kDynamicFirstSetCount : protocol::answer::kDynamicSecondSetCount;
      Bytes answer = ManufacturerAnswer({id});
      // Taken once, so that all values of one answer belong to the same moment.
      const auto elapsed = ElapsedLocked();
      for (size_t i = from; i < from + count; ++i) {
        const auto bytes = protocol::EncodeFloat(DynamicReading(static_cast<int>(i), elapsed));
        answer.insert(answer.end(), bytes.begin(), bytes.end());
      }
      return {ack::kOk, SealMel(answer)};
    }
    default:
      break;
  }
  // Relies on the three assignment identifiers being consecutive: the distance from the first one
  // selects the table, and the slot counts from 1 on the wire.
  if (id >= protocol::kAssignmentCommand[0] && id <= protocol::kAssignmentCommand[2]) {
    if (data.size() != 3) {
      return {ack::kElementLength, {}};
    }
    if (data[0] < 1 || data[0] > kAssignmentSlots) {
      return {ack::kOutOfRange, {}};
    }
    state_.assignments[id - protocol::kAssignmentCommand[0]][data[0] - 1u] = {data[1], data[2]};
    return {};
  }
  const bool device_id =
      std::any_of(kDeviceParameters.begin(), kDeviceParameters.end(),
                  [id](const auto& row) { return row.read_id == id || row.write_id == id; });
  // Identifiers found in neither table also go to PresetParameter, which refuses them.
  return device_id ? DeviceParameter(id, data) : PresetParameter(id, data);
}

// Looks up twice: by identifier alone to learn the expected length, then by identifier and sub
// number to find the field. A read of 0x42 with data 3, 1 reaches Sca2Gain of preset 3; with sub 2
// it is out of range, not unknown.
Encoder::Outcome Encoder::PresetParameter(uint8_t id, std::span<const uint8_t> data) {
  const bool is_read = std::any_of(kPresetParameters.begin(), kPresetParameters.end(),
                                   [id](const auto& row) { return row.read_id == id; });
  const bool is_write = std::any_of(kPresetParameters.begin(), kPresetParameters.end(),
                                    [id](const auto& row) { return WriteIdOf(row.read_id) == id; });
  if (!is_read && !is_write) {
    return {ack::kUnknownMessage, {}};
  }
  auto rows_for = [&](auto match) {
    return std::find_if(kPresetParameters.begin(), kPresetParameters.end(), match);
  };
  // Cannot come back empty, since the identifier matched at least one row above.
  const auto any_row =
      rows_for([&](const auto& row) { return (is_read ? row.read_id : WriteIdOf(row.read_id)) == id; });
  const bool with_sub = any_row->sub >= 0;
  const size_t header = with_sub ? 2 : 1;  // preset [, sub]
  const size_t expected = header + (is_read ? 0 : EncodedSize(any_row->encoding));
  // Must precede the reads of data[0] and data[1]. A write of 0x32 needs six bytes: preset, sub
  // and a four-byte float.
  if (data.size() != expected) {
    return {ack::kElementLength, {}};
  }
  const uint8_t preset = data[0];
  if (preset < 1 || preset > kPresetCount) {
    return {ack::kOutOfRange, {}};
  }
  const int sub = with_sub ? data[1] : -1;
  const auto row = rows_for(
      [&](const auto& r) { return (is_read ? r.read_id : WriteIdOf(r.read_id)) == id && r.sub == sub; });
  if (row == kPresetParameters.end()) {
    return {ack::kOutOfRange, {}};
  }
  auto& record = state_.presets[preset - 1u];
  if (!is_read) {
    StoreValue(data.subspan(header), row->encoding, *row->field, record);
    ++writes_;
    return {};
  }
  Bytes answer = ManufacturerAnswer({id, preset});
  // So 0xD1 answers preset, sub, value, while 0x42 answers preset, value, sub.
  if (row->sub_place == SubPlace::kBeforeValue) {
    answer.push_back(static_cast<uint8_t>(sub));
  }
  AppendValue(answer, row->encoding, *row->field, record);
  if (row->sub_place == SubPlace::kAfterValue) {
    answer.push_back(static_cast<uint8_t>(sub));
  }
  return {ack::kOk, SealMel(answer)};
}

Encoder::Outcome Encoder::DeviceParameter(uint8_t id, std::span<const uint8_t> data) {
  for (const auto& row : kDeviceParameters) {
    if (row.read_id == id) {
      if (!data.empty()) {
        return {ack::kElementLength, {}};
      }
      Bytes answer = ManufacturerAnswer({id});
      AppendValue(answer, row.encoding, *row.field, state_.device, row.wire_offset);
      return {ack::kOk, SealMel(answer)};
    }
    if (row.write_id == id) {
      if (data.size() != EncodedSize(row.encoding)) {
        return {ack::kElementLength, {}};
      }
      // Tests the wire value, before StoreValue takes off the offset, so the stored index stays
      // between 0 and kPresetCount - 1.
      if (row.field->name == "ActivePreset" && (data[0] < 1 || data[0] > kPresetCount)) {
        return {ack::kOutOfRange, {}};
      }
      StoreValue(data, row.encoding, *row.field, state_.device, row.wire_offset);
      ++writes_;
      return {};
    }
  }
  return {ack::kUnknownMessage, {}};
}

namespace {

// The record fields of port 1 to 4 (DTE1 to DTE3, front), or nullptr.
int32_t* PortField(device::DeviceRecord& record, uint8_t element_code, int port) {
  // Any code other than kPortMode selects the speed field, so callers must pass one of the two
  // port elements only.
  const bool mode = element_code == element::kPortMode;
  switch (port) {
    case protocol::kPortDte1:
      return mode ? &record.Dte1Response : &record.Dte1Speed;
    case protocol::kPortDte2:
      return mode ? &record.Dte2Response : &record.Dte2Speed;
    case protocol::kPortDte3:
      return mode ? &record.Dte3Response : &record.Dte3Speed;
    case protocol::kPortFront:
      return mode ? &record.FrontResponse : &record.FrontSpeed;
    default:
      return nullptr;
  }
}

}  // namespace

Encoder::Outcome Encoder::Request(std::span<const uint8_t> message) {
  if (message.size() < 3 || message[1] != message.size() - 2) {
    return {ack::kElementLength, {}};
  }
  const uint8_t wanted = message[2];
  if (wanted == element::kRealTimeClock) {
    if (message.size() != 3) {
      return {ack::kElementLength, {}};
    }
    // This answer has no length byte. Its nine bytes have the layout that SetClock accepts.
    const ClockReading now = ClockLocked();
    Bytes answer = {element::kRealTimeClock,
                    static_cast<uint8_t>(now.year),
                    static_cast<uint8_t>(now.month),
                    static_cast<uint8_t>(now.day),
                    static_cast<uint8_t>(now.hour),
                    static_cast<uint8_t>(now.minute),
                    static_cast<uint8_t>(now.second),
                    static_cast<uint8_t>(now.hundredths),
                    static_cast<uint8_t>(now.offset_code)};
    return {ack::kOk, answer};
  }
  if (wanted == element::kPortMode || wanted == element::kPortSpeed) {
    if (message.size() != 4) {
      return {ack::kElementLength, {}};
    }
    const uint8_t port = message[3];
    // Port 0 asks about the port the request came in on; every line of the
    // simulator counts as the front port.
    const int32_t* field = PortField(state_.device, wanted, port == 0 ? protocol::kPortFront : port);
    if (field == nullptr) {
      return {ack::kOutOfRange, {}};
    }
    // A stored speed of 3 goes out as code 8; response modes are sent as stored. The answer
    // repeats the port as asked, so a question about port 0 is answered with 0.
    const int value = wanted == element::kPortSpeed ? *field + kLowestSpeedCode : *field;
    return {ack::kOk, {wanted, port, protocol::EncodeByte(value)}};
  }
  return {ack::kUnknownMessage, {}};
}

// The message is element, port and value, without a length byte. Unlike in Request, port 0 does
// not stand for the front port here and is out of range.
Encoder::Outcome Encoder::SetPort(std::span<const uint8_t> message) {
  if (message.size() != 3) {
    return {ack::kElementLength, {}};
  }
  int32_t* field = PortField(state_.device, message[0], message[1]);
  const uint8_t value = message[2];
  const bool speed = message[0] == element::kPortSpeed;
  const bool in_range =
      speed ? (value >= kLowestSpeedCode && value <= kHighestSpeedCode) : value <= kHighestResponseMode;
  // Both tests come before the store, so a refused command leaves the record as it was.
  if (field == nullptr || !in_range) {
    return {ack::kOutOfRange, {}};
  }
  *field = speed ? value - kLowestSpeedCode : value;
  ++writes_;
  return {};
}

Encoder::Outcome Encoder::SetClock(std::span<const uint8_t> message) {
  if (message.size() != 9) {
    return {ack::kElementLength, {}};
  }
  ClockReading clock{message[1], message[2], message[3], message[4],
                     message[5], message[6], message[7], message[8]};
  if (!IsValidClock(clock)) {
    return {ack::kOutOfRange, {}};
  }
  // The new reading holds from this moment, so its time base is renewed with it.
  state_.clock = clock;
  clock_set_at_ = ElapsedLocked();
  ++writes_;
  return {};
}

EncoderState Encoder::State() const {
  std::lock_guard lock(mutex_);
  EncoderState state = state_;
  // The copy gets the running time in place of the stored base.
  state.clock = ClockLocked();
  return state;
}

// The given clock counts as the time now. Counters and faults are left alone.
void Encoder::SetState(const EncoderState& state) {
  std::lock_guard lock(mutex_);
  state_ = state;
  clock_set_at_ = ElapsedLocked();
}

// The change works on a copy that shows the running clock, so an exception from it leaves state_
// untouched. It runs with mutex_ held.
void Encoder::Modify(const std::function<void(EncoderState&)>& change) {
  std::lock_guard lock(mutex_);
  const ClockReading before = ClockLocked();
  EncoderState state = state_;
  state.clock = before;
  change(state);
  // If the clock was not changed, the old base and its time are kept. Rebasing on each call could
  // lose milliseconds, because a reading goes no finer than hundredths.
  if (!(state.clock == before)) {
    clock_set_at_ = ElapsedLocked();
  } else {
    state.clock = state_.clock;
  }
  state_ = state;
}

ClockReading Encoder::Clock() const {
  std::lock_guard lock(mutex_);
  return ClockLocked();
}

std::array<double, kReadingCount> Encoder::Readings() const {
  std::lock_guard lock(mutex_);
  std::array<double, kReadingCount> readings{};
  const auto elapsed = ElapsedLocked();
  for (size_t i = 0; i < readings.size(); ++i) {
    readings[i] = DynamicReading(static_cast<int>(i), elapsed);
  }
  return readings;
}

std::chrono::milliseconds Encoder::Elapsed() const {
  std::lock_guard lock(mutex_);
  return ElapsedLocked();
}

// Includes rejected frames and calls of Reject.
int Encoder::CommandCount() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

// Raised by the preset, device, port and clock handlers once a value is stored, not by SetState or
// Modify.
int Encoder::WriteCount() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

// When off, a refused command gets neither acknowledgement nor answer.
void Encoder::SetAcknowledge(bool on) {
  std::lock_guard lock(mutex_);
  acknowledge_ = on;
}

// The plan is matched against the running command number, which is not reset: if CommandCount
// gives 5, the next command is looked up as 6.
void Encoder::SetFaults(FaultPlan plan) {
  std::lock_guard lock(mutex_);
  faults_ = std::move(plan);
}

FaultPlan Encoder::Faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

// Only stored: Respond does not wait, so a caller that wants the delay has to read it and wait
// itself.
void Encoder::SetReplyDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  reply_delay_ = delay;
}

std::chrono::milliseconds Encoder::ReplyDelay() const {
  std::lock_guard lock(mutex_);
  return reply_delay_;
}

}  // namespace tarvo::sim
