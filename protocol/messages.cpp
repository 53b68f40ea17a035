#include "protocol/messages.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "protocol/wire.h"

namespace tarvo::protocol {

namespace {

// printf-style formatting of the short templates below; never longer than a
// few dozen characters.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  std::array<char, 128> buffer{};
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  return std::string(buffer.data(), written < 0 ? 0 : std::strlen(buffer.data()));
}

unsigned U(int value) {
  return static_cast<unsigned>(value);
}

}  // namespace

std::string ReadParameterLong(int id, int preset) {
  return Format("2d,04,4d,49,%02x,%02x", U(id), U(preset));
}

std::string ReadParameterLongSub(int id, int preset, int sub) {
  return Format("2d,05,4d,49,%02x,%02x,%02x", U(id), U(preset), U(sub));
}

std::string ReadParameterShort(int id) {
  return Format("2d,03,4d,49,%02x", U(id));
}

std::string WriteByteLong(int id, int preset, int value) {
  return Format("2d,05,4d,49,%02x,%02x,%02x", U(id), U(preset), U(value));
}

std::string WriteByteShort(int id, int value) {
  return Format("2d,04,4d,49,%02x,%02x", U(id), U(value));
}

std::string WriteFloatLong(int id, int preset, double value) {
  const auto b = EncodeFloat(value);
  return Format("2d,08,4d,49,%02x,%02x,%02x,%02x,%02x,%02x", U(id), U(preset), b[0], b[1], b[2], b[3]);
}

std::string WriteFloatShort(int id, double value) {
  const auto b = EncodeFloat(value);
  return Format("2d,07,4d,49,%02x,%02x,%02x,%02x,%02x", U(id), b[0], b[1], b[2], b[3]);
}

std::string WriteFloatSubLong(int id, int preset, int sub, double value) {
  const auto b = EncodeFloat(value);
  return Format("2d,09,4d,49,%02x,%02x,%02x,%02x,%02x,%02x,%02x", U(id), U(preset), U(sub), b[0], b[1], b[2],
                b[3]);
}

std::string WriteU16SubLong(int id, int preset, int sub, int value) {
  const auto b = EncodeU16(value);
  return Format("2d,07,4d,49,%02x,%02x,%02x,%02x,%02x", U(id), U(preset), U(sub), b[0], b[1]);
}

std::string MemoryRead(uint32_t address) {
  return Format("2d,07,4d,49,02,%02x,%02x,%02x,%02x", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                (address >> 8) & 0xFF, address & 0xFF);
}

std::string DynamicValuesFirstSet() {
  return "2d,03,4d,49,20";
}
std::string DynamicValuesSecondSet() {
  return "2d,03,4d,49,21";
}

std::string RequestClock() {
  return "17,01,0d";
}
std::string RequestPortMode(int port) {
  return Format("17,02,3b,%02x", U(port));
}
std::string RequestPortSpeed(int port) {
  return Format("17,02,3c,%02x", U(port));
}
std::string SetPortMode(int port, int mode) {
  return Format("3b,%02x,%02x", U(port), U(mode));
}
std::string SetPortSpeed(int port, int speed_code) {
  return Format("3c,%02x,%02x", U(port), U(speed_code));
}

std::string SetClock(int year, int month, int day, int hour, int minute, int second, int offset) {
  return Format("0d,%02x,%02x,%02x,%02x,%02x,%02x,0,%02x", U(year - 2000), U(month), U(day), U(hour),
                U(minute), U(second), U(offset));
}

std::string SendAssignment(AssignmentGroup group, int slot, int function_code, int parameter) {
  return Format("2d,06,4d,49,%x,%x,%x,%x", kAssignmentCommand[static_cast<int>(group)], U(slot),
                U(function_code), U(parameter));
}

std::string ConnectionTestRequest() {
  return "17,02,3b,00";
}

}  // namespace tarvo::protocol
