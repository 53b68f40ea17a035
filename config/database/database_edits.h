#pragma once

// Adding to and renaming in the location database from the program, so a
// user needs no file manager. Every name is checked first: it must name one
// folder directly below its parent (never "..", never a path), be a folder
// name every system the database is shared with accepts, and, for an
// encoder, hold no "-" (the tree label "name - connection" is cut at the
// last "-"). Removal moves a folder to the desktop trash and is the window's
// business; nothing here deletes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/database/location_database.h"

namespace tarvo::database {

enum class NameProblem {
  kEmpty,             // nothing typed, or only blanks
  kLeavesFolder,      // ".", "..", or holds "/" or "\"
  kInvalidCharacter,  // a control character or one of < > : " | ? *
  kDash,              // an encoder name with "-"
  kTooLong,           // location and encoder together too long for a path
  kEdgeBlank,         // starts or ends with a blank or ends with "."
};

// Longest location name plus encoder name.
inline constexpr std::size_t kMaxNamePairLength = 231;

// Why `name` cannot be a location (or, with `encoder`, an encoder) folder
// name; nothing when it can. `other` is the other half of the pair (the
// location of an encoder or the longest encoder name of a location).
std::optional<NameProblem> CheckFolderName(std::string_view name, bool encoder, std::string_view other = {});

// Why an edit was refused: a German source text with "%1", "%2" for the
// names (translation context "DatabaseEdits"; the window translates it and
// fills in the arguments). No text means the edit was done.
struct EditMessage {
  const char* source = nullptr;
  std::vector<std::string> arguments;

  bool Done() const { return source == nullptr; }
  // The German message with its arguments filled in; "" when done.
  std::string German() const;
};

// The message for a refused name.
EditMessage NameProblemText(NameProblem problem, std::string_view name);

// Creates LocationData (if missing) and the location folder, or says why it
// was not created.
EditMessage CreateLocation(const LocationDatabase& database, const std::string& location);
// Creates the encoder folder below an existing location.
EditMessage CreateEncoder(const LocationDatabase& database, const EncoderRef& encoder);
// Renames a location or (with `encoder` set) an encoder folder; the new name
// must not exist yet.
EditMessage RenameLocation(const LocationDatabase& database, const std::string& from, const std::string& to);
EditMessage RenameEncoder(const LocationDatabase& database, const EncoderRef& from, const std::string& to);

}  // namespace tarvo::database
