#include "setup/assignment_table.h"

#include <algorithm>

#include "common/file_save.h"

namespace tarvo::setup {
namespace {

constexpr Function kManual{0, "Manuell", 0, 0};
constexpr Function kPreset{1, "Preset", 1, 8};
constexpr Function kPeakLimiter{2, "Peak Limiter", 0, 1};
constexpr Function kModLimiter{3, "Mod Limiter", 0, 1};
constexpr Function kInput{5, "Input", 0, 3};
constexpr Function kUecp{7, "UECP", 0, 4};
constexpr Function kPilot{8, "Pilot", 0, 2};
constexpr Function kRemote{9, "Remote", 0, 1};
constexpr Function kOperationMode{11, "Operation Mode", 0, 3};
constexpr Function kModMonitor{12, "Mod Monitor", 0, 7};
constexpr Function kAesFrameLoss{13, "AES/EBU Fr.Loss", 0, 1};

// The same function sits at different indexes in different groups, and files
// keep indexes: these lists are the only translation to codes.
constexpr std::array kLedFunctions{kManual, kPreset, kPeakLimiter, kModLimiter,
                                   kInput,  kUecp,   kPilot,       kRemote};
constexpr std::array kRelayFunctions{kManual, kPreset, kPeakLimiter,   kModLimiter, kInput,
                                     kUecp,   kPilot,  kOperationMode, kModMonitor, kAesFrameLoss};
constexpr std::array kInputFunctions{kManual, kPreset, kPeakLimiter,  kModLimiter,
                                     kInput,  kPilot,  kOperationMode};

int NormalGroup(int group) {
  return (group == GROUP_RELAIS || group == GROUP_INPUT) ? group : GROUP_LED;
}

int32_t GetLittleEndian(std::span<const uint8_t> bytes) {
  const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

void PutLittleEndian(int32_t value, std::span<uint8_t> bytes) {
  const auto raw = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(raw >> (8 * i));
  }
}

}  // namespace

std::span<const Function> FunctionList(int group) {
  switch (NormalGroup(group)) {
    case GROUP_RELAIS:
      return kRelayFunctions;
    case GROUP_INPUT:
      return kInputFunctions;
    default:
      return kLedFunctions;
  }
}

std::optional<Function> FunctionAt(int group, int index) {
  const auto list = FunctionList(group);
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    return std::nullopt;
  }
  return list[static_cast<size_t>(index)];
}

int ShownParameter(int group, int index, int parameter) {
  const auto function = FunctionAt(group, index);
  if (!function) {
    return parameter;
  }
  return (parameter < function->low || parameter > function->high) ? function->low : parameter;
}

bool IsEditableSlot(int group, int slot) {
  switch (NormalGroup(group)) {
    case GROUP_RELAIS:
      return slot >= 0 && slot <= 9;
    case GROUP_INPUT:
      return slot >= 0 && slot <= 11;
    default:
      return slot >= 1 && slot <= 7;
  }
}

int SentSlotCount(int group) {
  switch (NormalGroup(group)) {
    case GROUP_RELAIS:
      return 10;
    case GROUP_INPUT:
      return 12;
    default:
      return 8;
  }
}

AssignmentTable::AssignmentTable() {
  SetStartingValues();
}

void AssignmentTable::SetStartingValues() {
  for (int group = 0; group < kGroupCount; ++group) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      // LEDs index 0 / 0, relays 1 / 1, inputs 2 / 2.
      SetSlot(group, slot, Slot{group, group});
    }
  }
}

int AssignmentTable::Position(int group, int slot) {
  return NormalGroup(group) * kSlotCount + slot;
}

Slot AssignmentTable::GetSlot(int group, int slot) const {
  if (slot < 0 || slot >= kSlotCount) {
    return Slot{-1, -1};
  }
  const auto at = static_cast<size_t>(Position(group, slot));
  return Slot{function_indexes_[at], parameters_[at]};
}

void AssignmentTable::SetSlot(int group, int slot, Slot value) {
  if (slot < 0 || slot >= kSlotCount) {
    return;
  }
  const auto at = static_cast<size_t>(Position(group, slot));
  function_indexes_[at] = value.function_index;
  parameters_[at] = value.parameter;
}

std::array<uint8_t, kFileSize> AssignmentTable::ToFileImage() const {
  std::array<uint8_t, kFileSize> image{};
  const std::span<uint8_t> out(image);
  for (size_t i = 0; i < kTableSize; ++i) {
    PutLittleEndian(function_indexes_[i], out.subspan(4 * i, 4));
    PutLittleEndian(parameters_[i], out.subspan(kFileBlockSize + 4 * i, 4));
  }
  return image;
}

void AssignmentTable::FromFileImage(std::span<const uint8_t> image) {
  for (size_t i = 0; i < kTableSize; ++i) {
    if (4 * i + 4 <= image.size()) {
      function_indexes_[i] = GetLittleEndian(image.subspan(4 * i, 4));
    }
    if (kFileBlockSize + 4 * i + 4 <= image.size()) {
      parameters_[i] = GetLittleEndian(image.subspan(kFileBlockSize + 4 * i, 4));
    }
  }
}

int AssignmentTable::LoadDefaults() {
  return LoadFile(std::string(kDefaultFileName), nullptr);
}

int AssignmentTable::LoadFile(const std::string& path, MessageSink* messages) {
  const auto image = common::ReadFileStart(path, kFileSize);
  if (!image) {
    if (messages != nullptr) {
      messages->ShowWarning(common::OpenFailureText(path));
    }
    return -1;
  }
  FromFileImage(*image);
  return 0;
}

int AssignmentTable::SaveFile(const std::string& path, MessageSink* messages) const {
  const auto image = ToFileImage();
  // A file that already holds the table keeps its time stamp: a colleague's
  // program watching it sees no change that is none.
  if (const auto now = common::ReadFileStart(path, image.size() + 1);
      now && std::ranges::equal(*now, image)) {
    return 0;
  }
  if (!common::SaveFile(path, image)) {
    if (messages != nullptr) {
      messages->ShowWarning(common::SaveFailureText(path));
    }
    return -1;
  }
  return 0;
}

}  // namespace tarvo::setup
