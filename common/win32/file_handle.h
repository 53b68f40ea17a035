#pragma once

// An open Windows file, closed with its owner; and every byte written to it.

#include <cstddef>
#include <cstdint>
#include <span>

#include <windows.h>

namespace tarvo::common::win32 {

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      if (valid()) {
        ::CloseHandle(handle_);
      }
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  ~FileHandle() {
    if (valid()) {
      ::CloseHandle(handle_);
    }
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now and answers whether the close succeeded.
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// Every byte of `bytes`, in pieces WriteFile's 32-bit count can take.
// Answers false at the first failure, GetLastError() telling why.
inline bool WriteAll(HANDLE handle, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kMostPerCall = 1U << 30U;
  while (!bytes.empty()) {
    const auto piece = static_cast<DWORD>(bytes.size() < kMostPerCall ? bytes.size() : kMostPerCall);
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
      return false;
    }
    bytes = bytes.subspan(written);
  }
  return true;
}

}  // namespace tarvo::common::win32
