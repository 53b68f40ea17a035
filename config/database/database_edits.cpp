/*
 * Checks a proposed folder name, then creates or renames the folder, and reports the outcome as an
 * EditMessage. The four edit functions share one path: CheckFolderName judges the new name, the
 * folder path is built below the database root, and CreateFolder or RenameFolder touches the disk.
 * A refusal at any stage returns a German source text with its arguments. File system calls use
 * error codes, so their failures become messages too.
 */
#include "config/database/database_edits.h"

#include <algorithm>
#include <system_error>

namespace tarvo::database {
namespace fs = std::filesystem;
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

EditMessage Message(const char* source, std::vector<std::string> arguments = {}) {
  return {source, std::move(arguments)};
}

// Creates `folder` only when nothing of that name is there: a name that is
// taken, also by a file, is refused rather than merged.
EditMessage CreateFolder(const fs::path& folder, std::string_view name) {
  std::error_code error;
  if (fs::exists(folder, error)) {
    return Message(
        QT_TRANSLATE_NOOP("DatabaseEdits",
                          "Das Verzeichnis '%1' kann nicht angelegt werden! Der Name existiert schon."),
        {std::string(name)});
  }
  // Makes one level only, so a missing parent is an error here. It also answers false when the
  // folder has appeared since the check above, so that case is refused as well.
  if (!fs::create_directory(folder, error)) {
    return Message(QT_TRANSLATE_NOOP("DatabaseEdits", "Das Verzeichnis '%1' kann nicht angelegt werden! %2"),
                   {std::string(name), error.message()});
  }
  return {};
}

EditMessage RenameFolder(const fs::path& from, const fs::path& to, std::string_view from_name,
                         std::string_view to_name) {
  std::error_code error;
  // Needed because a POSIX rename silently replaces an existing empty folder.
  if (fs::exists(to, error)) {
    return Message(
        QT_TRANSLATE_NOOP("DatabaseEdits",
                          "'%1' kann nicht in '%2' umbenannt werden. Der Zielname existiert schon."),
        {std::string(from_name), std::string(to_name)});
  }
  fs::rename(from, to, error);
  if (error) {
    return Message(QT_TRANSLATE_NOOP("DatabaseEdits", "'%1' kann nicht in '%2' umbenannt werden. %3"),
                   {std::string(from_name), std::string(to_name), error.message()});
  }
  return {};
}

}  // namespace

std::optional<NameProblem> CheckFolderName(std::string_view name, bool encoder, std::string_view other) {
  // True for an empty name too, so front() and back() further down have a character to read.
  if (std::all_of(name.begin(), name.end(), IsBlank)) {
    return NameProblem::kEmpty;
  }
  if (name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos) {
    return NameProblem::kLeavesFolder;
  }
  const bool bad_character = std::any_of(name.begin(), name.end(), [](char c) {
    // Without the cast, the bytes of a UTF-8 "ü" would be negative where char is signed and count
    // as control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
           std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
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
  // Counts bytes, so a UTF-8 "ü" takes two. With a 200-byte location an encoder name of 31 bytes
  // passes (231) and one of 32 is refused.
  if (name.size() + other.size() > kMaxNamePairLength) {
    return NameProblem::kTooLong;
  }
  return std::nullopt;
}

std::string EditMessage::German() const {
  if (source == nullptr) {
    return {};
  }
  // "%1" … "%9" as Qt's arg() fills them, so both languages read alike.
  std::string text;
  for (const char* c = source; *c != '\0'; ++c) {
    // At the last character c[1] is the closing NUL, which is no digit. Inserted arguments are not
    // scanned again, so a folder named "%2" appears literally, and a placeholder without an
    // argument stays as written.
    if (c[0] == '%' && c[1] >= '1' && c[1] <= '9') {
      const auto index = static_cast<std::size_t>(c[1] - '1');
      if (index < arguments.size()) {
        text += arguments[index];
        ++c;
        continue;
      }
    }
    text += *c;
  }
  return text;
}

EditMessage NameProblemText(NameProblem problem, std::string_view name) {
  const std::string shown(name);
  switch (problem) {
    case NameProblem::kEmpty:
      return Message(QT_TRANSLATE_NOOP("DatabaseEdits", "Bitte geben Sie einen Namen ein."));
    case NameProblem::kLeavesFolder:
      return Message(
          QT_TRANSLATE_NOOP("DatabaseEdits",
                            "Ungültiger Name '%1' ( '/', '\\', '.' und '..' sind nicht erlaubt )."),
          {shown});
    case NameProblem::kInvalidCharacter:
      return Message(
          QT_TRANSLATE_NOOP("DatabaseEdits",
                            "Ungültiger Name '%1' ( < > : \" | ? * und Steuerzeichen sind nicht erlaubt )."),
          {shown});
    case NameProblem::kDash:
      return Message(
          QT_TRANSLATE_NOOP("DatabaseEdits", "Ungültiger Encoder Name ( '-' ist ein ungültiges Zeichen )."));
    case NameProblem::kTooLong:
      return Message(
          QT_TRANSLATE_NOOP(
              "DatabaseEdits",
              "Der Name '%1' ist zu lang ( Standort und Encoder zusammen höchstens 231 Zeichen )."),
          {shown});
    case NameProblem::kEdgeBlank:
      return Message(QT_TRANSLATE_NOOP(
                         "DatabaseEdits",
                         "Ungültiger Name '%1' ( kein Leerzeichen am Anfang oder Ende, kein '.' am Ende )."),
                     {shown});
  }
  // An empty message reads as success, so a new NameProblem needs its own case above.
  return {};
}

EditMessage CreateLocation(const LocationDatabase& database, const std::string& location) {
  if (const auto problem = CheckFolderName(location, false)) {
    return NameProblemText(*problem, location);
  }
  std::error_code error;
  // CreateFolder makes a single level, so the root has to exist first; a root that is already
  // there is no error.
  fs::create_directories(database.Root(), error);
  if (error) {
    return Message(QT_TRANSLATE_NOOP("DatabaseEdits", "Das Verzeichnis '%1' kann nicht angelegt werden! %2"),
                   {database.Root().string(), error.message()});
  }
  return CreateFolder(database.Root() / location, location);
}

EditMessage CreateEncoder(const LocationDatabase& database, const EncoderRef& encoder) {
  if (const auto problem = CheckFolderName(encoder.encoder, true, encoder.location)) {
    return NameProblemText(*problem, encoder.encoder);
  }
  const auto folder = database.EncoderFolder(encoder);
  // The encoder name has passed the stricter check, so only the location can be at fault here, and
  // the message names it.
  if (!folder) {
    return NameProblemText(NameProblem::kLeavesFolder, encoder.location);
  }
  return CreateFolder(*folder, encoder.encoder);
}

EditMessage RenameLocation(const LocationDatabase& database, const std::string& from, const std::string& to) {
  if (const auto problem = CheckFolderName(to, false)) {
    return NameProblemText(*problem, to);
  }
  // The old name gets just the path check: a folder made elsewhere as "Nord." breaks the naming
  // rules but can still be renamed to a valid name.
  if (!IsPlainFolderName(from)) {
    return NameProblemText(NameProblem::kLeavesFolder, from);
  }
  return RenameFolder(database.Root() / from, database.Root() / to, from, to);
}

EditMessage RenameEncoder(const LocationDatabase& database, const EncoderRef& from, const std::string& to) {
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

}  // namespace tarvo::database
