#include "tools/tarvoctl/record_files.h"

#include <utility>

#include "common/file_save.h"

namespace tarvo::ctl {

int LoadImage(const std::filesystem::path& path, size_t size, std::string_view kind,
              std::vector<uint8_t>& bytes) {
  auto content = common::ReadFileStart(path, size + 1);
  if (!content) {
    PrintError(common::OpenFailureText(path.string()));
    return kExitUsage;
  }
  if (content->size() != size) {
    return UsageError("'" + path.string() + "' has " + std::to_string(content->size()) + " bytes; " +
                      std::string(kind) + " has " + std::to_string(size));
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
