#include "config/history/history_store.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "common/config_folder.h"
#include "common/file_save.h"
#include "common/folder_lock.h"
#include "common/leftovers.h"
#include "config/device/records.h"
#include "config/history/entry_files.h"

namespace tarvo::history {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

constexpr std::string_view kEntryExtension = ".dat";
constexpr std::string_view kLastSeenFileName = "last-seen";
constexpr std::string_view kNotKept = "Verlauf nicht gespeichert: ";
// "_01" to "_99" after the time; more entries of one encoder within one
// millisecond only come from a runaway loop.
constexpr int kMostInOneMillisecond = 99;
constexpr int kTemporaryNameAttempts = 16;
constexpr std::size_t kCompactTimeLength = 20;  // YYYYMMDDTHHMMSS.mmmZ

// The two spellings of a time: in entry names (20261215T140211.123Z) and in
// the last-seen file (2026-12-15T14:02:11.123Z).
enum class TimeSpelling { kCompact, kIso };

std::atomic<unsigned> temporary_counter{0};

using files::ErrorText;

std::string Failure(const fs::path& path, int error) {
  return std::string(kNotKept) + path.string() + ": " + ErrorText(error);
}

// `when` in UTC, down to the millisecond (cut, not rounded), then "Z".
std::string FormatUtc(Clock::time_point when, TimeSpelling spelling) {
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(when);
  const auto day = std::chrono::floor<std::chrono::days>(millis);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(millis - day);
  const char* format = spelling == TimeSpelling::kCompact ? "%04d%02u%02uT%02d%02d%02d.%03dZ"
                                                          : "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ";
  char text[40];
  const int length =
      std::snprintf(text, sizeof text, format, static_cast<int>(date.year()),
                    static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                    static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                    static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The time FormatUtc wrote in `spelling`; nothing for any other text, an
// impossible date included.
std::optional<Clock::time_point> ParseUtc(std::string_view text, TimeSpelling spelling) {
  // Where each number stands and how many digits it has: year, month, day,
  // hour, minute, second, millisecond; every other place holds the
  // separator FormatUtc writes there.
  struct Field {
    std::size_t at;
    std::size_t digits;
  };
  static constexpr Field kCompactFields[] = {{0, 4}, {4, 2}, {6, 2}, {9, 2}, {11, 2}, {13, 2}, {16, 3}};
  static constexpr Field kIsoFields[] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}, {20, 3}};
  const auto& fields = spelling == TimeSpelling::kCompact ? kCompactFields : kIsoFields;
  int values[7] = {};
  for (std::size_t index = 0; index < 7; ++index) {
    const Field field = fields[index];
    if (field.at + field.digits > text.size()) {
      return std::nullopt;
    }
    for (std::size_t place = field.at; place < field.at + field.digits; ++place) {
      const char digit = text[place];
      if (digit < '0' || digit > '9') {
        return std::nullopt;
      }
      values[index] = values[index] * 10 + (digit - '0');
    }
  }
  const std::chrono::year_month_day date{std::chrono::year(values[0]),
                                         std::chrono::month(static_cast<unsigned>(values[1])),
                                         std::chrono::day(static_cast<unsigned>(values[2]))};
  if (!date.ok() || values[3] > 23 || values[4] > 59 || values[5] > 59) {
    return std::nullopt;
  }
  const Clock::time_point when = std::chrono::sys_days(date) + std::chrono::hours(values[3]) +
                                 std::chrono::minutes(values[4]) + std::chrono::seconds(values[5]) +
                                 std::chrono::milliseconds(values[6]);
  // The separators and the length: the same text written again.
  if (FormatUtc(when, spelling) != text) {
    return std::nullopt;
  }
  return when;
}

bool IsValid(RecordId record) {
  return record.preset >= 0 && record.preset <= database::kPresetCount;
}

std::string RecordWord(RecordId record) {
  return record.IsDevice() ? "device" : "preset-" + std::to_string(record.preset);
}

std::string EntryId(Clock::time_point when, int counter, Direction direction, RecordId record) {
  std::string id = FormatUtc(when, TimeSpelling::kCompact);
  if (counter > 0) {
    id += '_';
    id += static_cast<char>('0' + counter / 10 % 10);
    id += static_cast<char>('0' + counter % 10);
  }
  return id + "-" + std::string(DirectionWord(direction)) + "-" + RecordWord(record);
}

}  // namespace

std::optional<EntryName> ParseEntryName(std::string_view id) {
  EntryName parts;
  if (id.size() < kCompactTimeLength) {
    return std::nullopt;
  }
  const auto time = ParseUtc(id.substr(0, kCompactTimeLength), TimeSpelling::kCompact);
  if (!time) {
    return std::nullopt;
  }
  parts.time = *time;
  std::string_view rest = id.substr(kCompactTimeLength);
  if (rest.starts_with('_')) {
    if (rest.size() < 3 || rest[1] < '0' || rest[1] > '9' || rest[2] < '0' || rest[2] > '9') {
      return std::nullopt;
    }
    parts.counter = (rest[1] - '0') * 10 + (rest[2] - '0');
    if (parts.counter == 0) {
      return std::nullopt;
    }
    rest.remove_prefix(3);
  }
  if (rest.starts_with("-read-")) {
    parts.direction = Direction::kRead;
  } else if (rest.starts_with("-sent-")) {
    parts.direction = Direction::kSent;
  } else {
    return std::nullopt;
  }
  rest.remove_prefix(6);
  if (rest == "device") {
    parts.record = RecordId{0};
  } else if (rest.size() == 8 && rest.starts_with("preset-") && rest[7] >= '1' &&
             rest[7] < '1' + database::kPresetCount) {
    parts.record = RecordId{rest[7] - '0'};
  } else {
    return std::nullopt;
  }
  return parts;
}

std::string FormatEntryName(const EntryName& name) {
  return EntryId(name.time, name.counter, name.direction, name.record);
}

namespace {

// The entry the file is, when its name is an entry's and its size its record's.
std::optional<HistoryEntry> EntryOfFile(const fs::path& file) {
  const std::string name = file.filename().string();
  if (!name.ends_with(kEntryExtension)) {
    return std::nullopt;
  }
  const std::string id = name.substr(0, name.size() - kEntryExtension.size());
  const auto parts = ParseEntryName(id);
  if (!parts) {
    return std::nullopt;
  }
  std::error_code error;
  if (!fs::is_regular_file(file, error) || fs::file_size(file, error) != RecordSize(parts->record) || error) {
    return std::nullopt;
  }
  return HistoryEntry{id, parts->time, parts->direction, parts->record, file};
}

std::optional<fs::path> EncoderFolder(const fs::path& root, const database::EncoderRef& encoder) {
  if (!database::IsPlainFolderName(encoder.location) || !database::IsPlainFolderName(encoder.encoder)) {
    return std::nullopt;
  }
  return root / encoder.location / encoder.encoder;
}

std::string RefusedNames(const database::EncoderRef& encoder) {
  const std::string& name =
      database::IsPlainFolderName(encoder.location) ? encoder.encoder : encoder.location;
  return std::string(kNotKept) + "'" + name + "' ist kein zulässiger Ordnername";
}

// Every entry in `folder`, newest first. A folder that does not exist has
// none; one that cannot be read sets `error` (when asked for) and answers
// what was read before the failure.
std::vector<HistoryEntry> EntriesIn(const fs::path& folder, int* error_number = nullptr) {
  std::vector<HistoryEntry> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (auto entry = EntryOfFile(it->path())) {
      entries.push_back(std::move(*entry));
    }
  }
  if (error && error != std::errc::no_such_file_or_directory && error_number != nullptr) {
    // As an errno value on every system, for the texts.
    *error_number = error.default_error_condition().value();
  }
  std::sort(entries.begin(), entries.end(),
            [](const HistoryEntry& a, const HistoryEntry& b) { return a.id > b.id; });
  return entries;
}

// The location's and the encoder's folder below the root must be folders of
// their own: a symbolic link there would carry the writes out of the root.
std::string RefuseLinkedFolders(const fs::path& root, const fs::path& folder) {
  for (const fs::path& below : {folder.parent_path(), folder}) {
    if (below == root) {
      continue;
    }
    const files::PathStatus status = files::StatusOf(below, false);
    if (status.error != 0) {
      return Failure(below, status.error);
    }
    if (status.link) {
      return std::string(kNotKept) + below.string() + " ist ein symbolischer Link";
    }
  }
  return {};
}

// `folder` and every missing folder above it.
std::string MakeFolders(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    const files::PathStatus status = files::StatusOf(at, true);
    if (status.error == 0) {
      if (!status.folder) {
        return Failure(at, ENOTDIR);
      }
      break;
    }
    // ENOTDIR: a file further up is in the way; the answer names that file.
    if (status.error != ENOENT && status.error != ENOTDIR) {
      return Failure(at, status.error);
    }
    missing.push_back(at);
    if (at == at.parent_path()) {
      break;
    }
  }
  // Outermost first.
  std::reverse(missing.begin(), missing.end());
  for (const auto& missing_folder : missing) {
    // Another program keeping history at the same moment may have made it.
    if (const int error = files::MakeFolder(missing_folder); error != 0 && error != EEXIST) {
      return Failure(missing_folder, error);
    }
  }
  return {};
}

// `bytes` in a new file of a name no entry has, flushed to the disk, so that
// the entry appears whole or not at all once it is renamed.
std::string WriteTemporary(const fs::path& folder, std::span<const std::uint8_t> bytes, fs::path& temporary) {
  int error = 0;
  // A leftover of a crashed run is never reused.
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    // The process id in the name lets a later writer clean it up once this
    // process is gone without having renamed it.
    temporary = folder / common::TemporaryName("", temporary_counter.fetch_add(1));
    error = files::WriteNewFile(temporary, bytes);
    if (error != EEXIST) {
      break;
    }
  }
  return error == 0 ? std::string() : Failure(temporary, error);
}

std::string WriteEntry(const fs::path& folder, const std::vector<HistoryEntry>& entries,
                       Clock::time_point when, Direction direction, RecordId record,
                       std::span<const std::uint8_t> bytes) {
  fs::path temporary;
  if (std::string failure = WriteTemporary(folder, bytes, temporary); !failure.empty()) {
    return failure;
  }
  // After the last entry of the same millisecond, so the names keep the order.
  const std::string time = FormatUtc(when, TimeSpelling::kCompact);
  int counter = 0;
  for (const HistoryEntry& entry : entries) {
    if (entry.id.starts_with(time)) {
      if (const auto parts = ParseEntryName(entry.id)) {
        counter = std::max(counter, parts->counter + 1);
      }
    }
  }
  for (; counter <= kMostInOneMillisecond; ++counter) {
    const fs::path target =
        folder / (EntryId(when, counter, direction, record) + std::string(kEntryExtension));
    const int error = files::RenameWithoutReplacing(temporary, target);
    if (error == 0) {
      files::SyncFolder(folder);
      return {};
    }
    if (error != EEXIST) {
      files::RemoveFile(temporary);
      return Failure(target, error);
    }
  }
  files::RemoveFile(temporary);
  return std::string(kNotKept) + folder.string() + ": mehr als " + std::to_string(kMostInOneMillisecond) +
         " Einträge in derselben Millisekunde";
}

std::string WriteLastSeen(const fs::path& folder, Clock::time_point when) {
  const std::string text = UtcTimeText(when) + "\n";
  fs::path temporary;
  if (std::string failure = WriteTemporary(
          folder, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), temporary);
      !failure.empty()) {
    return failure;
  }
  const fs::path target = folder / kLastSeenFileName;
  if (const int error = files::RenameReplacing(temporary, target); error != 0) {
    files::RemoveFile(temporary);
    return Failure(target, error);
  }
  files::SyncFolder(folder);
  return {};
}

// Removes the oldest entries beyond the most kept.
std::string Prune(const fs::path& folder) {
  const std::vector<HistoryEntry> entries = EntriesIn(folder);
  for (std::size_t index = kMostEntriesPerEncoder; index < entries.size(); ++index) {
    // Gone already: another program pruning the same folder.
    if (const int error = files::RemoveFile(entries[index].file); error != 0 && error != ENOENT) {
      return Failure(entries[index].file, error);
    }
  }
  return {};
}

// The encoder's folder made where missing, inside the root, with what
// killed writers left in it cleaned away.
std::string PrepareFolder(const fs::path& root, const fs::path& folder) {
  if (std::string failure = MakeFolders(folder); !failure.empty()) {
    return failure;
  }
  return RefuseLinkedFolders(root, folder);
}

}  // namespace

std::optional<fs::path> HistoryStore::DefaultRoot() {
  auto folder = common::UserDataFolder();
  if (folder) {
    *folder /= "tarvo-tools";
    *folder /= "history";
  }
  return folder;
}

HistoryStore::HistoryStore(fs::path root) : root_(std::move(root)) {}

namespace {

Outcome Kept(std::string failure) {
  return failure.empty() ? Outcome() : Outcome(Fault::kCannotStore, std::move(failure));
}

}  // namespace

Outcome HistoryStore::Keep(const database::EncoderRef& encoder, Direction direction, RecordId record,
                           std::span<const std::uint8_t> bytes, Clock::time_point when) const {
  return Kept(KeepCopy(encoder, direction, record, bytes, when));
}

Outcome HistoryStore::NoteContact(const database::EncoderRef& encoder, Clock::time_point when) const {
  return Kept(KeepContact(encoder, when));
}

std::string HistoryStore::KeepCopy(const database::EncoderRef& encoder, Direction direction, RecordId record,
                                   std::span<const std::uint8_t> bytes, Clock::time_point when) const {
  const auto folder = EncoderFolder(root_, encoder);
  if (!folder) {
    return RefusedNames(encoder);
  }
  if (!IsValid(record) || bytes.size() != RecordSize(record)) {
    return std::string(kNotKept) + "kein ganzer Record (" + std::to_string(bytes.size()) + " Bytes)";
  }
  if (std::string failure = PrepareFolder(root_, *folder); !failure.empty()) {
    return failure;
  }
  // Listing, comparing with the newest, writing and pruning are one step:
  // two reads of the same record at once keep one entry, and a prune never
  // counts entries another writer is adding.
  const common::FolderLock lock(*folder);
  if (!lock.Locked()) {
    return std::string(kNotKept) + lock.Failure();
  }
  common::RemoveLeftovers(*folder);
  int unreadable = 0;
  const std::vector<HistoryEntry> entries = EntriesIn(*folder, &unreadable);
  if (unreadable != 0) {
    return Failure(*folder, unreadable);
  }
  if (direction == Direction::kRead) {
    const auto newest = std::find_if(entries.begin(), entries.end(),
                                     [&](const HistoryEntry& entry) { return entry.record == record; });
    if (newest != entries.end()) {
      const auto kept = Load(*newest);
      if (kept && std::equal(kept->begin(), kept->end(), bytes.begin(), bytes.end())) {
        return WriteLastSeen(*folder, when);
      }
    }
  }
  if (std::string failure = WriteEntry(*folder, entries, when, direction, record, bytes); !failure.empty()) {
    return failure;
  }
  std::string pruned = Prune(*folder);
  std::string contact = WriteLastSeen(*folder, when);
  return !pruned.empty() ? pruned : contact;
}

std::string HistoryStore::KeepContact(const database::EncoderRef& encoder, Clock::time_point when) const {
  const auto folder = EncoderFolder(root_, encoder);
  if (!folder) {
    return RefusedNames(encoder);
  }
  if (std::string failure = PrepareFolder(root_, *folder); !failure.empty()) {
    return failure;
  }
  const common::FolderLock lock(*folder);
  if (!lock.Locked()) {
    return std::string(kNotKept) + lock.Failure();
  }
  common::RemoveLeftovers(*folder);
  return WriteLastSeen(*folder, when);
}

std::vector<HistoryEntry> HistoryStore::List(const database::EncoderRef& encoder,
                                             std::string* failure) const {
  const auto folder = EncoderFolder(root_, encoder);
  if (!folder) {
    return {};
  }
  int unreadable = 0;
  std::vector<HistoryEntry> entries = EntriesIn(*folder, &unreadable);
  if (unreadable != 0 && failure != nullptr) {
    *failure = "Verlauf nicht lesbar: " + folder->string() + ": " + ErrorText(unreadable);
  }
  return entries;
}

std::optional<HistoryEntry> HistoryStore::Find(const database::EncoderRef& encoder,
                                               std::string_view id) const {
  const auto folder = EncoderFolder(root_, encoder);
  if (!folder || !database::IsPlainFolderName(id)) {
    return std::nullopt;
  }
  return EntryOfFile(*folder / (std::string(id) + std::string(kEntryExtension)));
}

std::optional<std::vector<std::uint8_t>> HistoryStore::Load(const HistoryEntry& entry) const {
  const std::size_t size = RecordSize(entry.record);
  auto bytes = common::ReadFileStart(entry.file, size + 1);
  if (!bytes || bytes->size() != size) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<Clock::time_point> HistoryStore::LastSeen(const database::EncoderRef& encoder) const {
  const auto folder = EncoderFolder(root_, encoder);
  if (!folder) {
    return std::nullopt;
  }
  constexpr std::size_t kLongestText = 64;
  const auto bytes = common::ReadFileStart(*folder / kLastSeenFileName, kLongestText);
  if (!bytes) {
    return std::nullopt;
  }
  return ParseLastSeen(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<Clock::time_point> ParseLastSeen(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return ParseUtc(text, TimeSpelling::kIso);
}

std::string DirectionText(Direction direction) {
  return direction == Direction::kRead ? "gelesen" : "gesendet";
}

std::string RecordText(RecordId record) {
  return record.IsDevice() ? "Gerät" : "Preset " + std::to_string(record.preset);
}

std::string_view DirectionWord(Direction direction) {
  return direction == Direction::kRead ? "read" : "sent";
}

std::size_t RecordSize(RecordId record) {
  return record.IsDevice() ? device::kDeviceRecordSize : device::kPresetRecordSize;
}

std::string UtcTimeText(Clock::time_point when) {
  return FormatUtc(when, TimeSpelling::kIso);
}

}  // namespace tarvo::history
