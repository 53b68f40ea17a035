#pragma once

// What the preset, interface and correction-value pages decide without
// drawing anything: how each field is typed (allowed characters, length),
// how a record value becomes the text of its field and back, the level unit
// labels, and how list entries map to record values. The widgets only bind
// their controls to these.
//
// Texts are German source texts, marked for translation in the context
// "PresetFields"; the widgets translate them there.

#include <array>
#include <string>
#include <string_view>

#include "config/device/field_table.h"
#include "config/device/level.h"
#include "config/device/records.h"

namespace tarvo::pages {

// ---------------------------------------------------------------------------
// Typing

struct FieldInput {
  const char* allowed;  // the characters that may be typed
  int max_length;
};

inline constexpr FieldInput kSignedFive{"-0123456789.", 5};   // levels, sensitivity, headphone
inline constexpr FieldInput kSignedFour{"-0123456789.", 4};   // gains, phase, modulation power
inline constexpr FieldInput kUnsignedFive{"0123456789.", 5};  // maximum deviation
inline constexpr FieldInput kSeconds{"0123456789", 3};        // modulation monitor times
// The value dialog of the correction list: no minus sign can be typed.
inline constexpr const char* kCorrectionCharacters = "0123456789.,";

// ---------------------------------------------------------------------------
// Values and their texts

// "%.Nf" of a value; N is 1 unless told.
std::string FormatTenths(double value);
// The text of a field read as a number ("," read as ".", no number gives 0)
// and rounded to `decimals` places the way showing it would.
double ReadRounded(std::string_view text, int decimals = 1);
// "%d"; reading gives 0 for an empty or non-numeric text.
std::string FormatInteger(int value);
int ReadInteger(std::string_view text);

// Levels kept in kHz and shown in the encoder's level unit. Each of these
// refreshes `ranges` through the level conversion.
//
// The input level: never shown below -18 (a level too small for the dBu
// scale, or not a number, shows -18.0).
std::string FormatInputLevel(double khz, const device::DeviceRecord& device, device::LevelRanges& ranges);
// Pilot and test tone levels: held in single precision before formatting,
// as the encoder keeps them.
std::string FormatSingleLevel(double khz, const device::DeviceRecord& device, device::LevelRanges& ranges);
// A typed level back to kHz: rounded to `decimals` in the shown unit first
// (2 for the input level, 1 for every other level).
double ReadLevel(std::string_view text, int decimals, const device::DeviceRecord& device);

// The analog threshold of the modulation monitor: always in dBu.
std::string FormatAnalogThreshold(double khz, const device::DeviceRecord& device);
double ReadAnalogThreshold(std::string_view text, const device::DeviceRecord& device);

// The correction values: nine decimals, read back as typed (not rounded).
std::string FormatCorrectionValue(double value);
double ReadCorrectionValue(std::string_view text);
// What the value dialog hands back becomes the row's text with points.
std::string WithDecimalPoints(std::string_view text);

// ---------------------------------------------------------------------------
// Level unit labels

// Full: input and test tone levels, -18 to +18 dBu; pilot: -18 to -6.1 dBu.
using LevelScale = device::LevelScale;

// The German source text of a unit label and, for the kHz label, the two
// range ends that fill its "%1" and "%2" (already formatted "%.1f").
struct UnitLabel {
  const char* source;
  std::string low;
  std::string high;
};
UnitLabel LevelUnitLabel(LevelScale scale, const device::DeviceRecord& device,
                         const device::LevelRanges& ranges);

// ---------------------------------------------------------------------------
// Lists

// The entry a drop-down list selects for an index field: the index itself
// when the list has it, else -1 (no selection).
int EntryOfIndex(int index, int entry_count);
// The test tone frequency is kept one-based: 1 is the first entry.
int EntryOfTestToneFrequency(int frequency, int entry_count);
// Nothing selected (-1) stores 0, so a frequency of 0 survives a visit.
int TestToneFrequencyOfEntry(int entry);

// The SCA mode of the four radio buttons "Aus", "SCA 1", "SCA 2", "SCA 1+2":
// the first checked one wins, none checked counts as the last.
int ScaModeOfButtons(bool off, bool sca1, bool sca2);

// Entries of the drop-down lists, German source texts in list order.
extern const std::array<const char*, 4> kInputSources;
extern const std::array<const char*, 10> kAuxOutputs;
extern const std::array<const char*, 3> kPilotStates;
extern const std::array<const char*, 4> kOperatingModes;
extern const std::array<const char*, 3> kPreemphases;
extern const std::array<const char*, 5> kTestModes;
extern const std::array<const char*, 6> kTestToneFrequencies;
// The serial ports' lists read the same in every language.
extern const std::array<const char*, 6> kPortSpeeds;
extern const std::array<const char*, 3> kPortResponses;

}  // namespace tarvo::pages
