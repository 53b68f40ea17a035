// What the setup program assigns to the encoder's LEDs, relays and switching
// inputs: three groups of twelve slots, each holding a function index (a
// position in its group's function list, not the code the encoder knows) and
// a parameter, plus the 288-byte assignment file they are kept in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/reporting.h"

namespace tarvo::setup {

// In the order of the main window's tabs "LEDs", "Relais", "Inputs".
inline constexpr int GROUP_LED = 0;
inline constexpr int GROUP_RELAIS = 1;
inline constexpr int GROUP_INPUT = 2;

inline constexpr int kGroupCount = 3;
inline constexpr int kSlotCount = 12;  // slots 0..11 here, "#1".."#12" on screen
inline constexpr int kTableSize = kGroupCount * kSlotCount;

// One entry of a function list.
struct Function {
  int code;               // what the encoder receives
  std::string_view text;  // what the function list shows
  int low;                // parameter range, the same in every group that offers it
  int high;
};

// The function list of a group, by function index. A group other than
// GROUP_RELAIS or GROUP_INPUT is taken as GROUP_LED.
std::span<const Function> FunctionList(int group);

// The function at `index` of the group's list, or nothing for -1 or any other
// index that is not in the list.
std::optional<Function> FunctionAt(int group, int index);

// The parameter a slot shows: `parameter` when it lies in the range of the
// function at `index`, otherwise the range's lower end. Without a function the
// parameter is shown as it is.
int ShownParameter(int group, int index, int parameter);

// Whether the main window lets the user edit slot 0..11 of the group
// (LEDs #2-#8, relays #1-#10, inputs #1-#12).
bool IsEditableSlot(int group, int slot);

// How many slots from #1 on are sent to the encoder: 8 LEDs, 10 relays,
// 12 inputs.
int SentSlotCount(int group);

struct Slot {
  int32_t function_index = -1;  // -1: no function selected
  int32_t parameter = -1;
  bool operator==(const Slot&) const = default;
};

// The name the program looks for in its working directory at start.
inline constexpr std::string_view kDefaultFileName = "default.dat";
// Two blocks of 36 signed 32-bit little-endian values: indexes, then parameters.
inline constexpr size_t kFileBlockSize = static_cast<size_t>(kTableSize) * 4;
inline constexpr size_t kFileSize = 2 * kFileBlockSize;

class AssignmentTable {
 public:
  // Starts with the built-in values.
  AssignmentTable();

  // LED slots "Manuell" with 0, relay slots "Preset" with 1, input slots
  // "Peak Limiter" with 2.
  void SetStartingValues();

  // The slot's values. A slot outside 0..11 answers -1 and -1; a group other
  // than GROUP_RELAIS or GROUP_INPUT is taken as GROUP_LED.
  Slot GetSlot(int group, int slot) const;
  // Stores the slot's values; a slot outside 0..11 is ignored, the group is
  // taken as in GetSlot.
  void SetSlot(int group, int slot, Slot value);

  // Reads "default.dat" from the working directory when it can be opened.
  // Answers 0 when it was read, -1 when not; reports nothing either way.
  int LoadDefaults();

  // Reads an assignment file without checking its values. A short file fills
  // the table only as far as it reaches, whole values only; the rest keeps
  // its values. On failure to open: -1 and the warning
  // "Datei '%s' kann nicht geöffnet werden!" to `messages` (may be null).
  int LoadFile(const std::string& path, MessageSink* messages);

  // Writes all 72 values, including the slots that cannot be edited. The file
  // is written beside its final name and renamed over it, so a failed save
  // leaves an older file as it was. On failure: -1 and the warning
  // "Datei '%s' kann nicht gespeichert werden!" to `messages` (may be null).
  int SaveFile(const std::string& path, MessageSink* messages) const;

  // The 288-byte file image, and the reverse (short images as in LoadFile).
  std::array<uint8_t, kFileSize> ToFileImage() const;
  void FromFileImage(std::span<const uint8_t> image);

  bool operator==(const AssignmentTable&) const = default;

 private:
  static int Position(int group, int slot);

  // Group by group: LED slots 0-11, relay slots 0-11, input slots 0-11.
  std::array<int32_t, kTableSize> function_indexes_{};
  std::array<int32_t, kTableSize> parameters_{};
};

}  // namespace tarvo::setup
