// The one place that knows the encoder's message set: every command text the
// programs send, the element codes, and where the values sit in the answers.
// Nothing else formats these templates by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvo::protocol {

// Message element codes.
namespace element {
inline constexpr uint8_t kRealTimeClock = 0x0D;
inline constexpr uint8_t kRequest = 0x17;
inline constexpr uint8_t kAcknowledgement = 0x18;
inline constexpr uint8_t kManufacturer = 0x2D;
inline constexpr uint8_t kPortMode = 0x3B;
inline constexpr uint8_t kPortSpeed = 0x3C;
}  // namespace element

// The two bytes after the length byte of every manufacturer-specific message.
inline constexpr uint8_t kManufacturerId1 = 0x4D;
inline constexpr uint8_t kManufacturerId2 = 0x49;

// Manufacturer identifiers that are not parameters.
inline constexpr uint8_t kMemoryReadId = 0x02;
inline constexpr uint8_t kDynamicFirstSetId = 0x20;
inline constexpr uint8_t kDynamicSecondSetId = 0x21;

// Serial port numbers of the port configuration messages.
inline constexpr int kPortDte1 = 1;
inline constexpr int kPortDte2 = 2;
inline constexpr int kPortDte3 = 3;
inline constexpr int kPortFront = 4;

// Positions in an unstuffed answer frame (STA at 0, element code at 5).
namespace answer {
inline constexpr size_t kElement = 5;
inline constexpr size_t kAckCode = 6;
inline constexpr size_t kLongFormValue = 11;   // byte or float of a long-form read
inline constexpr size_t kShortFormValue = 10;  // byte or float of a short-form read
inline constexpr size_t kSubValue = 12;        // u16 or float of ids 0xD1 / 0xD3 with sub
inline constexpr size_t kMemoryValue = 17;
inline constexpr size_t kPortNumber = 6;
inline constexpr size_t kPortValue = 7;
inline constexpr size_t kClockYear = 6;  // then month, day, hour, minute, second
inline constexpr size_t kClockOffset = 13;
inline constexpr size_t kDynamicFirstValue = 10;  // floats follow every 4 bytes
inline constexpr size_t kDynamicFirstSetCount = 2;
inline constexpr size_t kDynamicSecondSetCount = 6;
}  // namespace answer

// The clock's local time offset byte: half hours in bits 0-4, bit 5 set for
// a negative offset.
inline constexpr int kClockOffsetHalfHours = 0x1F;
inline constexpr int kClockOffsetNegative = 0x20;

// Preset parameters travel in the long form (with the preset byte), device
// parameters in the short form. Values are formatted as "%02x": a value
// outside 0..255 gives more digits, of which the encoder gets the low byte.
std::string ReadParameterLong(int id, int preset);
std::string ReadParameterLongSub(int id, int preset, int sub);
std::string ReadParameterShort(int id);
std::string WriteByteLong(int id, int preset, int value);
std::string WriteByteShort(int id, int value);
std::string WriteFloatLong(int id, int preset, double value);
std::string WriteFloatShort(int id, double value);
std::string WriteFloatSubLong(int id, int preset, int sub, double value);
std::string WriteU16SubLong(int id, int preset, int sub, int value);
std::string MemoryRead(uint32_t address);
std::string DynamicValuesFirstSet();
std::string DynamicValuesSecondSet();

std::string RequestClock();
std::string RequestPortMode(int port);
std::string RequestPortSpeed(int port);
std::string SetPortMode(int port, int mode);
std::string SetPortSpeed(int port, int speed_code);
// year is the full year (2000 is sent as 0); offset is the local time offset byte.
std::string SetClock(int year, int month, int day, int hour, int minute, int second, int offset);

// Setup program: one assignment slot (1-based), its function code and parameter.
enum class AssignmentGroup { kLeds = 0, kRelays = 1, kInputs = 2 };
inline constexpr uint8_t kAssignmentCommand[] = {0x80, 0x81, 0x82};
std::string SendAssignment(AssignmentGroup group, int slot, int function_code, int parameter);
// The connection test's request: ask for the response mode element with data 0.
std::string ConnectionTestRequest();

}  // namespace tarvo::protocol
