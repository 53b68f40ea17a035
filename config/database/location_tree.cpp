#include "config/database/location_tree.h"

#include <utility>

namespace tarvo::database {
namespace {

void ClearConnectionTexts(link::ConnectionSettings& settings) {
  settings.IpAddress.clear();
  settings.TcpPort.clear();
  settings.PortName.clear();
}

// Cuts to at most `length` bytes without splitting a UTF-8 sequence.
std::string CutAtCharacter(std::string text, std::size_t length) {
  if (text.size() <= length) {
    return text;
  }
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    --length;
  }
  text.resize(length);
  return text;
}

}  // namespace

int ImageIndexOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::kLocation:
      return kLocationImage;
    case NodeKind::kEncoder:
      return kEncoderImage;
    case NodeKind::kPreset:
      return kPresetImage;
  }
  return kLocationImage;
}

std::string FolderNameFromLabel(std::string_view label) {
  const std::size_t dash = label.rfind('-');
  if (dash == std::string_view::npos) {
    return std::string(label);
  }
  // The character before the dash is the blank of " - "; a label that starts
  // with the dash has no name at all.
  return std::string(label.substr(0, dash == 0 ? 0 : dash - 1));
}

std::string EncoderLabel(std::string_view folder, const link::ConnectionSettings& settings) {
  const std::string& connection = settings.UsesTcp() ? settings.IpAddress : settings.PortName;
  std::string label(folder);
  label.append(" - ").append(connection);
  return CutAtCharacter(std::move(label), kMaxEncoderLabelLength);
}

LocationTree::LocationTree(const LocationDatabase& database) : database_(database) {}

NodeId LocationTree::AddNode(TreeNode node) {
  const auto id = static_cast<NodeId>(nodes_.size());
  if (node.parent == kNoNode) {
    top_level_.push_back(id);
  } else {
    nodes_[static_cast<std::size_t>(node.parent)].children.push_back(id);
  }
  nodes_.push_back(std::move(node));
  return id;
}

void LocationTree::Build() {
  nodes_.clear();
  top_level_.clear();
  for (auto& location : database_.ListLocations()) {
    AddNode({NodeKind::kLocation, location, location, 0, kNoNode, {}});
  }
  const std::vector<NodeId> locations = top_level_;
  for (const NodeId location : locations) {
    for (auto& encoder : database_.ListEncoders(Node(location).folder)) {
      const NodeId encoder_id = AddNode({NodeKind::kEncoder, encoder, encoder, 0, location, {}});
      for (int preset = 1; preset <= kPresetCount; ++preset) {
        AddNode({NodeKind::kPreset, "Preset-" + std::to_string(preset), {}, preset, encoder_id, {}});
      }
      if (ReadConnectionSettings(encoder_id) == 0) {
        auto& node = nodes_[static_cast<std::size_t>(encoder_id)];
        node.label = EncoderLabel(node.folder, connection_);
      }
    }
  }
}

int LocationTree::Depth(NodeId id) const {
  int depth = 0;
  for (NodeId node = id; IsNode(node); node = Node(node).parent) {
    ++depth;
  }
  return depth;
}

std::optional<EncoderRef> LocationTree::EncoderOf(NodeId id) const {
  if (!IsNode(id)) {
    return std::nullopt;
  }
  NodeId encoder = id;
  if (Node(id).kind == NodeKind::kPreset) {
    encoder = Node(id).parent;
  } else if (Node(id).kind != NodeKind::kEncoder) {
    return std::nullopt;
  }
  const TreeNode& encoder_node = Node(encoder);
  return EncoderRef{Node(encoder_node.parent).folder, encoder_node.folder};
}

int LocationTree::ReadConnectionSettings(NodeId id) {
  ClearConnectionTexts(connection_);
  if (!IsNode(id) || Node(id).kind != NodeKind::kEncoder) {
    return -1;
  }
  return database_.ReadConnectionSettings(*EncoderOf(id), connection_);
}

int LocationTree::ConnectionOfNode(NodeId id, link::ConnectionSettings& out) {
  if (!IsNode(id)) {
    return -1;
  }
  const NodeId encoder = Node(id).kind == NodeKind::kPreset ? Node(id).parent : id;
  ReadConnectionSettings(encoder);
  out = connection_;
  return Depth(id);
}

bool LocationTree::RunPropertiesCommand(NodeId id, EncoderPropertiesDialog& dialog) {
  ClearConnectionTexts(connection_);
  if (KindOf(id) != NodeKind::kEncoder) {
    return false;
  }
  ReadConnectionSettings(id);
  link::ConnectionSettings values = connection_;
  if (!dialog.Run(values)) {
    return false;
  }
  if (!database_.WriteConnectionSettings(*EncoderOf(id), values)) {
    return false;
  }
  auto& node = nodes_[static_cast<std::size_t>(id)];
  node.label = EncoderLabel(node.folder, values);
  return true;
}

}  // namespace tarvo::database
