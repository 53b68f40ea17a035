#include "config/shell/qt/location_tree_view.h"

#include <QHeaderView>
#include <QIcon>
#include <QSignalBlocker>

namespace tarvo::shell {
namespace {

constexpr int kNodeRole = Qt::UserRole;

QIcon IconOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::kLocation:
      return QIcon(QStringLiteral(":/icons/location.svg"));
    case NodeKind::kEncoder:
      return QIcon(QStringLiteral(":/icons/encoder.svg"));
    case NodeKind::kPreset:
      return QIcon(QStringLiteral(":/icons/preset.svg"));
  }
  return {};
}

void AddChildren(const LocationTree& tree, NodeId node, QTreeWidgetItem* item) {
  for (const NodeId child : tree.Node(node).children) {
    auto* child_item = new QTreeWidgetItem(item, {QString::fromStdString(tree.Node(child).label)});
    child_item->setData(0, kNodeRole, child);
    child_item->setIcon(0, IconOf(tree.Node(child).kind));
    AddChildren(tree, child, child_item);
  }
}

}  // namespace

LocationTreeView::LocationTreeView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("locationTree"));
  setAccessibleName(tr("Standorte"));
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setUniformRowHeights(true);
  header()->setStretchLastSection(true);
}

void LocationTreeView::Fill(const LocationTree& tree) {
  const QSignalBlocker blocker(this);
  setUpdatesEnabled(false);
  clear();
  QList<QTreeWidgetItem*> top;
  for (const NodeId node : tree.TopLevel()) {
    auto* item = new QTreeWidgetItem({QString::fromStdString(tree.Node(node).label)});
    item->setData(0, kNodeRole, node);
    item->setIcon(0, IconOf(tree.Node(node).kind));
    AddChildren(tree, node, item);
    top.append(item);
  }
  addTopLevelItems(top);
  setUpdatesEnabled(true);
}

NodeId LocationTreeView::NodeOf(const QTreeWidgetItem* item) {
  return item == nullptr ? kNoNode : item->data(0, kNodeRole).toInt();
}

QTreeWidgetItem* LocationTreeView::ItemOf(NodeId node) const {
  if (node == kNoNode) {
    return nullptr;
  }
  for (QTreeWidgetItemIterator it(const_cast<LocationTreeView*>(this)); *it != nullptr; ++it) {
    if (NodeOf(*it) == node) {
      return *it;
    }
  }
  return nullptr;
}

void LocationTreeView::SetLabel(NodeId node, const std::string& label) {
  if (QTreeWidgetItem* item = ItemOf(node)) {
    item->setText(0, QString::fromStdString(label));
  }
}

void LocationTreeView::SelectQuietly(NodeId node) {
  const QSignalBlocker blocker(this);
  QTreeWidgetItem* item = ItemOf(node);
  setCurrentItem(item);
  if (item == nullptr) {
    clearSelection();
  }
}

}  // namespace tarvo::shell
