// Saving as create-or-truncate would, on Windows: the bytes go to a new file
// beside the target, are flushed and moved over it with write-through, so a
// crash leaves the old content or the new. Where create-or-truncate would
// fail, so does this, leaving everything as it was: a read-only file, a
// file another program holds open without sharing it (the "in use" of
// Windows), a folder, a missing folder.
#include "common/file_save.h"

#include <atomic>

#include <windows.h>

#include "common/leftovers.h"
#include "common/win32/file_handle.h"

namespace tarvo::common {
namespace {

namespace fs = std::filesystem;
using win32::FileHandle;

// Names tried for a temporary file before giving up on the folder.
constexpr int kTemporaryNameAttempts = 16;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::atomic<unsigned> temporary_file_counter{0};

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// A fresh name in the same folder, so the move stays on one volume. Created
// with CREATE_NEW: a leftover of a crashed run is never reused.
FileHandle CreateTemporaryBeside(const fs::path& path, fs::path& temporary) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = path;
    temporary.replace_filename(TemporaryName(path.filename().string(), temporary_file_counter.fetch_add(1)));
    FileHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid() || ::GetLastError() != ERROR_FILE_EXISTS) {
      return file;
    }
  }
  return FileHandle(INVALID_HANDLE_VALUE);
}

bool ReplaceThroughTemporary(const fs::path& path, std::span<const std::uint8_t> bytes) {
  RemoveLeftovers(FolderOf(path));
  fs::path temporary;
  FileHandle file = CreateTemporaryBeside(path, temporary);
  if (!file.valid()) {
    return false;
  }
  const bool written = win32::WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
  const bool closed = file.Close();
  if (!written || !closed ||
      !::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

// A device or a file with further hard links: a new file would leave the
// other names with the old content, and a device has none to replace.
bool WriteInPlace(FileHandle file, bool plain_file, std::span<const std::uint8_t> bytes) {
  if (plain_file && (!::SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) ||
                     !::SetEndOfFile(file.get()))) {
    return false;
  }
  const bool written = win32::WriteAll(file.get(), bytes) && (!plain_file || ::FlushFileBuffers(file.get()));
  return file.Close() && written;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileStart(const fs::path& path, std::size_t max_bytes) {
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(max_bytes);
  std::size_t filled = 0;
  while (filled < max_bytes) {
    const std::size_t wanted = max_bytes - filled;
    DWORD got = 0;
    if (!::ReadFile(file.get(), bytes.data() + filled,
                    static_cast<DWORD>(wanted < (1U << 30U) ? wanted : 1U << 30U), &got, nullptr)) {
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

bool SaveFile(const fs::path& requested, std::span<const std::uint8_t> bytes) {
  if (requested.empty()) {
    return false;
  }
  // The file a link leads to gets the content and the link stays.
  std::error_code error;
  fs::path path = requested;
  if (fs::is_symlink(fs::symlink_status(requested, error))) {
    path = fs::weakly_canonical(requested, error);
    if (error) {
      return false;
    }
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Only a missing file may be created; a missing folder fails.
    return ::GetLastError() == ERROR_FILE_NOT_FOUND && ReplaceThroughTemporary(path, bytes);
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return false;
  }
  // Opening it for writing asks what create-or-truncate would: may we write
  // it, and does no other program hold it without sharing it.
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool plain_file = ::GetFileType(file.get()) == FILE_TYPE_DISK;
  const bool shared =
      plain_file && ::GetFileInformationByHandle(file.get(), &information) && information.nNumberOfLinks > 1;
  if (!plain_file || shared) {
    return WriteInPlace(std::move(file), plain_file, bytes);
  }
  file.Close();
  return ReplaceThroughTemporary(path, bytes);
}

}  // namespace tarvo::common
