#include "config/shell/qt/location_tree_view.h"

#include <QHeaderView>
#include <QIcon>

#include "common/text.h"

namespace tarvo::shell {
namespace {

// One icon object per kind: an SVG icon engine per node would cost
// megabytes on a large database.
const QIcon& IconOf(database::NodeKind kind) {
  static const QIcon location(QStringLiteral(":/icons/location.svg"));
  static const QIcon encoder(QStringLiteral(":/icons/encoder.svg"));
  static const QIcon preset(QStringLiteral(":/icons/preset.svg"));
  switch (kind) {
    case database::NodeKind::kLocation:
      return location;
    case database::NodeKind::kEncoder:
      return encoder;
    case database::NodeKind::kPreset:
      break;
  }
  return preset;
}

}  // namespace

LocationTreeModel::LocationTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void LocationTreeModel::Reset(const database::LocationTree* tree) {
  beginResetModel();
  tree_ = tree;
  row_of_node_.assign(tree == nullptr ? 0 : tree->NodeCount(), 0);
  if (tree != nullptr) {
    const auto number = [this](std::span<const database::NodeId> nodes) {
      for (std::size_t row = 0; row < nodes.size(); ++row) {
        row_of_node_[static_cast<std::size_t>(nodes[row])] = static_cast<int>(row);
      }
    };
    number(tree->TopLevel());
    for (std::size_t node = 0; node < tree->NodeCount(); ++node) {
      number(tree->Node(static_cast<database::NodeId>(node)).children);
    }
  }
  endResetModel();
}

QModelIndex LocationTreeModel::IndexOf(database::NodeId node) const {
  if (tree_ == nullptr || !tree_->IsNode(node)) {
    return {};
  }
  return createIndex(row_of_node_[static_cast<std::size_t>(node)], 0, static_cast<quintptr>(node));
}

database::NodeId LocationTreeModel::NodeOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<database::NodeId>(index.internalId()) : database::kNoNode;
}

void LocationTreeModel::Relabelled(database::NodeId node) {
  const QModelIndex index = IndexOf(node);
  if (index.isValid()) {
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::AccessibleTextRole});
  }
}

QModelIndex LocationTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (tree_ == nullptr || column != 0 || row < 0) {
    return {};
  }
  const std::span<const database::NodeId> rows =
      parent.isValid() ? std::span<const database::NodeId>(tree_->Node(NodeOf(parent)).children)
                       : tree_->TopLevel();
  if (static_cast<std::size_t>(row) >= rows.size()) {
    return {};
  }
  return createIndex(row, 0, static_cast<quintptr>(rows[static_cast<std::size_t>(row)]));
}

QModelIndex LocationTreeModel::parent(const QModelIndex& child) const {
  const database::NodeId node = NodeOf(child);
  if (tree_ == nullptr || !tree_->IsNode(node)) {
    return {};
  }
  return IndexOf(tree_->Node(node).parent);
}

int LocationTreeModel::rowCount(const QModelIndex& parent) const {
  if (tree_ == nullptr) {
    return 0;
  }
  if (!parent.isValid()) {
    return static_cast<int>(tree_->TopLevel().size());
  }
  return parent.column() == 0 ? static_cast<int>(tree_->Node(NodeOf(parent)).children.size()) : 0;
}

int LocationTreeModel::columnCount(const QModelIndex& /*parent*/) const {
  return 1;
}

QVariant LocationTreeModel::data(const QModelIndex& index, int role) const {
  const database::NodeId node = NodeOf(index);
  if (tree_ == nullptr || !tree_->IsNode(node)) {
    return {};
  }
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      // Folders copied from Windows may name themselves in Latin-1.
      return QString::fromStdString(common::ShownName(tree_->Node(node).label));
    case Qt::DecorationRole:
      return IconOf(tree_->Node(node).kind);
    default:
      return {};
  }
}

LocationTreeView::LocationTreeView(QWidget* parent) : QTreeView(parent), model_(this) {
  setObjectName(QStringLiteral("locationTree"));
  setAccessibleName(tr("Standorte"));
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setUniformRowHeights(true);
  header()->setStretchLastSection(true);
  setModel(&model_);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            if (!quiet_) {
              emit CurrentNodeChanged(LocationTreeModel::NodeOf(current),
                                      LocationTreeModel::NodeOf(previous));
            }
          });
}

void LocationTreeView::Fill(const database::LocationTree& tree) {
  quiet_ = true;
  model_.Reset(&tree);
  quiet_ = false;
}

database::NodeId LocationTreeView::CurrentNode() const {
  return LocationTreeModel::NodeOf(currentIndex());
}

void LocationTreeView::SelectNode(database::NodeId node) {
  const QModelIndex index = model_.IndexOf(node);
  if (!index.isValid()) {
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
    return;
  }
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  scrollTo(index);
}

void LocationTreeView::SelectQuietly(database::NodeId node) {
  quiet_ = true;
  SelectNode(node);
  quiet_ = false;
}

database::NodeId LocationTreeView::NodeAt(const QPoint& position) const {
  return LocationTreeModel::NodeOf(indexAt(position));
}

QString LocationTreeView::Label(database::NodeId node) const {
  return model_.IndexOf(node).data().toString();
}

}  // namespace tarvo::shell
