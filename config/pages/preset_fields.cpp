/*
 * Turns the stored values of a preset into the texts and list entries that its widgets show, and
 * turns typed texts and chosen entries back into values. Levels are converted to the device's
 * display unit first and formatted to tenths afterwards; reading goes the other way, rounding the
 * typed number before converting it. The fixed choice lists hold German source texts, and small
 * index functions map stored numbers to list positions, with -1 standing for no entry. The
 * functions keep no state of their own: the device record and the level ranges come from the
 * caller.
 */
#include "config/pages/preset_fields.h"

#include <cmath>

#include "common/text.h"
#include "config/device/real_value.h"

// Marks the texts for the translation tools without Qt; the widgets
// translate them in the context "PresetFields".
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace tarvo::pages {
namespace {

// Compared with the level after conversion, so it is in the display unit and not in the unit of
// the stored value.
constexpr double kInputLevelFloor = -18.0;
constexpr int kCorrectionDecimals = 9;

}  // namespace

// The count is part of the type, so a text added here needs a larger count too; a count larger
// than the list would leave null pointers at its end.
const std::array<const char*, 4> kInputSources{
    QT_TRANSLATE_NOOP("PresetFields", "Aus"), QT_TRANSLATE_NOOP("PresetFields", "Analog"),
    QT_TRANSLATE_NOOP("PresetFields", "Digital"), QT_TRANSLATE_NOOP("PresetFields", "Auto digital")};
const std::array<const char*, 10> kAuxOutputs{
    QT_TRANSLATE_NOOP("PresetFields", "Aus"),   QT_TRANSLATE_NOOP("PresetFields", "MPX"),
    QT_TRANSLATE_NOOP("PresetFields", "Links"), QT_TRANSLATE_NOOP("PresetFields", "Rechts"),
    QT_TRANSLATE_NOOP("PresetFields", "M"),     QT_TRANSLATE_NOOP("PresetFields", "S"),
    QT_TRANSLATE_NOOP("PresetFields", "Pilot"), QT_TRANSLATE_NOOP("PresetFields", "SCA1"),
    QT_TRANSLATE_NOOP("PresetFields", "SCA2"),  QT_TRANSLATE_NOOP("PresetFields", "SCA1+2")};
const std::array<const char*, 3> kPilotStates{QT_TRANSLATE_NOOP("PresetFields", "Aus"),
                                              QT_TRANSLATE_NOOP("PresetFields", "Sinus"),
                                              QT_TRANSLATE_NOOP("PresetFields", "Rechteck")};
const std::array<const char*, 4> kOperatingModes{
    QT_TRANSLATE_NOOP("PresetFields", "Stereo"), QT_TRANSLATE_NOOP("PresetFields", "Mono-L"),
    QT_TRANSLATE_NOOP("PresetFields", "Mono-R"), QT_TRANSLATE_NOOP("PresetFields", "Testton")};
const std::array<const char*, 3> kPreemphases{QT_TRANSLATE_NOOP("PresetFields", "Aus"),
                                              QT_TRANSLATE_NOOP("PresetFields", "50us"),
                                              QT_TRANSLATE_NOOP("PresetFields", "75us")};
const std::array<const char*, 5> kTestModes{
    QT_TRANSLATE_NOOP("PresetFields", "Aus"), QT_TRANSLATE_NOOP("PresetFields", "Links"),
    QT_TRANSLATE_NOOP("PresetFields", "Rechts"), QT_TRANSLATE_NOOP("PresetFields", "Rechts = Links"),
    QT_TRANSLATE_NOOP("PresetFields", "Rechts = - Links")};
const std::array<const char*, 6> kTestToneFrequencies{
    QT_TRANSLATE_NOOP("PresetFields", "400 Hz"), QT_TRANSLATE_NOOP("PresetFields", "500 Hz"),
    QT_TRANSLATE_NOOP("PresetFields", "1 kHz"),  QT_TRANSLATE_NOOP("PresetFields", "4 kHz"),
    QT_TRANSLATE_NOOP("PresetFields", "8 kHz"),  QT_TRANSLATE_NOOP("PresetFields", "15 kHz")};
// Unlike the lists above, these two are not marked for translation, so the translation tools do
// not collect them.
const std::array<const char*, 6> kPortSpeeds{"1200", "2400", "4800", "9600", "19200", "38400"};
const std::array<const char*, 3> kPortResponses{"None", "Request", "Spontan"};

std::string FormatTenths(double value) {
  return device::FormatRealValue(value, 1);
}

double ReadRounded(std::string_view text, int decimals) {
  return device::ReadRealValue(text, decimals);
}

std::string FormatInteger(int value) {
  return std::to_string(value);
}

int ReadInteger(std::string_view text) {
  return common::LeadingNumber(text, common::LeadingBlanks::kSpaceOrTab);
}

// The floor applies after conversion: a shown level of -20 is written as -18, while -17.5 stays as
// it is.
std::string FormatInputLevel(double khz, const device::DeviceRecord& device, device::LevelRanges& ranges) {
  double shown = device::ToDisplayLevel(khz, device, ranges);
  // Written so that a NaN also takes the floor.
  if (!(shown >= kInputLevelFloor)) {
    shown = kInputLevelFloor;
  }
  return FormatTenths(shown);
}

// No floor here, unlike FormatInputLevel. The detour through float can move a value that lies next
// to a rounding limit: 0.45 becomes about 0.44999999 before it is formatted to tenths.
std::string FormatSingleLevel(double khz, const device::DeviceRecord& device, device::LevelRanges& ranges) {
  const auto shown = static_cast<float>(device::ToDisplayLevel(khz, device, ranges));
  return FormatTenths(static_cast<double>(shown));
}

// Rounds in the display unit, as the user typed it, and only then converts; the result can
// therefore have more decimals than asked for.
double ReadLevel(std::string_view text, int decimals, const device::DeviceRecord& device) {
  return device::FromDisplayLevel(ReadRounded(text, decimals), device);
}

// The ranges are a local throwaway, so formatting a threshold leaves the ranges a caller holds for
// other levels untouched.
std::string FormatAnalogThreshold(double khz, const device::DeviceRecord& device) {
  device::LevelRanges ranges;
  return FormatTenths(device::AnalogThresholdToDisplay(khz, device, ranges));
}

double ReadAnalogThreshold(std::string_view text, const device::DeviceRecord& device) {
  return device::AnalogThresholdFromDisplay(ReadRounded(text, 1), device);
}

std::string FormatCorrectionValue(double value) {
  return device::FormatRealValue(value, kCorrectionDecimals);
}

// Passes no number of decimals, so the limit of one decimal used for thresholds does not apply to
// correction values.
double ReadCorrectionValue(std::string_view text) {
  return device::ReadRealValue(text);
}

// Works on a copy and replaces every comma, not just the last: "3,5" gives "3.5", but "1.234,5"
// gives "1.234.5".
std::string WithDecimalPoints(std::string_view text) {
  std::string result(text);
  std::replace(result.begin(), result.end(), ',', '.');
  return result;
}

UnitLabel LevelUnitLabel(LevelScale scale, const device::DeviceRecord& device,
                         const device::LevelRanges& ranges) {
  // Any nonzero unit counts as dBu. Its limits are part of the text, so both arguments stay empty.
  if (device.LevelUnit != 0) {
    return {scale == LevelScale::kFull ? QT_TRANSLATE_NOOP("PresetFields", "dBu ( -18 bis +18 dBu )")
                                       : QT_TRANSLATE_NOOP("PresetFields", "dBu ( -18 bis -6,1dBu )"),
            {},
            {}};
  }
  // The text keeps its placeholders %1 and %2; the limits travel beside it, so one translation
  // serves all ranges. The scale only changes the upper limit.
  return {QT_TRANSLATE_NOOP("PresetFields", "kHz ( %1 bis %2 kHz )"), FormatTenths(ranges.RangeLowerKhz),
          FormatTenths(scale == LevelScale::kFull ? ranges.RangeUpperKhz : ranges.RangeMidKhz)};
}

// Checks both ends, so a stored number outside the list selects nothing; with an empty list every
// index gives -1.
int EntryOfIndex(int index, int entry_count) {
  return index >= 0 && index < entry_count ? index : -1;
}

// Stored frequencies count from 1: with six entries, 1 gives entry 0, 6 gives entry 5, and both 0
// and 7 give -1.
int EntryOfTestToneFrequency(int frequency, int entry_count) {
  // Compared before subtracting, so the smallest int cannot wrap.
  return frequency >= 1 ? EntryOfIndex(frequency - 1, entry_count) : -1;
}

// Reverses EntryOfTestToneFrequency; no entry (-1) becomes 0, which that function reads as no
// entry again.
int TestToneFrequencyOfEntry(int entry) {
  return entry + 1;
}

// The order of the checks decides when several buttons are set: off wins over sca1, and sca1 over
// sca2. With none of the three set the mode is 3.
int ScaModeOfButtons(bool off, bool sca1, bool sca2) {
  if (off) {
    return 0;
  }
  if (sca1) {
    return 1;
  }
  return sca2 ? 2 : 3;
}

}  // namespace tarvo::pages
