// Record files on the command line: loaded whole and checked for their size
// before a byte goes to an encoder, changed by "--set NAME=VALUE", stored.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/device/real_value.h"
#include "config/device/records.h"
#include "config/pages/shown_fields.h"
#include "protocol/reporting.h"
#include "tools/tarvoctl/console.h"
#include "tools/tarvoctl/options.h"

namespace tarvo::ctl {

// The size of a file of which `bytes_read` bytes were read with a limit of
// `read_limit`, for the size messages: the file's whole length.
std::string FileSizeText(const std::filesystem::path& path, size_t bytes_read, size_t read_limit);

// A record file of exactly `size` bytes, or the usage status after the
// message (`kind` names the file in it).
int LoadImage(const std::filesystem::path& path, size_t size, std::string_view kind,
              std::vector<uint8_t>& bytes);

// The file size and the words for it in a usage message, per record.
template <typename Record>
struct RecordFile;
template <>
struct RecordFile<device::PresetRecord> {
  static constexpr size_t kSize = device::kPresetRecordSize;
  static constexpr std::string_view kKind = "a preset file";
};
template <>
struct RecordFile<device::DeviceRecord> {
  static constexpr size_t kSize = device::kDeviceRecordSize;
  static constexpr std::string_view kKind = "device.dat";
};

// A whole record file into `record`, or the usage status after the message.
template <typename Record>
int LoadRecord(const std::filesystem::path& path, Record& record) {
  std::vector<uint8_t> image;
  if (const int status = LoadImage(path, RecordFile<Record>::kSize, RecordFile<Record>::kKind, image)) {
    return status;
  }
  record = Record::FromBytes(std::span(image).template first<RecordFile<Record>::kSize>());
  return kExitOk;
}

// kExitOk, or kExitFailure after the save failure's message.
int StoreImage(const std::filesystem::path& path, std::span<const uint8_t> bytes, MessageSink& messages);

// The field name closest to `typed` in `names`, for "did you mean": a name
// equal but for case, else the one fewest edits away when that is at most a
// third of its length (at least 2 edits allowed); empty when none is close.
inline std::string NearestName(std::string_view typed, const std::vector<std::string_view>& names) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string_view best;
  size_t best_distance = SIZE_MAX;
  for (const std::string_view name : names) {
    // Edit distance over the lower-case letters, one row at a time.
    std::vector<size_t> row(name.size() + 1);
    for (size_t j = 0; j <= name.size(); ++j) {
      row[j] = j;
    }
    for (size_t i = 1; i <= typed.size(); ++i) {
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= name.size(); ++j) {
        const size_t above = row[j];
        const size_t change = diagonal + (lower(typed[i - 1]) == lower(name[j - 1]) ? 0 : 1);
        row[j] = std::min({above + 1, row[j - 1] + 1, change});
        diagonal = above;
      }
    }
    if (row[name.size()] < best_distance) {
      best_distance = row[name.size()];
      best = name;
    }
  }
  if (best.empty() || best_distance > std::max<size_t>(2, best.size() / 3)) {
    return {};
  }
  return std::string(best);
}

// One entry of a list field: the text its page shows and the code stored.
struct ListWord {
  std::string text;
  int32_t code;
};

// The largest code looked at for a list's texts; no list of the pages is
// longer.
inline constexpr int32_t kLargestListCode = 63;

// The texts the pages show for the codes of a list or flag field (German, as
// tarvoctl prints them: "Englisch", "Deutsch"), each with the first code that
// shows it; empty for a number field.
template <typename Record>
std::vector<ListWord> ListWords(const device::RecordField<Record>& field) {
  std::vector<ListWord> words;
  if (field.kind != device::FieldKind::kInt32 || field.count != 1) {
    return words;
  }
  const auto shown = std::find_if(pages::ShownFields().begin(), pages::ShownFields().end(),
                                  [&](const pages::ShownField& f) { return f.field == field.name; });
  if (shown == pages::ShownFields().end()) {
    return words;
  }
  for (int32_t code = 0; code <= kLargestListCode; ++code) {
    Record record{};
    field.SetDouble(record, code);
    pages::ShownValue value;
    if constexpr (std::is_same_v<Record, device::PresetRecord>) {
      value = shown->show(record, device::DeviceRecord{}, shown->element);
    } else {
      value = shown->show(device::PresetRecord{}, record, shown->element);
    }
    if (value.unit) {
      return {};  // a number with its unit, no list
    }
    std::string text = pages::GermanText(value);
    if (text.ends_with("(unbekannt)")) {
      continue;
    }
    if (std::none_of(words.begin(), words.end(), [&](const ListWord& w) { return w.text == text; })) {
      words.push_back({std::move(text), code});
    }
  }
  return words;
}

// "Englisch (0), Deutsch (1)": a list's texts with their codes.
inline std::string ListWordsText(const std::vector<ListWord>& words) {
  std::string text;
  for (const ListWord& word : words) {
    text += (text.empty() ? "" : ", ") + word.text + " (" + std::to_string(word.code) + ")";
  }
  return text;
}

// A whole decimal int32, nothing else around it.
inline std::optional<int32_t> WholeNumber(std::string_view text) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Whether a list's texts are numbers its codes are too ("ActivePreset": the
// text "2" is code 1, the code 2 reads "3"); a number then stays the code.
inline bool TextsShareCodes(const std::vector<ListWord>& words) {
  return std::any_of(words.begin(), words.end(), [&](const ListWord& word) {
    const auto number = WholeNumber(word.text);
    return number && std::any_of(words.begin(), words.end(),
                                 [&](const ListWord& other) { return other.code == *number; });
  });
}

// One "--set NAME=VALUE" read against a record's fields.
struct ParsedSetting {
  size_t field = 0;  // index into the field table
  double value = 0;
  std::string error;  // empty when the setting is good
};

// Reads "NAME=VALUE". NAME is a single field of `fields`; an unknown name is
// answered with the nearest one. VALUE is a number in the unit the field is
// kept in (levels in kHz, a list's stored code), or for a list or flag field
// the text its page shows ("Language=Englisch", "TestToneFrequency=1 kHz",
// case aside). The port speeds' texts are numbers no code shares, so there
// "FrontSpeed=9600" means 9600 baud; where texts and codes share numbers
// ("ActivePreset"), a number stays the code.
template <typename Record, size_t N>
ParsedSetting ParseSetting(std::string_view assignment,
                           const std::array<device::RecordField<Record>, N>& fields) {
  ParsedSetting parsed;
  const size_t equals = assignment.find('=');
  const std::string_view name = assignment.substr(0, equals);
  const auto field =
      std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.name == name; });
  parsed.error =
      "--set wants NAME=VALUE with the name of a single field, not '" + std::string(assignment) + "'";
  if (equals == std::string_view::npos || name.empty()) {
    return parsed;
  }
  if (field == fields.end()) {
    std::vector<std::string_view> names;
    for (const auto& f : fields) {
      if (f.count == 1) {
        names.push_back(f.name);
      }
    }
    const std::string nearest = NearestName(name, names);
    parsed.error +=
        nearest.empty() ? std::string("; decode FILE shows the names") : "; did you mean " + nearest + "?";
    return parsed;
  }
  if (field->count != 1) {
    parsed.error += "; " + std::string(name) + " holds " + std::to_string(field->count) + " values";
    return parsed;
  }
  parsed.error.clear();
  parsed.field = static_cast<size_t>(field - fields.begin());
  const std::string_view text = assignment.substr(equals + 1);
  const std::vector<ListWord> words = ListWords(*field);
  const auto same_text = [&](const ListWord& word, bool ignore_case) {
    if (word.text.size() != text.size()) {
      return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
      const auto a = static_cast<unsigned char>(word.text[i]);
      const auto b = static_cast<unsigned char>(text[i]);
      if (a != b && (!ignore_case || std::tolower(a) != std::tolower(b))) {
        return false;
      }
    }
    return true;
  };
  const bool numbers_are_codes = TextsShareCodes(words);
  const bool is_number = WholeNumber(text).has_value();
  if (!is_number || !numbers_are_codes) {
    for (const bool ignore_case : {false, true}) {
      const auto word = std::find_if(words.begin(), words.end(),
                                     [&](const ListWord& w) { return same_text(w, ignore_case); });
      if (word != words.end()) {
        parsed.value = word->code;
        return parsed;
      }
    }
  }
  const auto value = device::ParseRealValue(text);
  if (!value || (field->kind == device::FieldKind::kInt32 && !is_number)) {
    parsed.error = "'" + std::string(text) + "' is no value for " + std::string(name);
    if (!words.empty()) {
      parsed.error += "; it takes " + ListWordsText(words);
    }
    return parsed;
  }
  parsed.value = *value;
  return parsed;
}

// Applies "--set NAME=VALUE" options to a record by the record's field table
// (see ParseSetting). Answers the usage status after a message for an unknown
// field or value.
template <typename Record, size_t N>
int ApplySettings(const CommandArguments& arguments, const std::array<device::RecordField<Record>, N>& fields,
                  Record& record) {
  for (const std::string& assignment : arguments.All("--set")) {
    const ParsedSetting parsed = ParseSetting(assignment, fields);
    if (!parsed.error.empty()) {
      return UsageError(parsed.error);
    }
    fields[parsed.field].SetDouble(record, parsed.value);
  }
  return kExitOk;
}

// The list fields of a record and the texts --set takes for them, a line
// each ("  Language: Englisch (0), Deutsch (1)"), for the help; a list whose
// texts are numbers of its codes takes only codes and is left out.
template <typename Record, size_t N>
std::string ListFieldsHelp(const std::array<device::RecordField<Record>, N>& fields) {
  std::string text;
  for (const auto& field : fields) {
    const std::vector<ListWord> words = ListWords(field);
    if (!words.empty() && !TextsShareCodes(words)) {
      text += "  " + std::string(field.name) + ": " + ListWordsText(words) + "\n";
    }
  }
  return text;
}

}  // namespace tarvo::ctl
