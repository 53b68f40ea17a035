#pragma once

// The location tree as the user sees it: locations, encoders and presets
// with their icons, shown straight from the Qt-free LocationTree through a
// model, so a database of ten thousand encoders costs no widget per node.
// The view only shows nodes; what a selection change does is the main
// window's business.

#include <QAbstractItemModel>
#include <QTreeView>
#include <functional>
#include <vector>

#include "config/database/location_tree.h"

namespace tarvo::shell {

class LocationTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit LocationTreeModel(QObject* parent = nullptr);

  // Shows `tree` (which must outlive the model or the next Reset).
  void Reset(const database::LocationTree* tree);
  QModelIndex IndexOf(database::NodeId node) const;
  static database::NodeId NodeOf(const QModelIndex& index);
  // The node's label changed in the tree.
  void Relabelled(database::NodeId node);
  // Which presets hold a value outside its range: asked once per preset
  // when it is first shown, and again after ForgetRangeMarks.
  void SetRangeCheck(std::function<bool(database::NodeId)> outside) { range_check_ = std::move(outside); }
  void ForgetRangeMarks();

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  bool OutsideRanges(database::NodeId node) const;

  const database::LocationTree* tree_ = nullptr;
  std::vector<int> row_of_node_;
  std::function<bool(database::NodeId)> range_check_;
  // Per node: -1 not asked yet, 0 inside, 1 outside. Asked while painting, so
  // only the presets a user unfolds cost a file read.
  mutable std::vector<signed char> outside_;
};

class LocationTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit LocationTreeView(QWidget* parent = nullptr);

  // Shows the nodes of `tree`, all collapsed, nothing selected.
  void Fill(const database::LocationTree& tree);
  database::NodeId CurrentNode() const;
  // Makes `node` current; the change is announced as a user's would be.
  void SelectNode(database::NodeId node);
  // Makes `node` current without telling anybody (a refused change goes back).
  void SelectQuietly(database::NodeId node);
  database::NodeId NodeAt(const QPoint& position) const;
  // The view's index of `node` (invalid for no node).
  QModelIndex Index(database::NodeId node) const { return model_.IndexOf(node); }
  QString Label(database::NodeId node) const;
  void Relabelled(database::NodeId node) { model_.Relabelled(node); }
  void SetRangeCheck(std::function<bool(database::NodeId)> outside) {
    model_.SetRangeCheck(std::move(outside));
  }
  // The files may have changed: ask again for the presets shown.
  void ForgetRangeMarks();

 signals:
  void CurrentNodeChanged(tarvo::database::NodeId current, tarvo::database::NodeId previous);

 private:
  LocationTreeModel model_;
  bool quiet_ = false;
};

}  // namespace tarvo::shell
