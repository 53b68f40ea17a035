#include "tools/tarvoctl/record_text.h"

#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/device/field_table.h"
#include "config/device/real_value.h"
#include "config/pages/page_rules.h"
#include "config/pages/shown_fields.h"

namespace tarvo::ctl {
namespace {

// Decimals a real is kept with, as the field table says (two for the input
// level, one for the other reals a page types); nine for the correction
// values, which the table does not hold.
int DecimalsOf(std::string_view field) {
  if (const device::FieldRow* row = device::FindFieldRow(field)) {
    return row->stored_decimals;
  }
  return field == "CorrectionValues" ? 9 : device::kDefaultDecimals;
}

// Builds either form from name/value pairs in one pass. In JSON a list field
// or a group of values is an object of its own, and objects nest.
class FieldWriter {
 public:
  explicit FieldWriter(TextForm form) : form_(form) {}

  void BeginObject(std::string_view name) {
    if (form_ == TextForm::kJson) {
      nlohmann::ordered_json& inner = Current()[std::string(name)];
      inner = nlohmann::ordered_json::object();
      open_.push_back(&inner);
    }
  }
  void EndObject() {
    if (form_ == TextForm::kJson && !open_.empty()) {
      open_.pop_back();
    }
  }

  void Integer(std::string_view name, int64_t value, std::string_view unit = {}) {
    if (form_ == TextForm::kJson) {
      Current()[std::string(name)] = value;
    } else {
      Line(name, std::to_string(value), unit);
    }
  }

  // A value that is no number (NaN, infinite) is null in JSON.
  void Real(std::string_view name, double value, int decimals, std::string_view unit) {
    if (form_ == TextForm::kJson) {
      Current()[std::string(name)] = value;
    } else {
      Line(name, device::FormatRealValue(value, decimals), unit);
    }
  }

  // A code a page shows as a word (a list entry, a button): the word, the
  // stored code beside it; in JSON the code stays and the word goes into
  // the "texts" object beside the record's fields.
  void Coded(std::string_view name, int64_t code, const std::string& shown) {
    if (form_ == TextForm::kJson) {
      Current()[std::string(name)] = code;
      texts_[std::string(name)] = shown;
    } else {
      Line(name, shown + " (" + std::to_string(code) + ")", {});
    }
  }

  // The words of the codes written so far into `name`, then none.
  void FlushTexts(std::string_view name) {
    if (form_ == TextForm::kJson && !texts_.empty()) {
      Current()[std::string(name)] = texts_;
      texts_ = nlohmann::ordered_json::object();
    }
  }

  void Text(std::string_view name, std::string_view value) {
    if (form_ == TextForm::kJson) {
      Current()[std::string(name)] = std::string(value);
    } else {
      Line(name, std::string(value), {});
    }
  }

  std::string Finish() {
    if (form_ != TextForm::kJson) {
      return text_;
    }
    // Texts from a file may hold bytes that are no UTF-8; they are replaced
    // rather than ending the output.
    return document_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  }

 private:
  nlohmann::ordered_json& Current() { return open_.empty() ? document_ : *open_.back(); }

  void Line(std::string_view name, const std::string& value, std::string_view unit) {
    text_.append(name).append(" = ").append(value);
    if (!unit.empty()) {
      text_.append(" ").append(unit);
    }
    text_ += '\n';
  }

  TextForm form_;
  std::string text_;
  nlohmann::ordered_json document_ = nlohmann::ordered_json::object();
  nlohmann::ordered_json texts_ = nlohmann::ordered_json::object();
  // Objects begun and not yet ended, innermost last. Only the innermost is
  // written to, so the pointers into its parents stay valid.
  std::vector<nlohmann::ordered_json*> open_;
};

// The word a page shows for a coded field (a list entry, a flag, a port
// speed), or nothing for a number and a field no page shows as a word.
std::optional<std::string> ShownWord(std::string_view field, const device::PresetRecord& preset,
                                     const device::DeviceRecord& device) {
  for (const pages::ShownField& shown : pages::ShownFields()) {
    if (shown.field != field) {
      continue;
    }
    const pages::ShownValue value = shown.show(preset, device, shown.element);
    if (value.unit) {
      return std::nullopt;  // a number with its unit: the stored value says it
    }
    return pages::GermanText(value);
  }
  return std::nullopt;
}

template <typename Record>
std::optional<std::string> WordOf(std::string_view field, const Record& record) {
  if constexpr (std::is_same_v<Record, device::PresetRecord>) {
    return ShownWord(field, record, device::DeviceRecord{});
  } else {
    return ShownWord(field, device::PresetRecord{}, record);
  }
}

template <typename Record, size_t N>
void WriteFields(FieldWriter& out, const Record& record,
                 const std::array<device::RecordField<Record>, N>& fields, TextForm form) {
  for (const auto& field : fields) {
    if (field.kind == device::FieldKind::kInt32) {
      const int32_t code = field.GetInt32(record);
      if (const auto word = WordOf(field.name, record); word && *word != std::to_string(code)) {
        out.Coded(field.name, code, *word);
      } else {
        out.Integer(field.name, code, field.unit);
      }
      continue;
    }
    if (field.count == 1) {
      out.Real(field.name, field.GetDouble(record), DecimalsOf(field.name), field.unit);
      continue;
    }
    if (form == TextForm::kJson) {
      // A list as an object keyed 1..count keeps the writer flat and readable.
      out.BeginObject(field.name);
    }
    for (size_t element = 0; element < field.count; ++element) {
      const std::string name = form == TextForm::kJson
                                   ? std::to_string(element + 1)
                                   : std::string(field.name) + "[" + std::to_string(element + 1) + "]";
      out.Real(name, field.GetDouble(record, element), DecimalsOf(field.name), field.unit);
    }
    if (form == TextForm::kJson) {
      out.EndObject();
    }
  }
}

// As the settings page shows them.
void WriteStatus(FieldWriter& out, const device::DeviceStatus& status) {
  out.Coded("InputInUse", status.InputInUse, pages::InputInUseText(status.InputInUse));
  out.Coded("DigitalChannels", status.DigitalChannels, pages::ChannelPairText(status.DigitalChannels));
  out.Coded("AnalogChannels", status.AnalogChannels, pages::ChannelPairText(status.AnalogChannels));
  out.Coded("AesFramePresent", status.AesFramePresent, pages::AesFrameText(status.AesFramePresent));
}

constexpr std::string_view kGroupNames[setup::kGroupCount] = {"LED", "Relais", "Input"};

}  // namespace

std::string PresetText(const device::PresetRecord& preset, TextForm form) {
  FieldWriter out(form);
  WriteFields(out, preset, device::kPresetFields, form);
  out.FlushTexts("texts");
  return out.Finish();
}

std::string DeviceFileText(const device::DeviceRecord& device, TextForm form) {
  FieldWriter out(form);
  WriteFields(out, device, device::kDeviceFields, form);
  out.FlushTexts("texts");
  return out.Finish();
}

std::string DeviceText(const device::DeviceRecord& device, const device::DeviceStatus& status,
                       TextForm form) {
  FieldWriter out(form);
  if (form == TextForm::kJson) {
    out.BeginObject("device");
    WriteFields(out, device, device::kDeviceFields, form);
    out.FlushTexts("texts");
    out.EndObject();
    out.BeginObject("status");
    WriteStatus(out, status);
    out.FlushTexts("texts");
    out.EndObject();
  } else {
    WriteFields(out, device, device::kDeviceFields, form);
    WriteStatus(out, status);
  }
  return out.Finish();
}

std::string AssignmentText(const setup::AssignmentTable& table, TextForm form) {
  FieldWriter out(form);
  for (int group = 0; group < setup::kGroupCount; ++group) {
    for (int slot = 0; slot < setup::kSlotCount; ++slot) {
      const setup::Slot value = table.GetSlot(group, slot);
      const auto function = setup::FunctionAt(group, value.function_index);
      const std::string name = std::string(kGroupNames[group]) + " #" + std::to_string(slot + 1);
      if (form == TextForm::kJson) {
        out.BeginObject(name);
        out.Integer("FunctionIndex", value.function_index);
        if (function) {
          out.Text("Function", function->text);
          out.Integer("Code", function->code);
        }
        out.Integer("Parameter", value.parameter);
        out.EndObject();
        continue;
      }
      std::string line = function
                             ? std::string(function->text) + " (code " + std::to_string(function->code) + ")"
                             : "no function (index " + std::to_string(value.function_index) + ")";
      line += ", parameter " + std::to_string(value.parameter);
      out.Text(name, line);
    }
  }
  return out.Finish();
}

std::string DynamicHeader() {
  return "# L_kHz R_kHz MPX_kHz Wert4 Wert5 Wert6 Wert7 Wert8\n";
}

std::string DynamicText(const device::DynamicReadings& readings) {
  std::string line;
  for (size_t i = 0; i < readings.size(); ++i) {
    if (i != 0) {
      line += ' ';
    }
    line += device::FormatRealValue(readings[i], 2);
  }
  return line + "\n";
}

FileKind KindOfSize(size_t size) {
  switch (size) {
    case device::kDeviceRecordSize:
      return FileKind::kDevice;
    case device::kPresetRecordSize:
      return FileKind::kPreset;
    case setup::kFileSize:
      return FileKind::kAssignment;
    default:
      return FileKind::kUnknown;
  }
}

std::string DecodeText(std::span<const uint8_t> image, TextForm form) {
  switch (KindOfSize(image.size())) {
    case FileKind::kDevice:
      return DeviceFileText(device::DeviceRecord::FromBytes(image.first<device::kDeviceRecordSize>()), form);
    case FileKind::kPreset:
      return PresetText(device::PresetRecord::FromBytes(image.first<device::kPresetRecordSize>()), form);
    case FileKind::kAssignment: {
      setup::AssignmentTable table;
      table.FromFileImage(image);
      return AssignmentText(table, form);
    }
    case FileKind::kUnknown:
      break;
  }
  return {};
}

}  // namespace tarvo::ctl
