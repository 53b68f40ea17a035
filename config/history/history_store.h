#pragma once

// The history of what was read from and sent to each encoder: a copy of
// every record with its time, kept in the user's data folder, never inside
// the location database (whose layout other installations of the programs
// share). Each entry is a plain record file, byte for byte what was read or
// sent, so every tool that reads record files reads an entry too.
//
//   <root>/<location>/<encoder>/<UTC time>-<read|sent>-<preset-N|device>.dat
//   <root>/<location>/<encoder>/last-seen      time of the last successful contact
//
// The UTC time is YYYYMMDDTHHMMSS.mmmZ, so the names sort by time. A second
// entry within the same millisecond gets a counter after the time ("_01" to
// "_99"), which sorts after the first and keeps the order. last-seen holds
// the time as YYYY-MM-DDTHH:MM:SS.mmmZ and a line end.
//
// Keeping an entry never fails the operation it belongs to: the answer only
// says why the history could not be kept, for the status line.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/database/location_database.h"
#include "protocol/outcome.h"

namespace tarvo::history {

enum class Direction { kRead, kSent };

// Which record: a preset 1 to 8, or the device record (0).
struct RecordId {
  int preset = 0;  // 0: the device record
  bool IsDevice() const { return preset == 0; }
  bool operator==(const RecordId&) const = default;
};

struct HistoryEntry {
  std::string id;  // the entry's file name without ".dat"; addresses it
  std::chrono::system_clock::time_point time;
  Direction direction = Direction::kRead;
  RecordId record;
  std::filesystem::path file;
};

inline constexpr std::size_t kMostEntriesPerEncoder = 100;

class HistoryStore {
 public:
  // $XDG_DATA_HOME/tarvo-tools/history, or ~/.local/share/... as the XDG
  // rules ask; nothing when neither variable is usable.
  static std::optional<std::filesystem::path> DefaultRoot();

  explicit HistoryStore(std::filesystem::path root);
  const std::filesystem::path& Root() const { return root_; }

  // Keeps a copy of `bytes` for the encoder and notes the contact. A read
  // equal to the newest kept copy of the same record adds no entry (only the
  // contact), so daily audits do not push the sends out of the history. The
  // oldest entries beyond kMostEntriesPerEncoder go. All of it happens
  // under the lock of the encoder's folder, where temporary files of
  // writers that were killed are removed first. The location's and the
  // encoder's folder must not be symbolic links. Answers ok, or
  // Fault::kCannotStore with why the copy could not be kept.
  Outcome Keep(const database::EncoderRef& encoder, Direction direction, RecordId record,
               std::span<const std::uint8_t> bytes,
               std::chrono::system_clock::time_point when = std::chrono::system_clock::now()) const;

  // Notes a successful contact without a record (a clock read, say).
  Outcome NoteContact(const database::EncoderRef& encoder,
                      std::chrono::system_clock::time_point when = std::chrono::system_clock::now()) const;

  // The encoder's entries, newest first. When the encoder's folder exists but
  // cannot be read, `failure` (if given) says why, and the entries are what
  // could be read; none kept yet is no failure.
  std::vector<HistoryEntry> List(const database::EncoderRef& encoder, std::string* failure = nullptr) const;
  // The entry named `id`, or nothing.
  std::optional<HistoryEntry> Find(const database::EncoderRef& encoder, std::string_view id) const;
  // The entry's record image, or nothing when it cannot be read.
  std::optional<std::vector<std::uint8_t>> Load(const HistoryEntry& entry) const;
  // The time of the last successful contact, or nothing.
  std::optional<std::chrono::system_clock::time_point> LastSeen(const database::EncoderRef& encoder) const;

 private:
  // Keep and NoteContact: why the copy or the contact was not kept, empty
  // when it was.
  std::string KeepCopy(const database::EncoderRef& encoder, Direction direction, RecordId record,
                       std::span<const std::uint8_t> bytes, std::chrono::system_clock::time_point when) const;
  std::string KeepContact(const database::EncoderRef& encoder,
                          std::chrono::system_clock::time_point when) const;

  std::filesystem::path root_;
};

// "14:02:11 15.12.2026 gesendet Preset 3" style words for listings.
std::string DirectionText(Direction direction);  // "gelesen" / "gesendet"
std::string RecordText(RecordId record);         // "Preset 3" / "Gerät"

// The words of the file names, also for machine-read listings.
std::string_view DirectionWord(Direction direction);  // "read" / "sent"
// The size of the record's image: a preset's or the device record's.
std::size_t RecordSize(RecordId record);
// ISO 8601 in UTC to the millisecond, "2026-12-15T14:02:11.123Z".
std::string UtcTimeText(std::chrono::system_clock::time_point when);

// The parts of an entry's name (its id). The folder may hold anything a
// user or another program put there, so reading a name is strict: exactly
// the names FormatEntryName makes, nothing else.
struct EntryName {
  std::chrono::system_clock::time_point time;
  int counter = 0;  // 0, or 1 to 99 for a further entry in the same millisecond
  Direction direction = Direction::kRead;
  RecordId record;
};
std::optional<EntryName> ParseEntryName(std::string_view id);
std::string FormatEntryName(const EntryName& name);
// The time a last-seen file holds (a line end after it allowed); nothing
// for any other text.
std::optional<std::chrono::system_clock::time_point> ParseLastSeen(std::string_view text);

}  // namespace tarvo::history
