#include "tools/tarvoctl/record_files.h"

#include <system_error>
#include <utility>

#include "common/file_save.h"

namespace tarvo::ctl {

std::string FileSizeText(const std::filesystem::path& path, size_t bytes_read, size_t read_limit) {
  // The reads stop one byte beyond the largest record, so a longer file's
  // length comes from the file system: the message is how a user checks that
  // a copied file arrived whole. A pipe has no length; it gets what was read.
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) {
    const std::uintmax_t length = std::filesystem::file_size(path, error);
    if (!error) {
      return std::to_string(length);
    }
  }
  return bytes_read >= read_limit ? "at least " + std::to_string(read_limit) : std::to_string(bytes_read);
}

int LoadImage(const std::filesystem::path& path, size_t size, std::string_view kind,
              std::vector<uint8_t>& bytes) {
  auto content = common::ReadFileStart(path, size + 1);
  if (!content) {
    PrintError(common::OpenFailureText(path.string()));
    return kExitUsage;
  }
  if (content->size() != size) {
    return UsageError("'" + path.string() + "' has " + FileSizeText(path, content->size(), size + 1) +
                      " bytes; " + std::string(kind) + " has " + std::to_string(size));
  }
  bytes = std::move(*content);
  return kExitOk;
}

int StoreImage(const std::filesystem::path& path, std::span<const uint8_t> bytes, MessageSink& messages) {
  if (!common::SaveFile(path, bytes)) {
    messages.ShowWarning(common::SaveFailureText(path.string()));
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace tarvo::ctl
