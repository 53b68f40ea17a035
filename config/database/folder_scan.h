#pragma once

// Following the database while a window shows it: a snapshot of LocationData
// taken with nothing but directory listings and file status (no file is
// read, nothing is written), and the difference between two snapshots as
// locations and encoders that came, went or were renamed and files that
// changed. Cheap enough to take every few seconds on a network drive whose
// remote changes no change notification reports.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/database/location_database.h"
#include "config/database/location_tree.h"

namespace tarvo::database {

// What a file's status says about its content: a save (ours replaces the
// file by a rename) changes at least one of them.
struct FileStamp {
  std::uintmax_t size = 0;
  std::int64_t modified_ns = 0;  // modification time, in the file system's own clock

  bool operator==(const FileStamp&) const = default;
};

// The plain files of one encoder folder by name.
using EncoderFiles = std::map<std::string, FileStamp>;
// The encoders of one location folder by name.
using LocationEncoders = std::map<std::string, EncoderFiles>;

struct FolderSnapshot {
  std::map<std::string, LocationEncoders> locations;

  bool operator==(const FolderSnapshot&) const = default;
};

// Lists `database`'s LocationData: every location folder, every encoder
// folder in it and the status of every plain file in those. Entries that
// cannot be listed or stat'ed are left out; a missing LocationData gives an
// empty snapshot.
FolderSnapshot ScanFolder(const LocationDatabase& database);
// The same for the LocationData folder `root`, for a scan on another thread
// than the database's owner.
FolderSnapshot ScanFolder(const std::filesystem::path& root);

// One file of an encoder that appeared, went or changed its stamp.
struct ChangedEncoderFile {
  EncoderRef encoder;
  std::string file_name;

  bool operator==(const ChangedEncoderFile&) const = default;
};

struct FolderChanges {
  std::vector<std::string> added_locations;
  std::vector<std::string> removed_locations;
  // From the old name to the new: a location that went and one that came
  // whose encoders and files match exactly.
  std::vector<std::pair<std::string, std::string>> renamed_locations;
  // Encoders of locations present before and after (the encoders of an added
  // or removed location are not listed one by one).
  std::vector<EncoderRef> added_encoders;
  std::vector<EncoderRef> removed_encoders;
  // A removed and an added encoder of one location whose files match.
  std::vector<std::pair<EncoderRef, EncoderRef>> renamed_encoders;
  // Files of encoders present before and after under one name.
  std::vector<ChangedEncoderFile> changed_files;

  // True when locations or encoders came, went or were renamed: the tree
  // must be built anew.
  bool FoldersChanged() const;
  bool Empty() const { return !FoldersChanged() && changed_files.empty(); }
  // Whether a file of `encoder` is among the changed ones.
  bool FilesChangedOf(const EncoderRef& encoder) const;
};

// What happened between `before` and `after`. Every list is in the
// snapshots' name order. When several candidates match for a rename, the
// first in name order is taken.
FolderChanges CompareSnapshots(const FolderSnapshot& before, const FolderSnapshot& after);

// Where a node of the tree stands, by names, so it can be found again in a
// tree built anew: a location's has no encoder and preset 0, an encoder's
// preset 0.
struct NodePath {
  std::string location;
  std::string encoder;
  int preset = 0;

  bool operator==(const NodePath&) const = default;
};

// Nothing for no node.
std::optional<NodePath> PathOfNode(const LocationTree& tree, NodeId node);
// kNoNode when the tree holds no such node.
NodeId FindNode(const LocationTree& tree, const NodePath& path);

// Where `path` is after `changes`: its names followed through renames, or
// nothing when its location or encoder was removed.
std::optional<NodePath> FollowPath(const NodePath& path, const FolderChanges& changes);

}  // namespace tarvo::database
