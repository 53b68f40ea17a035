/*
 * Maps location and encoder names to paths below LocationData and loads and saves the files found
 * there. Access to an encoder's files goes through EncoderFile and EncoderFolder, which refuse
 * names that are not plain before any path is built. Reads take a bounded start of the file and
 * hand it to the record or to ParseConnectionFile; writes build the full content first and pass it
 * to SaveFileIfDifferent. The object holds just its two paths and caches nothing, so each call
 * sees the folders as they are at that moment.
 */
#include "config/database/location_database.h"

#include <algorithm>
#include <locale>
#include <system_error>
#include <utility>

#include "common/file_save.h"
#include "common/text.h"
#include "config/database/loaded_file.h"

namespace tarvo::database {
namespace fs = std::filesystem;
namespace {

// A line of tcp.txt is read with room for this many characters including its
// line end.
constexpr std::size_t kConnectionLineRoom = 19;
// tcp.txt is tiny; anything beyond this is not a connection file.
constexpr std::size_t kConnectionFileMaxBytes = 4096;

std::vector<std::string> ListSubFolders(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    return names;
  }
  // Advancing with an error code keeps a failing listing from throwing; the names gathered up to
  // then are still sorted and returned.
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) {
      break;
    }
    // A separate error code keeps one entry whose type cannot be read from ending the whole
    // listing; that entry is merely left out.
    std::error_code type_error;
    if (it->is_directory(type_error)) {
      names.push_back(it->path().filename().string());
    }
  }
  SortForDisplay(names);
  return names;
}

// Decodes UTF-8 for collation; a byte that is not part of a valid sequence
// stands for itself, so every name still gets a key.
std::wstring WideFromUtf8(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte such as 0xBC fits no pattern and gives 0, which marks it invalid.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    // A sequence cut off by the end of the text is invalid, which also keeps the loop below from
    // reading past it.
    bool valid = length != 0 && i + length <= text.size();
    char32_t code = length == 1   ? lead
                    : length == 2 ? lead & 0x1Fu
                    : length == 3 ? lead & 0x0Fu
                                  : lead & 0x07u;
    // Each following byte must start with the bits 10 and adds six bits. For the bytes C3 BC, 0xC3
    // & 0x1F is 3, and (3 << 6) | 0x3C is 252, the letter ü.
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next >> 6) == 0x2;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (!valid) {
      // Only one byte is consumed, so a valid character right after a stray byte is still decoded.
      wide.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    }
    wide.push_back(static_cast<wchar_t>(code));
    i += length;
  }
  return wide;
}

// The constructor throws when the environment names a locale that is not installed; sorting then
// falls back to the classic locale instead of failing.
std::locale DisplayLocale() {
  try {
    return std::locale("");
  } catch (const std::runtime_error&) {
    return std::locale::classic();
  }
}

// Reads lines as the original reader does: at most kConnectionLineRoom
// characters per read, CR LF counting as one line end.
class ConnectionLineReader {
 public:
  explicit ConnectionLineReader(std::string_view content) : rest_(content) {}

  std::optional<std::string> Next() {
    if (rest_.empty()) {
      return std::nullopt;
    }
    std::string line;
    // CR LF is stored as one LF, so 18 characters and their line end just fit into the 19. A value
    // of 19 characters fills the read by itself, and its line end comes back from the next call as
    // an empty line. With 25 characters, the last 6 arrive as the next line.
    while (!rest_.empty() && line.size() < kConnectionLineRoom) {
      if (rest_.starts_with("\r\n")) {
        rest_.remove_prefix(2);
        line.push_back('\n');
        break;
      }
      const char c = rest_.front();
      rest_.remove_prefix(1);
      line.push_back(c);
      if (c == '\n') {
        break;
      }
    }
    return line;
  }

 private:
  std::string_view rest_;
};

// Takes off every CR and LF at the end, and leaves a piece that was cut at the length limit, and
// so has no line end, as it is.
std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  return line;
}

// A value never carries a line end into the file, where it would shift every
// later line.
std::string_view FirstLineOf(std::string_view value) {
  // Without a line end the search gives npos and the whole value is kept; "COM1\nX" becomes
  // "COM1". The result is a view into `value`, which must outlive it.
  return value.substr(0, value.find_first_of("\r\n"));
}

}  // namespace

std::string PresetFileName(int preset_number) {
  return "Preset-" + std::to_string(preset_number) + ".dat";
}

bool IsPlainFolderName(std::string_view name) {
  // An empty name or "." would denote the parent itself. A NUL is refused because system calls end
  // a path there and would see a shorter name than the one checked.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  if constexpr (fs::path::preferred_separator == '\\') {
    // Windows paths have more syntax: a backslash parts them too, a letter
    // and a colon name a drive ("C:x" leaves for that drive's own folder),
    // and the dots and blanks it drops from the end of a name may leave
    // "..." as "..", the parent. No folder Windows makes ends so anyway.
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (drive || name.find('\\') != std::string_view::npos || name.back() == '.' || name.back() == ' ') {
      return false;
    }
  }
  return true;
}

void SortForDisplay(std::vector<std::string>& names) {
  // The locale is determined once, at the first call, and kept for the life of the process. The
  // two facet references below stay valid because this object is never destroyed before then.
  static const std::locale locale = DisplayLocale();
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
  const auto& collate = std::use_facet<std::collate<wchar_t>>(locale);

  // Pairs are compared by collation key first and by the untouched name second. "Abc" and "abc"
  // fold to the same key, so their bytes decide and the order does not depend on how the folder
  // was listed.
  std::vector<std::pair<std::wstring, std::string>> keyed;
  keyed.reserve(names.size());
  for (auto& name : names) {
    std::wstring folded = WideFromUtf8(name);
    ctype.tolower(folded.data(), folded.data() + folded.size());
    keyed.emplace_back(collate.transform(folded.data(), folded.data() + folded.size()), std::move(name));
  }
  std::sort(keyed.begin(), keyed.end());
  // The strings were moved into `keyed`, so the emptied shells are dropped and the vector is
  // refilled in sorted order.
  names.clear();
  for (auto& [key, name] : keyed) {
    names.push_back(std::move(name));
  }
}

std::string FormatConnectionFile(const link::ConnectionSettings& settings) {
  std::string text;
  // The order of the fields is the file format, as the lines carry no labels. An empty value still
  // gets its line: with no PortName, SpeedIndex 4 and ReadAck 1, the last three lines are an empty
  // one, "4" and "1".
  for (const std::string_view value :
       {std::string_view(settings.IpAddress), std::string_view(settings.TcpPort),
        std::string_view(settings.PortName)}) {
    text.append(FirstLineOf(value)).append("\r\n");
  }
  text.append(std::to_string(settings.SpeedIndex)).append("\r\n");
  text.append(std::to_string(settings.ReadAck)).append("\r\n");
  return text;
}

void ParseConnectionFile(std::string_view content, link::ConnectionSettings& settings) {
  // One reader serves both loops, so position alone decides which field a line belongs to. The
  // order here must stay that of FormatConnectionFile.
  ConnectionLineReader reader(content);
  for (std::string* text : {&settings.IpAddress, &settings.TcpPort, &settings.PortName}) {
    if (auto line = reader.Next()) {
      *text = WithoutLineEnd(std::move(*line));
    }
  }
  for (std::int32_t* number : {&settings.SpeedIndex, &settings.ReadAck}) {
    if (auto line = reader.Next()) {
      *number = common::LeadingNumber(*line, common::LeadingBlanks::kSpaceOrTab);
    }
  }
}

// `root_` is built from the member, not from the parameter, which has been moved from by then.
// This relies on `working_directory_` being declared before `root_` in the class.
LocationDatabase::LocationDatabase(fs::path working_directory)
    : working_directory_(std::move(working_directory)), root_(working_directory_ / kLocationDataFolder) {}

std::vector<std::string> LocationDatabase::ListLocations() const {
  return ListSubFolders(root_);
}

std::vector<std::string> LocationDatabase::ListEncoders(const std::string& location) const {
  // Without this check ".." would list the folder above LocationData. A refused name gives the
  // same empty answer as a location without encoders.
  if (!IsPlainFolderName(location)) {
    return {};
  }
  return ListSubFolders(root_ / location);
}

// Only the names are checked, not the disk: the path returned may denote a folder that does not
// exist.
std::optional<fs::path> LocationDatabase::EncoderFolder(const EncoderRef& encoder) const {
  if (!IsPlainFolderName(encoder.location) || !IsPlainFolderName(encoder.encoder)) {
    return std::nullopt;
  }
  return root_ / encoder.location / encoder.encoder;
}

std::optional<fs::path> LocationDatabase::EncoderFile(const EncoderRef& encoder,
                                                      std::string_view name) const {
  // The check covers the location and the encoder; `name` is appended as given. The methods here
  // pass fixed file names or the result of PresetFileName.
  auto folder = EncoderFolder(encoder);
  if (!folder) {
    return std::nullopt;
  }
  return *folder / name;
}

bool LocationDatabase::LoadDeviceRecord(const EncoderRef& encoder, device::DeviceRecord& record) const {
  const auto path = EncoderFile(encoder, kDeviceFileName);
  if (!path) {
    return false;
  }
  // The limit keeps an overlong file from delivering more than one record's bytes. The record is
  // not touched until the read has succeeded.
  const auto bytes = common::ReadFileStart(*path, device::kDeviceRecordSize);
  if (!bytes) {
    return false;
  }
  record.ApplyBytes(*bytes);
  return true;
}

bool LocationDatabase::LoadPresetRecord(const EncoderRef& encoder, int preset_number,
                                        device::PresetRecord& record) const {
  // Set before the first early return, so the number is right even when the folder name is refused
  // or the file is missing. ApplyBytes can overwrite it, which is why it is set again afterwards:
  // Preset-2.dat copied to Preset-5.dat loads as preset 5.
  record.PresetNumber = preset_number;
  const auto path = EncoderFile(encoder, PresetFileName(preset_number));
  if (!path) {
    return false;
  }
  const auto bytes = common::ReadFileStart(*path, device::kPresetRecordSize);
  if (!bytes) {
    return false;
  }
  record.ApplyBytes(*bytes);
  // The file name decides which preset this is, whatever the file holds.
  record.PresetNumber = preset_number;
  return true;
}

bool LocationDatabase::SaveDeviceRecord(const EncoderRef& encoder, const device::DeviceRecord& record) const {
  const auto path = EncoderFile(encoder, kDeviceFileName);
  // A refused name answers false without evaluating the save, so the empty path is never
  // dereferenced.
  return path && SaveFileIfDifferent(*path, record.ToBytes());
}

bool LocationDatabase::SavePresetRecord(const EncoderRef& encoder, int preset_number,
                                        const device::PresetRecord& record) const {
  // `preset_number` alone selects the file. The number inside the record is written as it stands
  // and is overruled by the file name at the next load.
  const auto path = EncoderFile(encoder, PresetFileName(preset_number));
  return path && SaveFileIfDifferent(*path, record.ToBytes());
}

int LocationDatabase::ReadConnectionSettings(const EncoderRef& encoder,
                                             link::ConnectionSettings& settings) const {
  // ParseConnectionFile leaves a field alone when its line is missing, so without clearing, a
  // short file would show texts of the encoder read before. SpeedIndex and ReadAck are not cleared
  // and keep the caller's values in that case.
  settings.IpAddress.clear();
  settings.TcpPort.clear();
  settings.PortName.clear();
  const auto path = EncoderFile(encoder, kConnectionFileName);
  if (!path) {
    return -1;
  }
  // The limit is ample: a line takes at most 20 bytes (18 characters and CR LF), so the five lines
  // end within the first 100 bytes.
  const auto bytes = common::ReadFileStart(*path, kConnectionFileMaxBytes);
  if (!bytes) {
    return -1;
  }
  ParseConnectionFile(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                      settings);
  return 0;
}

bool LocationDatabase::WriteConnectionSettings(const EncoderRef& encoder,
                                               const link::ConnectionSettings& settings) const {
  const auto path = EncoderFile(encoder, kConnectionFileName);
  if (!path) {
    return false;
  }
  // The text must stay alive until the save returns, because the span below points into it.
  const std::string text = FormatConnectionFile(settings);
  return SaveFileIfDifferent(*path,
                             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool LocationDatabase::ServiceMarkerPresent() const {
  // A limit of 0 asks for no content, only whether the file can be opened. The marker lies in the
  // working directory, beside LocationData and not in it.
  return common::ReadFileStart(working_directory_ / kServiceMarkerFileName, 0).has_value();
}

}  // namespace tarvo::database
