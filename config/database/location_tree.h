#pragma once

// The location tree without its widget: locations, their encoders and the
// eight presets of each encoder, with the labels, image indices and depths
// the window shows and the connection settings it hands to the device link.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/database/location_database.h"
#include "config/link/connection_settings.h"

namespace tarvo::database {

using NodeId = std::int32_t;
inline constexpr NodeId kNoNode = -1;

enum class NodeKind { kLocation, kEncoder, kPreset };

// Positions in the tree's image strip; the window switches pages by them.
inline constexpr int kPresetImage = 2;
inline constexpr int kLocationImage = 3;
inline constexpr int kEncoderImage = 4;

// Longest encoder label, in bytes; a longer one is cut at a character boundary.
inline constexpr std::size_t kMaxEncoderLabelLength = 51;

struct TreeNode {
  NodeKind kind;
  std::string label;
  std::string folder;     // location or encoder folder name; empty for presets
  int preset_number = 0;  // 1 to 8 for presets
  NodeId parent = kNoNode;
  std::vector<NodeId> children;
};

int ImageIndexOf(NodeKind kind);

// The encoder folder name in an encoder label: the text before the " - " in
// front of the last "-" ("Enc1 - COM1" gives "Enc1"); a label without "-" is
// the name itself.
std::string FolderNameFromLabel(std::string_view label);

// "%s - %s" with the folder name and the connection part: the IP address when
// the port name is exactly "TCP/IP", else the port name.
std::string EncoderLabel(std::string_view folder, const link::ConnectionSettings& settings);

// Edits connection settings for the properties command; the Qt dialog and
// test fakes implement it.
class EncoderPropertiesDialog {
 public:
  virtual ~EncoderPropertiesDialog() = default;
  // Shows `values`; on OK stores the edited values into it and answers true.
  // On cancel leaves it alone and answers false.
  virtual bool Run(link::ConnectionSettings& values) = 0;
};

class LocationTree {
 public:
  explicit LocationTree(const LocationDatabase& database);

  // Fills the tree from the disk: every location folder, every encoder folder
  // below it with its eight presets, and "%s - %s" labels for encoders whose
  // tcp.txt can be read. Replaces whatever the tree held.
  void Build();

  std::span<const NodeId> TopLevel() const { return top_level_; }
  const TreeNode& Node(NodeId id) const { return nodes_.at(static_cast<std::size_t>(id)); }
  std::size_t NodeCount() const { return nodes_.size(); }
  bool IsNode(NodeId id) const { return id >= 0 && static_cast<std::size_t>(id) < nodes_.size(); }

  // What `id` is; nothing for no node.
  std::optional<NodeKind> KindOf(NodeId id) const {
    return IsNode(id) ? std::optional<NodeKind>(Node(id).kind) : std::nullopt;
  }
  // 1 location, 2 encoder, 3 preset; 0 for no node.
  int Depth(NodeId id) const;
  int ImageIndex(NodeId id) const { return ImageIndexOf(Node(id).kind); }

  // The encoder a node belongs to: itself for an encoder, its parent for a
  // preset, nothing for a location or no node.
  std::optional<EncoderRef> EncoderOf(NodeId id) const;

  // The tree's connection-settings record: whatever tcp.txt it read last,
  // SpeedIndex 3 and ReadAck 2 before the first.
  const link::ConnectionSettings& Connection() const { return connection_; }

  // Reads the encoder's tcp.txt into the record (texts cleared first).
  // Answers 0, or -1 when it cannot be opened or `id` is no encoder.
  int ReadConnectionSettings(NodeId id);

  // The connection of `id` (its parent encoder's for a preset), read anew from
  // tcp.txt into the record and copied to `out`. Answers the node's depth, or
  // -1 for no node. A location has no tcp.txt: the texts come out empty.
  int ConnectionOfNode(NodeId id, link::ConnectionSettings& out);

  // The properties command on `id`: only for an encoder. Reads its tcp.txt,
  // runs the dialog with those values and, on OK, writes tcp.txt and relabels
  // the encoder when the file was written. Answers whether the label changed.
  bool RunPropertiesCommand(NodeId id, EncoderPropertiesDialog& dialog);

 private:
  NodeId AddNode(TreeNode node);

  const LocationDatabase& database_;
  std::vector<TreeNode> nodes_;
  std::vector<NodeId> top_level_;
  link::ConnectionSettings connection_;
};

}  // namespace tarvo::database
