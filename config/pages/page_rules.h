#pragma once

// What the parameter pages decide without drawing anything: the standard
// number check, the status texts of the settings page and the clock page's
// local time offsets. Texts are the German source texts; the widgets
// translate them in the context named beside each table.

#include <optional>
#include <string>
#include <string_view>

#include "config/device/operations.h"

namespace tarvo::pages {

// The standard number check of a numeric field: the text (first 31
// characters, blanks and tabs around it ignored) must be one whole decimal
// number, and a number that is zero must be written starting with "0" (so
// "0" and "0.0" pass, "-0" and "" do not).
bool IsStandardNumber(std::string_view text);

// Status texts of the settings page (translation context "AdjustProp").
const char* InputInUseText(int input_in_use);  // -1 "Nicht ausgelesen...", 0 "Aus", 1 "Analog", 2 "Digital"
const char* ChannelPairText(int channels);     // 1 "L / -", 2 "- / R", 3 "L / R", else "- / -"
const char* AesFrameText(int aes_frame_present);  // 0 "...nicht vorhanden!", else "...vorhanden!"

// The clock page's offset list: 49 entries from -12:00 to 12:00 in half
// hours; entry 24 is 0:00.
inline constexpr int kOffsetEntryCount = 49;
inline constexpr int kZeroOffsetEntry = 24;
std::string OffsetEntryText(int entry);
// The offset code sent to the encoder: half hours in bits 0-4, bit 5 for a
// negative offset. No entry (-1) sends 0.
int OffsetCodeOfEntry(int entry);
// The entry of a code read from the encoder, or nothing for a code outside
// -12:00 … 12:00.
std::optional<int> EntryOfOffsetCode(int code);

// A two-digit year read from the encoder: below 70 is 2000 + year, else 1900 + year.
int FullYear(int two_digit_year);

// The encoder keeps the year as two digits after 2000, so these are the
// only years its clock can hold.
inline constexpr int kFirstClockYear = 2000;
inline constexpr int kLastClockYear = 2099;
// The year the date picker shows for a two-digit year read from the
// encoder: FullYear, moved into the years the clock can hold (a clock that
// reads 99 shows 2000, the nearest year it could have been set to).
int ShownClockYear(int two_digit_year);
// The values handed to the encoder for a date and time (a four-digit year,
// a month 1-12 and so on), or nothing when the year is one its clock cannot
// hold; every path that sets the clock goes through here.
// The year a run of digits typed into the date picker's year section stands
// for: one or two digits are a year after 2000, as the encoder counts them
// ("31" is 2031), four digits a full year. Nothing for three digits (a full
// year still being typed) and for a year the clock cannot hold.
std::optional<int> YearOfTypedDigits(std::string_view digits);
std::optional<device::ClockValues> ClockValuesToSend(int year, int month, int day, int hour, int minute,
                                                     int second, int offset_code);

}  // namespace tarvo::pages
