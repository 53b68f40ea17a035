/*
 * Presents a LocationTree in a Qt tree view without copying its nodes. Each model index carries
 * its node number as internal id, so NodeOf needs no lookup, while row_of_node_ supplies the row
 * that Qt wants for the way back. Reset builds that table, and must run again whenever nodes are
 * added, removed or moved. While painting, data asks OutsideRanges about a preset and remembers
 * the answer in outside_. The view turns changes of the current index into CurrentNodeChanged,
 * except while quiet_ is set.
 */
#include "config/shell/qt/location_tree_view.h"

#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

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

// The preset icon with a red mark in its lower right corner, for a preset
// whose file holds a value outside its range. Painted once.
const QIcon& OutsideRangeIcon() {
  // Draws the mark separately for each size, so that it stays legible when small. At size 16 the
  // mark measures 16 * 0.55 = 8.8, the circle starts at 7.2 and the "!" is int(7.04) = 7 pixels
  // high.
  static const QIcon marked = [] {
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
      QPixmap pixmap = IconOf(database::NodeKind::kPreset).pixmap(size, size);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      const qreal mark = size * 0.55;
      const QRectF circle(size - mark, size - mark, mark, mark);
      painter.setPen(QPen(Qt::white, size / 16.0));
      painter.setBrush(QColor(200, 0, 0));
      // Drawn half a pixel inside its square, as the pen's line reaches beyond the ellipse on both
      // sides.
      painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
      QFont font = painter.font();
      font.setBold(true);
      font.setPixelSize(static_cast<int>(mark * 0.8));
      painter.setFont(font);
      painter.drawText(circle, Qt::AlignCenter, QStringLiteral("!"));
      // Painting has to end before the pixmap is handed to the icon.
      painter.end();
      icon.addPixmap(pixmap);
    }
    return icon;
  }();
  return marked;
}

}  // namespace

LocationTreeModel::LocationTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// The tables change between beginResetModel and endResetModel, because views must drop their old
// indexes before node numbers take on a new meaning. A null tree leaves an empty model.
void LocationTreeModel::Reset(const database::LocationTree* tree) {
  beginResetModel();
  tree_ = tree;
  row_of_node_.assign(tree == nullptr ? 0 : tree->NodeCount(), 0);
  outside_.assign(row_of_node_.size(), -1);
  if (tree != nullptr) {
    // Records each node's position among its siblings: for the children 7 and 4, node 7 gets row 0
    // and node 4 row 1.
    const auto number = [this](std::span<const database::NodeId> nodes) {
      for (std::size_t row = 0; row < nodes.size(); ++row) {
        row_of_node_[static_cast<std::size_t>(nodes[row])] = static_cast<int>(row);
      }
    };
    // Top-level nodes are numbered from their own list; the loop below reaches nodes only as
    // children of another.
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
  // The stored row spares a search through the siblings, which would be slow in a location with
  // thousands of encoders.
  return createIndex(row_of_node_[static_cast<std::size_t>(node)], 0, static_cast<quintptr>(node));
}

database::NodeId LocationTreeModel::NodeOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<database::NodeId>(index.internalId()) : database::kNoNode;
}

void LocationTreeModel::Relabelled(database::NodeId node) {
  const QModelIndex index = IndexOf(node);
  if (index.isValid()) {
    // Names only the roles that show the label; the icon and the tool tip do not depend on it.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::AccessibleTextRole});
  }
}

QModelIndex LocationTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (tree_ == nullptr || column != 0 || row < 0) {
    return {};
  }
  // An invalid parent stands for the invisible root, whose rows are the top-level nodes.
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
  // IndexOf turns a parent that is no node into an invalid index, which is how Qt recognises a
  // top-level row.
  return IndexOf(tree_->Node(node).parent);
}

int LocationTreeModel::rowCount(const QModelIndex& parent) const {
  if (tree_ == nullptr) {
    return 0;
  }
  if (!parent.isValid()) {
    return static_cast<int>(tree_->TopLevel().size());
  }
  // By Qt's convention only column 0 has children.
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
      // A view asks for this role when it paints a row, so the range check runs here for presets
      // that come into sight.
      return OutsideRanges(node) ? OutsideRangeIcon() : IconOf(tree_->Node(node).kind);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
      if (OutsideRanges(node)) {
        return LocationTreeView::tr("Die Datei enthält Werte außerhalb ihrer Bereiche");
      }
      return {};
    default:
      return {};
  }
}

// Sets every entry back to -1 and keeps the size, so the vector still matches the node numbers.
void LocationTreeModel::ForgetRangeMarks() {
  outside_.assign(outside_.size(), -1);
}

bool LocationTreeModel::OutsideRanges(database::NodeId node) const {
  // Returns before anything is remembered, so a preset painted before SetRangeCheck is still asked
  // about later. Replacing the check, however, does not clear answers already known.
  if (!range_check_ || tree_->Node(node).kind != database::NodeKind::kPreset) {
    return false;
  }
  // The reference points into outside_ while range_check_ runs, so the check must not call Reset
  // on this model.
  signed char& known = outside_[static_cast<std::size_t>(node)];
  if (known < 0) {
    known = range_check_(node) ? 1 : 0;
  }
  return known == 1;
}

LocationTreeView::LocationTreeView(QWidget* parent) : QTreeView(parent), model_(this) {
  setObjectName(QStringLiteral("locationTree"));
  setAccessibleName(tr("Standorte"));
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::CustomContextMenu);
  // Lets the view take one row's height for all instead of measuring each row, which matters with
  // thousands of nodes.
  setUniformRowHeights(true);
  header()->setStretchLastSection(true);
  // Must come before the connect below, because setModel gives the view a new selection model.
  setModel(&model_);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            if (!quiet_) {
              emit CurrentNodeChanged(LocationTreeModel::NodeOf(current),
                                      LocationTreeModel::NodeOf(previous));
            }
          });
}

// Any change of the current index during the reset stays unannounced, since node numbers of the
// former tree mean nothing in the new one. The model keeps only the address of the tree.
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
    // Qt keeps the current index and the selection apart, so both are cleared for an unknown node.
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
    return;
  }
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  // Also unfolds the collapsed parents of the node, so that it can be seen.
  scrollTo(index);
}

// Works because currentChanged is delivered directly, within SelectNode, while quiet_ is still
// set.
void LocationTreeView::SelectQuietly(database::NodeId node) {
  quiet_ = true;
  SelectNode(node);
  quiet_ = false;
}

// Gives kNoNode for a position below the last row.
database::NodeId LocationTreeView::NodeAt(const QPoint& position) const {
  return LocationTreeModel::NodeOf(indexAt(position));
}

// Goes through the model, so the text is the converted one on screen; an unknown node gives an
// empty string.
QString LocationTreeView::Label(database::NodeId node) const {
  return model_.IndexOf(node).data().toString();
}

void LocationTreeView::ForgetRangeMarks() {
  model_.ForgetRangeMarks();
  // The repaint makes the view ask for the icons again, and so checks the visible presets anew.
  viewport()->update();
}

}  // namespace tarvo::shell
