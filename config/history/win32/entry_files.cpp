/*
 * Carries out the history's file steps with Windows calls and translates their errors, so that
 * callers see 0 or an errno value that ErrorText can put into words. File data is flushed before
 * the handle closes, and both renames ask for write-through, which leaves the folder sync with
 * nothing to do.
 */
#include "config/history/entry_files.h"

#include <cerrno>
#include <cstring>

#include <windows.h>

namespace tarvo::history::files {

namespace {

// The errno value a Windows error stands for.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    // Unlisted codes become EIO, and so would ERROR_SUCCESS: the answer is never 0, which callers
    // would take for success.
    default:
      return EIO;
  }
}

// Call it straight after the failing call, since a later Windows call may change the thread's last
// error.
int LastError() {
  return ErrnoOf(::GetLastError());
}

}  // namespace

std::string ErrorText(int error) {
  char buffer[256] = {};
  ::strerror_s(buffer, sizeof buffer, error);
  return buffer;
}

int WriteNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  // The user's own data folder already keeps others out; the file inherits it.
  HANDLE handle =
      ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CREATE_NEW refuses an existing name, and this return leaves that file alone. Past this point
  // the file is our own, so an error may delete it.
  if (handle == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  int error = 0;
  // WriteFile may take fewer bytes than offered: if 60 of 100 are written, the next round offers
  // the other 40. A round that writes none ends the loop as an error. Empty input skips the loop
  // and gives an empty file.
  while (error == 0 && !bytes.empty()) {
    DWORD written = 0;
    if (::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == FALSE ||
        written == 0) {
      error = LastError();
    } else {
      bytes = bytes.subspan(written);
    }
  }
  if (error == 0 && ::FlushFileBuffers(handle) == FALSE) {
    error = LastError();
  }
  // Closed even after an error, and before the delete, because the handle was opened without
  // sharing. The first error is the one kept.
  if (::CloseHandle(handle) == FALSE && error == 0) {
    error = LastError();
  }
  if (error != 0) {
    ::DeleteFileW(file.c_str());
  }
  return error;
}

int RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without the replace flag an existing target makes the move fail, which reaches the caller as
  // EEXIST.
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE ? 0 : LastError();
}

int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE
             ? 0
             : LastError();
}

int RemoveFile(const std::filesystem::path& file) {
  return ::DeleteFileW(file.c_str()) != FALSE ? 0 : LastError();
}

void SyncFolder(const std::filesystem::path& /*folder*/) {
  // The renames were written through; a folder cannot be flushed here.
}

PathStatus StatusOf(const std::filesystem::path& at, bool follow_links) {
  PathStatus result;
  // Attributes describe the link itself, so a link to a folder sets `folder` as well;
  // `follow_links` only suppresses the `link` flag.
  const DWORD attributes = ::GetFileAttributesW(at.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    result.error = LastError();
    return result;
  }
  result.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A junction carries writes elsewhere just as a symbolic link does.
  result.link = !follow_links && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return result;
}

int MakeFolder(const std::filesystem::path& folder) {
  return ::CreateDirectoryW(folder.c_str(), nullptr) != FALSE ? 0 : LastError();
}

}  // namespace tarvo::history::files
