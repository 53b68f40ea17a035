// A lock of one folder between processes (and between threads of one), for
// what must be one step on disk: listing a folder, deciding from what is
// there, and writing.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tarvo::common {

class FolderLock {
 public:
  // Takes the lock of `folder` (which must exist and may be read), waiting
  // at most `patience` for the present holder to let go. On Linux nothing
  // is added to the folder: the folder itself is what is locked. Windows
  // locks only files, so there the lock is a hidden file ".folder-lock" in
  // the folder, made once and left for the next holder. Locked() tells
  // whether it was taken; if not, Failure() says why, after the folder's
  // name ("gesperrt" when the wait ran out).
  explicit FolderLock(const std::filesystem::path& folder,
                      std::chrono::milliseconds patience = std::chrono::seconds(10));
  // Lets the lock go; it goes with the process as well, a killed holder
  // keeps nobody waiting.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Locked() const { return fd_ >= 0; }
  const std::string& Failure() const { return failure_; }

 private:
  int fd_ = -1;
  std::string failure_;
};

}  // namespace tarvo::common
