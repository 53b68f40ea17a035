#pragma once

// The location database: a folder tree below the working directory,
//
//   LocationData/<location>/<encoder>/device.dat      DeviceRecord image
//   LocationData/<location>/<encoder>/Preset-N.dat    PresetRecord images, N = 1…8
//   LocationData/<location>/<encoder>/tcp.txt         connection settings
//   setup.txt                                         service marker
//
// There is no index: the folder names are the keys. Nothing here creates,
// renames or deletes folders; record files are created by the first save.
// Failures are silent by design and answered as flags.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/device/records.h"
#include "config/link/connection_settings.h"

namespace tarvo::database {

inline constexpr std::string_view kLocationDataFolder = "LocationData";
inline constexpr std::string_view kDeviceFileName = "device.dat";
inline constexpr std::string_view kConnectionFileName = "tcp.txt";
inline constexpr std::string_view kServiceMarkerFileName = "setup.txt";
inline constexpr int kPresetCount = 8;

// One encoder, addressed by its location folder and its encoder folder.
struct EncoderRef {
  std::string location;
  std::string encoder;

  bool operator==(const EncoderRef&) const = default;
};

// "Preset-%d.dat".
std::string PresetFileName(int preset_number);

// True for a name that can only ever denote an entry directly inside its
// parent folder: not empty, not "." or "..", no "/" and no NUL; on Windows
// also no "\", no drive ("C:") in front and no dot or blank at the end.
bool IsPlainFolderName(std::string_view name);

// Sorts folder names for display: case-insensitive in the collation of the
// user's locale (the environment's, or the classic one if that is not
// installed), byte order breaking ties so the order is total.
void SortForDisplay(std::vector<std::string>& names);

// tcp.txt as written: five lines ended CR LF (the files are shared with
// Windows installations of the program).
std::string FormatConnectionFile(const link::ConnectionSettings& settings);

// Reads tcp.txt content into `settings`. The three text fields must have been
// cleared by the caller. Each line is read with room for 19 characters
// including its line end (CR LF or LF), so a longer value spills into the next
// field; CR and LF are stripped from lines 1-3; lines 4-5 are plain decimal
// numbers (no number gives 0). Lines missing from the file leave their fields
// unchanged.
void ParseConnectionFile(std::string_view content, link::ConnectionSettings& settings);

class LocationDatabase {
 public:
  // The database is `working_directory`/LocationData; the service marker is
  // `working_directory`/setup.txt.
  explicit LocationDatabase(std::filesystem::path working_directory = ".");

  const std::filesystem::path& Root() const { return root_; }

  // Names of the sub-folders, in display order (SortForDisplay). Plain files,
  // "." and ".." are ignored; a folder that cannot be listed gives nothing.
  std::vector<std::string> ListLocations() const;
  std::vector<std::string> ListEncoders(const std::string& location) const;

  // The encoder's folder, or nothing when either name could lead outside the
  // database (see IsPlainFolderName).
  std::optional<std::filesystem::path> EncoderFolder(const EncoderRef& encoder) const;

  // Loading reads as many bytes as the file has, up to the record size, into
  // the start of the record; a missing file leaves the record as it was.
  // Answers whether the file could be read.
  bool LoadDeviceRecord(const EncoderRef& encoder, device::DeviceRecord& record) const;
  // Sets PresetNumber to `preset_number` whether or not the file exists.
  bool LoadPresetRecord(const EncoderRef& encoder, int preset_number, device::PresetRecord& record) const;

  // Saving replaces the file atomically (temporary file in the same folder,
  // flushed to disk, renamed over the old one): a failed save leaves the old
  // file as it was. A file that already holds these bytes is not touched.
  // Answers whether the new file is in place.
  bool SaveDeviceRecord(const EncoderRef& encoder, const device::DeviceRecord& record) const;
  bool SavePresetRecord(const EncoderRef& encoder, int preset_number,
                        const device::PresetRecord& record) const;

  // Clears the three text fields, then reads tcp.txt. Answers 0, or -1 when
  // the file cannot be opened (the integers then keep their values).
  int ReadConnectionSettings(const EncoderRef& encoder, link::ConnectionSettings& settings) const;
  // Replaces tcp.txt atomically unless it holds this text already; answers
  // whether the text is in place.
  bool WriteConnectionSettings(const EncoderRef& encoder, const link::ConnectionSettings& settings) const;

  // The path of a file in the encoder's folder (device.dat, Preset-N.dat,
  // tcp.txt), or nothing as for EncoderFolder.
  std::optional<std::filesystem::path> EncoderFile(const EncoderRef& encoder, std::string_view name) const;

  // True when setup.txt in the working directory can be opened for reading.
  bool ServiceMarkerPresent() const;

 private:
  std::filesystem::path working_directory_;
  std::filesystem::path root_;
};

}  // namespace tarvo::database
