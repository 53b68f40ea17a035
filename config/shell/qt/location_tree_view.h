#pragma once

// The location tree as the user sees it: locations, encoders and presets
// with their icons, filled from the Qt-free LocationTree. The view only shows
// nodes; what a selection change does is the main window's business.

#include <QTreeWidget>

#include "config/shell/location_tree.h"

namespace tarvo::shell {

class LocationTreeView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit LocationTreeView(QWidget* parent = nullptr);

  // Replaces the items with the nodes of `tree`, all collapsed.
  void Fill(const LocationTree& tree);
  // The node an item shows, kNoNode for none.
  static NodeId NodeOf(const QTreeWidgetItem* item);
  QTreeWidgetItem* ItemOf(NodeId node) const;
  void SetLabel(NodeId node, const std::string& label);
  // Makes `node` current without telling anybody (a refused change goes back).
  void SelectQuietly(NodeId node);
};

}  // namespace tarvo::shell
