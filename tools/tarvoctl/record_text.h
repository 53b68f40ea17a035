// The records and files of the system as text: one "Name = value unit" line
// per field (or a JSON object), by the field tables of the records and the
// function lists of the assignment table. A code the pages show as a word
// (a list entry, a port speed, the language) reads "Name = word (code)"; in
// JSON the code stays under its name and the words go into "texts".
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "config/device/operations.h"
#include "config/device/records.h"
#include "setup/assignment_table.h"

namespace tarvo::ctl {

enum class TextForm { kReadable, kJson };

std::string PresetText(const device::PresetRecord& preset, TextForm form);
std::string DeviceText(const device::DeviceRecord& device, const device::DeviceStatus& status, TextForm form);
// The device file holds no status values.
std::string DeviceFileText(const device::DeviceRecord& device, TextForm form);
std::string AssignmentText(const setup::AssignmentTable& table, TextForm form);
// The line naming dyn's eight columns (a comment for plotting tools), and
// one line of readings.
std::string DynamicHeader();
std::string DynamicText(const device::DynamicReadings& readings);

// The file kinds `decode` tells apart by their size.
enum class FileKind { kDevice, kPreset, kAssignment, kUnknown };
FileKind KindOfSize(size_t size);

// The decoded fields of a file image of one of the three kinds; empty for any
// other size.
std::string DecodeText(std::span<const uint8_t> image, TextForm form);

}  // namespace tarvo::ctl
