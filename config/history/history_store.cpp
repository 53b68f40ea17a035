#include "config/history/history_store.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/config_folder.h"
#include "common/file_save.h"
#include "common/folder_lock.h"
#include "common/leftovers.h"
#include "config/device/records.h"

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
// Records are no secret, but whose encoders were touched when is nobody
// else's business.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr const char* kCompactTimeFormat = "%Y%m%dT%H%M%S";
constexpr const char* kIsoTimeFormat = "%Y-%m-%dT%H:%M:%S";
constexpr std::size_t kCompactTimeLength = 20;  // YYYYMMDDTHHMMSS.mmmZ

std::atomic<unsigned> temporary_counter{0};

std::string ErrorText(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);  // the GNU variant: answers the text
}

std::string Failure(const fs::path& path, int error) {
  return std::string(kNotKept) + path.string() + ": " + ErrorText(error);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  // A failing close can be the first report of a failed write.
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// `when` in UTC by `format` (down to the second), then ".mmmZ".
std::string FormatUtc(Clock::time_point when, const char* format) {
  const auto millis = std::chrono::floor<std::chrono::milliseconds>(when);
  const auto seconds = std::chrono::floor<std::chrono::seconds>(millis);
  const std::time_t time = Clock::to_time_t(seconds);
  std::tm fields{};
  ::gmtime_r(&time, &fields);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, format, &fields);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>((millis - seconds).count()));
  return std::string(text, length) + fraction;
}

// The time FormatUtc wrote with `format`; nothing for any other spelling,
// an impossible date included.
std::optional<Clock::time_point> ParseUtc(std::string_view text, const char* format) {
  constexpr std::size_t kFractionLength = 5;  // ".mmmZ"
  if (text.size() <= kFractionLength) {
    return std::nullopt;
  }
  const std::string whole(text.substr(0, text.size() - kFractionLength));
  const std::string_view fraction = text.substr(whole.size());
  int millis = 0;
  for (std::size_t index = 1; index < 4; ++index) {
    const char digit = fraction[index];
    if (digit < '0' || digit > '9') {
      return std::nullopt;
    }
    millis = millis * 10 + (digit - '0');
  }
  std::tm fields{};
  const char* end = ::strptime(whole.c_str(), format, &fields);
  if (end == nullptr || *end != '\0') {
    return std::nullopt;
  }
  const auto when = Clock::from_time_t(::timegm(&fields)) + std::chrono::milliseconds(millis);
  // strptime takes unpadded numbers, 61 seconds and the 31st of February.
  if (FormatUtc(when, format) != text) {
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
  std::string id = FormatUtc(when, kCompactTimeFormat);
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
  const auto time = ParseUtc(id.substr(0, kCompactTimeLength), kCompactTimeFormat);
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
    *error_number = error.value();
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
    struct stat status {};
    if (::lstat(below.c_str(), &status) != 0) {
      return Failure(below, errno);
    }
    if (S_ISLNK(status.st_mode)) {
      return std::string(kNotKept) + below.string() + " ist ein symbolischer Link";
    }
  }
  return {};
}

// `folder` and every missing folder above it.
std::string MakeFolders(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    struct stat status {};
    if (::stat(at.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) {
        return Failure(at, ENOTDIR);
      }
      break;
    }
    // ENOTDIR: a file further up is in the way; the answer names that file.
    if (errno != ENOENT && errno != ENOTDIR) {
      return Failure(at, errno);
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
    if (::mkdir(missing_folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      return Failure(missing_folder, errno);
    }
  }
  return {};
}

// `bytes` in a new file of a name no entry has, flushed to the disk, so that
// the entry appears whole or not at all once it is renamed.
std::string WriteTemporary(const fs::path& folder, std::span<const std::uint8_t> bytes, fs::path& temporary) {
  int opened = -1;
  // A leftover of a crashed run is never reused.
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    // The process id in the name lets a later writer clean it up once this
    // process is gone without having renamed it.
    temporary = folder / common::TemporaryName("", temporary_counter.fetch_add(1));
    opened = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (opened >= 0 || errno != EEXIST) {
      break;
    }
  }
  if (opened < 0) {
    return Failure(temporary, errno);
  }
  FileDescriptor fd(opened);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      return Failure(temporary, error);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  if (::fsync(fd.get()) != 0 || !fd.Close()) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return Failure(temporary, error);
  }
  return {};
}

void SyncFolder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) {
    ::fsync(fd.get());  // best effort: the rename itself has happened
  }
}

// Renames `temporary` to `target` unless `target` exists: 0, or errno
// (EEXIST when the name is taken). Where the file system has no rename that
// refuses to replace, a hard link does the same.
int RenameWithoutReplacing(const fs::path& temporary, const fs::path& target) {
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return errno;
  }
  if (::link(temporary.c_str(), target.c_str()) != 0) {
    return errno;
  }
  ::unlink(temporary.c_str());
  return 0;
}

std::string WriteEntry(const fs::path& folder, const std::vector<HistoryEntry>& entries,
                       Clock::time_point when, Direction direction, RecordId record,
                       std::span<const std::uint8_t> bytes) {
  fs::path temporary;
  if (std::string failure = WriteTemporary(folder, bytes, temporary); !failure.empty()) {
    return failure;
  }
  // After the last entry of the same millisecond, so the names keep the order.
  const std::string time = FormatUtc(when, kCompactTimeFormat);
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
    const int error = RenameWithoutReplacing(temporary, target);
    if (error == 0) {
      SyncFolder(folder);
      return {};
    }
    if (error != EEXIST) {
      ::unlink(temporary.c_str());
      return Failure(target, error);
    }
  }
  ::unlink(temporary.c_str());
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
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return Failure(target, error);
  }
  SyncFolder(folder);
  return {};
}

// Removes the oldest entries beyond the most kept.
std::string Prune(const fs::path& folder) {
  const std::vector<HistoryEntry> entries = EntriesIn(folder);
  for (std::size_t index = kMostEntriesPerEncoder; index < entries.size(); ++index) {
    // Gone already: another program pruning the same folder.
    if (::unlink(entries[index].file.c_str()) != 0 && errno != ENOENT) {
      return Failure(entries[index].file, errno);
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

std::string HistoryStore::Keep(const database::EncoderRef& encoder, Direction direction, RecordId record,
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

std::string HistoryStore::NoteContact(const database::EncoderRef& encoder, Clock::time_point when) const {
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
  return ParseUtc(text, kIsoTimeFormat);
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
  return FormatUtc(when, kIsoTimeFormat);
}

}  // namespace tarvo::history
