#include "config/shell/database_edits.h"

#include <algorithm>
#include <system_error>

namespace tarvo::shell {
namespace fs = std::filesystem;
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Creates `folder` only when nothing of that name is there: a name that is
// taken, also by a file, is refused rather than merged.
std::string CreateFolder(const fs::path& folder, std::string_view name) {
  std::error_code error;
  if (fs::exists(folder, error)) {
    return "Das Verzeichnis " + Quoted(name) + " kann nicht angelegt werden! Der Name existiert schon.";
  }
  if (!fs::create_directory(folder, error)) {
    return "Das Verzeichnis " + Quoted(name) + " kann nicht angelegt werden! " + error.message();
  }
  return {};
}

std::string RenameFolder(const fs::path& from, const fs::path& to, std::string_view from_name,
                         std::string_view to_name) {
  std::error_code error;
  if (fs::exists(to, error)) {
    return Quoted(from_name) + " kann nicht in " + Quoted(to_name) +
           " umbenannt werden. Der Zielname existiert schon.";
  }
  fs::rename(from, to, error);
  if (error) {
    return Quoted(from_name) + " kann nicht in " + Quoted(to_name) + " umbenannt werden. " + error.message();
  }
  return {};
}

}  // namespace

std::optional<NameProblem> CheckFolderName(std::string_view name, bool encoder, std::string_view other) {
  if (std::all_of(name.begin(), name.end(), IsBlank)) {
    return NameProblem::kEmpty;
  }
  if (name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos) {
    return NameProblem::kLeavesFolder;
  }
  const bool bad_character = std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
  });
  if (bad_character) {
    return NameProblem::kInvalidCharacter;
  }
  if (IsBlank(name.front()) || IsBlank(name.back()) || name.back() == '.') {
    return NameProblem::kEdgeBlank;
  }
  if (encoder && name.find('-') != std::string_view::npos) {
    return NameProblem::kDash;
  }
  if (name.size() + other.size() > kMaxNamePairLength) {
    return NameProblem::kTooLong;
  }
  return std::nullopt;
}

std::string NameProblemText(NameProblem problem, std::string_view name) {
  switch (problem) {
    case NameProblem::kEmpty:
      return "Bitte geben Sie einen Namen ein.";
    case NameProblem::kLeavesFolder:
      return "Ungültiger Name " + Quoted(name) + " ( '/', '\\', '.' und '..' sind nicht erlaubt ).";
    case NameProblem::kInvalidCharacter:
      return "Ungültiger Name " + Quoted(name) + " ( < > : \" | ? * und Steuerzeichen sind nicht erlaubt ).";
    case NameProblem::kDash:
      return "Ungültiger Decoder Name ( '-' ist ein ungültiges Zeichen ).";
    case NameProblem::kTooLong:
      return "Der Name " + Quoted(name) + " ist zu lang ( Standort und Encoder zusammen höchstens 231 Zeichen ).";
    case NameProblem::kEdgeBlank:
      return "Ungültiger Name " + Quoted(name) + " ( kein Leerzeichen am Anfang oder Ende, kein '.' am Ende ).";
  }
  return {};
}

std::string CreateLocation(const LocationDatabase& database, const std::string& location) {
  if (const auto problem = CheckFolderName(location, false)) {
    return NameProblemText(*problem, location);
  }
  std::error_code error;
  fs::create_directories(database.Root(), error);
  if (error) {
    return "Das Verzeichnis " + Quoted(database.Root().string()) + " kann nicht angelegt werden! " +
           error.message();
  }
  return CreateFolder(database.Root() / location, location);
}

std::string CreateEncoder(const LocationDatabase& database, const EncoderRef& encoder) {
  if (const auto problem = CheckFolderName(encoder.encoder, true, encoder.location)) {
    return NameProblemText(*problem, encoder.encoder);
  }
  const auto folder = database.EncoderFolder(encoder);
  if (!folder) {
    return NameProblemText(NameProblem::kLeavesFolder, encoder.location);
  }
  return CreateFolder(*folder, encoder.encoder);
}

std::string RenameLocation(const LocationDatabase& database, const std::string& from, const std::string& to) {
  if (const auto problem = CheckFolderName(to, false)) {
    return NameProblemText(*problem, to);
  }
  if (!IsPlainFolderName(from)) {
    return NameProblemText(NameProblem::kLeavesFolder, from);
  }
  return RenameFolder(database.Root() / from, database.Root() / to, from, to);
}

std::string RenameEncoder(const LocationDatabase& database, const EncoderRef& from, const std::string& to) {
  if (const auto problem = CheckFolderName(to, true, from.location)) {
    return NameProblemText(*problem, to);
  }
  const auto source = database.EncoderFolder(from);
  const auto target = database.EncoderFolder({from.location, to});
  if (!source || !target) {
    return NameProblemText(NameProblem::kLeavesFolder, from.encoder);
  }
  return RenameFolder(*source, *target, from.encoder, to);
}

}  // namespace tarvo::shell
