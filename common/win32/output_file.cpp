// The outputs on Windows: written to a temporary file beside the target,
// flushed and moved over it with write-through. The reasons in brackets are
// the Linux words for the same errors, so scripts that watch the messages
// read the same on both systems.
#include "common/output_file.h"

#include <atomic>
#include <cerrno>
#include <string_view>

#include <windows.h>

#include "common/file_save.h"
#include "common/leftovers.h"
#include "common/win32/file_handle.h"
#include "common/win32/windows_text.h"

namespace tarvo::common {
namespace {

namespace fs = std::filesystem;
using win32::FileHandle;

constexpr int kTemporaryNameAttempts = 16;
// Atomic, so saves running in two threads draw different numbers for their temporary names.
std::atomic<unsigned> output_counter{0};

std::string Refused(const fs::path& path, std::string_view reason) {
  return SaveFailureText(path.string()) + " ( " + std::string(reason) + " )";
}

std::string RefusedFor(const fs::path& path, DWORD error) {
  return Refused(path, win32::ErrorText(win32::ErrnoOf(error)));
}

// A console or pipe (CON, NUL, \\.\pipe\...): nothing to replace, nothing
// to tear.
std::string WriteToDevice(FileHandle file, const fs::path& path, std::span<const std::uint8_t> bytes) {
  // Close can overwrite the thread's last error, so a failed write's code is taken before it. If
  // both steps fail, the write's error is the one reported.
  const bool written = win32::WriteAll(file.get(), bytes);
  const DWORD error = ::GetLastError();
  const bool closed = file.Close();
  return written && closed ? std::string() : RefusedFor(path, written ? ::GetLastError() : error);
}

}  // namespace

// Returns an empty string on success and the message otherwise. Refusals about the target itself
// come before a temporary file is created.
std::string SaveOutputFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  if (path.empty() || !path.has_filename()) {
    return Refused(path, win32::ErrorText(EISDIR));
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // The attributes are the link's own, not its target's, and the move at the end would replace the
  // link itself, so a link is refused and its target named.
  if (exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    return Refused(path, "symbolischer Link auf '" + target.string() + "'; nicht überschrieben");
  }
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Refused(path, win32::ErrorText(EISDIR));
  }
  {
    // OPEN_EXISTING never creates the file, and a failed open decides nothing here: the checks
    // below go on. The block closes a disk file's handle before them.
    FileHandle device(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (device.valid() && ::GetFileType(device.get()) != FILE_TYPE_DISK) {
      return WriteToDevice(std::move(device), path, bytes);
    }
  }
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Refused(path, win32::ErrorText(EACCES));
  }
  if (exists) {
    // Open elsewhere without leave to replace it: the move at the end would
    // fail with no word of why.
    FileHandle probe(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.valid()) {
      return RefusedFor(path, ::GetLastError());
    }
  }
  // A bare name such as out.bin has no parent path; the temporary file then goes into the current
  // folder, beside the target.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const DWORD folder_attributes = ::GetFileAttributesW(folder.c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES || (folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Refused(path, "Ordner nicht vorhanden");
  }
  RemoveLeftovers(folder);
  fs::path temporary;
  FileHandle file(INVALID_HANDLE_VALUE);
  DWORD error = ERROR_SUCCESS;
  // CREATE_NEW fails when the name is taken, and only that earns another number; a different error
  // ends the loop at once. With all 16 names taken, ERROR_FILE_EXISTS is reported.
  for (int attempt = 0; attempt < kTemporaryNameAttempts && !file.valid(); ++attempt) {
    temporary = folder / TemporaryName(path.filename().string(), output_counter.fetch_add(1));
    file = FileHandle(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    error = ::GetLastError();
    if (!file.valid() && error != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (!file.valid()) {
    return error == ERROR_ACCESS_DENIED
               ? Refused(path, "Ordner nicht beschreibbar: " + win32::ErrorText(EACCES))
               : RefusedFor(path, error);
  }
  // Flushed before the move, so the target's name is not given to data still waiting in the
  // system's cache.
  bool written = win32::WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
  error = written ? ERROR_SUCCESS : ::GetLastError();
  // Close runs even after a failed write, since the file was opened without sharing and an open
  // handle would block the move and the delete. Its error counts only when nothing failed earlier.
  if (!file.Close() && written) {
    written = false;
    error = ::GetLastError();
  }
  if (written &&
      !::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    written = false;
    error = ::GetLastError();
  }
  // The error was saved above because DeleteFileW may replace it.
  if (!written) {
    ::DeleteFileW(temporary.c_str());
    return RefusedFor(path, error);
  }
  return {};
}

}  // namespace tarvo::common
