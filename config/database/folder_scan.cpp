/*
 * Records folder names and file stamps as a snapshot, and works out from two snapshots what came,
 * went, changed or was renamed. ScanFolder nests ForEachEntry for locations, encoders and files.
 * CompareSnapshots splits the names with KeysOnlyIn, then lets PairRenames take pairs out of the
 * removed and added lists, so what stays there counts as gone or new. To keep a place across a
 * rebuilt tree, PathOfNode turns the node into names while the old tree exists, FollowPath carries
 * them through the changes, and FindNode looks them up in the new tree. No function keeps state
 * between calls.
 */
#include "config/database/folder_scan.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <system_error>

namespace tarvo::database {
namespace {

namespace fs = std::filesystem;

// The names of the sub-folders of `folder` (or of its plain files), without
// following a link that leads outside; nothing when it cannot be listed.
template <typename Visit>
void ForEachEntry(const fs::path& folder, Visit visit) {
  std::error_code error;
  // With the error code passed in, a missing or unreadable folder ends in the early return instead
  // of an exception, so the caller's map simply gets no entries from it.
  fs::directory_iterator entries(folder, error);
  if (error) {
    return;
  }
  for (const fs::directory_entry& entry : entries) {
    std::string name = entry.path().filename().string();
    if (IsPlainFolderName(name)) {
      visit(entry, std::move(name));
    }
  }
}

EncoderFiles ScanEncoder(const fs::path& folder) {
  EncoderFiles files;
  ForEachEntry(folder, [&files](const fs::directory_entry& entry, std::string name) {
    std::error_code error;
    // The test follows links, so a link to a regular file counts as one. A file that vanishes
    // between the listing and one of these status calls is dropped whole, never entered with half
    // a stamp.
    if (!entry.is_regular_file(error) || error) {
      return;
    }
    const std::uintmax_t size = entry.file_size(error);
    if (error) {
      return;
    }
    const fs::file_time_type modified = entry.last_write_time(error);
    if (error) {
      return;
    }
    // The count starts at the file clock's own epoch, so a stamp is good for comparing with
    // another stamp but not for showing as a date.
    files.emplace(
        std::move(name),
        FileStamp{
            size,
            static_cast<std::int64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count())});
  });
  return files;
}

// A link to a folder counts as a folder too; an entry whose status cannot be read counts as none.
bool IsFolder(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_directory(error) && !error;
}

// Pairs each removed key with the first added one whose value is `same` as
// its old one (equal, unless told otherwise); both leave their lists.
template <typename Value, typename Same = std::equal_to<Value>>
std::vector<std::pair<std::string, std::string>> PairRenames(std::vector<std::string>& removed,
                                                             std::vector<std::string>& added,
                                                             const std::map<std::string, Value>& before,
                                                             const std::map<std::string, Value>& after,
                                                             Same same = {}) {
  // Each name in `removed` must be a key of `before` and each in `added` a key of `after`, or at()
  // throws. Values decide alone: with A and B removed, C and D added and all four equal, A pairs
  // with C and B with D. Two empty folders are equal as well, so they also pair.
  std::vector<std::pair<std::string, std::string>> renames;
  for (auto old_name = removed.begin(); old_name != removed.end();) {
    const auto match = std::find_if(added.begin(), added.end(), [&](const std::string& new_name) {
      return same(before.at(*old_name), after.at(new_name));
    });
    if (match == added.end()) {
      ++old_name;
      continue;
    }
    // Both names are copied into the result before the erasures destroy them. Erasing invalidates
    // `old_name`, so the loop goes on from the iterator erase returns, which already stands on the
    // next name.
    renames.emplace_back(*old_name, *match);
    added.erase(match);
    old_name = removed.erase(old_name);
  }
  return renames;
}

// Keys only in `one` (in name order).
template <typename Value>
std::vector<std::string> KeysOnlyIn(const std::map<std::string, Value>& one,
                                    const std::map<std::string, Value>& other) {
  // Walking the map yields sorted keys, which is what makes PairRenames take the first candidate
  // in name order. Swapping the arguments turns "removed" into "added".
  std::vector<std::string> keys;
  for (const auto& [key, value] : one) {
    if (!other.contains(key)) {
      keys.push_back(key);
    }
  }
  return keys;
}

// Whether `after` keeps at least half of `before`'s files, and one at the
// least, with their stamps: an encoder renamed while one of its files was
// written (a save landing within the moment of the rename) is still the same
// encoder. A stamp to the nanosecond is not met again by chance: a copy made
// anew has its own.
bool MostlyKept(const EncoderFiles& before, const EncoderFiles& after) {
  std::size_t kept = 0;
  for (const auto& [name, stamp] : before) {
    const auto now = after.find(name);
    kept += now != after.end() && now->second == stamp ? 1 : 0;
  }
  // With 5 files before, 3 kept are enough (6 >= 5) and 2 are not (4 < 5). The test for zero
  // matters when `before` is empty, since 0 >= 0 would otherwise match it with any encoder. Files
  // that are only in `after` do not count against the match.
  return kept != 0 && kept * 2 >= before.size();
}

// The names of the files that came, went or changed between `before` and
// `after`, in name order.
std::vector<std::string> ChangedFileNames(const EncoderFiles& before, const EncoderFiles& after) {
  // Starts with the files that are new; the loop adds those that went or changed. No name can come
  // twice, because the first group holds only names missing from `before`. The two groups are each
  // in order but not together, hence the sort.
  std::vector<std::string> names = KeysOnlyIn(after, before);
  for (const auto& [file, stamp] : before) {
    const auto current = after.find(file);
    if (current == after.end() || !(current->second == stamp)) {
      names.push_back(file);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

FolderSnapshot ScanFolder(const LocationDatabase& database) {
  // Only the root path is taken from the database, so the scan itself needs no access to the
  // object.
  return ScanFolder(database.Root());
}

FolderSnapshot ScanFolder(const fs::path& root) {
  FolderSnapshot snapshot;
  ForEachEntry(root, [&snapshot](const fs::directory_entry& location, std::string location_name) {
    if (!IsFolder(location)) {
      return;
    }
    // The location gets its entry before its encoders are listed. An empty or unlistable location
    // therefore stays in the snapshot with no encoders and is not mistaken for a removed one.
    LocationEncoders& encoders = snapshot.locations[std::move(location_name)];
    ForEachEntry(location.path(), [&encoders](const fs::directory_entry& encoder, std::string encoder_name) {
      if (IsFolder(encoder)) {
        encoders.emplace(std::move(encoder_name), ScanEncoder(encoder.path()));
      }
    });
  });
  return snapshot;
}

bool FolderChanges::FoldersChanged() const {
  return !added_locations.empty() || !removed_locations.empty() || !renamed_locations.empty() ||
         !added_encoders.empty() || !removed_encoders.empty() || !renamed_encoders.empty();
}

bool FolderChanges::FilesChangedOf(const EncoderRef& encoder) const {
  return std::any_of(changed_files.begin(), changed_files.end(),
                     [&encoder](const ChangedEncoderFile& file) { return file.encoder == encoder; });
}

FolderChanges CompareSnapshots(const FolderSnapshot& before, const FolderSnapshot& after) {
  FolderChanges changes;
  // Both lists must be complete before PairRenames runs, as it takes the renamed names out of
  // them. A location pairs only if its encoder names, file names and stamps are all equal; one
  // file saved meanwhile makes it a removal and an addition.
  changes.removed_locations = KeysOnlyIn(before.locations, after.locations);
  changes.added_locations = KeysOnlyIn(after.locations, before.locations);
  changes.renamed_locations =
      PairRenames(changes.removed_locations, changes.added_locations, before.locations, after.locations);
  for (const auto& [location, old_encoders] : before.locations) {
    const auto kept = after.locations.find(location);
    // A location that went or was renamed has no entry under its old name. Its encoders are not
    // compared: a renamed one matched exactly, so there is nothing further to report.
    if (kept == after.locations.end()) {
      continue;
    }
    const LocationEncoders& new_encoders = kept->second;
    std::vector<std::string> removed = KeysOnlyIn(old_encoders, new_encoders);
    std::vector<std::string> added = KeysOnlyIn(new_encoders, old_encoders);
    // Exact matches go first, so a looser match cannot claim an encoder that has an identical
    // partner. Both passes shrink the same two lists.
    for (auto& [old_name, new_name] : PairRenames(removed, added, old_encoders, new_encoders)) {
      changes.renamed_encoders.emplace_back(EncoderRef{location, std::move(old_name)},
                                            EncoderRef{location, std::move(new_name)});
    }
    // After the exact pairs, those that kept most of their files.
    for (auto& [old_name, new_name] : PairRenames(removed, added, old_encoders, new_encoders, MostlyKept)) {
      // What changed meanwhile is reported under the new name, where the
      // window follows the encoder to.
      for (std::string& file : ChangedFileNames(old_encoders.at(old_name), new_encoders.at(new_name))) {
        // `new_name` is copied here because further files and the rename below still need it.
        // Example: E1 with device.dat and Preset-1.dat becomes E2 while device.dat is saved; one
        // of two files is kept (2 >= 2), so E1 to E2 is a rename and device.dat is reported as
        // changed under E2.
        changes.changed_files.push_back({{location, new_name}, std::move(file)});
      }
      changes.renamed_encoders.emplace_back(EncoderRef{location, std::move(old_name)},
                                            EncoderRef{location, std::move(new_name)});
    }
    for (std::string& name : removed) {
      changes.removed_encoders.push_back({location, std::move(name)});
    }
    for (std::string& name : added) {
      changes.added_encoders.push_back({location, std::move(name)});
    }
    // Covers encoders that kept their name. Removed and renamed ones are not found in
    // `new_encoders` and are skipped, so no file is reported twice.
    for (const auto& [encoder, old_files] : old_encoders) {
      const auto now = new_encoders.find(encoder);
      if (now == new_encoders.end() || now->second == old_files) {
        continue;
      }
      for (std::string& file : ChangedFileNames(old_files, now->second)) {
        changes.changed_files.push_back({{location, encoder}, std::move(file)});
      }
    }
  }
  return changes;
}

std::optional<NodePath> PathOfNode(const LocationTree& tree, NodeId node) {
  if (!tree.IsNode(node)) {
    return std::nullopt;
  }
  // For a node that belongs to an encoder, the node's own preset number goes into the path; 0
  // makes FindNode stop at the encoder.
  if (const std::optional<EncoderRef> encoder = tree.EncoderOf(node)) {
    return NodePath{encoder->location, encoder->encoder, tree.Node(node).preset_number};
  }
  return NodePath{tree.Node(node).folder, {}, 0};
}

// Matches by folder names and preset number only, since node ids of an earlier tree mean nothing
// in this one. The path must match to its full depth: a missing preset gives kNoNode, not its
// encoder.
NodeId FindNode(const LocationTree& tree, const NodePath& path) {
  for (const NodeId location : tree.TopLevel()) {
    if (tree.Node(location).folder != path.location) {
      continue;
    }
    if (path.encoder.empty()) {
      return location;
    }
    for (const NodeId encoder : tree.Node(location).children) {
      if (tree.Node(encoder).folder != path.encoder) {
        continue;
      }
      if (path.preset == 0) {
        return encoder;
      }
      for (const NodeId preset : tree.Node(encoder).children) {
        if (tree.Node(preset).preset_number == path.preset) {
          return preset;
        }
      }
    }
  }
  return kNoNode;
}

std::optional<NodePath> FollowPath(const NodePath& path, const FolderChanges& changes) {
  NodePath followed = path;
  const auto contains = [](const auto& list, const auto& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
  };
  if (contains(changes.removed_locations, path.location)) {
    return std::nullopt;
  }
  // The search can end at a renamed location: it was paired on equal content, so its encoder names
  // still hold, and CompareSnapshots lists no encoder changes for it.
  for (const auto& [old_name, new_name] : changes.renamed_locations) {
    if (old_name == path.location) {
      followed.location = new_name;
      return followed;
    }
  }
  if (path.encoder.empty()) {
    return followed;
  }
  const EncoderRef encoder{path.location, path.encoder};
  if (contains(changes.removed_encoders, encoder)) {
    return std::nullopt;
  }
  // Encoder renames stay within one location, so only the encoder name is replaced and the preset
  // number is carried along. A path that no change mentions comes back as it was.
  for (const auto& [old_ref, new_ref] : changes.renamed_encoders) {
    if (old_ref == encoder) {
      followed.encoder = new_ref.encoder;
    }
  }
  return followed;
}

}  // namespace tarvo::database
